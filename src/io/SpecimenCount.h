#pragma once
// A quick count of the specimens a landmark or matrix file holds, without
// reading them: the command line checks form numbers with it before a long
// run starts.
#include <optional>
#include <string>

namespace vek {

class TextReader;

// LM= and LM3= records of a landmark (.vek) file.
std::optional<int> CountLandmarkRecords(TextReader& f);
// The rows declared by the header of a matrix (.dxm) file; nothing when the
// header is malformed.
std::optional<int> CountMatrixRows(TextReader& f);

// By the file's format. Nothing when the file cannot be opened, is no
// regular file (a FIFO would be used up) or its kind is unknown; a malformed file is left to the readers, which tell what is
// wrong with it.
std::optional<int> CountSpecimensInFile(const std::string& fileName);

}  // namespace vek
