/*
 * Treats text as plain bytes: it changes case, trims, takes file names apart, splits coordinate
 * lines into fields and escapes control characters for display. No function keeps state between
 * calls. Trim and SplitCoordinateLine hand back views into the caller's text, which must outlive
 * them, while the others build new strings.
 */
#include "TextUtil.h"

#include <filesystem>

namespace vek {

// Changes only the ASCII letters, whatever the locale, so the bytes of multi-byte UTF-8 characters
// pass through unaltered.
std::string UpperCase(std::string_view s) {
    std::string r(s);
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

// The bytes are compared as unsigned, or those from 0x80 up could count as negative and be trimmed
// as blanks. Text of blanks alone gives an empty view.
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
        // Counting goes on past maxTokens, so a caller that wants exactly two fields also notices
        // a third.
        if (count < maxTokens) tokens[count] = token;
        ++count;
    }
    return count;
}

std::string Printable(std::string_view text, bool keepLineBreaks) {
    std::string out;
    out.reserve(text.size());
    const auto hex = [&](unsigned char c) {
        const char* digits = "0123456789ABCDEF";
        out += "\\x";
        out.push_back(digits[c >> 4]);
        out.push_back(digits[c & 15]);
    };
    for (std::size_t i = 0; i < text.size(); ++i) {
        const auto c = static_cast<unsigned char>(text[i]);
        if (c == '\n' && keepLineBreaks) {
            out.push_back('\n');
        } else if (c == '\r') {
            out += "\\r";
        } else if (c == '\t') {
            out += "\\t";
        } else if (c == '\n') {
            out += "\\n";
        } else if (c < 0x20 || c == 0x7F) {
            hex(c);
        } else if (c == 0xC2 && i + 1 < text.size() && static_cast<unsigned char>(text[i + 1]) >= 0x80 &&
                   static_cast<unsigned char>(text[i + 1]) <= 0x9F) {
            // U+0080..U+009F: a terminal takes U+009B as the start of a command.
            hex(c);
            // Advances i past the second byte, so the pair C2 9B comes out once, as \xC2\x9B.
            hex(static_cast<unsigned char>(text[++i]));
        } else {
            out.push_back(static_cast<char>(c));
        }
    }
    return out;
}

}  // namespace vek
