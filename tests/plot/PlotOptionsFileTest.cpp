/*
 * Checks how plot options are read from ini-style text, how stored values are loaded, and whether
 * the key table, the paper style and the README agree with each other. The file tests write a
 * small text into a folder of their own, pass it to ReadPlotOptionsFile with a set of options, and
 * look at three results: the returned error text, which is empty on success, the warnings, and the
 * set itself. The remaining tests need no options file: they compare the key table with the
 * default records, load values from an in-memory store, or search the README for each key. A file
 * with a bad value is refused as a whole, whereas a bad stored value is pulled into its range.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include <unistd.h>

#include "MemoryStore.h"
#include "plot/PlotOptionKeys.h"
#include "plot/PlotOptionsFile.h"

namespace {

namespace fs = std::filesystem;
using vek::PlotOptionsSet;

// Gives each test a folder of its own, made before the test body and removed after it, so files
// left by one test can't be read by another.
class PlotOptionsFile : public ::testing::Test {
protected:
    void SetUp() override {
        // The process id keeps test programs running at the same time apart, and the test name
        // does so for tests within one process.
        dir_ = fs::temp_directory_path() / ("vek_plot_options_" + std::to_string(::getpid()) + "_" +
                                            ::testing::UnitTest::GetInstance()->current_test_info()->name());
        // A run that was killed may have left a folder of this name, so it is emptied before use.
        fs::remove_all(dir_);
        fs::create_directories(dir_);
    }
    // Runs after a failed ASSERT too, since that only returns from the test body.
    void TearDown() override { fs::remove_all(dir_); }
    std::string write(const std::string& text, const std::string& name = "options.ini") const {
        const fs::path p = dir_ / name;
        // Binary mode keeps "\r\n" and control bytes as they are given. The unnamed stream closes
        // at the end of this statement, so the text is on disk before the path is returned.
        std::ofstream(p, std::ios::binary) << text;
        return p.string();
    }
    fs::path dir_;
};

// Returns an empty string when the file can't be opened; the README test then stops at its missing
// heading.
std::string readAll(const std::string& file) {
    std::ifstream in(file, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

TEST_F(PlotOptionsFile, BadFilesAreRefusedNamingLineSectionAndKey) {
    struct Case {
        const char* text;
        std::vector<std::string> expected;  // each must appear in the message
    };
    const Case cases[] = {
        {"[PlotSplineOp]\nnX=20\nnXX=12\n",
         {"line 3", "unknown key \"nXX\" in section [PlotSplineOp]", "did you mean \"nX\"?"}},
        {"[PlotSplineOp]\nRaduis=4\n", {"line 2", "\"Raduis\"", "did you mean \"Radius\"?"}},
        {"; comment\n[PlotSplinOp]\nnX=20\n",
         {"line 2", "unknown section [PlotSplinOp]", "did you mean [PlotSplineOp]?"}},
        {"[Files]\nRef=a.vek\n", {"line 1", "unknown section [Files]", "[PlotPartialWarpsOp]"}},
        {"[PlotSpecimensOp]\nnX=20\n", {"line 2", "\"nX\"", "grid sections", "[PlotSpecimensOp]"}},
        {"[PlotPrinWarpsOp]\nnX=many\n", {"line 2", "[PlotPrinWarpsOp]", "nX", "\"many\"", "whole number"}},
        {"[PlotPrinWarpsOp]\nnY=100000\n", {"line 2", "[PlotPrinWarpsOp]", "nY", "outside 2..100"}},
        {"[PlotPrinWarpsOp]\nnY=-99999999999999999999\n", {"line 2", "nY", "outside 2..100"}},
        {"[PlotPrinWarpsOp]\nGridStyle=99999999999\n", {"line 2", "GridStyle", "outside 0..4"}},
        {"[PlotPartialWarpsOp]\nnX=0\n", {"line 2", "nX", "outside 2..100"}},
        {"[PlotSplineOp]\nnX=2.5\n", {"nX", "\"2.5\"", "whole number"}},
        {"[PlotSplineOp]\nCurveWidth=10\n", {"CurveWidth", "outside 1..9"}},
        {"[PlotSplineOp]\nMaxArrowProp=0.9\n", {"MaxArrowProp", "outside 0..0.5"}},
        {"[PlotSplineOp]\nGridExtend=-0.1\n", {"GridExtend", "outside 0..1"}},
        {"[PlotSplineOp]\nGridExtend=nan\n", {"GridExtend", "decimal"}},
        {"[PlotSplineOp]\nGridStyle=5\n", {"GridStyle", "outside 0..4"}},
        {"[PlotSplineOp]\nGridStyle=Dotted\n", {"GridStyle", "pen style"}},
        {"[PlotSplineOp]\nShowSource=maybe\n", {"ShowSource", "\"maybe\"", "True or False"}},
        {"[PlotSpecimensOp]\nCurveColor=#12345\n", {"CurveColor", "\"#12345\"", "#RRGGBB"}},
        {"[PlotSpecimensOp]\nCurveColor=#GG0000\n", {"CurveColor", "colour"}},
        {"[PlotSpecimensOp]\nCurveColor=16777216\n", {"CurveColor", "outside"}},
        {"[PlotSpecimensOp]\nPointColor=-1\n", {"PointColor", "outside"}},
        // A landmark file given by mistake.
        {"LM=3\n1 2\n3 4\n5 6\nID=fish\n", {"line 1", "\"LM=3\"", "before any [section]", "plot options file?"}},
        {"[PlotSpecimensOp]\n1.5 2.5\n", {"line 2", "\"1.5 2.5\"", "neither a [section]"}},
        // A picture given by mistake: its bytes do not reach the terminal as they are.
        {"\x89PNG\r\n\x1a\x07\x1b[2J\n", {"line 1", "PNG\"", "neither a [section]"}},
        {"[PlotSpecimensOp]\nRadius=4\x1b[31m4\n", {"line 2", "\"4?[31m4\"", "whole number"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        const std::string file = write(c.text);
        // Starts from the paper style and not from the defaults, so a reader that reset the set
        // before failing would be noticed.
        PlotOptionsSet set = vek::PaperStyleSet();
        std::vector<std::string> warnings;
        const std::string error = vek::ReadPlotOptionsFile(file, set, warnings);
        ASSERT_FALSE(error.empty());
        EXPECT_NE(error.find(file), std::string::npos) << error;
        for (const std::string& e : c.expected) EXPECT_NE(error.find(e), std::string::npos) << error;
        // A refused file changes nothing.
        const PlotOptionsSet paper = vek::PaperStyleSet();
        EXPECT_TRUE(vek::SameStoredOptions(set.PlotSpecimensOp, paper.PlotSpecimensOp, false));
        EXPECT_TRUE(vek::SameStoredOptions(set.PlotSplineOp, paper.PlotSplineOp, true));
        EXPECT_TRUE(vek::SameStoredOptions(set.PlotPrinWarpsOp, paper.PlotPrinWarpsOp, true));
    }
}

TEST_F(PlotOptionsFile, LongValuesAreCutInMessages) {
    const std::string longValue(5000, 'x');
    const std::string file = write("[PlotSplineOp]\nnX=" + longValue + "\n");
    PlotOptionsSet set;
    std::vector<std::string> warnings;
    const std::string error = vek::ReadPlotOptionsFile(file, set, warnings);
    // With both quotes in the expected text, the cut must come after exactly 60 characters. The
    // size limit below leaves room for the file's path, which the message also contains.
    EXPECT_NE(error.find("\"" + std::string(60, 'x') + "...\""), std::string::npos) << error;
    EXPECT_LT(error.size(), 300u) << error;

    const std::string stray = write(std::string(3000, 'y') + "\n", "stray.ini");
    const std::string strayError = vek::ReadPlotOptionsFile(stray, set, warnings);
    EXPECT_NE(strayError.find(std::string(60, 'y') + "...\""), std::string::npos) << strayError;
    EXPECT_LT(strayError.size(), 400u) << strayError;
}

TEST_F(PlotOptionsFile, MissingFileAndFolderHaveTheirOwnMessages) {
    PlotOptionsSet set;
    std::vector<std::string> warnings;
    const std::string missing = vek::ReadPlotOptionsFile((dir_ / "none.ini").string(), set, warnings);
    EXPECT_NE(missing.find("not found"), std::string::npos) << missing;
    EXPECT_NE(missing.find("none.ini"), std::string::npos) << missing;
    // On Linux a file stream may open a folder and fail only when reading, so a folder needs a
    // check of its own to get a clear message.
    fs::create_directories(dir_ / "folder.ini");
    const std::string folder = vek::ReadPlotOptionsFile((dir_ / "folder.ini").string(), set, warnings);
    EXPECT_EQ(folder.find("not found"), std::string::npos) << folder;
    EXPECT_NE(folder.find("folder.ini"), std::string::npos) << folder;
    EXPECT_NE(folder.find("is a folder"), std::string::npos) << folder;
}

TEST_F(PlotOptionsFile, GoodFileSetsItsKeysAndLeavesTheOthers) {
    // Mixes the accepted spellings: spaces around "=", a style by name or by number, yes/no or 1
    // for a switch, and a comma as decimal sign. Each line ends in "\r\n", so a "\r" left on a
    // value would spoil it.
    const std::string file = write(
        "; my figures\r\n"
        "# another comment\r\n"
        "[PlotSplineOp]\r\n"
        "nX = 20\r\n"
        "CurveColor=#FF8000\r\n"  // red FF, green 80, blue 00
        "GridColor=255\r\n"       // stored form: red
        "GridStyle=dashdot\r\n"
        "CurveStyle=0\r\n"
        "SquareGrid=no\r\n"
        "ShowSource=Yes\r\n"
        "MaxArrowProp=0,05\r\n"
        "GridExtend=0.25\r\n"
        "\r\n"
        "[plotspecimensop]\r\n"  // names without regard to case, as the settings file
        "radius=7\r\n"
        "Image=1\r\n");
    PlotOptionsSet set;
    std::vector<std::string> warnings;
    ASSERT_EQ(vek::ReadPlotOptionsFile(file, set, warnings), "");
    EXPECT_TRUE(warnings.empty());
    const vek::TOptionsGrid& s = set.PlotSplineOp;
    EXPECT_EQ(s.nX, 20);
    // The stored form has red in the lowest byte, so #FF8000 becomes blue 00, green 80, red FF. By
    // the same order the plain number 255 is pure red.
    EXPECT_EQ(s.CurveColor, 0x0080FF);
    EXPECT_EQ(s.GridColor, 255);
    EXPECT_EQ(s.GridStyle, vek::psDashDot);
    EXPECT_EQ(s.CurveStyle, vek::psSolid);
    EXPECT_FALSE(s.SquareGrid);
    EXPECT_TRUE(s.ShowSource);
    EXPECT_DOUBLE_EQ(s.MaxArrowProp, 0.05);
    EXPECT_DOUBLE_EQ(s.GridExtend, 0.25);
    EXPECT_EQ(s.nY, 10);  // not in the file
    EXPECT_EQ(set.PlotSpecimensOp.radius, 7);
    EXPECT_TRUE(set.PlotSpecimensOp.ShowImage);
    EXPECT_TRUE(vek::SameStoredOptions(set.PlotPrinWarpsOp, vek::TOptionsGrid("x"), true));
}

TEST_F(PlotOptionsFile, RepeatedSectionOrKeyWarnsAndTheFirstValueCounts) {
    const std::string file = write("[PlotSplineOp]\nnX=20\n[PlotPrinWarpsOp]\nnX=30\n[PlotSplineOp]\nnX=40\nnY=50\n");
    PlotOptionsSet set;
    std::vector<std::string> warnings;
    ASSERT_EQ(vek::ReadPlotOptionsFile(file, set, warnings), "");
    EXPECT_EQ(set.PlotSplineOp.nX, 20);
    EXPECT_EQ(set.PlotSplineOp.nY, 50);
    EXPECT_EQ(set.PlotPrinWarpsOp.nX, 30);
    ASSERT_EQ(warnings.size(), 2u);
    EXPECT_NE(warnings[0].find("line 5"), std::string::npos) << warnings[0];
    EXPECT_NE(warnings[0].find("first at line 1"), std::string::npos) << warnings[0];
    EXPECT_NE(warnings[1].find("line 6"), std::string::npos) << warnings[1];
    EXPECT_NE(warnings[1].find("nX"), std::string::npos) << warnings[1];
}

TEST_F(PlotOptionsFile, PaperExampleIsExactlyThePaperStyle) {
    // Starts from the defaults, so the example has to set every stored option in which the paper
    // style differs from them.
    PlotOptionsSet set;
    std::vector<std::string> warnings;
    ASSERT_EQ(vek::ReadPlotOptionsFile(std::string(VEK_EXAMPLES) + "/paper.ini", set, warnings), "");
    EXPECT_TRUE(warnings.empty());
    const PlotOptionsSet paper = vek::PaperStyleSet();
    EXPECT_TRUE(vek::SameStoredOptions(set.PlotSpecimensOp, paper.PlotSpecimensOp, false));
    EXPECT_TRUE(vek::SameStoredOptions(set.PlotSplineOp, paper.PlotSplineOp, true));
    EXPECT_TRUE(vek::SameStoredOptions(set.PlotPrinWarpsOp, paper.PlotPrinWarpsOp, true));
    EXPECT_TRUE(vek::SameStoredOptions(set.PlotPartialWarpsOp, paper.PlotPartialWarpsOp, true));
    // And the paper style is a style: it differs from the defaults.
    EXPECT_FALSE(vek::SameStoredOptions(paper.PlotSplineOp, vek::TOptionsGrid("x"), true));
}

TEST(PaperStyle, SolidGreyLinesFilledDotsAndAFinerGrid) {
    vek::TOptionsGrid g("PlotSplineOp");
    // Switched on before the style is applied, so that the checks below can tell whether
    // SetPaperStyle leaves them alone.
    g.ShowImage = true;
    g.Vectors = true;
    vek::SetPaperStyle(g);
    EXPECT_EQ(g.CurveStyle, vek::psSolid);
    EXPECT_EQ(g.GridStyle, vek::psSolid);
    EXPECT_TRUE(g.PointFill);
    EXPECT_EQ(g.CurveColor, 0x808080);
    EXPECT_GT(g.nX, vek::TOptionsGrid().nX);
    EXPECT_EQ(g.GridWidth, 1);
    EXPECT_EQ(g.PointColor, 0);
    // Not a matter of style: kept.
    EXPECT_TRUE(g.ShowImage);
    EXPECT_TRUE(g.Vectors);
    // Every field of the style lies in its key's range.
    vek::TOptionsGrid clamped = g;
    // Clamping a copy changes just the values outside their range, so an unchanged copy shows that
    // there are none.
    vek::ClampToRanges(clamped);
    EXPECT_TRUE(vek::SameStoredOptions(clamped, g, true));
}

TEST(PlotOptionKeys, TableDefaultsAreTheRecordsDefaultsAndLieInTheirRanges) {
    const vek::TOptionsGrid defaults;
    for (const vek::PlotOptionKey& k : vek::PlotOptionKeys()) {
        SCOPED_TRACE(k.name);
        EXPECT_EQ(k.get(defaults), k.def);
        EXPECT_LE(k.min, k.def);
        EXPECT_GE(k.max, k.def);
        // Compares addresses, so the lookup has to return the entry of the one shared table and
        // not a copy of it.
        EXPECT_EQ(vek::FindPlotOptionKey(k.name, true), &k);
        // Without the grid flag a grid key must not be found, which is what lets the reader refuse
        // nX in [PlotSpecimensOp].
        EXPECT_EQ(vek::FindPlotOptionKey(k.name, false) != nullptr, !k.grid);
        EXPECT_NE(std::string(k.meaning), "");
    }
    // Adding a key to this section or removing one means changing this count.
    EXPECT_EQ(vek::PlotOptionKeysOf("PlotSpecimensOp").size(), 13u);
}

TEST(PlotOptionKeys, StoredValuesOutOfRangeAreClampedWhenLoaded) {
    vek::test::MemoryStore ini;
    // Values are held as text under section and key, and the record's constructor reads them. Each
    // one out of range goes to the nearer limit: 100000 to 100, 0 to 2, -5 to 1.
    ini.values[{"PlotSplineOp", "nX"}] = "100000";
    ini.values[{"PlotSplineOp", "nY"}] = "0";
    ini.values[{"PlotSplineOp", "Radius"}] = "-5";
    ini.values[{"PlotSplineOp", "CurveStyle"}] = "9";
    ini.values[{"PlotSplineOp", "GridColor"}] = "-16777201";
    ini.values[{"PlotSplineOp", "MaxArrowProp"}] = "7";
    ini.values[{"PlotSplineOp", "LabelSize"}] = "12";  // in range: kept
    const vek::TOptionsGrid g(ini, "PlotSplineOp");
    EXPECT_EQ(g.nX, 100);
    EXPECT_EQ(g.nY, 2);
    EXPECT_EQ(g.radius, 1);
    EXPECT_EQ(g.CurveStyle, 4);
    // A negative colour goes to the lower limit 0; keeping just its low three bytes would have
    // given 15.
    EXPECT_EQ(g.GridColor, 0);
    EXPECT_DOUBLE_EQ(g.MaxArrowProp, 0.5);
    EXPECT_EQ(g.LabelSize, 12);

    vek::test::MemoryStore base;
    base.values[{"PlotSpecimensOp", "xMargin"}] = "5000";
    // The plain record clamps while loading as well, not just the grid one.
    EXPECT_EQ(vek::TOptions(base, "PlotSpecimensOp").xMargin, 99);
}

TEST(PlotOptionKeys, ReadmeDocumentsEveryKey) {
    const std::string readme = readAll(std::string(VEK_EXAMPLES) + "/../README.md");
    const std::size_t start = readme.find("#### Plot options");
    ASSERT_NE(start, std::string::npos);
    // The part ends at the next heading of three hashes; the space in the search text keeps "####"
    // headings from matching. If no such heading follows, the length is huge and substr stops at
    // the end of the text.
    const std::string part = readme.substr(start, readme.find("\n### ", start) - start);
    for (const char* section : vek::PlotOptionSections)
        EXPECT_NE(part.find(std::string("[") + section + "]"), std::string::npos) << section;
    for (const vek::PlotOptionKey& k : vek::PlotOptionKeys()) {
        SCOPED_TRACE(k.name);
        // A table row: the key, its type, its range, its default.
        const std::size_t row = part.find("| `" + std::string(k.name) + "` |");
        ASSERT_NE(row, std::string::npos);
        const std::string line = part.substr(row, part.find('\n', row) - row);
        EXPECT_NE(line.find(vek::PlotKeyTypeName(k.type)), std::string::npos) << line;
        EXPECT_NE(line.find(vek::PlotKeyValueText(k, k.def)), std::string::npos) << line;
        // Just whole numbers and decimals have to show their limits, written min..max as in the
        // reader's error messages.
        if (k.type == vek::PlotKeyType::Int || k.type == vek::PlotKeyType::Decimal)
            EXPECT_NE(line.find(vek::PlotKeyValueText(k, k.min) + ".." + vek::PlotKeyValueText(k, k.max)),
                      std::string::npos)
                << line;
    }
}

}  // namespace
