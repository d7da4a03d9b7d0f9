#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "cli/CliApp.h"
#include "core/Format.h"

namespace {

struct CliRun {
    int code;
    std::string out;
    std::string err;
};

CliRun run(QStringList args) {
    args.prepend("vekwarp-cli");
    std::ostringstream out, err;
    int code = vek::RunCli(args, out, err);
    vek::SetDecimalSeparator('.');
    return {code, out.str(), err.str()};
}

std::string example(const char* name) { return std::string(VEK_EXAMPLES) + "/" + name; }

TEST(Cli, ListsTheSameSpecimensFromBothFormats) {
    CliRun vek = run({"--data", QString::fromStdString(example("fish.vek")), "--list"});
    CliRun dxm = run({"--data", QString::fromStdString(example("fish.dxm")), "--list"});
    ASSERT_EQ(vek.code, 0) << vek.err;
    ASSERT_EQ(dxm.code, 0) << dxm.err;
    EXPECT_NE(vek.out.find("Specimens: 30"), std::string::npos);
    // Same centroid sizes whichever format the specimens came from.
    auto sizes = [](const std::string& text) {
        std::vector<std::string> v;
        std::istringstream in(text);
        std::string line;
        while (std::getline(in, line))
            if (line.find("fish") != std::string::npos && line.find("File") == std::string::npos)
                v.push_back(line.substr(line.find_last_of(' ') + 1));
        return v;
    };
    EXPECT_EQ(sizes(vek.out).size(), 30u);
    EXPECT_EQ(sizes(vek.out), sizes(dxm.out));
}

TEST(Cli, ExitCodesTellUsageFromFailure) {
    struct Case {
        QStringList args;
        int code;
        const char* message;
    };
    const Case cases[] = {
        {{"--frobnicate"}, 2, "Unknown option"},
        {{"--list"}, 2, "Give the specimens with --data"},
        {{"--data", "nowhere.txt", "--list"}, 1, "Unknown file extension: .TXT"},
        {{"--data", "/nonexistent/dir/a.vek", "--list"}, 1, "Cannot open file"},
        {{"--data", QString::fromStdString(example("fish.vek")), "--decimal-separator", "ab"}, 2, "one character"},
    };
    for (const Case& c : cases) {
        CliRun r = run(c.args);
        EXPECT_EQ(r.code, c.code) << c.args.join(' ').toStdString();
        EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
    }
}

TEST(Cli, CommaSeparatorReadsAndWritesCommas) {
    auto dir = std::filesystem::temp_directory_path() / "vek_cli_comma";
    std::filesystem::create_directories(dir);
    auto file = dir / "tri.vek";
    std::ofstream(file) << "LM=3\n0 0\n2,5 0\n0 2,5\nID=tri\n";
    CliRun r = run({"--data", QString::fromStdString(file.string()), "--list", "--decimal-separator", ","});
    ASSERT_EQ(r.code, 0) << r.err;
    // Centroid size of (0,0), (2.5,0), (0,2.5): sqrt(2 * 2.5^2 * 2/3) = 2.886751...
    EXPECT_NE(r.out.find("2,886751"), std::string::npos) << r.out;
    CliRun dot = run({"--data", QString::fromStdString(file.string()), "--list", "--decimal-separator", "."});
    EXPECT_EQ(dot.code, 1);
    EXPECT_NE(dot.err.find("Bad decimal character in coordinates?"), std::string::npos) << dot.err;
    std::filesystem::remove_all(dir);
}

TEST(Cli, FileWithoutSpecimensIsRejected) {
    auto file = std::filesystem::temp_directory_path() / "vek_cli_empty.vek";
    std::ofstream(file) << "\n\n   \n";
    CliRun r = run({"--data", QString::fromStdString(file.string()), "--list"});
    EXPECT_EQ(r.code, 1);
    EXPECT_NE(r.err.find("No specimens found"), std::string::npos) << r.err;
    std::filesystem::remove(file);
}

}  // namespace
