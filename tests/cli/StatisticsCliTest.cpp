// vekwarp-cli's groups and statistics: the tables it writes, the same
// P-values for a seed at any thread count, the figures of groups, and the
// refusals, which write nothing.
#include <gtest/gtest.h>

#include <QImage>
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <set>

#include <unistd.h>

#include "CliRun.h"
#include "core/TextReader.h"
#include "io/CsvTable.h"

namespace {

namespace fs = std::filesystem;

QString example(const char* name) { return QString::fromStdString(std::string(VEK_EXAMPLES) + "/" + name); }

// Adds reading to the shared test folder, whose constructors it takes over. Calling the object
// with a file name gives the path to hand to the program.
struct Folder : vek::test::Folder {
    using vek::test::Folder::Folder;
    // The stream iterators copy every character, blanks and line ends included. A file that cannot
    // be opened reads as empty, and two missing files would compare as equal, so the tests assert
    // the exit code of a run before they read what it wrote.
    std::string Read(const char* file) const {
        std::ifstream in(path / file);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }
};

vek::CsvTable readCsv(const QString& file) { return vek::test::ReadCsvFile(file); }

// Forty fish, twenty from each of two lakes. The table also has the columns sex and
// standard_length; --group picks lake as the factor whose groups are compared and averaged.
const QStringList kLakes = {"--data", example("fish-lakes.vek"), "--groups", example("fish-lakes-groups.csv"),
                            "--group", "lake"};

// One run writes all the tables, which are then checked one by one. The least P comes from
// counting the observed arrangement among the permuted ones: with 99 permutations and none as
// extreme as the data, P is (0 + 1) / (99 + 1) = 0.01.
TEST(CliStatistics, TheModelsTablesHaveTheirColumnsAndRows) {
    Folder dir("cli_stats_tables");
    const CliRun r = run(kLakes + QStringList{"--model", "shape ~ log(size) * lake", "--pairwise", "--permutations",
                                              "99", "--export-anova", dir("a.csv"), "--export-pairwise", dir("p.csv"),
                                              "--export-disparity", dir("d.csv"), "--save-group-means", dir("m.vek"),
                                              "--spline", "mean:lakeA:mean:lakeB", "--report", "-"});
    ASSERT_EQ(r.code, 0) << r.err;
    const vek::CsvTable a = readCsv(dir("a.csv"));
    EXPECT_EQ(a.names, (std::vector<std::string>{"term", "df", "ss", "ms", "rsq", "f", "z", "p"}));
    // Three terms, since the star stands for both main effects and their interaction, then the
    // residuals and the total.
    ASSERT_EQ(a.rows.size(), 5u);
    EXPECT_EQ(a.rows[0][0], "log(size)");
    EXPECT_EQ(a.rows[2][0], "log(size):lake");
    EXPECT_EQ(a.rows[3][0], "Residuals");
    // Forty fish less four columns of the model: the intercept, the slope on log(size), one column
    // for the second lake and one for its own slope.
    EXPECT_EQ(a.rows[3][1], "36");
    EXPECT_EQ(a.rows[4][0], "Total");
    // The sums of squares add up to the total.
    double sum = 0.0;
    // Rows 0 to 3 are the three terms and the residuals; row 4 is the total itself and must stay
    // out of the sum. Column 2 is ss.
    for (int k = 0; k < 4; ++k) sum += a.Number(static_cast<std::size_t>(k), 2);
    EXPECT_NEAR(sum, a.Number(4, 2), 1e-12);
    // The lakes differ: P is the least it can be with 99 permutations.
    EXPECT_EQ(a.Number(1, 7), 0.01);
    const vek::CsvTable p = readCsv(dir("p.csv"));
    EXPECT_EQ(p.names, (std::vector<std::string>{"group_a", "group_b", "d", "ucl95", "z", "p"}));
    // Two groups make one pair.
    ASSERT_EQ(p.rows.size(), 1u);
    // Column 2 is d and column 3 is ucl95: the distance between the lakes lies above the limit, as
    // it should for groups that differ.
    EXPECT_GT(p.Number(0, 2), p.Number(0, 3));
    const vek::CsvTable d = readCsv(dir("d.csv"));
    EXPECT_EQ(d.names, (std::vector<std::string>{"group", "n", "procrustes_variance"}));
    EXPECT_EQ(d.rows[1][0], "lakeB");
    EXPECT_EQ(d.rows[1][1], "20");
    const std::string means = dir.Read("m.vek");
    // The saved means are forms in a file of their own, each with the name of its group as its ID.
    EXPECT_NE(means.find("ID=lakeA"), std::string::npos);
    EXPECT_NE(means.find("ID=lakeB"), std::string::npos);
    EXPECT_NE(r.out.find("Procrustes ANOVA: shape ~ log(size) * lake"), std::string::npos);
    // The argument mean:lakeA:mean:lakeB is read as two forms, each a mean with its group, though
    // the same colon parts them.
    EXPECT_NE(r.out.find("Spline from mean:lakeA to mean:lakeB"), std::string::npos);
}

// Three runs of one model: two differ only in the number of threads, the third has another seed.
// The first two give no seed, so they also need the default seed to be the same from run to run.
TEST(CliStatistics, TheSameSeedGivesTheSameTablesForAnyThreadCount) {
    Folder dir("cli_stats_seed");
    const QStringList model = kLakes + QStringList{"--model", "shape ~ lake * sex", "--pairwise", "--permutations", "199"};
    ASSERT_EQ(run(model + QStringList{"--threads", "1", "--export-anova", dir("one.csv"), "--export-pairwise", dir("p1.csv")}).code, 0);
    ASSERT_EQ(run(model + QStringList{"--threads", "7", "--export-anova", dir("seven.csv"), "--export-pairwise", dir("p7.csv")}).code, 0);
    ASSERT_EQ(run(model + QStringList{"--seed", "5", "--export-anova", dir("five.csv")}).code, 0);
    // The files are compared as text, so a difference in the last written digit fails the test,
    // even one that came only from adding numbers in another order.
    EXPECT_EQ(dir.Read("one.csv"), dir.Read("seven.csv"));
    EXPECT_EQ(dir.Read("p1.csv"), dir.Read("p7.csv"));
    // Another seed, other permutations: the same F, another Z.
    const vek::CsvTable a = readCsv(dir("one.csv")), b = readCsv(dir("five.csv"));
    // Column 5 is f, which comes from the data as observed; the permutations have no part in it,
    // so even its text must agree.
    EXPECT_EQ(a.rows[0][5], b.rows[0][5]);
    // Column 6 is z, which rests on the permuted values. P would be a poor check here: with 199
    // permutations two seeds can both give the least value, 1 / 200 = 0.005.
    EXPECT_NE(a.rows[0][6], b.rows[0][6]);
}

TEST(CliStatistics, GroupsFromIdsAndTypesOfSumsOfSquares) {
    Folder dir("cli_stats_ids");
    // The part of the pattern in brackets becomes the group, so lakeA_f03 falls in lakeA. The
    // factor made this way is called group in the model.
    const QStringList data = {"--data", example("fish-lakes.vek"), "--groups-from-id", "^(lake[AB])_"};
    // Nine permutations are enough, as only the sums of squares are compared and these do not
    // depend on the permutations.
    ASSERT_EQ(run(data + QStringList{"--model", "shape ~ log(size) * group", "--permutations", "9", "--ss-type", "III",
                                     "--export-anova", dir("iii.csv")})
                  .code,
              0);
    ASSERT_EQ(run(data + QStringList{"--model", "shape ~ log(size) * group", "--permutations", "9", "--export-anova",
                                     dir("i.csv")})
                  .code,
              0);
    const vek::CsvTable i = readCsv(dir("i.csv")), iii = readCsv(dir("iii.csv"));
    EXPECT_EQ(i.rows[0][0], "log(size)");
    // The interaction is the last term either way; the main effects differ.
    EXPECT_EQ(i.rows[2][2], iii.rows[2][2]);
    // Column 2 is ss. Type III adjusts log(size) for the group and the interaction as well, while
    // the default run gives it another value.
    EXPECT_NE(i.rows[0][2], iii.rows[0][2]);
}

// Each case is a run that must fail with a given exit code and a given piece of message. The
// inputs have a folder of their own, so that the output folder can be required to stay empty.
TEST(CliStatistics, RefusalsNameTheirReasonAndWriteNothing) {
    Folder dir("cli_stats_refusals");
    Folder files("cli_stats_inputs");
    // The stream is a temporary that closes at the end of the statement, so the table is complete
    // on disk before a run reads it. The same holds for the tables below.
    std::ofstream(files.path / "one-level.csv") << "index,site\n" << [] {
        std::string rows;
        for (int k = 1; k <= 40; ++k) rows += std::to_string(k) + ",north\n";
        return rows;
    }();
    std::ofstream(files.path / "lonely.csv") << "index,site\n" << [] {
        std::string rows;
        // Only fish 7 is in east, which leaves that group with one specimen, too few for a
        // variance.
        for (int k = 1; k <= 40; ++k) rows += std::to_string(k) + (k == 7 ? ",east\n" : ",north\n");
        return rows;
    }();
    // Rows for two of the forty fish: the first one without a row is specimen 3, which the message
    // names.
    std::ofstream(files.path / "missing.csv") << "index,site\n1,north\n2,south\n";
    // Twenty tanks of two fish: with a slope each, as many columns as fish.
    std::ofstream(files.path / "tanks.csv") << "index,tank\n" << [] {
        std::string rows;
        // Whole-number division pairs the fish: 1 and 2 give t1, 39 and 40 give t20. The model
        // then has 1 + 19 + 1 + 19 = 40 columns for the intercept, the tanks, the slope and the
        // slopes by tank.
        for (int k = 1; k <= 40; ++k) rows += std::to_string(k) + ",t" + std::to_string((k + 1) / 2) + "\n";
        return rows;
    }();
    // Added to every case, so that each run has at least a report it could have written before it
    // refused.
    const QStringList out = {"--report", dir("r.txt")};
    const QString lakes = example("fish-lakes.vek");
    const struct {
        QStringList args;
        // In these cases 2 goes with options or a model that cannot be used, such as an unknown
        // column, and 1 with specimens or groups that do not serve, such as a group lakeC that
        // does not exist.
        int code;
        // A part of the message is enough. The first two cases check the same refusal on either
        // side of the table's file name, which depends on where the tree lies.
        const char* message;
    } cases[] = {
        {kLakes + QStringList{"--model", "shape ~ habitat"}, 2,
         "The model names habitat, which is no column of"},
        {kLakes + QStringList{"--model", "shape ~ habitat"}, 2, "(columns: lake, sex, standard_length; and size, log(size))."},
        {kLakes + QStringList{"--model", "lake"}, 2, "is not of the form shape ~ TERMS"},
        {{"--data", lakes, "--groups", files("one-level.csv"), "--model", "shape ~ site"}, 1,
         "The factor site has one level (north): a factor of the model needs two or more."},
        {{"--data", lakes, "--groups", files("lonely.csv"), "--pairwise"}, 1,
         "Group east of site has 1 specimen: pairwise tests and disparities need at least two in each group."},
        {{"--data", lakes, "--groups", files("missing.csv"), "--pairwise"}, 1,
         "The table has no row for specimen 3 (lakeA_f03)."},
        {{"--data", lakes, "--groups-from-id", "^(lakeA)_", "--pairwise"}, 1,
         "The ID of specimen 21 (lakeB_f01) does not match the pattern ^(lakeA)_."},
        {{"--data", lakes, "--groups", files("tanks.csv"), "--model", "shape ~ tank * log(size)"}, 1,
         "The model has 40 columns for 40 specimens: it needs fewer columns than specimens"},
        {kLakes + QStringList{"--model", "shape ~ lake", "--reference", example("fish-reference.vek")}, 2,
         "--model works on the GPA consensus"},
        {{"--data", lakes, "--pairwise"}, 2, "--save-group-means need --groups or --groups-from-id."},
        {{"--data", lakes, "--compute-reference", "--permutations", "99"}, 2, "need --model or --pairwise."},
        {kLakes + QStringList{"--model", "shape ~ lake", "--permutations", "-1"}, 2, "--permutations takes a whole number"},
        {kLakes + QStringList{"--model", "shape ~ lake", "--ss-type", "IV"}, 2, "--ss-type takes i, ii, iii"},
        {kLakes + QStringList{"--model", "shape ~ lake", "--export-pairwise", dir("p.csv")}, 2,
         "--export-pairwise needs --pairwise."},
        {{"--data", lakes, "--compute-reference", "--plot", "group-spline:lakeA:lakeB", "--figure", dir("g.png")}, 2,
         "needs --groups or --groups-from-id."},
        {kLakes + QStringList{"--plot", "group-spline:lakeA:lakeC", "--figure", dir("g.png")}, 1,
         "There is no group lakeC (groups: lakeA, lakeB)."},
        {kLakes + QStringList{"--spline", "mean:lakeA:mean:lakeZ"}, 1, "There is no group lakeZ"},
        {{"--data", lakes, "--groups", example("fish-lakes-groups.csv"), "--group", "sexes", "--pairwise"}, 2,
         "--group sexes: There is no factor sexes among the specimens' variables (factors: lake, sex)."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.message);
        const CliRun r = run(c.args + out);
        EXPECT_EQ(r.code, c.code) << r.err;
        EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
        // The folder is shared by all cases, so a file left by one of them also fails those after
        // it; the first failure is the one to look at.
        EXPECT_TRUE(dir.Empty());
    }
}

// The palette's colours found in a picture.
std::set<QRgb> colours(const QImage& image) {
    // The mask drops the alpha byte, so the opaque colour 0xFF0072B2 is kept as 0x0072B2, and
    // colours to look for must be masked the same way. An image that did not load has no width or
    // height and gives an empty set.
    std::set<QRgb> found;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) found.insert(image.pixel(x, y) & 0xFFFFFF);
    return found;
}

