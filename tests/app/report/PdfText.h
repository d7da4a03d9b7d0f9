#pragma once
// What a PDF file holds, for the tests of the report's paged output.
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QStringList>

#include <vector>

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

// A word of the first page with its box, in points from the page's top-left
// corner, as pdftotext -bbox sees it; the page's size beside.
struct PdfWord {
    QString text;
    double xMin = 0, yMin = 0, xMax = 0, yMax = 0;
};
struct PdfFirstPage {
    double width = 0, height = 0;
    std::vector<PdfWord> words;
};
inline PdfFirstPage PdfWordBoxes(const QString& pdf) {
    PdfFirstPage page;
    if (QStandardPaths::findExecutable("pdftotext").isEmpty()) return page;
    QProcess p;
    p.start("pdftotext", {"-bbox", "-f", "1", "-l", "1", pdf, "-"});
    p.waitForFinished(60000);
    const QString html = QString::fromUtf8(p.readAllStandardOutput());
    static const QRegularExpression pageRe("<page width=\"([0-9.]+)\" height=\"([0-9.]+)\"");
    if (const auto m = pageRe.match(html); m.hasMatch()) {
        page.width = m.captured(1).toDouble();
        page.height = m.captured(2).toDouble();
    }
    static const QRegularExpression wordRe(
        "<word xMin=\"([0-9.]+)\" yMin=\"([0-9.]+)\" xMax=\"([0-9.]+)\" yMax=\"([0-9.]+)\">([^<]*)</word>");
    for (auto it = wordRe.globalMatch(html); it.hasNext();) {
        const auto m = it.next();
        page.words.push_back({m.captured(5), m.captured(1).toDouble(), m.captured(2).toDouble(),
                              m.captured(3).toDouble(), m.captured(4).toDouble()});
    }
    return page;
}

// The page objects of the file; -1 when it cannot be read.
inline int PdfPageObjects(const QString& pdf) {
    QFile f(pdf);
    if (!f.open(QIODevice::ReadOnly)) return -1;
    static const QRegularExpression re("/Type\\s*/Page(?![a-zA-Z])");
    return int(QString::fromLatin1(f.readAll()).count(re));
}

}  // namespace vek::pdftest
