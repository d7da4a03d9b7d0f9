/*
 * Checks ini parsing at three levels: a whole text held in memory, a single line, and a file
 * scanned line by line through a callback. Line numbers count from 1 and include blank and comment
 * lines, so they match what an editor shows.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <unistd.h>

#include "io/IniText.h"

namespace {

TEST(IniText, ReadsOnceWithLinesAndFirstValuesWithoutCase) {
    // [A] and [a] stay separate in Sections() but are searched as one: K gives 1 from the first,
    // and J gives 4 from the second.
    const vek::IniText ini = vek::IniText::FromText("[A]\nk=1\n\n[b]\nK = 2\n[a]\nK=3\nj=4\nstray line\n");
    EXPECT_EQ(ini.ReadString("a", "K", "-"), "1");
    EXPECT_EQ(ini.ReadString("B", "k", "-"), "2");
    EXPECT_EQ(ini.ReadString("A", "J", "-"), "4");
    EXPECT_EQ(ini.ReadString("C", "k", "-"), "-");
    ASSERT_EQ(ini.Sections().size(), 3u);
    EXPECT_EQ(ini.Sections()[2].line, 6);
    EXPECT_EQ(ini.Sections()[2].entries[1].line, 8);
    ASSERT_EQ(ini.StrayLines().size(), 1u);
    EXPECT_EQ(ini.StrayLines()[0].line, 9);
}

TEST(IniText, LinesAreSectionsEntriesStrayOrNothing) {
    using K = vek::IniLine::Kind;
    struct Case {
        const char* line;
        K kind;
        const char* name;
        const char* value;
    };
    // The split is at the first equals sign, so Key==x has the value =x. A line with no name
    // before the sign is stray.
    const Case cases[] = {
        {"", K::Blank, "", ""},
        {"   ; comment = not an entry", K::Blank, "", ""},
        {"# also a comment", K::Blank, "", ""},
        {" [ PlotSplineOp ] ", K::Section, "PlotSplineOp", ""},
        {"nX = 20 ", K::Entry, "nX", "20"},
        {"Key==x", K::Entry, "Key", "=x"},
        {"=20", K::Stray, "=20", ""},
        {"1.5 2.5", K::Stray, "1.5 2.5", ""},
        {"[open", K::Stray, "[open", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        const vek::IniLine l = vek::ParseIniLine(c.line);
        EXPECT_EQ(l.kind, c.kind);
        EXPECT_EQ(l.name, c.name);
        EXPECT_EQ(l.value, c.value);
    }
}

TEST(IniText, ScanStopsWhenTheVisitorSaysSoAndCountsEveryLine) {
    const auto file = std::filesystem::temp_directory_path() / ("vek_ini_scan_" + std::to_string(::getpid()) + ".ini");
    std::ofstream(file, std::ios::binary) << "; head\r\n\r\n[A]\r\nk=1\r\nstop\r\nj=2\r\n";
    std::vector<int> lines;
    vek::ScanIniFile(file.string(), [&](int lineNo, const vek::IniLine& line) {
        lines.push_back(lineNo);
        return line.kind != vek::IniLine::Kind::Stray;
    });
    EXPECT_EQ(lines, (std::vector<int>{3, 4, 5}));
    std::filesystem::remove(file);
}

}  // namespace
