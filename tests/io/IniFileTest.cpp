/*
 * Checks a settings store kept in an ini file, by running it on real files in a temporary folder
 * made for each test. A test prepares the file with a plain stream or through the store, makes its
 * calls, and then compares either the values read back or the exact text on disk. The decimal
 * separator and the notice hook are shared by the whole process, so whoever changes them must put
 * them back before the next test runs.
 */
#include <gtest/gtest.h>
#include <iterator>
#include <functional>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "io/IniFile.h"
#include "core/EvekException.h"
#include "core/Format.h"
#include "core/Hooks.h"

namespace {

namespace fs = std::filesystem;

class SettingsTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The process number and the test name together keep test programs running side by side
        // out of each other's folders.
        dir_ = fs::temp_directory_path() / ("vek_settings_" + std::to_string(::getpid()) + "_" +
                                            ::testing::UnitTest::GetInstance()->current_test_info()->name());
        // Process numbers come round again, so a folder left by a broken-off run may bear this
        // name; its files would upset the tests that expect none.
        fs::remove_all(dir_);
        fs::create_directories(dir_);
        // Only the name is made here. A test starts without a settings file unless it writes one
        // itself.
        file_ = (dir_ / "vekWarp.ini").string();
    }
    // The separator goes back to a full stop even when a test ends early on a failed check, since
    // it would otherwise carry over into later tests.
    void TearDown() override {
        vek::SetDecimalSeparator('.');
        fs::remove_all(dir_);
    }
    // Reads the file past the store, so layout, blank lines and comments are compared as well as
    // values. An absent file gives an empty string.
    std::string contents() const {
        std::ifstream in(file_);
        std::stringstream ss;
        ss << in.rdbuf();
        return ss.str();
    }
    fs::path dir_;
    std::string file_;
};

TEST_F(SettingsTest, AbsentFileReadsDefaultsAndFirstWriteCreatesIt) {
    vek::TIniFile ini(file_);
    EXPECT_EQ(ini.ReadString("Files", "Directory", "none"), "none");
    EXPECT_EQ(vek::IniReadInt(ini, "Options", "x", 7), 7);
    // Reading with defaults must not create the file; the first write does.
    EXPECT_FALSE(fs::exists(file_));
    ini.WriteString("Files", "Directory", "/data/fish");
    EXPECT_EQ(contents(), "[Files]\nDirectory=/data/fish\n");
}

TEST_F(SettingsTest, NamesCompareWithoutCaseAndWritesReplaceInPlace) {
    // The unnamed stream closes at the end of the statement, so the text is on disk before the
    // store opens it.
    std::ofstream(file_) << "; kept comment\n[Prog]\nProgName=vekWarp\n\n[files]\ndirectory=/old\n";
    vek::TIniFile ini(file_);
    EXPECT_EQ(ini.ReadString("FILES", "Directory", ""), "/old");
    // The value changes but the key keeps the spelling it has in the file, "directory". A new key
    // such as Bits goes after the last key of its section, before the blank line, and a new
    // section goes to the end.
    ini.WriteString("Files", "DIRECTORY", "/new");
    ini.WriteString("prog", "Bits", "64 bits");
    ini.WriteString("Style", "Name", "Iceberg Classico");
    EXPECT_EQ(contents(),
              "; kept comment\n[Prog]\nProgName=vekWarp\nBits=64 bits\n\n[files]\ndirectory=/new\n\n"
              "[Style]\nName=Iceberg Classico\n");
    // Another store on the same file sees every write at once.
    vek::TIniFile other(file_);
    EXPECT_EQ(other.ReadString("style", "name", ""), "Iceberg Classico");
}

TEST_F(SettingsTest, EraseSectionRemovesEveryKeyOfItAndNothingElse) {
    // The section stands here twice in different case. Both must go, or keys of the second, such
    // as nY, would survive the erasure.
    std::ofstream(file_) << "[Prog]\nProgName=vekWarp\n\n[plotsplineop]\nnX=20\nRadius=4\n\n[Files]\nDirectory=/d\n"
                            "\n[PlotSplineOp]\nnY=3\n";
    vek::TIniFile ini(file_);
    ini.EraseSection("PlotSplineOp");
    EXPECT_EQ(contents(), "[Prog]\nProgName=vekWarp\n\n[Files]\nDirectory=/d\n");
    EXPECT_FALSE(ini.SectionExists("PlotSplineOp"));
    // The default 10 comes back, not the erased 20.
    EXPECT_EQ(vek::IniReadInt(ini, "PlotSplineOp", "nX", 10), 10);
    // A later write starts the section afresh.
    vek::IniWriteInt(ini, "PlotSplineOp", "nX", 12);
    EXPECT_TRUE(ini.SectionExists("plotsplineop"));
    EXPECT_EQ(contents(), "[Prog]\nProgName=vekWarp\n\n[Files]\nDirectory=/d\n\n[PlotSplineOp]\nnX=12\n");
    // Erasing an absent section, or in an absent file, writes nothing.
    const std::string before = contents();
    ini.EraseSection("Nothing");
    EXPECT_EQ(contents(), before);
    vek::TIniFile absent((dir_ / "none.ini").string());
    absent.EraseSection("Prog");
    EXPECT_FALSE(fs::exists(dir_ / "none.ini"));
}

