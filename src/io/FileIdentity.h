#pragma once
// Whether two paths name one file, so that an output never replaces an input
// or another output, and which file a path names for writing.
#include <string>

namespace vek {

// The path with its symbolic links followed to their end, also a link to a
// file that does not exist yet (writing creates that file, not the link).
// Raises EInOutError for a loop of links.
std::string FollowLinks(const std::string& path);

// Same device and inode when both exist (links, "./a" and "a" agree); else
// the same normalised absolute path, links followed. Empty paths name
// nothing.
bool SameFile(const std::string& a, const std::string& b);

// An existing path that is not a regular file (a device, a FIFO): written in
// place, so two outputs may share it.
bool IsSpecialFile(const std::string& path);

}  // namespace vek
