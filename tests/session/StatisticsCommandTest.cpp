// The specimens' variables, the statistics command on a workspace, group
// means and the splines between them: tables read and refused, the shape
// variables by their definition, tables that do not change with the
// specimens' position, size, orientation or order.
#include <gtest/gtest.h>

#include <Eigen/Dense>
#include <cmath>
#include <fstream>
#include <sstream>

#include "SessionTestSupport.h"
#include "analysis/PooledShapes.h"
#include "core/EvekException.h"
#include "session/Forms.h"
#include "session/PlotSession.h"
#include "session/RelativeWarpsCommand.h"
#include "session/SplineComputation.h"
#include "session/StatisticsCommand.h"

namespace vek {
namespace {

std::string example(const char* name) { return std::string(VEK_EXAMPLES) + "/" + name; }

// Reads in text mode, and the stream-buffer iterators keep blanks and line ends, which matters
// because the tests below cut the text at its newlines. A file that does not open gives an empty
// string, not an error.
std::string slurp(const std::string& file) {
    std::ifstream in(file);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// The grouped fish in consensus mode, their table loaded.
struct Lakes {
    // Public, as the tests reach the state, the options and the recorded report through it after
    // Run().
    test::Session<> s;
    // The defaults serve most tests; the invariance test passes altered data files with the same
    // table. That works for a reversed file too, because the table's rows are matched to the
    // specimens by ID and not by position.
    explicit Lakes(const std::string& data = example("fish-lakes.vek"),
                   const std::string& table = example("fish-lakes-groups.csv")) {
        // The options come before DataCommand, so that the load itself already computes the
        // consensus and keeps the aligned specimens that later tests read from the state.
        s.options.computeReference = true;
        s.options.keepAlignedList = true;
        s.flow.Start();
        // EXPECT and not ASSERT: the fatal macros of GoogleTest return from the function, which a
        // constructor does not allow. After a failed load the next line therefore still runs.
        EXPECT_TRUE(s.flow.DataCommand(data));
        // Needs the data loaded first, since the rows are matched to its specimens. The third
        // argument picks the grouping column, here lake.
        LoadVariablesTable(s.state, table, "lake", s.ui);
        // Drops the lines of the loading, so that a test finds in the report only what its own
        // commands wrote.
        s.ui.report.clear();
    }
    // Runs the command on the loaded data and hands back the result. The one flag pairwise
    // switches on both the pairwise tests and the disparity, so a test that reads
    // procrustesVariance must pass true as well.
    std::shared_ptr<const LinearModelResult> Run(const std::string& formula, bool pairwise = false, int N = 99) {
        StatisticsRequest r;
        r.formula = formula;
        r.permutations = N;
        r.pairwise = r.disparity = pairwise;
        return RunStatistics(s.state, s.options, r, s.ui);
    }
};

TEST(Variables, TablesAreMatchedByIdOrIndexAndTheirColumnsAreFactorsOrCovariates) {
    test::ScratchFiles files("variables");
    test::Session<> s;
    s.flow.Start();
    s.options.computeReference = true;
    ASSERT_TRUE(s.flow.DataCommand(example("fish.vek")));
    const TdataList& data = *s.state.DataList;
    // By ID, rows in another order, blanks around fields; by index as TSV.
    std::string byId = "id, habitat ,length\n";
    // Counts down, so no row but those in the middle could match by position. Multiples of three
    // get river: k = 30 gives "fish30,river,80", k = 29 gives "fish29,lake, 79" with a blank
    // before the number, and k = 9 needs the zero of fish09.
    for (int k = 30; k >= 1; --k) byId += (k < 10 ? "fish0" : "fish") + std::to_string(k) + (k % 3 ? ",lake, " : ",river,") + std::to_string(50 + k) + "\n";
    files.write("id.csv", byId);
    std::string byIndex = "index\thabitat\tlength\n";
    // The same values as above with tabs and in order: row 1 reads 1, lake, 51. Both tables must
    // therefore pass the same checks below.
    for (int k = 1; k <= 30; ++k) byIndex += std::to_string(k) + (k % 3 ? "\tlake\t" : "\triver\t") + std::to_string(50 + k) + "\n";
    files.write("index.tsv", byIndex);
    for (const char* name : {"id.csv", "index.tsv"}) {
        SCOPED_TRACE(name);
        const SpecimenVariables v = ReadVariablesTable(files(name), data);
        ASSERT_EQ(v.columns.size(), 2u);
        EXPECT_EQ(v.columns[0].name, "habitat");
        // The levels are in alphabetical order, not in that of the rows: id.csv begins with
        // fish30, a river fish, and lake still comes first.
        EXPECT_EQ(v.columns[0].levels, (std::vector<std::string>{"lake", "river"}));
        // Levels and values are stored by specimen, counted from 0, whatever the order of the
        // rows; a level is an index into levels.
        EXPECT_EQ(v.columns[0].level[0], 0);  // fish01
        EXPECT_EQ(v.columns[0].level[2], 1);  // fish03
        EXPECT_FALSE(v.columns[1].IsFactor());
        // Specimen 30 has the length 50 + 30 = 80.
        EXPECT_EQ(v.columns[1].value[29], 80.0);
        // No grouping column was chosen, so the group is habitat, the table's only factor.
        EXPECT_EQ(v.Group(), &v.columns[0]);
        // Position 5 is fish06, and 6 is a multiple of three.
        EXPECT_EQ(v.GroupOfSpecimens()[5], "river");
    }
}

TEST(Variables, ATableThatDoesNotFitTheSpecimensIsRefusedNamingTheFileAndLine) {
    test::ScratchFiles files("variables_bad");
    test::Session<> s;
    s.flow.Start();
    ASSERT_TRUE(s.flow.DataCommand(example("fish-lakes.vek")));
    // The slice below counts on this text ending in exactly one newline: the search starts at size
    // - 2 to step over it, finds the newline before the last row, and the length leaves the final
    // newline out.
    const std::string good = slurp(example("fish-lakes-groups.csv"));
    // The last row, for specimen 40.
    const std::string last = good.substr(good.rfind('\n', good.size() - 2) + 1, good.size() - good.rfind('\n', good.size() - 2) - 2);
    // Erases the line with its newline (the + 1), so no empty line is left in its place. The line
    // must occur in the table: otherwise find gives npos and erase throws std::out_of_range.
    const auto without = [&](const std::string& line) {
        std::string t = good;
        t.erase(t.find(line), line.size() + 1);
        return t;
    };
    const struct {
        std::string text;
        std::string message, where;
    } cases[] = {
        {without(last), "The table has no row for specimen 40 (lakeB_m10).", ""},
        {good + "lakeA_f01,lakeA,female,100\n", "The table names specimen 1 (lakeA_f01) twice (lines 2 and 42).",
         ", line 42"},
        {good + "lakeC_f01,lakeC,female,100\n", "The row names no specimen: there is no specimen with the ID lakeC_f01.",
         ", line 42"},
        {"name,lake\nlakeA_f01,lakeA\n", "The table has no column id or index to match its rows to the specimens.",
         ", line 1"},
        {"index,lake\n41,lakeA\n", "The row names no specimen: index 41 is not one of 1 to 40.", ", line 2"},
        {"id,lake\nlakeA_f01,\n", "The field of column lake is empty.", ", line 2"},
        {"id,lake\nlakeA_f01,a,b\n", "Line 2 has 3 fields; the header has 2", ", line 2"},
    };
    // Guards the slicing above: with a blank line at the end of the table, last would be empty,
    // and the first case would no longer test the missing specimen 40.
    ASSERT_EQ(last.rfind("lakeB_m10,", 0), 0u);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.message);
        files.write("t.csv", c.text);
        try {
            ReadVariablesTable(files("t.csv"), *s.state.DataList);
            // Reached only when the reader accepts the table; without it such a case would pass
            // unnoticed.
            ADD_FAILURE() << "no error";
        } catch (const EvekException& e) {
            EXPECT_EQ(std::string(e.message()), c.message);
            // Fatal, because back() on an empty context is undefined.
            ASSERT_FALSE(e.context().empty());
            EXPECT_EQ(e.context().back(), "in " + files("t.csv") + c.where);
        }
    }
    // A failed load keeps what was there.
    LoadVariablesTable(s.state, example("fish-lakes-groups.csv"), "", s.ui);
    const auto before = s.state.Variables;
    // t.csv still holds the text of the last case, the row with three fields.
    EXPECT_THROW(LoadVariablesTable(s.state, files("t.csv"), "", s.ui), EvekException);
    EXPECT_EQ(s.state.Variables, before);
    // The table itself is good here; the refusal comes from the grouping column, as its columns
    // are lake, sex and standard_length and none is called length.
    EXPECT_THROW(LoadVariablesTable(s.state, example("fish-lakes-groups.csv"), "length", s.ui), EvekException);
    EXPECT_EQ(s.state.Variables, before);
}

// One file is read twice, first as the data and then as the table. The text labels must become a
// factor, the numeric ones a covariate, and the counts under [groups] a column named group.
TEST(Variables, AMorphologikaFilesLabelsAndGroupsServeAsTheTable) {
    test::ScratchFiles files("variables_morphologika");
    files.write("m.txt",
                "[individuals]\n4\n[landmarks]\n3\n[dimensions]\n2\n[names]\nm1\nf2\nf3\nm4\n[labels]\nsex age\n"
                "[labelvalues]\nM 3\nF 2\nF 5\nM 4\n[groups]\nwild 2 lab 2\n[rawpoints]\n'#1\n0 0\n1 0\n0 1\n'#2\n0 0\n2 "
                "0\n0 2\n'#3\n0 0\n3 0\n0 3\n'#4\n0 0\n4 1\n0 4\n");
    test::Session<> s;
    s.flow.Start();
    // The message looks at errors[0] only when there is one, since a failed command need not have
    // reported anything.
    ASSERT_TRUE(s.flow.DataCommand(files("m.txt"))) << (s.ui.errors.empty() ? "" : s.ui.errors[0]);
    const SpecimenVariables v = ReadVariablesTable(files("m.txt"), *s.state.DataList);
    // Fatal, because the lines below dereference what Find returns, which is null for an absent
    // column.
    ASSERT_TRUE(v.Find("sex") && v.Find("age") && v.Find("group"));
    EXPECT_EQ(v.Find("sex")->levels, (std::vector<std::string>{"F", "M"}));
    // M comes first in the file but is level 1, since the levels are sorted: M, F, F, M reads 1,
    // 0, 0, 1.
    EXPECT_EQ(v.Find("sex")->level, (std::vector<int>{1, 0, 0, 1}));
    EXPECT_EQ(v.Find("age")->value, (std::vector<double>{3, 2, 5, 4}));
    // "wild 2 lab 2" gives the first two specimens to wild and the next two to lab; sorted, lab is
    // 0 and wild is 1.
    EXPECT_EQ(v.Find("group")->level, (std::vector<int>{1, 1, 0, 0}));  // wild, wild, lab, lab
    // Forms without labels are no table.
    try {
        // The specimens passed are still the four of m.txt, yet the refusal is about the absent
        // labels and not about specimens that do not match.
        ReadVariablesTable(example("fish.tps"), *s.state.DataList);
        ADD_FAILURE() << "no error";
    } catch (const EvekException& e) {
        EXPECT_EQ(std::string(e.message()), "The file holds no labels or groups of its specimens.");
    }
}

TEST(Variables, GroupsFromIdsTakeTheFirstCaptureGroup) {
    test::Session<> s;
    s.flow.Start();
    ASSERT_TRUE(s.flow.DataCommand(example("fish-lakes.vek")));
    // The pattern has two groups, but only the text caught by the first, A or B, becomes a level;
    // the f or m of the second is ignored.
    const SpecimenVariables v = VariablesFromIds("^lake([AB])_([fm])", *s.state.DataList);
    ASSERT_EQ(v.columns.size(), 1u);
    EXPECT_EQ(v.columns[0].name, "group");
    EXPECT_EQ(v.columns[0].levels, (std::vector<std::string>{"A", "B"}));
    EXPECT_EQ(v.columns[0].level[39], 1);
    // Returns the text of the refusal, or "no error" when the pattern is taken, so that a missing
    // exception shows up as a failed comparison.
    const auto refusal = [&](const std::string& pattern) {
        try {
            VariablesFromIds(pattern, *s.state.DataList);
        } catch (const EvekException& e) {
            return std::string(e.what());
        }
        return std::string("no error");
    };
    // Specimens 1 to 20 are of lake A and match; number 21 is the first that does not, and one
    // such ID refuses the whole pattern.
    EXPECT_EQ(refusal("^lake(A)_"), "The ID of specimen 21 (lakeB_f01) does not match the pattern ^lake(A)_.");
    EXPECT_NE(refusal("^lake[AB]_").find("has no capture group"), std::string::npos);
    // The parenthesis is left open, so the pattern fails before any ID is looked at.
    EXPECT_NE(refusal("^lake([AB]_").find("is no regular expression"), std::string::npos);
}

// The data moved, turned and scaled (each by its own factor, or all by one),
// and listed backwards with their table.
std::string transformed(const std::string& file, bool reverse, bool oneScale = false) {
    std::ifstream in(file);
    std::vector<std::string> records;
    std::string line, current;
    // Raised by 0.7 at each LM= line, before the coordinates that follow. The first specimen is
    // thus turned by 1.0 radian, scaled by 1.2 and moved by 40 in x, the second turned by 1.7,
    // scaled by 1.34 and moved by 68; y moves by -7 for both.
    double angle = 0.3;
    while (std::getline(in, line)) {
        // A prefix test. Each LM= line closes the record collected so far and opens the next.
        if (line.rfind("LM=", 0) == 0) {
            if (!current.empty()) records.push_back(current);
            current = line + "\n";
            angle += 0.7;
            continue;
        }
        double x = 0, y = 0;
        std::istringstream xy(line);
        // Only lines without an equals sign that begin with two numbers are coordinates; the
        // others, such as those with the ID, are copied unchanged, which keeps the match with the
        // table.
        if (line.find('=') == std::string::npos && (xy >> x >> y)) {
            const double s = oneScale ? 2.5 : 1.0 + angle / 5.0;
            std::ostringstream o;
            // 17 significant digits bring a double back exactly. With the stream's default of 6,
            // rounding alone would break the tolerances of about 1e-12 in the test below.
            o.precision(17);
            o << s * (std::cos(angle) * x - std::sin(angle) * y) + 40.0 * angle << " "
              << s * (std::sin(angle) * x + std::cos(angle) * y) - 7.0 << "\n";
            current += o.str();
        } else {
            current += line + "\n";
        }
    }
    // The last record has no LM= line after it to close it.
    records.push_back(current);
    // Whole records change places, each keeping its ID with its landmarks.
    if (reverse) std::reverse(records.begin(), records.end());
    std::string text;
    for (const std::string& r : records) text += r;
    return text;
}

TEST(Statistics, TablesDoNotChangeWhenTheSpecimensAreMovedTurnedScaledOrListedInAnotherOrder) {
    test::ScratchFiles files("statistics_invariance");
    files.write("moved.vek", transformed(example("fish-lakes.vek"), false));
    files.write("reversed.vek", transformed(example("fish-lakes.vek"), true));
    Lakes original, moved(files("moved.vek")), reversed(files("reversed.vek"));
    // Size enters the model: it is scaled too, which log(size) takes as a
    // shift by the group's terms; the shape terms must not change.
    const char* formula = "shape ~ lake * sex";
    // True asks for the pairwise and disparity tables too, which the loop below compares.
    const auto a = original.Run(formula, true), b = moved.Run(formula, true), c = reversed.Run(formula, true);
    for (const auto* r : {b.get(), c.get()}) {
        ASSERT_EQ(r->terms.size(), a->terms.size());
        for (std::size_t t = 0; t < a->terms.size(); ++t) {
            // Sums of squares and F are compared relative to their own size; R squared, a share of
            // the total, takes an absolute tolerance.
            EXPECT_NEAR(r->terms[t].ss, a->terms[t].ss, 1e-12 * a->terms[t].ss);
            EXPECT_NEAR(r->terms[t].rsq, a->terms[t].rsq, 1e-12);
            EXPECT_NEAR(r->terms[t].f, a->terms[t].f, 1e-10 * a->terms[t].f);
        }
        EXPECT_NEAR(r->totalSS, a->totalSS, 1e-12);
        // Compared index by index, so the groups must be listed in the same order for the reversed
        // file, whatever specimen comes first.
        for (std::size_t q = 0; q < a->pairwise.size(); ++q) EXPECT_NEAR(r->pairwise[q].d, a->pairwise[q].d, 1e-12);
        for (std::size_t g = 0; g < a->procrustesVariance.size(); ++g)
            EXPECT_NEAR(r->procrustesVariance[g], a->procrustesVariance[g], 1e-12);
    }
    // The same order, the same permutations: the same P.
    for (std::size_t t = 0; t < a->terms.size(); ++t) EXPECT_EQ(b->terms[t].p, a->terms[t].p);

    // Scaled all alike, log(size) moves by a constant the intercept takes.
    files.write("scaled.vek", transformed(example("fish-lakes.vek"), true, true));
    // This file is reversed as well, and its specimens are still turned and moved each by its own
    // angle. With the one factor 2.5, each log(size) rises by ln 2.5, about 0.916.
    Lakes scaled(files("scaled.vek"));
    const char* allometry = "shape ~ log(size) * lake";
    // In the interaction the shift adds 0.916 times the lake column to the product column. The
    // lake term enters before the interaction and takes that up, so the sequential sums of squares
    // of all terms stay as they were.
    const auto d = original.Run(allometry), e = scaled.Run(allometry);
    for (std::size_t t = 0; t < d->terms.size(); ++t) {
        EXPECT_NEAR(e->terms[t].ss, d->terms[t].ss, 1e-12 * d->terms[t].ss);
        EXPECT_NEAR(e->terms[t].f, d->terms[t].f, 1e-10 * d->terms[t].f);
    }
}

TEST(Statistics, TheReportHasTheTablesAndTheStateKeepsTheResult) {
    Lakes l;
    const auto r = l.Run("shape ~ log(size) + lake", true, 49);
    // Both are shared pointers, so this asks for the very same object and not for equal contents.
    EXPECT_EQ(l.s.state.data.Statistics, r);
    const std::vector<std::string>& report = l.s.ui.report;
    // Matches the beginning of a line, so the checks below need not spell out the numbers that
    // follow in a row.
    const auto has = [&](const std::string& text) {
        return std::any_of(report.begin(), report.end(), [&](const std::string& s) { return s.rfind(text, 0) == 0; });
    };
    EXPECT_TRUE(has("@HProcrustes ANOVA: shape ~ log(size) + lake"));
    EXPECT_TRUE(has("Type I (sequential) sums of squares; residual randomization, 49 permutations (seed 49)"));
    // Residual degrees of freedom: 40 specimens less one each for the intercept, log(size) and the
    // two-level factor lake, which is 37.
    EXPECT_TRUE(has("Residuals   37 "));
    EXPECT_TRUE(has("@HPairwise tests of lake"));
    EXPECT_TRUE(has("@HDisparity of lake"));
    EXPECT_EQ(r->groupLevels, (std::vector<std::string>{"lakeA", "lakeB"}));
    EXPECT_EQ(r->groupSize, (std::vector<int>{20, 20}));
    // Another data file drops the variables and the result.
    ASSERT_TRUE(l.s.flow.DataCommand(example("fish.vek")));
    // Levels are stored by specimen position, so those of the lake fish would be attached to the
    // wrong specimens of the new file.
    EXPECT_FALSE(l.s.state.Variables);
    EXPECT_FALSE(l.s.state.data.Statistics);
}

TEST(Statistics, AFormulaNamingNoColumnIsRefusedListingTheColumns) {
    Lakes l;
    // CheckFormula returns the text of the refusal, and a value that tests false when the formula
    // can be run. The list ends with size and log(size), which a model may name although they are
    // no columns of the table.
    EXPECT_EQ(CheckFormula(l.s.state, "shape ~ lake + habitat"),
              "The model names habitat, which is no column of " + example("fish-lakes-groups.csv") +
                  " (columns: lake, sex, standard_length; and size, log(size)).");
    EXPECT_FALSE(CheckFormula(l.s.state, "shape ~ log(size) * lake + standard_length"));
    // A column name alone is refused: the formula must say what is modelled.
    EXPECT_TRUE(CheckFormula(l.s.state, "lake"));
    EXPECT_THROW(l.Run("shape ~ habitat"), EvekException);
    // The refused run leaves no result behind in the state.
    EXPECT_FALSE(l.s.state.data.Statistics);
}

TEST(Statistics, GroupMeansOfThePooledSuperimpositionDifferOnlyInShape) {
    Lakes l;
    const auto means = GroupMeansOf(l.s.state, l.s.options);
    // Fatal, because both means are indexed below; they come in the order of the levels, lakeA
    // first.
    ASSERT_EQ(means.size(), 2u);
    EXPECT_EQ(means[0]->ID(), "lakeA");
    // The mean of the aligned specimens of lake A.
    const TdataList& aligned = *l.s.state.AlignedList;
    Tcoords sum{0, 0};
    // Specimens count from 0 here and landmarks from 1: positions 0 to 19 are lake A, and landmark
    // 3 stands for the rest.
    for (int s = 0; s < 20; ++s) sum.x += aligned[s].GetXY(3).x / 20, sum.y += aligned[s].GetXY(3).y / 20;
    EXPECT_NEAR(means[0]->GetXY(3).x, sum.x, 1e-15);
    EXPECT_NEAR(means[0]->GetXY(3).y, sum.y, 1e-15);
    const Superimposition sup = SuperimpositionOf(*means[0], *means[1]);
    // Both means come from one joint superimposition, so fitting one to the other leaves less than
    // a degree of turn and less than 1 % of size, and even an exaggeration of 3 gives no warning.
    EXPECT_LT(std::abs(sup.degrees), 1.0);
    EXPECT_LT(std::abs(sup.sizeRatio - 1.0), 0.01);
    EXPECT_EQ(ExaggerationWarning(*means[0], *means[1], 3.0), "");
    // The first lake's specimen turned by 12 degrees and 5 % larger: the
    // exaggerated spline would magnify both.
    std::unique_ptr<TSpecimen> turned;
    // The copy is of means[1], the mean of lakeB, which stays as it is while the copy is turned
    // and enlarged.
    means[1]->CopyTo(turned);
    const double a = 12.0 * 3.14159265358979323846 / 180.0;
    for (int i = 1; i <= turned->nLM(); ++i) {
        const Tcoords p = turned->GetXY(i);
        // Uses the point p read beforehand for both coordinates, so the new x does not enter the
        // new y.
        turned->PutXY(i, {1.05 * (std::cos(a) * p.x - std::sin(a) * p.y), 1.05 * (std::sin(a) * p.x + std::cos(a) * p.y)});
    }
    turned->Centroids();
    const Superimposition off = SuperimpositionOf(*means[0], *turned);
    // The angle is the turn that brings the second form back onto the first, hence -12 for a form
    // turned by +12; the ratio is the size of the second over the first. The tolerances are the
    // bounds found above for the unturned means.
    EXPECT_NEAR(off.degrees, -12.0, 1.0);
    EXPECT_NEAR(off.sizeRatio, 1.05, 0.01);
    EXPECT_NE(ExaggerationWarning(*means[0], *turned, 3.0).find("exaggerated 3 times"), std::string::npos);
    // A factor of 1 magnifies nothing, so the same turned form passes without a warning.
    EXPECT_EQ(ExaggerationWarning(*means[0], *turned, 1.0), "");
    EXPECT_THROW(GroupMeanNamed(means, "lakeC"), EvekException);
}

TEST(Statistics, AllometryScoresAndPredictedShapes) {
    Lakes l;
    const Allometry a = ComputeAllometry(l.s.state, l.s.options);
    ASSERT_EQ(a.scores.size(), 40u);
    // The sizes are those read from the file, not those after the consensus has scaled the
    // specimens.
    EXPECT_NEAR(a.logSize[0], std::log(l.s.state.CentroidSizesAsRead[0]), 1e-15);
    EXPECT_EQ(a.groups[25], "lakeB");
    // The scores vary with size: larger fish have shorter heads.
    double sx = 0, sy = 0, sxy = 0, sxx = 0, syy = 0;
    for (std::size_t i = 0; i < 40; ++i) {
        // Here sx and sy are the means of log(size) and of the scores; the loop below sums the
        // squares and products about them.
        sx += a.logSize[i] / 40, sy += a.scores[i] / 40;
    }
    for (std::size_t i = 0; i < 40; ++i) {
        sxy += (a.logSize[i] - sx) * (a.scores[i] - sy);
        sxx += (a.logSize[i] - sx) * (a.logSize[i] - sx);
        syy += (a.scores[i] - sy) * (a.scores[i] - sy);
    }
    // The correlation coefficient of score and log(size). It is positive because the scores are
    // taken along the direction in which shape changes as size grows.
    EXPECT_GT(sxy / std::sqrt(sxx * syy), 0.3);
    EXPECT_NE(a.small->GetXY(1).x, a.large->GetXY(1).x);
}

TEST(Statistics, AllometryPredictsWhatTheModelFitsALinePerCombinationOfItsFactors) {
    // The fitted shapes of each model, by least squares in Eigen, scored on
    // the direction of the slope of the shapes on log(size).
    const struct {
        const char* formula;  // empty: no model run, shape ~ log(size)
        // The product of the level counts of the factors in the formula: 1 without a factor, 2
        // with lake or sex alone, 2 x 2 = 4 with both.
        int lines;
        bool byLake;
    } cases[] = {
        {"", 1, false},
        {"shape ~ log(size) * lake", 2, true},
        {"shape ~ log(size) + lake + sex", 4, true},
        {"shape ~ lake", 2, true},
        {"shape ~ log(size) + sex", 2, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.formula);
        // A new session for each case, since the state keeps the last model: the case without a
        // formula would otherwise find the one before it.
        Lakes l;
        // Nine permutations are enough, as only the fitted shapes are used and no P value.
        if (*c.formula) l.Run(c.formula, false, 9);
        const Allometry a = ComputeAllometry(l.s.state, l.s.options);
        const SpecimenVariables& v = *l.s.state.Variables;
        const auto column = [&](const char* name) -> const SpecimenVariables::Column* {
            for (const auto& col : v.columns)
                if (col.name == name) return &col;
            return nullptr;
        };
        const SpecimenVariables::Column *lake = column("lake"), *sex = column("sex");
        ASSERT_TRUE(lake && sex);
        const PooledShapes shapes = ShapeVariablesOf(*l.s.state.DataList);
        const int n = 40, p = 2 * shapes.landmarks;
        // The shapes lie row by row, one specimen after another, while Eigen stores by columns
        // unless told otherwise; without RowMajor the coordinates of different specimens would be
        // mixed.
        const Eigen::MatrixXd Y = Eigen::Map<const Eigen::Matrix<double, Eigen::Dynamic, Eigen::Dynamic, Eigen::RowMajor>>(shapes.Y.data(), n, p);
        Eigen::VectorXd x(n);
        for (int i = 0; i < n; ++i) x[i] = std::log(l.s.state.CentroidSizesAsRead[static_cast<std::size_t>(i)]);
        const Eigen::RowVectorXd mean = Y.colwise().mean();
        const Eigen::MatrixXd Yc = Y.rowwise() - mean;
        const Eigen::VectorXd xc = x.array() - x.mean();
        // The slope of each shape variable on log(size), from centred data: the sum of products
        // over the sum of squares. Scaled to length 1 it is the axis on which the scores are read.
        const Eigen::VectorXd b = Yc.transpose() * xc / xc.squaredNorm();
        const Eigen::VectorXd u = b / b.norm();
        // The design of the formula.
        std::vector<Eigen::VectorXd> cols{Eigen::VectorXd::Ones(n)};
        Eigen::VectorXd B(n), M(n);
        // The level indices 0 and 1 serve directly as the column of each factor. That holds for
        // two levels only; a third would need a column of its own.
        for (int i = 0; i < n; ++i) B[i] = lake->level[static_cast<std::size_t>(i)], M[i] = sex->level[static_cast<std::size_t>(i)];
        const std::string f = c.formula;
        if (f.empty() || f.find("log(size)") != std::string::npos) cols.push_back(x);
        if (f.find("lake") != std::string::npos) cols.push_back(B);
        if (f.find("sex") != std::string::npos) cols.push_back(M);
        // The product with lake is the only interaction among the cases; one with sex would need
        // its own column here.
        if (f.find('*') != std::string::npos) cols.push_back(x.cwiseProduct(B));
        Eigen::MatrixXd X(n, static_cast<int>(cols.size()));
        for (std::size_t k = 0; k < cols.size(); ++k) X.col(static_cast<int>(k)) = cols[k];
        // Least squares by QR. The fitted values depend only on the space the columns span, so
        // they must agree with the command's even if it codes its factors in another way.
        const Eigen::MatrixXd fitted = X * X.colPivHouseholderQr().solve(Y);
        // The overall mean is taken from fitted and observed shapes alike, which puts both on the
        // same axis with the same zero.
        const Eigen::VectorXd predicted = (fitted.rowwise() - mean) * u, scores = Yc * u;
        ASSERT_EQ(a.predicted.size(), 40u);
        for (int i = 0; i < n; ++i) {
            EXPECT_NEAR(a.scores[static_cast<std::size_t>(i)], scores[i], 1e-12) << i;
            EXPECT_NEAR(a.predicted[static_cast<std::size_t>(i)], predicted[i], 1e-12) << i;
        }
        EXPECT_EQ(a.formula, f.empty() ? "shape ~ log(size)" : f);
        // A line per combination of the model's factors, in the lake's colour when the model has it.
        ASSERT_EQ(a.cellGroup.size(), static_cast<std::size_t>(c.lines));
        for (int i = 0; i < n; ++i) {
            const int k = a.cell[static_cast<std::size_t>(i)];
            // The line's group is the specimen's lake level, or -1 when the model does not contain
            // lake, as in the case with sex alone.
            EXPECT_EQ(a.cellGroup[static_cast<std::size_t>(k)], c.byLake ? lake->level[static_cast<std::size_t>(i)] : -1);
            for (int j = 0; j < i; ++j) {
                // Two specimens alike in lake and sex must lie on the same line, whether or not
                // the model uses both factors; j < i visits each pair once.
                if (lake->level[static_cast<std::size_t>(i)] == lake->level[static_cast<std::size_t>(j)] &&
                    sex->level[static_cast<std::size_t>(i)] == sex->level[static_cast<std::size_t>(j)]) {
                    EXPECT_EQ(a.cell[static_cast<std::size_t>(j)], k) << "one cell, one line";
                }
            }
        }
    }
}

TEST(Statistics, GroupMeansAreFormsAfterTheSpecimens) {
    Lakes l;
    SessionState& s = l.s.state;
    EXPECT_EQ(GroupMeanForms(s), (std::vector<std::string>{"lakeA", "lakeB"}));
    // 40 specimens and 2 group means: 41 is lakeA, 42 is lakeB, and 0 is the consensus.
    EXPECT_EQ(LastForm(s), 42);
    // The specimens keep their numbers; the means follow them, by name.
    const struct {
        int form;
        const char* name;
        // The form as a command names it: a mean goes by its group and not by 41 or 42, numbers
        // that depend on how many specimens are loaded.
        const char* choice;
    } names[] = {{0, "0 (the consensus)", "0"},
                 {3, "3 (lakeA_f03)", "3"},
                 {40, "40 (lakeB_m10)", "40"},
                 {41, "the mean of lakeA", "mean:lakeA"},
                 {42, "the mean of lakeB", "mean:lakeB"}};
    for (const auto& n : names) {
        EXPECT_EQ(FormName(s, n.form), n.name);
        EXPECT_EQ(FormChoice(s, n.form), n.choice);
    }
    // The mean of lakeA: the average of its aligned specimens.
    const std::shared_ptr<const TdataList> aligned = AlignedSpecimens(s, l.s.options, "The test");
    const SpecimenVariables::Column& lake = *s.Variables->Group();
    const int k = s.RefSpecimen->nLM();
    Eigen::MatrixXd mean = Eigen::MatrixXd::Zero(k, 2);
    int count = 0;
    for (int i = 0; i < 40; ++i)
        if (lake.level[static_cast<std::size_t>(i)] == 0) {
            ++count;
            // Landmarks count from 1 and the matrix rows from 0.
            for (int j = 1; j <= k; ++j) mean.row(j - 1) += Eigen::RowVector2d((*aligned)[i].GetXY(j).x, (*aligned)[i].GetXY(j).y);
        }
    mean /= count;
    const std::shared_ptr<const TSpecimen> a = FormOf(s, l.s.options, 41);
    for (int j = 1; j <= k; ++j) {
        EXPECT_NEAR(a->GetXY(j).x, mean(j - 1, 0), 1e-12);
        EXPECT_NEAR(a->GetXY(j).y, mean(j - 1, 1), 1e-12);
    }
    // The spline from the consensus to it, reported by its choice.
    ComputeSpline(s, l.s.options, l.s.ui, 0, 41);
    EXPECT_EQ(s.TargetNo, 41);
    // The report gives the mean by its choice, while TargetNo in the state holds the number 41.
    EXPECT_NE(std::find(l.s.ui.report.begin(), l.s.ui.report.end(), "Reference = 0, target = mean:lakeA"),
              l.s.ui.report.end());
    ASSERT_TRUE(s.SplineForms.second);
    EXPECT_EQ(s.SplineForms.second->GetXY(5).x, a->GetXY(5).x);
    // Its partial warp scores: (mean - consensus)' E over the reference's principal warps.
    const PartialWarpInput pw = PartialWarpsOfSpline(s, l.s.ui);
    // Of k landmarks in the plane, three dimensions are affine and have no bending, which leaves k
    // - 3 partial warps.
    for (int j = 1; j <= k - 3; ++j) {
        double sx = 0.0, sy = 0.0;
        for (int i = 1; i <= k; ++i) {
            // Column j of the principal warps weights the displacement of landmark i from the
            // consensus; x and y are summed apart and give the two scores of warp j.
            sx += (mean(i - 1, 0) - s.RefSpecimen->GetXY(i).x) * s.ref.RefPrinWarps->Getij(i, j);
            sy += (mean(i - 1, 1) - s.RefSpecimen->GetXY(i).y) * s.ref.RefPrinWarps->Getij(i, j);
        }
        EXPECT_NEAR(pw.scores.GetXY(j).x, sx, 1e-12) << j;
        EXPECT_NEAR(pw.scores.GetXY(j).y, sy, 1e-12) << j;
    }
    // Beyond the means: refused, the spline as it was.
    try {
        // One past the last form, 42. The check must come before the state is touched, as the
        // target is still 41 afterwards.
        ComputeSpline(s, l.s.options, l.s.ui, 0, 43);
        ADD_FAILURE() << "form 43 taken";
    } catch (const EvekException& e) {
        EXPECT_STREQ(e.what(), "Forms are numbered 0 (the reference) to 40, then 41 to 42 the group means");
    }
    EXPECT_EQ(s.TargetNo, 41);
    // Without groups the forms end with the specimens.
    s.Variables.reset();
    EXPECT_TRUE(GroupMeanForms(s).empty());
    EXPECT_EQ(LastForm(s), 40);
    // The number that was the mean of lakeA a moment ago is now beyond the last form.
    EXPECT_THROW(FormOf(s, l.s.options, 41), EvekException);
}

}  // namespace
}  // namespace vek
