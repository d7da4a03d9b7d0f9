// The command line with the formats other programs use: every form it
// writes reads back with the same decimal separator, curves become
// semilandmarks with their sliders, missing landmarks are refused or
// estimated, the aligned specimens and a named consensus are saved.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "CliRun.h"

namespace {

using vek::test::tempPath;

std::string readFile(const std::string& name) {
    std::ifstream in(name);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

QString q(const std::string& s) { return QString::fromStdString(s); }

const std::string kFishTps = std::string(VEK_EXAMPLES) + "/fish.tps";
const std::string kFishVek = std::string(VEK_EXAMPLES) + "/fish.vek";
const std::string kFishSliders = std::string(VEK_EXAMPLES) + "/fish-sliders.dxm";

// "--decimal-separator ," writes every form with commas, and each reads back
// with the same option: the listing of what was written equals the listing
// of the same forms as VEK.
TEST(FormatsCli, EveryFormWrittenWithDecimalCommasReadsBack) {
    const std::string dir = tempPath("commas");
    std::filesystem::create_directories(dir);
    std::string fish = readFile(kFishVek);
    for (char& c : fish)
        if (c == '.') c = ',';
    const std::string commaFish = dir + "/fish.vek";
    std::ofstream(commaFish) << fish;
    for (const char* ext : {"vek", "tps", "dxm", "nts"}) {
        SCOPED_TRACE(ext);
        const std::string consensus = dir + "/consensus." + ext, slid = dir + "/slid." + ext;
        CliRun r = run({"--data", q(commaFish), "--compute-reference", "--sliders", q(kFishSliders), "--spline", "0:1",
                        "--save-reference", q(consensus), "--save-slid", q(slid), "--decimal-separator", ","});
        ASSERT_EQ(r.code, 0) << r.err;
        EXPECT_NE(readFile(consensus).find(','), std::string::npos);
        for (const std::string& file : {consensus, slid}) {
            // A form saved as DXM is the matrix of its points, read back as points.
            CliRun back = std::string(ext) == "dxm"
                              ? run({"--data", q(commaFish), "--compute-reference", "--spline", "0:1", "--map-points",
                                     q(file), "--save-mapped", q(dir + "/mapped.dxm"), "--decimal-separator", ","})
                              : run({"--data", q(file), "--list", "--decimal-separator", ","});
            EXPECT_EQ(back.code, 0) << file << ": " << back.err;
        }
    }
    // The same consensus through each format of forms lists the same centroid size.
    std::string sizes;
    for (const char* ext : {"vek", "tps", "nts"}) {
        CliRun back = run({"--data", q(dir + "/consensus." + ext), "--list", "--decimal-separator", ","});
        const std::string line = back.out.substr(back.out.rfind("20 "));
        if (sizes.empty()) sizes = line;
        EXPECT_EQ(line, sizes) << ext;
    }
}

// The TPS fish with its head profile as a curve gives the sliders of the
// VEK fish and the same analysis.
TEST(FormatsCli, CurvesBecomeTheSemilandmarksTheSlidersFileDefines) {
    const std::string sliders = tempPath("curve-sliders.dxm");
    CliRun tps = run({"--data", q(kFishTps), "--compute-reference", "--curves", "semilandmarks", "--spline", "0:1",
                      "--save-sliders", q(sliders), "--report", "-"});
    ASSERT_EQ(tps.code, 0) << tps.err;
    CliRun vek = run({"--data", q(kFishVek), "--compute-reference", "--sliders", q(kFishSliders), "--spline", "0:1",
                      "--report", "-"});
    ASSERT_EQ(vek.code, 0) << vek.err;
    const auto energy = [](const std::string& report) { return report.substr(report.find("Energy = "), 60); };
    EXPECT_EQ(energy(tps.out), energy(vek.out));
    EXPECT_NE(tps.out.find("  curve 1 (open): 8 semilandmarks, landmarks 13 to 20"), std::string::npos) << tps.out;
    // The sliders saved are those of the sliders file, row for row.
    const auto rows = [](const std::string& text) { return text.substr(text.find('\n') + 1); };
    EXPECT_EQ(rows(readFile(sliders)), rows(readFile(kFishSliders)));
    // And they read back as sliders.
    CliRun again = run({"--data", q(kFishVek), "--compute-reference", "--sliders", q(sliders), "--spline", "0:1",
                        "--report", "-"});
    EXPECT_EQ(energy(again.out), energy(vek.out));

    CliRun resampled = run({"--data", q(kFishTps), "--compute-reference", "--curves", "semilandmarks",
                            "--resample-curves", "12", "--list"});
    EXPECT_EQ(resampled.code, 0) << resampled.err;
    EXPECT_NE(resampled.out.find(" 22 "), std::string::npos) << resampled.out;
    const struct {
        QStringList args;
        const char* message;
    } refused[] = {
        {{"--data", q(kFishTps), "--compute-reference", "--resample-curves", "10"},
         "--resample-curves and --save-sliders need --curves semilandmarks."},
        {{"--data", q(kFishTps), "--compute-reference", "--curves", "semilandmarks", "--resample-curves", "1"},
         "--resample-curves takes a count of 2 or more, or one per curve such as 10,15 (got 1)"},
        {{"--data", q(kFishTps), "--compute-reference", "--curves", "semilandmarks", "--sliders", q(kFishSliders)},
         "--curves makes the sliders from the curves: it excludes --sliders."},
        {{"--data", q(kFishTps), "--compute-reference", "--save-sliders", "s.dxm"},
         "--resample-curves and --save-sliders need --curves semilandmarks."},
        {{"--data", q(kFishTps), "--compute-reference", "--curves", "points"}, "--curves takes semilandmarks (got points)"},
    };
    for (const auto& c : refused) {
        CliRun r = run(c.args);
        EXPECT_EQ(r.code, 2) << c.message;
        EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
    }
}

TEST(FormatsCli, MissingLandmarksAreRefusedByNameOrEstimated) {
    const std::string file = tempPath("missing.tps");
    // Three complete triangles-and-more and one with -1 -1 at landmark 2.
    std::ofstream(file) << "LM=4\n0 0\n4 0\n4 3\n0 3\nID=a\nLM=4\n1 1\n5.2 1\n5 4.1\n1 4\nID=b\n"
                           "LM=4\n0 0\n4 0.3\n4.1 3\n0 3.2\nID=c\nLM=4\n10 10\n-1 -1\n14 13\n10 13\nID=d\n";
    CliRun asRead = run({"--data", q(file), "--compute-reference"});
    EXPECT_EQ(asRead.code, 0) << asRead.err;  // negative coordinates are coordinates
    CliRun refused = run({"--data", q(file), "--compute-reference", "--missing", "negative"});
    EXPECT_EQ(refused.code, 1);
    EXPECT_NE(refused.err.find("Missing landmarks in " + file + ": the analyses need every landmark of every specimen\n"
                               "specimen 4 (ID=d): landmark 2"),
              std::string::npos)
        << refused.err;
    CliRun estimated = run({"--data", q(file), "--compute-reference", "--missing", "negative", "--estimate-missing",
                            "--report", "-"});
    ASSERT_EQ(estimated.code, 0) << estimated.err;
    EXPECT_NE(estimated.out.find("Missing landmarks estimated: " + file), std::string::npos) << estimated.out;
    EXPECT_NE(estimated.out.find("         4  d                            2"), std::string::npos) << estimated.out;
    // NA is missing without being asked.
    const std::string na = tempPath("na.tps");
    std::ofstream(na) << "LM=3\n0 0\n1 0\n0 1\nLM=3\n0 0\nNA NA\n0 1\n";
    CliRun naRefused = run({"--data", q(na), "--compute-reference"});
    EXPECT_NE(naRefused.err.find("specimen 2 (ID=1): landmark 2"), std::string::npos) << naRefused.err;
}

TEST(FormatsCli, AlignedSpecimensAndANamedConsensusAreSaved) {
    const std::string dir = tempPath("aligned");
    std::filesystem::create_directories(dir);
    const std::string tps = dir + "/aligned.tps", csv = dir + "/aligned.csv", ref = dir + "/mean.tps";
    CliRun r = run({"--data", q(kFishVek), "--compute-reference", "--save-aligned", q(tps), "--export-aligned",
                    q(csv), "--save-reference", q(ref), "--reference-id", "fish mean"});
    ASSERT_EQ(r.code, 0) << r.err;
    EXPECT_NE(readFile(ref).find("\nID=fish mean\n"), std::string::npos) << readFile(ref);
    EXPECT_NE(readFile(tps).find("\nID=fish07\n"), std::string::npos);
    // The aligned specimens read back from TPS equal the table of aligned specimens, read as a table too.
    CliRun fromTps = run({"--data", q(tps), "--list"});
    CliRun fromCsv = run({"--data", q(csv), "--list"});
    ASSERT_EQ(fromTps.code, 0) << fromTps.err;
    ASSERT_EQ(fromCsv.code, 0) << fromCsv.err;
    const auto body = [](const std::string& list) { return list.substr(list.find('\n')); };
    EXPECT_EQ(body(fromTps.out), body(fromCsv.out));
    CliRun noName = run({"--data", q(kFishVek), "--compute-reference", "--reference-id", "x"});
    EXPECT_EQ(noName.code, 2);
    EXPECT_NE(noName.err.find("--reference-id needs --save-reference."), std::string::npos) << noName.err;
}

}  // namespace
