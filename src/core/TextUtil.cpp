/*
 * Helpers for letter case, trimming, file names and field splitting. Trim and SplitCoordinateLine
 * return views into the caller's text, which must outlive them.
 */
#include "TextUtil.h"

#include <filesystem>

namespace vek {

std::string UpperCase(std::string_view s) {
    std::string r(s);
    // Only ASCII letters change, whatever the locale, so UTF-8 bytes pass through intact.
    for (char& c : r)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    return r;
}

std::string LowerCase(std::string_view s) {
    std::string r(s);
    for (char& c : r)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return r;
}

std::string_view Trim(std::string_view s) {
    std::size_t b = 0, e = s.size();
    while (b < e && static_cast<unsigned char>(s[b]) <= ' ') ++b;
    while (e > b && static_cast<unsigned char>(s[e - 1]) <= ' ') --e;
    return s.substr(b, e - b);
}

std::string UpperExtension(const std::string& fileName) {
    return UpperCase(std::filesystem::path(fileName).extension().string());
}

std::string NamePart(const std::string& fileName) {
    return std::filesystem::path(fileName).filename().string();
}

}  // namespace vek

namespace vek {

int SplitCoordinateLine(std::string_view line, std::string_view* tokens, int maxTokens) {
    // Without the cast, bytes above 127 would be negative where char is signed and would count as
    // blanks.
    auto isBlank = [](char c) { return static_cast<unsigned char>(c) <= ' '; };
    int count = 0;
    std::size_t i = 0, n = line.size();
    while (true) {
        while (i < n && isBlank(line[i])) ++i;
        if (i >= n) break;
        std::string_view token;
        if (line[i] == '"') {
            std::size_t close = line.find('"', i + 1);
            // An unclosed quote takes the rest of the line as its field.
            if (close == std::string_view::npos) close = n;
            token = line.substr(i + 1, close - i - 1);
            i = close < n ? close + 1 : n;
        } else {
            std::size_t b = i;
            while (i < n && !isBlank(line[i])) ++i;
            token = line.substr(b, i - b);
        }
        // Fields past maxTokens are counted but not stored, so a caller expecting 2 sees 3 for "1
        // 2 3" and can reject the line.
        if (count < maxTokens) tokens[count] = token;
        ++count;
    }
    return count;
}

}  // namespace vek
