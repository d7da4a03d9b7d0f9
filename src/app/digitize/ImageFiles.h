#pragma once
// The pictures of the command line and the dialogs: files as given, folders
// as the pictures in them.
#include <QString>
#include <QStringList>

#include <string>
#include <vector>

namespace vek::digitize {

// Whether the toolkit's image plugins read files of this name (by extension).
bool IsPictureFile(const QString& file);
// The files given, and the pictures in each folder given, in the order of
// their names (numbers in them by value: "fish 2" before "fish 10").
std::vector<std::string> PictureFiles(const std::vector<std::string>& filesOrFolders);
// "Images (*.jpg *.jpeg *.png ...)": a file dialog's filter of what can be read.
QString PictureFilter();

}  // namespace vek::digitize
