/*
 * Splits text lines into fields for parameter readers. Keyword lines are cut at their first "=",
 * while blank-separated lines go through one shared field walker that both counts fields and picks
 * one out, so the two agree on what a field is. Nothing is kept between calls.
 */
#include "Tokens.h"

#include "core/EvekException.h"
#include "core/Format.h"
#include "core/Hooks.h"
#include "core/TextReader.h"
#include "core/TextUtil.h"

namespace vek {

bool ReadKeywordLine(TextReader& f, KeywordLine& kw) {
    std::string_view line = f.ReadLine();
    std::size_t eq = line.find('=');
    if (eq == std::string_view::npos) return false;
    // "Lm = 12 a  b" gives key "LM " with its blank, value "12" and rest "a  b"; a caller
    // comparing keys must allow for that blank.
    kw.key = UpperCase(line.substr(0, eq));
    std::string_view after = Trim(line.substr(eq + 1));
    std::size_t blank = after.find(' ');
    if (blank == std::string_view::npos) {
        kw.value = std::string(after);
        kw.rest.clear();
    } else {
        kw.value = std::string(after.substr(0, blank));
        std::string_view rest = Trim(after.substr(blank + 1));
        kw.rest = std::string(rest.substr(0, 999));
    }
    return true;
}

int ParseCount(std::string_view text) {
    if (text.empty()) return -1;
    long long v;
    if (!TryParseInt(text, v)) throw EvekException("Error in file,\n\"" + Printable(text) + "\" not a valid integer");
    return static_cast<int>(v);
}

namespace {
// Calls fn on each field in turn until it returns false. A run of blanks separates once, so no
// field is empty; a tab inside the line does not separate.
template <class Fn>
void forEachBlankField(std::string_view line, Fn fn) {
    line = Trim(line);
    std::size_t i = 0;
    while (i < line.size()) {
        while (i < line.size() && line[i] == ' ') ++i;
        if (i >= line.size()) break;
        std::size_t b = i;
        while (i < line.size() && line[i] != ' ') ++i;
        if (!fn(line.substr(b, i - b))) return;
    }
}
}  // namespace

int CountTokens(std::string_view line) {
    int n = 0;
    forEachBlankField(line, [&](std::string_view) {
        ++n;
        return true;
    });
    return n;
}

std::string NthToken(std::string_view line, int k) {
    // A position below 1 gives an empty text without the notice.
    if (k <= 0) return {};
    int n = 0;
    std::string found;
    bool ok = false;
    forEachBlankField(line, [&](std::string_view field) {
        if (++n == k) {
            found = std::string(field);
            ok = true;
            return false;
        }
        return true;
    });
    if (!ok) ShowNotice("Too few tokens in input parameter line");
    return found;
}

}  // namespace vek
