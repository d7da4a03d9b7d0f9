/*
 * Checks how plot option records are filled from a settings store, written back and reset to their
 * defaults. The first tests run against MemoryStore, whose logs of reads and writes and map of
 * values show key order and stored text directly. The later ones use a fixture that keeps an ini
 * file in a temporary folder and collects notices through a hook. That hook and the decimal
 * separator outlive a single test, so the fixture's teardown resets both.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include <unistd.h>

#include "MemoryStore.h"
#include "core/Format.h"
#include "core/Hooks.h"
#include "io/IniFile.h"
#include "io/IniText.h"
#include "plot/PlotOptionKeys.h"
#include "plot/PlotOptions.h"

namespace {

using vek::test::MemoryStore;

// The order counts: the list is compared element by element with the store's logs. Key text and
// member name can differ, as with Radius for radius and Image for ShowImage.
const std::vector<std::string> kBaseKeys = {"Radius",     "PointFill", "LabelPoints",     "LabelSize",  "CurveWidth",
                                            "CurveStyle", "xMargin",   "yMargin",         "BackgroundColor",
                                            "PointColor", "SlidPointColor", "CurveColor", "Image"};
// Keys that a grid record stores on top of the base ones, again in the order in which they are
// read and written.
const std::vector<std::string> kGridKeys = {"GridColor", "GridWidth",  "GridStyle", "nX",
                                            "nY",        "SquareGrid", "Vectors",   "MaxArrowProp",
                                            "GridExtend", "ShowSource"};

// The first list is taken by value, so appending to it leaves the shared constants as they are.
std::vector<std::string> concat(std::vector<std::string> a, const std::vector<std::string>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// The key table holds the defaults (the README's list of keys is checked
// against it): records made from nothing or from an empty section hold
// them, and the run-time frame fields start at zero.
TEST(PlotOptions, RecordsStartAtTheKeyTableDefaults) {
    MemoryStore empty;
    const vek::TOptions base("PlotSpecimensOp"), baseLoaded(empty, "PlotSpecimensOp");
    const vek::TOptionsGrid grid("PlotSplineOp"), gridLoaded(empty, "PlotSplineOp");
    for (const vek::PlotOptionKey& k : vek::PlotOptionKeys()) {
        SCOPED_TRACE(k.name);
        EXPECT_EQ(k.get(grid), k.def);
        EXPECT_EQ(k.get(gridLoaded), k.def);
        // A plain record is neither loaded nor saved with the grid keys, so only the grid records
        // are checked against those.
        if (k.grid) continue;
        EXPECT_EQ(k.get(base), k.def);
        EXPECT_EQ(k.get(baseLoaded), k.def);
    }
    EXPECT_EQ(gridLoaded.name, "PlotSplineOp");
    EXPECT_EQ(baseLoaded.name, "PlotSpecimensOp");
    // The cast gives both pointers one type; without it the braced list would mix two pointer
    // types and not compile.
    for (const vek::TOptions* r : {static_cast<const vek::TOptions*>(&grid), &baseLoaded}) {
        EXPECT_EQ(r->min_x, 0.0);
        EXPECT_EQ(r->max_y, 0.0);
        EXPECT_EQ(r->FactX, 0.0);
        EXPECT_EQ(r->range_y, 0.0);
        EXPECT_EQ(r->padLeft, 0);
        EXPECT_EQ(r->padBottom, 0);
    }
}

TEST(PlotOptions, ReadOrderAndSaveOrder) {
    MemoryStore ini;
    vek::TOptionsGrid g(ini, "PlotPrinWarpsOp");
    // A grid record reads its own keys before the base keys but writes them after, hence the
    // swapped arguments in the two checks.
    EXPECT_EQ(ini.reads, concat(kGridKeys, kBaseKeys));
    g.Save(ini);
    EXPECT_EQ(ini.writes, concat(kBaseKeys, kGridKeys));

    MemoryStore base;
    vek::TOptions s(base, "PlotSpecimensOp");
    EXPECT_EQ(base.reads, kBaseKeys);
    s.Save(base);
    EXPECT_EQ(base.writes, kBaseKeys);
}

TEST(PlotOptions, SavedValuesReadBackAndKeepTheirTextForms) {
    MemoryStore ini;
    vek::TOptionsGrid g("PlotPartialWarpsOp");
    g.radius = 7;
    g.PointFill = true;
    g.CurveStyle = vek::psDashDot;
    g.BackgroundColor = 0x123456;
    g.ShowImage = true;
    g.nX = 25;
    g.SquareGrid = false;
    g.MaxArrowProp = 0.125;
    g.min_x = 99.0;  // run-time only: never stored
    g.Save(ini);
    EXPECT_EQ(ini.values.at({"PlotPartialWarpsOp", "PointFill"}), "True");
    EXPECT_EQ(ini.values.at({"PlotPartialWarpsOp", "SquareGrid"}), "False");
    EXPECT_EQ(ini.values.at({"PlotPartialWarpsOp", "MaxArrowProp"}), "0.125");
    // Colours are stored as decimal whole numbers: 0x123456 is 18 * 65536 + 52 * 256 + 86 =
    // 1193046.
    EXPECT_EQ(ini.values.at({"PlotPartialWarpsOp", "BackgroundColor"}), "1193046");
    EXPECT_EQ(ini.values.at({"PlotPartialWarpsOp", "Image"}), "True");

    vek::TOptionsGrid back(ini, "PlotPartialWarpsOp");
    EXPECT_EQ(back.radius, 7);
    EXPECT_TRUE(back.PointFill);
    EXPECT_EQ(back.CurveStyle, vek::psDashDot);
    EXPECT_EQ(back.BackgroundColor, 0x123456);
    EXPECT_TRUE(back.ShowImage);
    EXPECT_EQ(back.nX, 25);
    EXPECT_FALSE(back.SquareGrid);
    EXPECT_DOUBLE_EQ(back.MaxArrowProp, 0.125);
    // The 99.0 set above never reached the store, so the reloaded record starts at zero.
    EXPECT_DOUBLE_EQ(back.min_x, 0.0);
}

TEST(PlotOptions, BooleansReadTrueOnlyForTrueYesOrOne) {
    struct Case {
        const char* text;
        bool value;
    };
    // Letter case is ignored, and a number is not tested for being non-zero: 1 reads as true but 2
    // as false, like "on" and the empty text.
    for (const Case& c : {Case{"TRUE", true}, {"yes", true}, {"1", true}, {"True", true}, {"False", false},
                          {"0", false}, {"on", false}, {"2", false}, {"", false}}) {
        MemoryStore ini;
        ini.values[{"PlotSpecimensOp", "LabelPoints"}] = c.text;
        EXPECT_EQ(vek::TOptions(ini, "PlotSpecimensOp").LabelPoints, c.value) << c.text;
    }
}

TEST(PlotOptions, DefaultsEraseTheSectionAndSpecimenSaveWritesOnlyBaseKeys) {
    MemoryStore ini;
    ini.values[{"PlotSpecimensOp", "Radius"}] = "9";
    ini.values[{"PlotSpecimensOp", "nX"}] = "44";  // a stray key goes with the section
    ini.values[{"PlotSplineOp", "Radius"}] = "8";
    vek::TOptions s(ini, "PlotSpecimensOp");
    // Shows that the record really held the stored 9, so that the 3 seen after the reset can only
    // come from the defaults.
    ASSERT_EQ(s.radius, 9);
    vek::RestoreDefaults(ini, s);
    EXPECT_EQ(s.radius, 3);
    EXPECT_EQ(s.name, "PlotSpecimensOp");
    EXPECT_FALSE(ini.HasSection("PlotSpecimensOp"));
    EXPECT_EQ(ini.values.at({"PlotSplineOp", "Radius"}), "8");  // other sections stay
    // Empties the log so that the comparison below covers the writes of Save alone.
    ini.writes.clear();
    s.Save(ini);
    EXPECT_EQ(ini.writes, kBaseKeys);

    // This record starts from the stored radius 8 and gets nX = 50 in memory only; the reset has
    // to undo both, giving 3 and 10.
    vek::TOptionsGrid g(ini, "PlotSplineOp");
    g.nX = 50;
    vek::RestoreDefaults(ini, g);
    EXPECT_EQ(g.radius, 3);
    EXPECT_EQ(g.nX, 10);
    EXPECT_FALSE(ini.HasSection("PlotSplineOp"));
}

// The four records of the plot windows come from their own sections, or at
// their defaults without a store; each goes back to its section, the
// specimen record with the base keys only.
TEST(PlotOptionsSet, EachRecordFromAndToItsSection) {
    MemoryStore store;
    store.WriteString("PlotSplineOp", "nX", "20");
    store.WriteString("PlotSpecimensOp", "Radius", "6");
    vek::PlotOptionsSet set(store);
    EXPECT_EQ(set.PlotSplineOp.nX, 20);
    // The nX of 20 belongs to PlotSplineOp alone and must not show up in another grid record.
    EXPECT_EQ(set.PlotPrinWarpsOp.nX, 10);
    EXPECT_EQ(set.PlotSpecimensOp.radius, 6);
    EXPECT_EQ(set.PlotPartialWarpsOp.name, "PlotPartialWarpsOp");

    const vek::PlotOptionsSet defaults;
    EXPECT_EQ(defaults.PlotSplineOp.nX, 10);
    EXPECT_EQ(defaults.PlotSpecimensOp.radius, 3);
    EXPECT_EQ(defaults.PlotPrinWarpsOp.name, "PlotPrinWarpsOp");

    set.PlotPrinWarpsOp.radius = 7;
    // A fresh store, so whatever is found in it was put there by Save and not left over from
    // loading.
    MemoryStore saved;
    set.Save(saved);
    EXPECT_EQ(saved.ReadString("PlotPrinWarpsOp", "Radius", ""), "7");
    EXPECT_EQ(saved.ReadString("PlotSplineOp", "nX", ""), "20");
    // The fallback "absent" comes back only if the key was not written, so these checks test for
    // presence whatever the value is.
    EXPECT_NE(saved.ReadString("PlotSpecimensOp", "Image", "absent"), "absent");
    EXPECT_EQ(saved.ReadString("PlotSpecimensOp", "nX", "absent"), "absent");
    EXPECT_NE(saved.ReadString("PlotPartialWarpsOp", "MaxArrowProp", "absent"), "absent");
}

// A settings file of the program's own, in a folder of the test's.
class PlotSettingsFile : public ::testing::Test {
protected:
    void SetUp() override {
        // Process id and test name together keep tests that run at the same time out of each
        // other's folder.
        dir_ = std::filesystem::temp_directory_path() /
               ("vek_plot_settings_" + std::to_string(::getpid()) + "_" +
                ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::create_directories(dir_);
        file_ = (dir_ / "vekWarp.ini").string();
        // The hook captures this fixture, so it must be removed before the fixture is destroyed;
        // TearDown does that.
        vek::SetNoticeHook([this](const std::string& n) { notices_.push_back(n); });
    }
    void TearDown() override {
        vek::SetNoticeHook(nullptr);
        // Tests here switch to a comma, which would otherwise carry over into later tests of the
        // same process.
        vek::SetDecimalSeparator('.');
        std::filesystem::remove_all(dir_);
    }
    // Replaces the whole file. The temporary stream is closed at the end of the statement, so the
    // text is on file before the test reads it.
    void write(const std::string& text) { std::ofstream(file_) << text; }
    std::filesystem::path dir_;
    std::string file_;
    std::vector<std::string> notices_;
};

// Saved under a comma locale, the decimals are written with full stops and
// read back whole under any locale; a file an earlier version wrote with
// commas reads too.
TEST_F(PlotSettingsFile, OptionsSavedUnderACommaLocaleReadBackUnderAnother) {
    vek::PlotOptionsSet set;
    set.PlotSplineOp.MaxArrowProp = 0.045;
    set.PlotPartialWarpsOp.GridExtend = 0.25;
    vek::SetDecimalSeparator(',');
    {
        // The inner block destroys the ini object before the file is opened for reading below.
        vek::TIniFile ini(file_);
        set.Save(ini);
    }
    std::ifstream in(file_);
    const std::string text((std::istreambuf_iterator<char>(in)), {});
    EXPECT_NE(text.find("MaxArrowProp=0.045\n"), std::string::npos);
    // No comma may occur anywhere in the file, which covers GridExtend and every other decimal as
    // well.
    EXPECT_EQ(text.find(','), std::string::npos) << text;
    vek::SetDecimalSeparator('.');
    const vek::PlotOptionsSet back(vek::IniText::FromFile(file_));
    EXPECT_DOUBLE_EQ(back.PlotSplineOp.MaxArrowProp, 0.045);
    EXPECT_DOUBLE_EQ(back.PlotPartialWarpsOp.GridExtend, 0.25);
    // Commas are read here while the separator is a full stop, so reading does not depend on the
    // current setting.
    write("[PlotSplineOp]\nMaxArrowProp=0,03\nGridExtend=0,1\n");
    const vek::PlotOptionsSet old(vek::IniText::FromFile(file_));
    EXPECT_DOUBLE_EQ(old.PlotSplineOp.MaxArrowProp, 0.03);
    EXPECT_DOUBLE_EQ(old.PlotSplineOp.GridExtend, 0.1);
    // A dropped value would have raised a notice, so the empty list shows that 0,03 and 0,1 were
    // read and not replaced by defaults.
    EXPECT_TRUE(notices_.empty());
}

// One bad value loses that value only: the other keys of its section and
// every other section are read, and one notice names the file, the section
// and the key of each value dropped.
TEST_F(PlotSettingsFile, ABadValueIsDroppedAloneAndNamed) {
    // Good keys stand before and after the bad ones, so a reader that gave up on a section at its
    // first bad value would miss GridColor.
    write("[PlotSpecimensOp]\nRadius=6\nPointColor=blue\n"
          "[PlotSplineOp]\nnX=20\nMaxArrowProp=abc\nGridColor=#00FF00\n"
          "[PlotPrinWarpsOp]\nnY=15\nGridStyle=Dot\n");
    const vek::PlotOptionsSet set(vek::IniText::FromFile(file_));
    EXPECT_EQ(set.PlotSpecimensOp.radius, 6);
    // A newly made record supplies the default colour; its section name plays no part in that.
    EXPECT_EQ(set.PlotSpecimensOp.PointColor, vek::TOptions("x").PointColor);
    EXPECT_EQ(set.PlotSplineOp.nX, 20);
    EXPECT_DOUBLE_EQ(set.PlotSplineOp.MaxArrowProp, 0.03);
    // Stored numbers keep red in the low byte while #RRGGBB puts it first, but green is the middle
    // byte in both, so the digits stay the same.
    EXPECT_EQ(set.PlotSplineOp.GridColor, 0x00FF00);
    EXPECT_EQ(set.PlotPrinWarpsOp.nY, 15);
    EXPECT_EQ(set.PlotPrinWarpsOp.GridStyle, vek::psDot);
    const std::string file = "Settings file " + file_ + ": ";
    // Two values are dropped but the hook is called once, with one line for each, joined by a
    // newline. The assertion also guards the indexing that follows.
    ASSERT_EQ(notices_.size(), 1u);
    EXPECT_EQ(notices_[0],
              file + "[PlotSpecimensOp] PointColor = \"blue\" is not a colour: #RRGGBB, or a whole number with red in "
                     "the low byte; its default #000000 is used instead.\n" +
                  file + "[PlotSplineOp] MaxArrowProp = \"abc\" is not a decimal number; its default 0.03 is used "
                         "instead.");
}

// The paper style written out as a plot options file is also a settings
// file the desktop program reads as it stands, under a comma locale too.
TEST_F(PlotSettingsFile, ThePaperExampleReadsAsSettingsUnderACommaLocale) {
    vek::SetDecimalSeparator(',');
    const vek::PlotOptionsSet set(vek::IniText::FromFile(std::string(VEK_EXAMPLES) + "/paper.ini"));
    const vek::PlotOptionsSet paper = vek::PaperStyleSet();
    // The last argument is false for the specimen record, which stores base keys only, and true
    // for the three grid records.
    EXPECT_TRUE(vek::SameStoredOptions(set.PlotSpecimensOp, paper.PlotSpecimensOp, false));
    EXPECT_TRUE(vek::SameStoredOptions(set.PlotSplineOp, paper.PlotSplineOp, true));
    EXPECT_TRUE(vek::SameStoredOptions(set.PlotPrinWarpsOp, paper.PlotPrinWarpsOp, true));
    EXPECT_TRUE(vek::SameStoredOptions(set.PlotPartialWarpsOp, paper.PlotPartialWarpsOp, true));
    EXPECT_TRUE(notices_.empty());
}

}  // namespace
