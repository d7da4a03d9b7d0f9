// ReadLandmarkFile in reference mode, with either decimal separator. Beyond
// crashes and leaks it checks that the specimen holds what the file's first
// record says: the count of its LM= or LM3= line and the numbers of the lines
// after it.
#include <cstddef>
#include <cstdint>
#include <exception>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "FuzzSupport.h"
#include "core/EvekException.h"
#include "core/Format.h"
#include "core/TextReader.h"
#include "core/TextUtil.h"
#include "io/LandmarkReader.h"

namespace {

using namespace vek;

// Lines as the reader sees them: LF ends a line, a CR before it is dropped.
struct Lines {
    // Holds only a view, as do the lines and fields cut from it, so the text must outlive them
    // all.
    explicit Lines(std::string_view t) : text(t) {}
    std::string_view Next() {
        // Past the end this gives an empty line, the same as a blank one. A file that stops too
        // early therefore shows up as a landmark line without fields.
        if (pos >= text.size()) return {};
        std::size_t nl = text.find('\n', pos);
        std::size_t end = nl == std::string_view::npos ? text.size() : nl;
        std::string_view line = text.substr(pos, end - pos);
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        // Steps over the LF, or to the end when the last line has none. "a\r\nb" gives "a", moves
        // pos to 3, then gives "b".
        pos = nl == std::string_view::npos ? text.size() : nl + 1;
        return line;
    }
    std::string_view text;
    std::size_t pos = 0;
};

// Fields of a coordinate line: runs of characters up to the blank separate
// them, and double quotes enclose one field.
std::vector<std::string_view> Fields(std::string_view line) {
    std::vector<std::string_view> out;
    std::size_t i = 0;
    // The cast matters where char is signed: bytes from 0x80 up would be negative there and count
    // as blanks.
    auto blank = [](char c) { return static_cast<unsigned char>(c) <= ' '; };
    while (i < line.size()) {
        if (blank(line[i])) {
            ++i;
            continue;
        }
        if (line[i] == '"') {
            std::size_t close = line.find('"', i + 1);
            // An unclosed quote takes the rest of the line; i then lies past the end and the loop
            // stops.
            if (close == std::string_view::npos) close = line.size();
            out.push_back(line.substr(i + 1, close - i - 1));
            i = close + 1;
        } else {
            // A quote inside a run does not open a field: 1"2 stays one field, while "1 2" in
            // quotes is one field without them.
            std::size_t b = i;
            while (i < line.size() && !blank(line[i])) ++i;
            out.push_back(line.substr(b, i - b));
        }
    }
    return out;
}

void CheckFirstRecord(std::string_view text, const TSpecimen& s, char sep) {
    if (text.size() >= 3 && text.substr(0, 3) == "\xEF\xBB\xBF") text.remove_prefix(3);
    // Blank lines and spaces ahead of the first record are skipped, so its count line is the first
    // one Lines returns.
    std::size_t b = text.find_first_not_of(" \t\r\n");
    VEK_FUZZ_CHECK(b != std::string_view::npos, "a specimen from a file of blanks");
    Lines lines(text.substr(b));
    std::string_view head = lines.Next();
    std::size_t eq = head.find('=');
    VEK_FUZZ_CHECK(eq != std::string_view::npos, "first line without '='");
    const std::string key = UpperCase(head.substr(0, eq));
    // Any key other than LM gets 3 here; the next check then refuses all but LM3.
    const int dims = key == "LM" ? 2 : 3;
    VEK_FUZZ_CHECK(key == "LM" || key == "LM3", "first key " + key);
    std::string_view value = Trim(head.substr(eq + 1));
    // Only the part up to the first space is the count: "LM= 5 abc" is trimmed to "5 abc" and cut
    // to "5".
    value = value.substr(0, value.find(' '));
    long long n = 0;
    VEK_FUZZ_CHECK(TryParseInt(value, n), "count " + std::string(value));
    // Must come before the loop, which runs to n and reads s with it.
    VEK_FUZZ_CHECK(s.nLM() == n && s.nDims() == dims, "landmark count or dimensions differ from the LM line");
    for (int i = 1; i <= n; ++i) {
        const std::vector<std::string_view> f = Fields(lines.Next());
        VEK_FUZZ_CHECK(static_cast<int>(f.size()) == dims, "landmark line " + std::to_string(i));
        for (int k = 1; k <= dims; ++k) {
            double v = 0.0;
            VEK_FUZZ_CHECK(TryParseReal(f[static_cast<std::size_t>(k - 1)], v, sep), "landmark text");
            // Compared exactly, without a tolerance, because both numbers come from the same text
            // and the same separator.
            VEK_FUZZ_CHECK(v == s.getXY3(i, k), "landmark " + std::to_string(i) + " was not read from its line");
        }
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    vek::fuzz::Quiet();
    const std::string text(reinterpret_cast<const char*>(data), size);
    vek::fuzz::WithEachSeparator([&](char sep) {
        vek::fuzz::HeapBound bound(size);
        std::unique_ptr<TSpecimen> specimen;
        bool ok = false;
        try {
            TextReader f = TextReader::FromText(text);
            ok = ReadLandmarkFile(f, specimen, vek::NoProgress());
        } catch (const EvekException&) {
            VEK_FUZZ_CHECK(!specimen, "a specimen left after an error");
            return;
        }
        if (!ok) {
            VEK_FUZZ_CHECK(!specimen, "a specimen left after a failed reading");
            return;
        }
        // Success without a specimen is let through; when there is one, it is checked against the
        // raw text with this pass's separator.
        if (specimen) CheckFirstRecord(text, *specimen, sep);
    });
    return 0;
}
