#pragma once
// Splitting of keyword and parameter lines, shared by the file readers.
#include <string>
#include <string_view>

namespace vek {

struct KeywordLine {
    std::string key;    // upper-cased text before the first "=", not trimmed
    std::string value;  // trimmed text after "=" up to its first blank
    std::string rest;   // trimmed text after that blank, at most 999 characters
};

class TextReader;

// Reads one line into kw; false, kw untouched, for a line without "=".
[[nodiscard]] bool ReadKeywordLine(TextReader& f, KeywordLine& kw);

// Empty text gives -1; otherwise an integer or the "not a valid integer" error.
int ParseCount(std::string_view text);

// Number of blank-separated fields of the trimmed line.
int CountTokens(std::string_view line);

// Field k (from 1) of the trimmed line; too few fields are reported through
// the notice hook and give an empty text.
std::string NthToken(std::string_view line, int k);

}  // namespace vek