TEST_F(SettingsTest, BooleansReadByTheirRule) {
    vek::TIniFile ini(file_);
    // Yes, true and 1 count as true in whatever case, other text as false. An empty value is
    // present, so it reads as false and does not give the default.
    const std::pair<const char*, bool> cases[] = {{"yes", true},  {"Yes", true},  {"TRUE", true}, {"1", true},
                                                  {"True", true}, {"2", false},   {"on", false},  {"", false},
                                                  {"0", false},   {"no", false}};
    for (const auto& [text, expected] : cases) {
        ini.WriteString("Options", "Flag", text);
        // The default passed is the opposite of the expected result, so a read that merely fell
        // back on it would fail.
        EXPECT_EQ(vek::IniReadBool(ini, "Options", "Flag", !expected), expected) << text;
    }
    vek::IniWriteBool(ini, "Options", "ComputeReference", true);
    EXPECT_EQ(ini.ReadString("Options", "ComputeReference", ""), "True");
    EXPECT_TRUE(vek::IniReadBool(ini, "Options", "ComputeReference", false));
    EXPECT_TRUE(vek::IniReadBool(ini, "Options", "Absent", true));
}

// Numbers are stored in one form whatever the locale: written with a full
// stop under a comma separator too, read back in either form, so a file
// written under one locale reads under another.
TEST_F(SettingsTest, NumbersAreStoredInOneFormWhateverTheDecimalSeparator) {
    vek::TIniFile ini(file_);
    vek::IniWriteInt(ini, "A", "i", -42);
    EXPECT_EQ(vek::IniReadInt(ini, "A", "i", 0), -42);
    vek::IniWriteByte(ini, "A", "b", 300);
    // A byte keeps the value modulo 256: 300 - 256 = 44.
    EXPECT_EQ(vek::IniReadByte(ini, "A", "b", 0), 44);
    vek::IniWriteFloat(ini, "A", "f", 0.1);
    EXPECT_EQ(ini.ReadString("A", "f", ""), "0.1");
    EXPECT_DOUBLE_EQ(vek::IniReadFloat(ini, "A", "f", 0.0), 0.1);
    EXPECT_DOUBLE_EQ(vek::IniReadFloat(ini, "A", "absent", 2.5), 2.5);
    vek::SetDecimalSeparator(',');
    vek::IniWriteFloat(ini, "A", "g", 1.25);
    EXPECT_EQ(ini.ReadString("A", "g", ""), "1.25");
    EXPECT_DOUBLE_EQ(vek::IniReadFloat(ini, "A", "g", 0.0), 1.25);
    EXPECT_DOUBLE_EQ(vek::IniReadFloat(ini, "A", "absent", 2.5), 2.5);
    // The comma form must read under both separators, which is why the same key is read again
    // after the switch back.
    ini.WriteString("A", "old", "0,03");  // written by an earlier version under a comma locale
    EXPECT_DOUBLE_EQ(vek::IniReadFloat(ini, "A", "old", 0.0), 0.03);
    vek::SetDecimalSeparator('.');
    EXPECT_DOUBLE_EQ(vek::IniReadFloat(ini, "A", "old", 0.0), 0.03);
    EXPECT_DOUBLE_EQ(vek::IniReadFloat(ini, "A", "g", 0.0), 1.25);
}

// A value that is not of its type, or out of the range asked, is dropped
// alone: the read gives the default and says which file, section and key
// held what. Nothing raises, so no window fails to open over one value.
TEST_F(SettingsTest, BadValuesAreDroppedOneByOneNamingTheFileAndTheKey) {
    vek::TIniFile ini(file_);
    ini.WriteString("A", "bad", "twelve");
    ini.WriteString("RelativeWarps", "Alpha", "abc");
    ini.WriteString("RelativeWarps", "AxisX", "2147483647");
    ini.WriteString("RelativeWarps", "Huge", "99999999999");
    ini.WriteString("RelativeWarps", "AxisY", "3");
    std::vector<std::string> notices;
    // The hook holds a reference to the local list, so it has to be removed before the list goes
    // out of scope.
    vek::SetNoticeHook([&](const std::string& n) { notices.push_back(n); });
    EXPECT_EQ(vek::IniReadInt(ini, "A", "bad", 7), 7);
    EXPECT_DOUBLE_EQ(vek::IniReadFloat(ini, "RelativeWarps", "Alpha", 1.0), 1.0);
    // 2147483647 fits an int but lies outside 1 to 9999, so the notice names the range. Huge does
    // not fit an int at all and is reported as not a whole number.
    EXPECT_EQ(vek::IniReadInt(ini, "RelativeWarps", "AxisX", 1, 1, 9999), 1);
    EXPECT_EQ(vek::IniReadInt(ini, "RelativeWarps", "Huge", 5), 5);
    EXPECT_EQ(vek::IniReadInt(ini, "RelativeWarps", "AxisY", 2, 1, 9999), 3);
    vek::SetNoticeHook(nullptr);
    const std::string file = "Settings file " + file_ + ": ";
    // Four notices for five reads, in the order of the reads: AxisY = 3 is within its range and
    // adds none.
    EXPECT_EQ(notices, (std::vector<std::string>{
                           file + "[A] bad = \"twelve\" is not a whole number; 7 is used instead.",
                           file + "[RelativeWarps] Alpha = \"abc\" is not a number; 1 is used instead.",
                           file + "[RelativeWarps] AxisX = \"2147483647\" is not a whole number from 1 to 9999; 1 is "
                                  "used instead.",
                           file + "[RelativeWarps] Huge = \"99999999999\" is not a whole number; 5 is used instead.",
                       }));
}

