#pragma once
// Specimens' pictures, read with the toolkit's picture loader (PNG, JPEG,
// BMP and, where its plugin is present, TIFF).
#include <string>

#include "analysis/WarpImage.h"

namespace vek {

// Where the picture of a specimen is: an absolute name as it stands; a
// relative one in the landmark file's folder when it exists there, else
// as given (from the working folder).
std::string ResolvePicturePath(const std::string& imageFn, const std::string& landmarkFile);

// Reads the picture into picture. A missing or unreadable file returns
// false with a message that names it; picture is then left as it was.
bool LoadPicture(const std::string& imageFn, const std::string& landmarkFile, RgbImage& picture, std::string& error);

}  // namespace vek
