/*
 * Checks how the thread count is read from an ini file, and that settings made for one run last
 * only as long as the object that holds them. The second test relies on scope: each inner block
 * ends before the values restored by it are examined.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>

#include "core/Format.h"
#include "io/IniFile.h"
#include "linalg/Threads.h"
#include "session/RunSettings.h"

namespace {

namespace fs = std::filesystem;

TEST(RunSettings, ThreadCountFromTheOptions) {
    // The process number in the name keeps test programs running side by side from overwriting
    // each other's file.
    const fs::path file = fs::temp_directory_path() / ("vek_run_settings_" + std::to_string(::getpid()) + ".ini");
    const struct {
        const char* line;  // the [Options] line, or none
        int expected;      // 0: the default
    } cases[] = {{nullptr, 0},     {"Threads=1", 1},  {"Threads=3", 3},
                 {"Threads=0", 0}, {"Threads=-2", 0}, {"Threads=many", 0}};
    for (const auto& c : cases) {
        // The stream is a temporary, so it is flushed and closed at the end of this statement,
        // before TIniFile opens the file.
        std::ofstream(file) << "[Options]\n" << (c.line ? c.line : "") << "\n";
        EXPECT_EQ(vek::StoredThreadCount(vek::TIniFile(file.string())), c.expected) << (c.line ? c.line : "none");
    }
    fs::remove(file);
}

// A run sets the separator, the threads and the notices; the ones before
// are in force again when it ends, also when runs nest.
TEST(RunSettings, ARunSetsItsOwnAndPutsBackWhatWasThere) {
    std::vector<std::string> outer, inner;
    vek::SetDecimalSeparator('.');
    vek::SetThreadCount(0);
    {
        const vek::ScopedRunSettings a({',', 1, [&](const std::string& m) { outer.push_back(m); }});
        EXPECT_EQ(vek::DecimalSeparator(), ',');
        EXPECT_EQ(vek::ThreadCount(), 1);
        {
            const vek::ScopedRunSettings b({'.', 3, [&](const std::string& m) { inner.push_back(m); }});
            EXPECT_EQ(vek::ThreadCount(), 3);
            // Must reach only the inner run's hook; the final comparisons would show it if the
            // outer one received it too.
            vek::ShowNotice("inner");
        }
        EXPECT_EQ(vek::DecimalSeparator(), ',');
        EXPECT_EQ(vek::ThreadCountSetting(), 1);
        vek::ShowNotice("outer");
    }
    EXPECT_EQ(vek::DecimalSeparator(), '.');
    EXPECT_EQ(vek::ThreadCountSetting(), 0);
    EXPECT_FALSE(vek::NoticeHookInForce());
    EXPECT_EQ(inner, std::vector<std::string>{"inner"});
    EXPECT_EQ(outer, std::vector<std::string>{"outer"});
}

}  // namespace