TEST_F(SettingsTest, FailedWriteRaisesAndLeavesNoFile) {
    const std::string nowhere = (dir_ / "missing" / "vekWarp.ini").string();
    vek::TIniFile ini(nowhere);
    EXPECT_THROW(ini.WriteString("Prog", "Bits", "64 bits"), vek::EvekException);
    EXPECT_FALSE(fs::exists(dir_ / "missing"));
    // The value whose write failed is not kept: the store still gives the default.
    EXPECT_EQ(ini.ReadString("Prog", "Bits", "default"), "default");
}

// A file that cannot be used, kept in memory: what could be read stays, every
// change is kept, the failure is told once, and nothing is written.
TEST_F(SettingsTest, AnUnusableFileKeepsTheSettingsInMemory) {
    struct Case {
        const char* what;
        // A function, not a string, so that the folder is made only when the case is run.
        std::function<std::string()> make;  // the settings file's name
        const char* before;                 // Prog/Bits as read at first
    } cases[] = {
        {"a folder", [&] { fs::create_directories(dir_ / "folder.ini"); return (dir_ / "folder.ini").string(); },
         "default"},
        {"in a missing folder", [&] { return (dir_ / "missing" / "vekWarp.ini").string(); }, "default"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string name = c.make();
        vek::TIniFile ini(name);
        std::vector<std::string> told;
        ini.KeepInMemoryWhenUnusable([&](const std::string& reason) { told.push_back(reason); });
        EXPECT_EQ(ini.ReadString("Prog", "Bits", "default"), c.before);
        ini.WriteString("Prog", "Bits", "64 bits");
        ini.WriteString("Options", "ComputeReference", "True");
        ini.EraseSection("Options");
        EXPECT_TRUE(ini.InMemory());
        EXPECT_EQ(ini.ReadString("Prog", "Bits", "default"), "64 bits");
        EXPECT_FALSE(ini.SectionExists("Options"));
        // Three changes were made, yet the failure is told once. The check must stop the test
        // here, because the next line uses the first entry.
        ASSERT_EQ(told.size(), 1u);
        EXPECT_NE(told[0].find(name), std::string::npos) << told[0];
    }
    EXPECT_FALSE(fs::exists(dir_ / "missing"));

    // A read-only file: what it holds is read, changes stay in memory, the file as it was.
    if (geteuid() == 0) return;  // the superuser writes it anyway
    const std::string locked = (dir_ / "locked.ini").string();
    std::ofstream(locked) << "[Prog]\nBits=32 bits\n";
    // This replaces the whole set of permissions, leaving the owner read access only.
    fs::permissions(locked, fs::perms::owner_read);
    vek::TIniFile ini(locked);
    int told = 0;
    ini.KeepInMemoryWhenUnusable([&](const std::string&) { ++told; });
    ini.WriteString("Prog", "Name", "vekWarp");
    EXPECT_EQ(ini.ReadString("Prog", "Bits", ""), "32 bits");
    EXPECT_EQ(ini.ReadString("Prog", "Name", ""), "vekWarp");
    EXPECT_EQ(told, 1);
    std::ifstream in(locked);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "[Prog]\nBits=32 bits\n");
}

TEST_F(SettingsTest, FolderBesideTheProgramOrInTheConfigFolder) {
    const std::string exe = (dir_ / "bin" / "vekwarp").string();
    fs::create_directories(dir_ / "bin");
    EXPECT_EQ(vek::SettingsFileName(true, exe), (dir_ / "bin" / "vekWarp.ini").string());
    const char* old = std::getenv("XDG_CONFIG_HOME");
    // A copy is needed because setenv may invalidate the pointer from getenv; afterwards the
    // pointer serves only to tell whether the variable was set.
    std::string saved = old ? old : "";
    setenv("XDG_CONFIG_HOME", (dir_ / "cfg").c_str(), 1);
    EXPECT_EQ(vek::SettingsFileName(false, exe), (dir_ / "cfg" / "vek" / "vekWarp.ini").string());
    // Asking for the name also creates the folder, since only "bin" was made by the test.
    EXPECT_TRUE(fs::is_directory(dir_ / "cfg" / "vek"));
    // A variable that was not set must be removed again, as an empty one is not the same as none.
    if (old)
        setenv("XDG_CONFIG_HOME", saved.c_str(), 1);
    else
        unsetenv("XDG_CONFIG_HOME");
}

}  // namespace
