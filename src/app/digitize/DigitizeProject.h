#pragma once
// A digitizing project on disk: the landmark file (TPS, written and read
// through the program's table of file formats), the sliders of its
// semilandmarks beside it, and a session file that keeps what a landmark
// file cannot hold: the template's names and curves, which landmarks are
// still to place (the file writes them as missing), the curves' control
// points, the rulers, the image list and where the user was.
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "DigitizeWork.h"

namespace vek::digitize {

struct Project {
    Work work;
    OutputOptions output;
    std::string landmarkFile;  // absolute; empty until one is chosen
    int current = 0;           // the image on show
    double rulerLength = 0.0;  // the length a new ruler is given
};

// "fish.tps" gives "fish.vekdig" and "fish-sliders.dxm", in its folder.
std::string SessionFileOf(const std::string& landmarkFile);
std::string SlidersFileOf(const std::string& landmarkFile);

// Writes the landmark file, the session file and, when curves are appended
// as semilandmarks that slide, the sliders file: all of them or, after an
// error, none (each stays as it was).
void SaveProject(const Project& project);

// The picture's width and height in pixels; {0, 0} when it cannot be read.
using ImageSize = std::function<std::pair<int, int>(const std::string& file)>;

// The project of landmarkFile: what its session file and its records say
// (the records' landmarks, IDs and scales win over the session file, so a
// landmark file changed elsewhere is taken as it now is), with the images
// given added after those it knows, each image once. A landmark file that
// does not exist yet starts a project with a template of `landmarks`
// landmarks. Raises EvekException naming the file and line of what it
// cannot read.
Project OpenProject(const std::string& landmarkFile, const std::vector<std::string>& images, const ImageSize& size,
                    int landmarks);

// A project of the images, not saved anywhere yet.
Project NewProject(const std::vector<std::string>& images, const ImageSize& size, int landmarks);

// The file's absolute name, in one spelling, for matching.
std::string AbsoluteName(const std::string& file);
// The name of an image without folder and extension: its first ID.
std::string BaseName(const std::string& file);

}  // namespace vek::digitize
