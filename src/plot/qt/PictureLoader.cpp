#include "PictureLoader.h"

#include <QImageReader>
#include <algorithm>
#include <filesystem>

#include "QtCanvas.h"
#include "core/EvekException.h"
#include "core/Format.h"
#include "core/MemoryCheck.h"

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

bool LoadPicture(const std::string& imageFn, const std::string& landmarkFile, RgbImage& picture, std::string& error) {
    const std::string path = ResolvePicturePath(imageFn, landmarkFile);
    std::error_code ec;
    if (!std::filesystem::is_regular_file(path, ec)) {
        error = "Image file not found: " + path;
        return false;
    }
    QImageReader reader(QString::fromStdString(path));
    const QSize size = reader.size();
    if (size.isValid()) {
        // The picture, then its copy for the plots: 8 bytes a pixel. Weighed
        // against the machine here, not against the toolkit's fixed limit,
        // which would drop a large picture without saying why.
        const double bytes = 8.0 * size.width() * size.height();
        try {
            RequireMemory(bytes, Format("The picture %s of %d x %d pixels", path, size.width(), size.height()),
                          "use a smaller picture.");
        } catch (const EvekException& e) {
            error = e.what();
            return false;
        }
        // The limit is the toolkit's, for every reader: only ever raised.
        const int megabytes = static_cast<int>(std::min(bytes / 2.0 / (1 << 20) + 1.0, 2.0e9));
        if (megabytes > QImageReader::allocationLimit()) QImageReader::setAllocationLimit(megabytes);
    }
    const QImage image = reader.read();
    if (image.isNull()) {
        error = "Cannot read the image file " + path + ": " + reader.errorString().toStdString();
        return false;
    }
    picture = FromQImage(image);
    return true;
}

}  // namespace vek
