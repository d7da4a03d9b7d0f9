// CleanLine, CountItems and SplitLine (and the path helpers beside them). The
// first byte is the delimiter, the rest the line. Beyond crashes, leaks and
// hangs it checks the few promises callers build on.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "FuzzSupport.h"
#include "io/TextItems.h"

using namespace vek;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // Without a first byte there is no delimiter, and size - 1 below would wrap round to a huge
    // length.
    if (size == 0) return 0;
    fuzz::HeapBound bound(size);
    const char delimiter = static_cast<char>(data[0]);
    const std::string s(reinterpret_cast<const char*>(data) + 1, size - 1);

    const std::string clean = CleanLine(s);
    VEK_FUZZ_CHECK(clean.size() <= s.size(), "CleanLine grew the text");
    for (char c : clean) VEK_FUZZ_CHECK(static_cast<unsigned char>(c) >= 32, "control character left by CleanLine");
    // front() and back() need a non-empty string. The bound is 32 here, so a blank at either end
    // fails although blanks inside are allowed.
    if (!clean.empty())
        VEK_FUZZ_CHECK(static_cast<unsigned char>(clean.front()) > 32 && static_cast<unsigned char>(clean.back()) > 32,
                       "CleanLine did not trim");

    // The list starts with an old entry so that a SplitLine which appended instead of replacing
    // would be caught: the list would then hold n + 1 items.
    std::vector<std::string> items{"stale"};
    const int n = SplitLine(s, delimiter, items);
    VEK_FUZZ_CHECK(n == static_cast<int>(items.size()), "count and list differ");
    std::size_t total = 0;
    for (const std::string& item : items) total += item.size();
    VEK_FUZZ_CHECK(total <= clean.size(), "items longer than the line");
    // This covers a line of delimiters alone too: if the cleaned text is ",," and the delimiter
    // ',', at least one item must come back.
    VEK_FUZZ_CHECK(clean.empty() == (n == 0), "items of an empty line, or none of a non-empty one");

    std::vector<std::string> blankItems;
    VEK_FUZZ_CHECK(CountItems(s) == SplitLine(s, ' ', blankItems), "CountItems differs from SplitLine");

    const std::string path = CleanPath(s);
    VEK_FUZZ_CHECK(path.size() <= s.size(), "CleanPath grew the text");
    const std::string noSlash = RemoveTrailingSlash(s);
    // At most one character may go: "a//" may become "a/" but not "a". Adding 1 on the left avoids
    // size() - 1, which would wrap for an empty s.
    VEK_FUZZ_CHECK(noSlash.size() + 1 >= s.size() && noSlash.size() <= s.size(), "RemoveTrailingSlash");
    return 0;
}
