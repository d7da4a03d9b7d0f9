/*
 * Turns a mixed list of files and folders into one list of picture files, and builds a file
 * dialog's filter. Both rest on one set of lower-case extensions taken from Qt's image plugins, so
 * a folder's files are chosen by name alone and none is opened. Files named outright skip that
 * test; only what a folder holds is filtered and sorted.
 */
#include "ImageFiles.h"

#include <QDir>
#include <QFileInfo>
#include <QImageReader>

#include <algorithm>
#include <set>

namespace vek::digitize {

namespace {

// Built on the first call and kept, so the plugins are asked only once.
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

// Names compared as people read them: runs of digits by their value, the
// rest without regard to case ("fish 2" before "fish 10").
bool naturallyBefore(const QString& a, const QString& b) {
    int i = 0, j = 0;
    while (i < a.size() && j < b.size()) {
        if (a[i].isDigit() && b[j].isDigit()) {
            int ei = i, ej = j;
            while (ei < a.size() && a[ei].isDigit()) ++ei;
            while (ej < b.size() && b[ej].isDigit()) ++ej;
            // Leading zeros aside, the longer run is the larger number.
            QStringView x = QStringView(a).mid(i, ei - i), y = QStringView(b).mid(j, ej - j);
            while (x.size() > 1 && x.front() == u'0') x = x.mid(1);
            while (y.size() > 1 && y.front() == u'0') y = y.mid(1);
            if (x.size() != y.size()) return x.size() < y.size();
            if (const int c = x.compare(y); c != 0) return c < 0;
            i = ei;
            j = ej;
            continue;
        }
        const QChar ca = a[i].toLower(), cb = b[j].toLower();
        if (ca != cb) return ca < cb;
        ++i;
        ++j;
    }
    // At least one name has run out here, and it goes first: "fish" before "fish 2".
    if (a.size() - i != b.size() - j) return a.size() - i < b.size() - j;
    // Names still equal, such as "fish 02" and "fish 2", are settled by a plain comparison, which
    // gives them a fixed order.
    return a < b;
}

}  // namespace

bool IsPictureFile(const QString& file) { return suffixes().count(QFileInfo(file).suffix().toLower()) > 0; }

std::vector<std::string> PictureFiles(const std::vector<std::string>& filesOrFolders) {
    std::vector<std::string> out;
    for (const std::string& given : filesOrFolders) {
        const QString name = QString::fromStdString(given);
        if (!QFileInfo(name).isDir()) {
            // Passed on as given, whether or not it exists or has a picture's extension.
            out.push_back(given);
            continue;
        }
        QStringList found;
        // Subfolders are not entered, and files that cannot be read are left out.
        for (const QFileInfo& f : QDir(name).entryInfoList(QDir::Files | QDir::Readable))
            if (IsPictureFile(f.fileName())) found << f.absoluteFilePath();
        std::sort(found.begin(), found.end(), naturallyBefore);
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
