/*
 * Checks the text helpers that split lines into items, tidy blanks and normalise paths, using
 * literal inputs that include empty, blank-only and quoted text.
 */
#include <gtest/gtest.h>

#include "io/TextItems.h"

namespace {

using Items = std::vector<std::string>;

// A comma keeps empty items, so "a, b,,c," gives five, the last one empty. A blank delimiter
// treats runs of blanks and tabs as one gap. Empty text gives no items in either case.
TEST(SplitLine, ItemRule) {
    struct Case {
        const char* text;
        char delimiter;
        Items items;
    };
    const Case cases[] = {
        {"a, b,,c,", ',', {"a", "b", "", "c", ""}},
        {"  one two\tthree ", ' ', {"one", "two", "three"}},
        {"\"quoted item\" next", ' ', {"quoted item", "next"}},
        {"\"say \"\"hi\"\"\",x", ',', {"say \"hi\"", "x"}},
        {"a , , b", ',', {"a", "", "b"}},
        {" \t ", ' ', {}},
        {"", ',', {}},
    };
    for (const Case& c : cases) {
        // The old entry shows that the output list is replaced, not appended to.
        Items got{"stale"};
        EXPECT_EQ(vek::SplitLine(c.text, c.delimiter, got), static_cast<int>(c.items.size())) << c.text;
        EXPECT_EQ(got, c.items) << c.text;
    }
    EXPECT_EQ(vek::CountItems("10 20  30"), 3);
}

// Pairs of blanks are halved once: three blanks are one pair and a single, so two remain.
TEST(CleanLine, TrimsControlsAndHalvesDoubleBlanks) {
    EXPECT_EQ(vek::CleanLine(" \t \t "), "");
    EXPECT_EQ(vek::CleanLine("a\tb"), "a b");
    EXPECT_EQ(vek::CleanLine("a    b"), "a  b");  // one pass: four blanks become two
    EXPECT_EQ(vek::CleanLine("a   b"), "a  b");
}

TEST(Paths, CleanPathAndTrailingSlash) {
    EXPECT_EQ(vek::CleanPath("  C:\\\\data\\\\x.vek \n"), "C:\\data\\x.vek");
    // Doubled backslashes are also halved in one pass, so three become two.
    EXPECT_EQ(vek::CleanPath("a\\\\\\b"), "a\\\\b");
    // A root keeps its slash, since without it the path would no longer name the root.
    EXPECT_EQ(vek::RemoveTrailingSlash("C:\\"), "C:\\");
    EXPECT_EQ(vek::RemoveTrailingSlash("C:\\data\\"), "C:\\data");
    EXPECT_EQ(vek::RemoveTrailingSlash("/home/user/"), "/home/user");
    EXPECT_EQ(vek::RemoveTrailingSlash("/"), "/");
    EXPECT_TRUE(vek::DirExists("/"));
    EXPECT_FALSE(vek::DirExists("/no/such/folder/here"));
    EXPECT_FALSE(vek::DirExists(""));
}

}  // namespace
