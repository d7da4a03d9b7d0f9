// vekwarp-cli's relative warps: the options, the tables, the figures and
// the refusals, which write nothing.
#include <gtest/gtest.h>

#include <QImage>
#include <cmath>
#include <filesystem>
#include <fstream>

#include <unistd.h>

#include "CliRun.h"
#include "core/TextReader.h"
#include "io/CsvTable.h"

namespace {

namespace fs = std::filesystem;

QString example(const char* name) { return QString::fromStdString(std::string(VEK_EXAMPLES) + "/" + name); }

using vek::test::Folder;

vek::CsvTable readCsv(const QString& file) { return vek::test::ReadCsvFile(file); }

// These mistakes show in the arguments alone, so the expected exit status is 2. The next test
// covers runs refused over their data or a warp number too high, which end with 1. Only a part of
// each message is compared, so the wording around it can change freely.
TEST(CliRelativeWarps, UsageErrorsAreRefusedBeforeAnyWork) {
    const QString fish = example("fish.vek");
    // The start of a command line that lacks only the faulty option. Cases that need
    // --relative-warps or the specimens to be absent spell out their arguments instead. No --alpha
    // is given here, and the uniform-scores case relies on that: it expects to be told that
    // another alpha than 0 is needed.
    const QStringList rw{"--data", fish, "--relative-warps"};
    const struct {
        QStringList args;
        const char* message;
    } cases[] = {
        {rw + QStringList{"--reference", example("fish-reference.vek")}, "--relative-warps works on the GPA consensus"},
        {rw + QStringList{"--alpha", "nan"}, "--alpha takes a finite number"},
        {rw + QStringList{"--alpha", "inf"}, "--alpha takes a finite number"},
        {rw + QStringList{"--alpha", "one"}, "--alpha takes a finite number"},
        {{"--data", fish, "--compute-reference", "--alpha", "1"}, "--alpha needs --relative-warps."},
        {{"--data", fish, "--compute-reference", "--export-rw-scores", "s.csv"}, "need --relative-warps"},
        {{"--reference", fish, "--relative-warps"}, "--relative-warps needs specimens"},
        {rw + QStringList{"--export-rw-loadings", "l.txt"}, "--export-rw-loadings writes .csv files"},
        {{"--data", fish, "--compute-reference", "--plot", "rw-scores:1:2", "--figure", "a.png"},
         "--plot rw-scores:1:2 needs --relative-warps."},
        {rw + QStringList{"--plot", "uniform-scores", "--figure", "a.png"}, "--alpha other than 0"},
        {rw + QStringList{"--plot", "rw-shape:1:two", "--figure", "a.png"}, "rw-shape:J:S"},
        {rw + QStringList{"--plot", "rw-scores:0:2", "--figure", "a.png"}, "rw-scores:I:J"},
        {rw + QStringList{"--plot", "rw-scores:1:2:vectors", "--figure", "a.png"}, "a scatter takes labels or no-labels"},
        {rw + QStringList{"--plot", "rw-shape:1:2:labels", "--figure", "a.png"}, "a relative-warp shape takes"},
    };
    for (const auto& c : cases) {
        const CliRun r = run(c.args);
        EXPECT_EQ(r.code, 2) << c.args.join(' ').toStdString();
        EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
    }
}

// Each input is built to fail for one reason only, so the message shows which check answered. The
// shared outputs ask for both tables, a figure and a report, so a refusal that comes after the
// first write would leave something to find.
TEST(CliRelativeWarps, WhatCannotBeAnalysedIsSaidAndNothingIsWritten) {
    Folder dir("vek_cli_rw_refused");
    const std::string square = "0 0\n4 0\n4 4\n0 4\n";
    std::ofstream(dir.path / "two.vek") << "LM=4\n" << square << "LM=4\n0 0\n4 0\n4 5\n0 4\n";
    // Three specimens, enough to pass the check that refuses two.vek, so the landmark count is
    // what remains to be refused.
    std::ofstream(dir.path / "triangles.vek") << "LM=3\n0 0\n4 0\n0 4\nLM=3\n0 0\n4 1\n0 4\nLM=3\n0 0\n5 0\n0 4\n";
    // One square, turned, moved and scaled: no shape variation at all.
    std::ofstream(dir.path / "same.vek") << "LM=4\n" << square << "LM=4\n1 1\n1 9\n-7 9\n-7 1\nLM=4\n0 0\n2 0\n2 2\n0 2\n";
    // Three specimens of four landmarks, the third with one coordinate changed from 1 to 2. Count,
    // landmarks and variation all suffice, which leaves the third dimension as the reason.
    std::ofstream(dir.path / "solid.vek") << "LM3=4\n1 1 1\n1 -1 -1\n-1 1 -1\n-1 -1 1\nLM3=4\n2 2 2\n2 -2 -2\n-2 2 -2\n-2 -2 2\n"
                                             "LM3=4\n1 1 1\n1 -1 -1\n-1 1 -1\n-1 -1 2\n";
    // The test never creates this folder itself. The process number in its name keeps test
    // processes running at the same time from seeing each other's files.
    const QString out = QString::fromStdString((fs::temp_directory_path() / ("vek_cli_rw_out_" + std::to_string(::getpid()))).string());
    // Added to the arguments of every case. The last two cases therefore ask for two figures, a
    // bad plot to g.png and a good one to f.png, and the bad one must stop both.
    const QStringList outputs{"--export-rw-scores", out + "/s.csv", "--export-rw-variance", out + "/v.csv",
                              "--plot", "rw-scores:1:2", "--figure", out + "/f.png", "--report", out + "/r.txt"};
    const struct {
        QStringList args;
        const char* message;
    } cases[] = {
        {{"--data", dir("two.vek")}, "at least three specimens (there are 2)"},
        {{"--data", dir("triangles.vek"), "--alpha", "1"}, "at least four landmarks (there are 3)"},
        {{"--data", dir("same.vek")}, "no shape variation"},
        {{"--data", dir("same.vek"), "--alpha", "-1"}, "no shape variation"},
        {{"--data", dir("solid.vek")}, "3-D landmarks"},
        {{"--data", example("fish.vek"), "--plot", "rw-shape:30:2", "--figure", out + "/g.png"},
         "the relative warps are numbered 1 to 29"},
        {{"--data", example("fish.vek"), "--alpha", "1", "--plot", "rw-scores:2:31", "--figure", out + "/g.png"},
         "the relative warps are numbered 1 to 29"},
    };
    for (const auto& c : cases) {
        const CliRun r = run(c.args + QStringList{"--relative-warps"} + outputs);
        EXPECT_EQ(r.code, 1) << c.args.join(' ').toStdString();
        EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
        // Specimens without shape variation have a total of zero, and a share of it would be 0/0.
        // The message must not carry such a number.
        EXPECT_EQ(r.err.find("nan"), std::string::npos) << r.err;
        // A missing folder and an empty one both count as nothing written. The existence test has
        // to come first, because is_empty throws on a path that does not exist.
        EXPECT_TRUE(!fs::exists(out.toStdString()) || fs::is_empty(out.toStdString())) << c.args.join(' ').toStdString();
    }
    fs::remove_all(out.toStdString());
}

TEST(CliRelativeWarps, TablesAgreeWithEachOtherAndWithTheReport) {
    Folder dir("vek_cli_rw_tables");
    for (const char* alpha : {"1", "0", "-1"}) {
        SCOPED_TRACE(std::string("alpha ") + alpha);
        // The three files are overwritten for each alpha. The exit status is asserted before they
        // are read, since a failed run could leave the tables of the previous alpha to be checked
        // in their place.
        const CliRun r = run({"--data", example("fish.vek"), "--relative-warps", "--alpha", alpha, "--export-rw-scores",
                              dir("s.csv"), "--export-rw-variance", dir("v.csv"), "--export-rw-loadings", dir("l.csv"),
                              "--report", "-"});
        ASSERT_EQ(r.code, 0) << r.err;
        // Any alpha but 0 reports the uniform component apart: two more score columns, the last
        // named u2, and a line of its own in the report. The comparisons with this flag below work
        // both ways, so these must also be absent at alpha 0.
        const bool uniform = std::string(alpha) != "0";
        const vek::CsvTable scores = readCsv(dir("s.csv")), variance = readCsv(dir("v.csv")), loadings = readCsv(dir("l.csv"));
        // 30 fish of 20 landmarks: 29 components whatever alpha.
        ASSERT_EQ(variance.rows.size(), 29u);
        ASSERT_EQ(scores.rows.size(), 30u);
        // Two leading columns, then rw1 to rw29, then the uniform scores if there are any: 33
        // columns at alpha 1 or -1, 31 at alpha 0. It is an assertion because the lines below
        // index into the names.
        ASSERT_EQ(scores.names.size(), 2u + 29u + (uniform ? 2u : 0u));
        EXPECT_EQ(scores.names[2], "rw1");
        EXPECT_EQ(scores.rows[0][scores.Column("id")], "fish01");
        EXPECT_EQ(uniform, scores.names.back() == "u2");
        // One row per coordinate, 20 landmarks times 2, and one column per warp after the column
        // of row names, hence 30 names.
        ASSERT_EQ(loadings.rows.size(), 40u);
        EXPECT_EQ(loadings.rows[0][0], "x1");
        EXPECT_EQ(loadings.rows[39][0], "y20");
        EXPECT_EQ(loadings.names.size(), 30u);
        EXPECT_EQ(r.out.find("nan"), std::string::npos);
        EXPECT_NE(r.out.find(std::string("Relative warps (alpha = ") + alpha + ")"), std::string::npos);
        EXPECT_EQ(uniform, r.out.find("Uniform component: ") != std::string::npos);
        // Starting from infinity lets the first singular value pass the check that they never
        // increase.
        double cum = 0.0, previous = HUGE_VAL;
        for (std::size_t j = 0; j < variance.rows.size(); ++j) {
            const double sv = variance.Number(j, variance.Column("singular_value"));
            const double pct = variance.Number(j, variance.Column("percent"));
            cum += pct;
            EXPECT_NEAR(variance.Number(j, variance.Column("cumulative_percent")), cum, 1e-9);
            EXPECT_LE(sv, previous);
            previous = sv;
            // The singular value is the norm of the score column.
            double ss = 0.0;
            // The offset 2 skips the leading columns, so j = 0 reads rw1.
            for (std::size_t i = 0; i < scores.rows.size(); ++i) ss += std::pow(scores.Number(i, 2 + j), 2);
            EXPECT_NEAR(std::sqrt(ss), sv, 1e-12);
            // The report's row, rounded.
            const std::string row = vek::Format("%4d %14.6f %7.2f%% %7.2f%%", static_cast<int>(j) + 1, sv, pct, cum);
            // The row is formatted from the numbers in the table and the sum kept here, then
            // looked for as text. A percentage of 41.237 must stand in the report as 41.24%.
            EXPECT_NE(r.out.find(row), std::string::npos) << row;
        }
        EXPECT_NEAR(cum, 100.0, 1e-8);
        // Each loading column's largest entry is positive.
        for (std::size_t j = 1; j < loadings.names.size(); ++j) {
            // Keeps the sign of the entry while comparing sizes: 0.2, -0.5, 0.3 leaves -0.5 and
            // fails. Singular vectors are only determined up to sign, so a fixed rule is what
            // makes the direction of a warp repeatable.
            double best = 0.0;
            for (std::size_t i = 0; i < loadings.rows.size(); ++i)
                if (std::abs(loadings.Number(i, j)) > std::abs(best)) best = loadings.Number(i, j);
            EXPECT_GT(best, 0.0) << loadings.names[j];
        }
    }
}

// The percentages R's shapes package gives for its gorilla skulls
// (tests/data/relwarps/make-gorf-fixture.R wrote both files). R iterates its
// own GPA to another tolerance, so a tenth of a percent is allowed.
TEST(CliRelativeWarps, PercentagesAreThoseOfRShapesProcGPA) {
    Folder dir("vek_cli_rw_gorf");
    const std::string data = std::string(VEK_TEST_DATA) + "/relwarps/";
    const vek::CsvTable r = readCsv(QString::fromStdString(data + "gorf-procGPA-percent.csv"));
    // Guards the reference table itself, which holds the rows of several alphas together.
    ASSERT_EQ(r.rows.size(), 32u);
    for (const char* alpha : {"0", "1", "-1"}) {
        SCOPED_TRACE(std::string("alpha ") + alpha);
        const CliRun run1 = run({"--data", QString::fromStdString(data + "gorf.vek"), "--relative-warps", "--alpha", alpha,
                                 "--export-rw-variance", dir("v.csv")});
        ASSERT_EQ(run1.code, 0) << run1.err;
        const vek::CsvTable ours = readCsv(dir("v.csv"));
        std::size_t compared = 0;
        for (std::size_t i = 0; i < r.rows.size(); ++i) {
            // Comparing doubles exactly works here because 0, 1 and -1 have exact representations.
            if (r.Number(i, r.Column("alpha")) != std::stod(alpha)) continue;
            // The table numbers warps from 1, so rw 3 is row 2. A 0 would wrap round to a huge
            // index, which the next assertion stops.
            const std::size_t j = static_cast<std::size_t>(r.Number(i, r.Column("rw"))) - 1;
            ASSERT_LT(j, ours.rows.size());
            EXPECT_NEAR(ours.Number(j, ours.Column("percent")), r.Number(i, r.Column("percent")), 0.1) << "RW" << j + 1;
            ++compared;
        }
        // Without this count, a table with no row for this alpha would pass, as the loop would
        // compare nothing. It also shows that neither side has a component the other lacks.
        EXPECT_EQ(compared, ours.rows.size());
    }
}

TEST(CliRelativeWarps, FiguresAreWrittenAtTheirSize) {
    Folder dir("vek_cli_rw_figures");
    // Four plots in one run, each followed by the figure file it goes to, with a single size for
    // them all. The shapes are asked for at a negative and at a fractional score, to try both
    // through the parser.
    const CliRun r = run({"--data", example("fish.vek"), "--relative-warps", "--alpha", "1", "--figure-size", "600x400",
                          "--links", example("fish-links.dxm"), "--show-links",
                          "--plot", "rw-scores:1:2:labels", "--figure", dir("a.png"),
                          "--plot", "rw-shape:1:-2", "--figure", dir("b.png"),
                          "--plot", "rw-shape:2:1.5:vectors", "--figure", dir("c.png"),
                          "--plot", "uniform-scores", "--figure", dir("d.svg"), "--report", "-"});
    ASSERT_EQ(r.code, 0) << r.err;
    for (const char* name : {"a.png", "b.png", "c.png"}) {
        QImage image(dir(name));
        ASSERT_FALSE(image.isNull()) << name;
        EXPECT_EQ(image.size(), QSize(600, 400)) << name;
        // Something is drawn: not every pixel is the corner's.
        bool drawn = false;
        // Looks at every second pixel in both directions and stops at the first that differs. A
        // blank 600 by 400 image takes 300 times 200 looks.
        for (int y = 0; y < image.height() && !drawn; y += 2)
            for (int x = 0; x < image.width() && !drawn; x += 2) drawn = image.pixel(x, y) != image.pixel(0, 0);
        EXPECT_TRUE(drawn) << name;
    }
    // The SVG is only checked for being there; its size and content are not looked at.
    EXPECT_TRUE(fs::exists(dir.path / "d.svg"));
    // The report names each shape by its warp and score, with the number as short as it was typed:
    // -2 and 1.5, without padding zeros.
    EXPECT_NE(r.out.find("RW1 at -2 SD"), std::string::npos);
    EXPECT_NE(r.out.find("RW2 at 1.5 SD"), std::string::npos);
}

}  // namespace
