/*
 * Runs the command-line program once for each row of a table of arguments and compares the report
 * it prints with a text file named after the row. The arguments are joined from shared lists, with
 * ex and rep giving input paths and fig giving figure paths in a temporary folder. Each report
 * passes through withoutFolders before it is compared or written, so the kept files do not depend
 * on where one tree lies. The environment is read once, ahead of the loop, and decides for the
 * whole table whether reports are compared or written.
 */
#include <gtest/gtest.h>

#include <QStringList>
#include <QTemporaryDir>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "CliRun.h"

// The report of whole runs, compared byte for byte with the reports kept in
// tests/data/reports. They were written by the program before its analyses
// and report writing were reorganised; a change in any line shows here.
// VEK_WRITE_REPORTS=1 writes them anew instead of comparing (after a change
// of the report that is meant). The GPA runs of the old reports stop where
// the first loop stops (--gpa-stop 1e-7), as those reports were made; one
// report is of the converged consensus.
namespace {

namespace fs = std::filesystem;

const std::string kExamples = VEK_EXAMPLES;
const std::string kReports = std::string(VEK_TEST_DATA) + "/reports";

QString ex(const char* name) { return QString::fromStdString(kExamples + "/" + name); }
QString rep(const char* name) { return QString::fromStdString(kReports + "/" + name); }

// The name serves twice: it labels the failures of its row and is the stem of the kept file, so
// the row figures is compared with figures.txt. Names must differ, and renaming a row means
// renaming its file.
struct Case {
    const char* name;
    QStringList args;
};

// Binary mode keeps the line ends as they are in the file, which a comparison of bytes needs. A
// file that cannot be opened gives an empty string, not an error.
std::string readFile(const std::string& name) {
    std::ifstream in(name, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

// Paths depend on where the tree lies.
std::string withoutFolders(std::string text) {
    for (const std::string& folder : {kReports, kExamples}) {
        const std::string mark = folder == kReports ? "<reports>" : "<examples>";
        // The search resumes where the mark was put in, so a folder named several times in a
        // report is replaced each time.
        for (std::size_t at = text.find(folder); at != std::string::npos; at = text.find(folder, at))
            text.replace(at, folder.size(), mark);
    }
    return text;
}

TEST(ReportGolden, WholeRunsWriteTheKeptReports) {
    QTemporaryDir out;
    ASSERT_TRUE(out.isValid());
    // Figures are written but their content is not compared. The temporary folder has a random
    // name that withoutFolders does not replace, so a report that printed it would differ from run
    // to run.
    auto fig = [&](const char* name) { return out.filePath(name); };
    const QStringList fishRef{"--reference", ex("fish-reference.vek"), "--data", ex("fish.vek")};
    const QStringList firstLoop{"--gpa-stop", "1e-7"};
    const QStringList fishGpa = QStringList{"--data", ex("fish.vek"), "--compute-reference", "--links",
                                            ex("fish-links.dxm"), "--sliders", ex("fish-sliders.dxm")} +
                                firstLoop;
    const Case cases[] = {
        {"reference-only", {"--reference", ex("fish-reference.vek"), "--principal-warps"}},
        {"reference-splines",
         fishRef + QStringList{"--spline", "0:3", "--spline", "2:5", "--spline", "4:4", "--distance-matrices",
                               "--partial-warps", "--principal-warps"}},
        {"reference-dxm-data", {"--reference", ex("fish-reference.vek"), "--data", ex("fish.dxm"), "--spline", "1:2"}},
        {"gpa-sliders",
         fishGpa + QStringList{"--spline", "0:1", "--spline", "3:7", "--partial-warps", "--principal-warps",
                               "--distance-matrices"}},
        {"gpa-aligned-method-1", fishGpa + QStringList{"--use-aligned", "--slide-method", "1", "--spline", "0:2"}},
        {"gpa-method-3", fishGpa + QStringList{"--slide-method", "3", "--spline", "5:2"}},
        {"gpa-method-4", fishGpa + QStringList{"--slide-method", "4", "--spline", "0:9", "--partial-warps"}},
        {"five-fish-pairs",
         QStringList{"--data", rep("five-fish.vek"), "--compute-reference", "--distance-matrices", "--spline", "0:1",
                     "--partial-warps"} +
             firstLoop},
        {"gpa-converged",
         {"--data", ex("fish.vek"), "--compute-reference", "--distance-matrices", "--spline", "0:1", "--relative-warps",
          "--alpha", "1"}},
        {"one-fish", {"--reference", ex("fish-reference.vek"), "--data", rep("one-fish.vek"), "--spline", "0:1",
                      "--partial-warps"}},
        {"comma", {"--reference", ex("fish-reference-comma.vek"), "--decimal-separator", ",", "--principal-warps"}},
        {"figures",
         fishGpa + QStringList{"--show-links", "--plot", "specimen:2", "--figure", fig("a.svg"), "--plot",
                               "spline:0:3", "--figure", fig("b.svg"), "--plot", "spline:1:2", "--figure",
                               fig("c.svg"), "--plot", "partial-warp:0:3:non-affine", "--figure", fig("d.svg"),
                               "--plot", "partial-warp:0:3:2", "--figure", fig("e.svg"), "--sort-by", "energy",
                               "--plot", "principal-warp:1", "--figure", fig("f.svg")}},
        {"relative-warps",
         QStringList{"--data", ex("fish.vek"), "--relative-warps", "--alpha", "1", "--plot", "rw-scores:1:2", "--figure",
                     fig("rw-a.svg"), "--plot", "rw-shape:1:2", "--figure", fig("rw-b.svg")} +
             firstLoop},
        {"relative-warps-alpha-0",
         QStringList{"--data", rep("five-fish.vek"), "--relative-warps", "--plot", "rw-shape:2:-1.5", "--figure",
                     fig("rw-c.svg")} +
             firstLoop},
        {"figures-vectors",
         fishRef + QStringList{"--vectors", "--scale-factor", "3", "--plot", "spline:0:4", "--figure", fig("g.svg"),
                               "--plot", "partial-warp:2:4:affine", "--figure", fig("h.svg"), "--plot",
                               "principal-warp:3", "--figure", fig("i.svg")}},
    };
    // Only the presence of the variable counts: VEK_WRITE_REPORTS=0 writes too.
    const bool write = std::getenv("VEK_WRITE_REPORTS") != nullptr;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CliRun r = run(c.args + QStringList{"--report", "-"});
        // A run that fails ends the whole test here, in write mode too, so its output does not
        // replace a kept report. A report that differs is only noted, and the next row still runs.
        ASSERT_EQ(r.code, 0) << r.err;
        const std::string report = withoutFolders(r.out);
        const std::string kept = kReports + "/" + c.name + ".txt";
        if (write) {
            std::ofstream(kept, std::ios::binary) << report;
            continue;
        }
        // Without this check a missing file would read as empty and look like a report that
        // changed in every line.
        ASSERT_TRUE(fs::exists(kept)) << kept;
        EXPECT_EQ(report, readFile(kept));
    }
    // Nothing was compared, so the test ends as skipped, not as passed.
    if (write) GTEST_SKIP() << "reports written to " << kReports;
}

}  // namespace
