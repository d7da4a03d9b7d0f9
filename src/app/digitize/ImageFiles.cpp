#include "ImageFiles.h"

#include <QCollator>
#include <QDir>
#include <QFileInfo>
#include <QImageReader>

#include <algorithm>
#include <set>

namespace vek::digitize {

namespace {

const std::set<QString>& suffixes() {
    static const std::set<QString> s = [] {
        std::set<QString> out;
        for (const QByteArray& f : QImageReader::supportedImageFormats()) out.insert(QString::fromLatin1(f).toLower());
        // Formats that are pictures of no use here.
        for (const char* no : {"svg", "svgz", "ico", "cur", "icns", "xbm", "xpm", "pbm", "pgm", "ppm"}) out.erase(no);
        return out;
    }();
    return s;
}

}  // namespace

bool IsPictureFile(const QString& file) { return suffixes().count(QFileInfo(file).suffix().toLower()) > 0; }

std::vector<std::string> PictureFiles(const std::vector<std::string>& filesOrFolders) {
    std::vector<std::string> out;
    QCollator natural;
    natural.setNumericMode(true);
    natural.setCaseSensitivity(Qt::CaseInsensitive);
    for (const std::string& given : filesOrFolders) {
        const QString name = QString::fromStdString(given);
        if (!QFileInfo(name).isDir()) {
            out.push_back(given);
            continue;
        }
        QStringList found;
        for (const QFileInfo& f : QDir(name).entryInfoList(QDir::Files | QDir::Readable))
            if (IsPictureFile(f.fileName())) found << f.absoluteFilePath();
        std::sort(found.begin(), found.end(),
                  [&](const QString& a, const QString& b) { return natural.compare(a, b) < 0; });
        for (const QString& f : found) out.push_back(f.toStdString());
    }
    return out;
}

QString PictureFilter() {
    QStringList patterns;
    for (const QString& s : suffixes()) patterns << "*." + s;
    return "Images (" + patterns.join(' ') + ")";
}

}  // namespace vek::digitize