TEST(CliStatistics, ScattersColourTheGroupsWithALegendAndGroupMeansDrawTheirGrid) {
    Folder dir("cli_stats_figures");
    const CliRun r = run(kLakes + QStringList{"--relative-warps", "--plot", "rw-scores:1:2:labels:ellipses", "--figure",
                                              dir("scores.png"), "--plot", "allometry:hulls", "--figure",
                                              dir("allometry.png"), "--plot", "group-spline:lakeA:lakeB:factor=3",
                                              "--figure", dir("means.pdf"), "--plot", "allometry-shape:large",
                                              "--figure", dir("large.svg"), "--report", "-"});
    ASSERT_EQ(r.code, 0) << r.err;
    for (const char* file : {"scores.png", "allometry.png"}) {
        SCOPED_TRACE(file);
        // The match is exact: pixels blended at a smoothed edge do not count, so each colour must
        // appear somewhere unmixed.
        const std::set<QRgb> found = colours(QImage(dir(file)));
        // The first two colours of the palette: blue and orange.
        EXPECT_TRUE(found.count(qRgb(0, 114, 178) & 0xFFFFFF));
        EXPECT_TRUE(found.count(qRgb(230, 159, 0) & 0xFFFFFF));
    }
    // The PDF is not parsed; its size only shows that something was drawn. A missing file makes
    // file_size throw, which fails the test.
    EXPECT_GT(fs::file_size(dir.path / "means.pdf"), 1000u);
    EXPECT_NE(dir.Read("large.svg").find("<polyline"), std::string::npos);
    // Group means of one superimposition: no rotation for the grid to magnify.
    EXPECT_EQ(r.err.find("degrees in orientation"), std::string::npos) << r.err;
}

