#pragma once
// Whether two paths name one file, so that an output never replaces an input.
#include <string>

namespace vek {

// Same device and inode when both exist (links, "./a" and "a" agree); else
// the same normalised absolute path. Empty paths name nothing.
bool SameFile(const std::string& a, const std::string& b);

// An existing path that is not a regular file (a device, a FIFO): written in
// place, so two outputs may share it.
bool IsSpecialFile(const std::string& path);

}  // namespace vek
