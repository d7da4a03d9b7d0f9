#pragma once
// Small helpers for paths and lines of text.
#include <string>
#include <vector>

namespace vek {

// Trims characters up to the blank at both ends and halves doubled backslashes.
std::string CleanPath(const std::string& s);
// Trims, turns control characters into blanks and halves runs of two blanks
// in one pass; a single blank becomes empty.
std::string CleanLine(const std::string& s);
// Items of CleanLine(s) split by the item rule with the blank as delimiter.
int CountItems(const std::string& s);
// Fills list with the items of CleanLine(s) split by the item rule.
int SplitLine(const std::string& s, char delimiter, std::vector<std::string>& list);
// Drops a final folder separator unless the path is a root ("C:\" or "/").
std::string RemoveTrailingSlash(const std::string& s);
bool DirExists(const std::string& path);

}  // namespace vek
