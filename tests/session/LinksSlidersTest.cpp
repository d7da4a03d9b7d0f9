/*
 * Loads link and slider tables from small temporary files and checks the counts, the set of
 * sliding landmarks, the report lines and the exact error texts. A link row names two landmarks; a
 * slider row names three, the middle one being the point that slides. Each load replaces what the
 * same loader read before, so a cancel or a refused file leaves that table empty. The optional
 * last argument is the reference's landmark count, against which the table is checked.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>

#include "session/LinksSliders.h"
#include "core/EvekException.h"

namespace {

namespace fs = std::filesystem;

// The process id in the name keeps test programs running side by side from overwriting each
// other's files. The stream is a temporary, so the text is flushed and closed before the path is
// returned; the caller removes the file.
std::string writeFile(const std::string& name, const std::string& text) {
    const fs::path p = fs::temp_directory_path() / (std::to_string(::getpid()) + "_" + name);
    std::ofstream(p) << text;
    return p.string();
}

TEST(LinksSliders, SlidersFileFillsTheSetAndTheMenuState) {
    vek::LinksSliders ls;
    std::vector<std::string> report;
    // The second line gives the rows and columns, here 3 and 3. The middle column, 2, 3 and 300,
    // is what enters the set.
    const std::string fn = writeFile("vek_sliders.dxm", "\" sliders\n1 3 3 0\n1 2 3\n2 3 4\n5 300 6\n");
    ls.LoadSliders(fn, [&](const std::string& l) { report.push_back(l); });
    EXPECT_EQ(ls.nSliders, 3);
    EXPECT_TRUE(ls.SliderSet.test(2));
    EXPECT_TRUE(ls.SliderSet.test(3));
    EXPECT_TRUE(ls.SliderSet.test(44));  // 300 modulo 256
    // Exactly three bits: the neighbours 1, 4, 5 and 6 must not be marked as sliding.
    EXPECT_EQ(ls.SliderSet.count(), 3u);
    const vek::AnalysisOptions on;
    EXPECT_TRUE(ls.SlidersLoaded() && ls.SlidingOn(on));
    EXPECT_EQ(report, (std::vector<std::string>{"Sliding semilandmarks definitions read from file: " + fn,
                                                "  3 semilandmarks defined"}));
    EXPECT_EQ(ls.DefinitionsText(), "0 links, 3 sliders");

    // No file name clears the sliders loaded above rather than keeping them.
    ls.LoadSliders(std::nullopt, {});  // cancelled dialog
    EXPECT_EQ(ls.nSliders, 0);
    EXPECT_FALSE(ls.SlidersMx);
    EXPECT_TRUE(ls.SliderSet.none());
    EXPECT_FALSE(ls.SlidersLoaded() || ls.SlidingOn(on));
    EXPECT_EQ(ls.DefinitionsText(), "0 links, 0 sliders");
    fs::remove(fn);
}

TEST(LinksSliders, UnreadableFileEndsAsACancel) {
    vek::LinksSliders ls;
    const std::string good = writeFile("vek_links.dxm", "\" links\n1 2 2 0\n1 2\n2 3\n");
    std::vector<std::string> report;
    ls.LoadLinks(good, [&](const std::string& l) { report.push_back(l); });
    EXPECT_EQ(ls.nLinks, 2);
    EXPECT_EQ(report.back(), "  2 links read");
    const std::string bad = writeFile("vek_links_bad.dxm", "\" links\n1 2 3 0\n1 2 3\n");
    try {
        ls.LoadLinks(bad, {});
        // Reached only if nothing was thrown; FAIL also leaves the test at once.
        FAIL() << "a three-column links file was accepted";
    } catch (const vek::EvekException& e) {
        EXPECT_EQ(std::string(e.what()), "Links file must have just 2 columns - not 3.\nin " + bad + ", line 2");
    }
    // The two links read from the good file are gone too, not just the bad table.
    EXPECT_EQ(ls.nLinks, 0);
    EXPECT_FALSE(ls.LinksMx);
    EXPECT_THROW(ls.LoadSliders("/no/such/file.dxm", {}), vek::EvekException);
    EXPECT_EQ(ls.nSliders, 0);
    fs::remove(good);
    fs::remove(bad);
}

// Tables naming a landmark the reference does not have are refused as
// they are loaded, saying where, and leave nothing behind.
TEST(LinksSliders, LandmarksOutsideTheReferenceAreRefused) {
    struct Case {
        bool sliders;
        const char* text;
        const char* message;  // after the file name
    };
    // Row numbers in the messages count table rows from 1, not lines of the file. The third slider
    // case shows that the outer columns are checked as well as the sliding one, and 1e12, too big
    // for a 32-bit integer, must be printed in full.
    const Case cases[] = {
        {false, "\" l\n1 2 2 0\n1 2\n2 6\n", ", row 2: landmark 6 is outside 1..5"},
        {false, "\" l\n1 1 2 0\n0 1\n", ", row 1: landmark 0 is outside 1..5"},
        {true, "\" s\n1 2 3 0\n1 2 3\n4 5 -1\n", ", row 2: landmark -1 is outside 1..5"},
        {true, "\" s\n1 1 3 0\n1 300 3\n", ", row 1: landmark 300 is outside 1..5"},
        {true, "\" s\n1 1 3 0\n1 1e12 3\n", ", row 1: landmark 1000000000000 is outside 1..5"},
    };
    for (const Case& c : cases) {
        vek::LinksSliders ls;
        const std::string fn = writeFile("vek_range.dxm", c.text);
        std::vector<std::string> report;
        const vek::AddProc add = [&](const std::string& l) { report.push_back(l); };
        try {
            // With a reference of 5 landmarks, 300 is refused here, although without one it would
            // be reduced to 44.
            c.sliders ? ls.LoadSliders(fn, add, 5) : ls.LoadLinks(fn, add, 5);
            ADD_FAILURE() << "accepted: " << c.text;
        } catch (const vek::EvekException& e) {
            EXPECT_EQ(std::string(e.what()), std::string(c.sliders ? "Sliders" : "Links") + " file " + fn + c.message);
        }
        // One of the two counts belongs to a table this case never loads, so the sum tests the
        // other.
        EXPECT_EQ(ls.nLinks + ls.nSliders, 0);
        EXPECT_FALSE(ls.LinksMx || ls.SlidersMx || ls.SlidingOn(vek::AnalysisOptions()));
        // The lines announcing a file are held back until the table has been accepted.
        EXPECT_TRUE(report.empty());
        // Without a reference there is nothing to check against.
        c.sliders ? ls.LoadSliders(fn, {}) : ls.LoadLinks(fn, {});
        EXPECT_GT(ls.nLinks + ls.nSliders, 0);
        fs::remove(fn);
    }
}

}  // namespace

namespace {

// Two of a slider's three landmarks the same leave it no line to slide on:
// refused at once, with or without a reference, whatever the method.
TEST(LinksSliders, SlidersWithoutTwoOtherLandmarksAreRefused) {
    // The repeated landmark is tried in all three columns, in the first two, and in the outer two.
    const std::pair<const char*, const char*> cases[] = {
        {"13 13 13", "row 1: a sliding point needs two other landmarks, one before and one after it (got 13 13 13)"},
        {"1 2 3\n4 4 5", "row 2: a sliding point needs two other landmarks, one before and one after it (got 4 4 5)"},
        {"2 1 2", "row 1: a sliding point needs two other landmarks, one before and one after it (got 2 1 2)"},
    };
    for (const auto& [rows, message] : cases) {
        // The header needs the row count, one more than the newlines between rows: "1 2 3\n4 4 5"
        // has one newline and so 2 rows.
        const int n = 1 + static_cast<int>(std::count(rows, rows + std::strlen(rows), '\n'));
        const std::string fn =
            writeFile("vek_degenerate.dxm", "\" s\n1 " + std::to_string(n) + " 3 0\n" + std::string(rows) + "\n");
        // Zero means no reference. With 20 every landmark used here is in range, so the refusal
        // comes from the repetition and not from the range check.
        for (const int nLM : {0, 20}) {
            vek::LinksSliders ls;
            try {
                ls.LoadSliders(fn, {}, nLM);
                ADD_FAILURE() << "accepted: " << rows;
            } catch (const vek::EvekException& e) {
                EXPECT_EQ(std::string(e.what()), "Sliders file " + fn + ", " + message);
            }
            // In the second case row 1 is valid, yet none of the table is kept.
            EXPECT_FALSE(ls.SlidersLoaded());
        }
        fs::remove(fn);
    }
}

}  // namespace
