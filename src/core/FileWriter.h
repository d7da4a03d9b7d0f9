#pragma once
#include <string>

namespace vek {

// Writes text to a file so that the file is never left half-written: the
// text goes to a temporary file beside it, which then replaces the file.
// Raises EInOutError when the file cannot be written.
void WriteFileAtomically(const std::string& fileName, const std::string& content);

}  // namespace vek
