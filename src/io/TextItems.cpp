/*
 * Cleans up text lines and paths and splits lines into items. SplitLine first passes its input
 * through CleanLine, so it works on trimmed text without control characters, and CountItems is
 * SplitLine with a blank as delimiter. The path helpers stand apart from these.
 */
#include "TextItems.h"

#include <filesystem>

namespace vek {

namespace {
// Without the cast, characters above 127 would be negative where char is signed and count as low.
bool isLow(char c) { return static_cast<unsigned char>(c) <= 32; }
// Codes 1..32: the item rule treats NUL as text.
bool isSpace(char c) { return c != '\0' && static_cast<unsigned char>(c) <= 32; }

std::string trimLow(const std::string& s) {
    std::size_t b = 0, e = s.size();
    while (b < e && isLow(s[b])) ++b;
    while (e > b && isLow(s[e - 1])) --e;
    return s.substr(b, e - b);
}
}  // namespace

std::string CleanPath(const std::string& s) {
    const std::string t = trimLow(s);
    std::string r;
    r.reserve(t.size());
    for (std::size_t i = 0; i < t.size(); ++i) {
        r.push_back(t[i]);
        // Each pair gives one backslash, so a run of four leaves two.
        if (t[i] == '\\' && i + 1 < t.size() && t[i + 1] == '\\') ++i;
    }
    return r;
}

std::string CleanLine(const std::string& s) {
    std::string t = trimLow(s);
    for (char& c : t)
        if (static_cast<unsigned char>(c) < 32) c = ' ';
    std::string r;
    r.reserve(t.size());
    for (std::size_t i = 0; i < t.size(); ++i) {
        r.push_back(t[i]);
        if (t[i] == ' ' && i + 1 < t.size() && t[i + 1] == ' ') ++i;
    }
    return r == " " ? std::string() : r;
}

int SplitLine(const std::string& s, char delimiter, std::vector<std::string>& list) {
    list.clear();
    const std::string t = CleanLine(s);
    std::size_t i = 0;
    const std::size_t n = t.size();
    while (i < n && isSpace(t[i])) ++i;
    while (i < n) {
        std::string item;
        if (t[i] == '"') {
            ++i;
            while (i < n) {
                if (t[i] == '"') {
                    // Inside quotes a doubled quote stands for one quote character; a single one
                    // ends the item, and an unclosed item runs to the end of the line.
                    if (i + 1 < n && t[i + 1] == '"') {
                        item.push_back('"');
                        i += 2;
                        continue;
                    }
                    ++i;
                    break;
                }
                item.push_back(t[i++]);
            }
        } else {
            while (i < n && !isSpace(t[i]) && t[i] != delimiter) item.push_back(t[i++]);
        }
        list.push_back(item);
        while (i < n && isSpace(t[i])) ++i;
        if (i < n && t[i] == delimiter) {
            ++i;
            while (i < n && isSpace(t[i])) ++i;
            // A delimiter at the end adds an empty item: "a," gives "a" and "".
            if (i >= n) list.emplace_back();
        }
    }
    return static_cast<int>(list.size());
}

int CountItems(const std::string& s) {
    std::vector<std::string> items;
    // Blanks are skipped before the delimiter test, so a blank delimiter yields no empty items.
    return SplitLine(s, ' ', items);
}

std::string RemoveTrailingSlash(const std::string& s) {
    // Roots stay whole: "/" is too short, and in "C:\" the colon stops the cut.
    if (s.size() > 2 && (s.back() == '\\' || s.back() == '/') && s[s.size() - 2] != ':')
        return s.substr(0, s.size() - 1);
    return s;
}

bool DirExists(const std::string& path) {
    std::error_code ec;
    // With an error code a failed lookup returns false instead of throwing.
    return !path.empty() && std::filesystem::is_directory(path, ec);
}

}  // namespace vek
