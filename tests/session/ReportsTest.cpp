/*
 * Feeds small hand-checkable shapes through the analysis code and compares the text that the
 * report functions emit with literal expected lines, so spacing, rounding and blank lines are all
 * part of what is tested. Most tests run in the same order: build specimens, compute a result,
 * report it through a sink that collects lines, compare the list. Nearly all the numbers follow
 * from a unit square and a copy with one corner moved. Two tests also report a result that was cut
 * short, where the expected text is simply the beginning of the complete one.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "analysis/BendingEnergy.h"
#include "analysis/Comparisons.h"
#include "analysis/Consensus.h"
#include "analysis/PartialWarps.h"
#include "session/Reports.h"

namespace vek {
namespace {

struct Lines {
    std::vector<std::string> lines;
    // The returned callback holds a pointer to this object, so the Lines must outlive the sink and
    // must not be moved or copied while the sink is in use.
    AddProc sink() {
        return [this](const std::string& s) { lines.push_back(s); };
    }
};

// Builds a two-dimensional specimen from a list of points. Landmark numbers start at 1, hence the
// i + 1. Centroids and MinMax come after the coordinates are in, since both summarise them.
std::unique_ptr<TSpecimen> shape(const std::vector<Tcoords>& p, const std::string& id = {}) {
    auto s = std::make_unique<TSpecimen>(static_cast<int>(p.size()), 2);
    for (std::size_t i = 0; i < p.size(); ++i) s->PutXY(static_cast<int>(i) + 1, p[i]);
    s->setID(id);
    s->Centroids();
    s->MinMax();
    return s;
}

const std::vector<Tcoords> kSquare = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
const std::vector<Tcoords> kMoved = {{0, 0}, {1, 0}, {2, 1}, {0, 1}};

// Prints a matrix through its own print method with 5 decimals. The comparison tests use this for
// the matrix part of the expected text, so they check which tables appear, in what order and
// width, but not the matrix layout itself.
std::vector<std::string> printed(const Tmatrix& m, int width) {
    Lines r;
    m.print(r.sink(), width, 5);
    return r.lines;
}

TEST(Reports, ConsensusOfOneSpecimen) {
    TdataList data;
    data.Add(shape({{0, 0}, {2, 0}, {2, 2}, {0, 2}}));
    Lines r;
    // Each corner lies (+-1, +-1) from the centroid, so the centroid size is sqrt(4 * 2) = 2.82843
    // and the scaled coordinates are 1 / 2.82843 = 0.35355. One specimen already agrees with its
    // own mean, which is why the first iteration reports no change.
    ReportConsensus(r.sink(), ComputeConsensus(data, NoProgress()));
    const std::vector<std::string> want = {
        "@H.....GPA iterations .....", " iter     change", "    1 0.00000000", " ", "Consensus configuration:", " ",
        "---",  // the coordinate array's own (empty) ID
        "  1   -0.35355   -0.35355", "  2    0.35355   -0.35355", "  3    0.35355    0.35355",
        "  4   -0.35355    0.35355"};
    EXPECT_EQ(r.lines, want);
}

TEST(Reports, EigenvalueTableWithCumulativePercentages) {
    TVect v(5);
    v.Puti(1, 3.0);
    v.Puti(2, 1.0);
    // Five landmarks leave 5 - 3 = 2 principal warps, so this third value must get no row. The
    // percentages are shares of 3 + 1 = 4: 75% after the first root and 100% after the second.
    v.Puti(3, 1e-17);
    Lines r;
    ReportPrincipalWarps(r.sink(), v, 5);
    const std::vector<std::string> want = {"Principal warps for reference specimen",
                                           "",
                                           "Eigenvalues:",
                                           "   i         Root     Cum%",
                                           "   1      3.00000    75.00%",
                                           "   2      1.00000   100.00%",
                                           " "};
    EXPECT_EQ(r.lines, want);

    // Three landmarks: no warps, an empty table.
    Lines r3;
    ReportPrincipalWarps(r3.sink(), TVect(3), 3);
    const std::vector<std::string> want3 = {"Principal warps for reference specimen", "", "Eigenvalues:",
                                            "   i         Root     Cum%", " "};
    EXPECT_EQ(r3.lines, want3);
}

// Square reference; specimen 1 has corner 3 moved by (1, 0), specimen 2 is the square.
TEST(Reports, ComparisonsOfTheSquareAndItsPairs) {
    const auto ref = shape(kSquare);
    const ReferenceAnalysis mx = ProcessNewReference(*ref, NoProgress());
    TdataList list;
    list.Add(shape(kMoved));
    list.Add(shape(kSquare));
    ComparisonResult result;
    // The moved corner scores 1/2 on the only warp, whose eigenvalue is 0.72135, so the energy is
    // 0.25 * 0.72135 = 0.18034. The other two columns are tied by d = 2 sin(angle / 2): 2
    // sin(0.18690) = 0.37162.
    CompareSpecimens(*ref, list, *mx.RefLinvMx, true, result, NoProgress());
    Lines r;
    ReportComparisons(r.sink(), result);
    std::vector<std::string> want = {"",
                                     "Bending energy, Procrustes distances, and angles (radians)",
                                     "Between each specimen and reference (no sliding):",
                                     " Spec. |     Energy        d    Angle",
                                     "     1 |    0.18034  0.37162  0.37379",
                                     "     2 |    0.00000  0.00000  0.00000",
                                     ""};
    // The order matters: energies first at width 10, then distances and angles at width 8,
    // followed by one blank line.
    for (const auto& [m, width] : {std::pair{result.EnergyMx, 10}, {result.ProcDistMx, 8}, {result.AngleMx, 8}}) {
        const auto lines = printed(*m, width);
        want.insert(want.end(), lines.begin(), lines.end());
    }
    want.push_back("");
    EXPECT_EQ(r.lines, want);

    // Compared up to an error: the rows so far, nothing after them.
    result.energies.pop_back();
    Lines partial;
    ReportComparisons(partial.sink(), result);
    EXPECT_EQ(partial.lines, std::vector<std::string>(want.begin(), want.begin() + 5));
}

TEST(Reports, PairTablesArePrintedUpToFourteenSpecimens) {
    for (const int nSpec : {14, 15}) {
        ComparisonResult result;
        result.specimens = nSpec;
        result.energies.assign(nSpec, 0.0);
        result.distances.assign(nSpec, 0.0);
        result.angles.assign(nSpec, 0.0);
        auto table = std::make_shared<Tmatrix>("Procrustes distances between all pairs:", Tkind::HalfdSymmetric,
                                               nSpec, nSpec);
        // One table stands in for all three matrices, since this test is about whether they are
        // printed and at which width, not about their values.
        result.EnergyMx = result.ProcDistMx = result.AngleMx = table;
        Lines r;
        ReportComparisons(r.sink(), result);
        // Skips the four heading lines, one row per specimen and the blank line after the rows, 5
        // + nSpec in all. What remains is either the three matrices or the two-line message.
        const std::vector<std::string> tail(r.lines.begin() + 5 + nSpec, r.lines.end());
        if (nSpec == 14) {
            std::vector<std::string> want = printed(*table, 10);
            for (int k = 0; k < 2; ++k) {
                const auto lines = printed(*table, 8);
                want.insert(want.end(), lines.begin(), lines.end());
            }
            want.push_back("");
            EXPECT_EQ(tail, want);
        } else {
            const std::vector<std::string> want = {"Energy, Proc. dist., and angle mxs. too large to show.",
                                                   "See File|Save menu to save to a file."};
            EXPECT_EQ(tail, want);
        }
    }
}

// The unit square has one warp, (1, -1, 1, -1)/2 with eigenvalue 1/(2 ln 2);
// corner 3 moved by (1, 0) scores (+-1/2, 0) on it. %e writes five significant digits.
TEST(Reports, WeightsOfTheSquare) {
    const auto ref = shape(kSquare);
    const ReferenceAnalysis mx = ProcessNewReference(*ref, NoProgress());
    TdataList list;
    list.Add(shape(kMoved, "moved"));
    list.Add(shape(kSquare));
    WeightsResult w;
    // With c = 2 the energy is 2 * 0.18034 = 0.36067 and the magnitude 2 * 0.25 = 0.5. The second
    // specimen equals the reference, so its total energy is zero and its share must print as 0.00
    // rather than the result of a division by zero. Having no ID, it also gets a heading without
    // the colon.
    ComputeWeights(list, *ref, *mx.RefPrinWarps, w, NoProgress());
    Lines r;
    ReportWeights(r.sink(), *w.WeightMx, w.rows, list, *mx.RefPrinValues, 4);
    const std::string heading = "  i       Energy    %E     Magnitude";
    const std::vector<std::string> want = {"",
                                           "Energies and magnitudes weighted by c = 2 (the number of specimens, 2 for one).",
                                           "",
                                           "--- Partial warps for specimen 1: moved ---",
                                           "",
                                           "Contribution of each partial warp:",
                                           heading,
                                           "  1  3.6067E-001 100.00  5.0000E-001",
                                           "",
                                           "--- Partial warps for specimen 2 ---",
                                           "",
                                           "Contribution of each partial warp:",
                                           heading,
                                           "  1  0.0000E+000  0.00  0.0000E+000",
                                           "",
                                           "--------------------------------------",
                                           ""};
    EXPECT_EQ(r.lines, want);

    // Stopped after the first specimen: its table, no closing rule.
    Lines partial;
    // A row count of 1 while the list still holds two specimens is how an interrupted run looks to
    // the report.
    ReportWeights(partial.sink(), *w.WeightMx, 1, list, *mx.RefPrinValues, 4);
    EXPECT_EQ(partial.lines, std::vector<std::string>(want.begin(), want.begin() + 9));
}

TEST(Reports, WeightingFactorFollowsTheNumberOfSpecimens) {
    const auto ref = shape(kSquare);
    const ReferenceAnalysis mx = ProcessNewReference(*ref, NoProgress());
    // c = 2 for one specimen, 3 for three: magnitudes 0.5 and 0.75.
    for (auto [count, line] : {std::pair{1, "  1  3.6067E-001 100.00  5.0000E-001"},
                               std::pair{3, "  1  5.4101E-001 100.00  7.5000E-001"}}) {
        TdataList list;
        for (int k = 0; k < count; ++k) list.Add(shape(kMoved));
        WeightsResult w;
        // For three specimens the same shape gives 3 * 0.18034 = 0.54101 and 3 * 0.25 = 0.75, so
        // only the factor differs between the two cases.
        ComputeWeights(list, *ref, *mx.RefPrinWarps, w, NoProgress());
        Lines r;
        ReportWeights(r.sink(), *w.WeightMx, w.rows, list, *mx.RefPrinValues, 4);
        EXPECT_EQ(r.lines[1], "Energies and magnitudes weighted by c = " + std::to_string(count == 1 ? 2 : count) +
                                  " (the number of specimens, 2 for one).");
        // Index 7 is the single warp row of the first specimen, after the weighting lines, its
        // heading and the column titles.
        EXPECT_EQ(r.lines[7], line) << count;
    }
}

TEST(Reports, EnergyLineShowsTheSquaredDistanceUnderItsLabel) {
    // The second argument is the plain distance and is squared for display: 0.0900175 * 0.0900175
    // = 0.00810. The two escaped bytes are the UTF-8 form of the superscript two.
    EXPECT_EQ(EnergyLine(0.5, 0.0900175), "Energy = 0.50000    d\xC2\xB2 =   0.00810");
}

}  // namespace
}  // namespace vek
