#pragma once
// A quick count of the specimens a landmark or matrix file holds, without
// reading them: the command line checks form numbers with it before a long
// run starts.
#include <optional>
#include <string>

namespace vek {

// LM= and LM3= records of a .vek file, or the rows declared by the header of
// a .dxm file. Nothing when the file cannot be opened or its kind is unknown;
// a malformed file is left to the readers, which tell what is wrong with it.
std::optional<int> CountSpecimensInFile(const std::string& fileName);

}  // namespace vek
