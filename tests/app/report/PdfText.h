#pragma once
// What a PDF file holds, for the tests of the report's paged output.
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QStringList>

namespace vek::pdftest {

// Pages of a PDF file as pdftotext sees them; empty when the tool is missing.
inline QStringList PdfPages(const QString& pdf) {
    if (QStandardPaths::findExecutable("pdftotext").isEmpty()) return {};
    QProcess p;
    p.start("pdftotext", {"-layout", pdf, "-"});
    p.waitForFinished(60000);
    QStringList pages = QString::fromUtf8(p.readAllStandardOutput()).split('\f');
    if (!pages.isEmpty() && pages.back().trimmed().isEmpty()) pages.removeLast();
    return pages;
}

// The page objects of the file; -1 when it cannot be read.
inline int PdfPageObjects(const QString& pdf) {
    QFile f(pdf);
    if (!f.open(QIODevice::ReadOnly)) return -1;
    static const QRegularExpression re("/Type\\s*/Page(?![a-zA-Z])");
    return int(QString::fromLatin1(f.readAll()).count(re));
}

}  // namespace vek::pdftest