// The same plot is drawn twice, as SVG, whose text can be searched for the lines, and as PDF, of
// which only the size is checked.
TEST(CliStatistics, TheAllometryDrawsTheModelsPredictedLineOfEachGroup) {
    Folder dir("cli_stats_allometry");
    const CliRun r = run(kLakes + QStringList{"--model", "shape ~ log(size) * lake", "--permutations", "9", "--plot",
                                              "allometry", "--figure", dir("a.svg"), "--plot", "allometry", "--figure",
                                              dir("a.pdf")});
    ASSERT_EQ(r.code, 0) << r.err;
    const std::string svg = dir.Read("a.svg");
    EXPECT_NE(svg.find("<title>Allometry: regression score of the shape on log centroid size, and the values shape ~ "
                       "log(size) * lake predicts</title>"),
              std::string::npos);
    // A straight line per lake in its colour, two pixels wide: its two ends.
    for (const char* colour : {"#0072b2", "#e69f00"}) {
        SCOPED_TRACE(colour);
        // The attributes are sought as one string, so their order and spacing in the SVG matter.
        // The colours are the blue and orange of the palette: 114 and 178 are 72 and b2 in
        // hexadecimal.
        const std::size_t g = svg.find(std::string("stroke=\"") + colour + "\" stroke-opacity=\"1\" stroke-width=\"2\"");
        ASSERT_NE(g, std::string::npos);
        // The 8 is the length of the text up to and including the opening quote, so the search for
        // the end starts at the first coordinate. The points are looked for after the stroke, as
        // they follow it in the element.
        const std::size_t points = svg.find("points=\"", g), end = svg.find('"', points + 8);
        ASSERT_NE(points, std::string::npos);
        const std::string list = svg.substr(points + 8, end - points - 8);
        // Each point is written as x,y and holds one comma, so two commas mean two points. A line
        // drawn through more points would give a higher count.
        EXPECT_EQ(std::count(list.begin(), list.end(), ','), 2) << list;
    }
    EXPECT_GT(fs::file_size(dir.path / "a.pdf"), 1000u);
}

TEST(CliStatistics, AnExaggeratedSplineBetweenFormsThatDifferInOrientationSaysSo) {
    Folder dir("cli_stats_warning");
    // Fish as read differ in orientation by several degrees.
    const CliRun r = run({"--data", example("fish.vek"), "--plot", "spline:1:2:factor=3", "--figure", dir("s.png"),
                          "--reference", example("fish-reference.vek"), "--report", "-"});
    ASSERT_EQ(r.code, 0) << r.err;
    // The notice has to appear in the report and, with the advice on superimposed forms, among the
    // errors, though the run itself succeeds.
    EXPECT_NE(r.out.find("degrees in orientation"), std::string::npos) << r.out;
    EXPECT_NE(r.err.find("Superimposed forms"), std::string::npos) << r.err;
    // The same two fish without the factor: their orientation differs as before, but nothing is
    // magnified, so the report stays without the notice.
    const CliRun plain = run({"--data", example("fish.vek"), "--plot", "spline:1:2", "--figure", dir("t.png"),
                              "--reference", example("fish-reference.vek"), "--report", "-"});
    EXPECT_EQ(plain.out.find("degrees in orientation"), std::string::npos);
}

}  // namespace
