#include "PictureLoader.h"

#include <QImageReader>
#include <filesystem>

#include "QtCanvas.h"

namespace vek {

std::string ResolvePicturePath(const std::string& imageFn, const std::string& landmarkFile) {
    namespace fs = std::filesystem;
    const fs::path name(imageFn);
    if (name.is_absolute() || landmarkFile.empty()) return imageFn;
    const fs::path beside = fs::path(landmarkFile).parent_path() / name;
    std::error_code ec;
    if (fs::exists(beside, ec)) return beside.string();
    return imageFn;
}

bool LoadPicture(const std::string& imageFn, const std::string& landmarkFile, RgbImage& picture,
                 std::string& error) {
    const std::string path = ResolvePicturePath(imageFn, landmarkFile);
    std::error_code ec;
    if (!std::filesystem::is_regular_file(path, ec)) {
        error = "Image file not found: " + path;
        return false;
    }
    QImageReader reader(QString::fromStdString(path));
    const QImage image = reader.read();
    if (image.isNull()) {
        error = "Cannot read the image file " + path + ": " + reader.errorString().toStdString();
        return false;
    }
    picture = FromQImage(image);
    return true;
}

}  // namespace vek
