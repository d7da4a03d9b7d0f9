/*
 * Checks the numbers behind the spline, partial-warp and principal-warp plots against values
 * worked out from small landmark sets. A fixture writes the sets to scratch files and loads them
 * through the session's commands. PlotSpline then fills the spline fields of the workspace,
 * PartialWarpsOfSpline turns them into an input, and PartialWarpSelection computes the warps and
 * picks one to show. The order matters, because each of these steps reads what the one before it
 * left. WarpPlot works from the loaded reference without a spline. Specimen 0 is the reference,
 * and data specimens count from 1.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>

#include <unistd.h>

#include "analysis/Spline.h"
#include "SessionTestSupport.h"
#include "core/EvekException.h"
#include "core/Format.h"
#include "session/PlotSession.h"

namespace {

namespace fs = std::filesystem;

// Six landmarks; specimen 2 is an affine image of the reference
// (x' = 1.5x + 0.4y + 2, y' = -0.3x + 0.8y - 1), the others are bent.
const char* kReference = "LM=6\n0 0\n4 0\n5 3\n2 5\n-1 3\n2 2\nID=ref\n";
// The literals join into one file with specimens 1 to 3. Specimen 2 must follow the map above
// exactly: landmark (4, 0) gives x = 1.5 * 4 + 2 = 8 and y = -0.3 * 4 - 1 = -2.2. If the reference
// changes, this block has to be recomputed or the affine test fails.
const char* kData =
    "LM=6\n0.2 0\n4 0.3\n5.4 3\n2 5.6\n-1 3\n2.3 1.8\nID=bent\n"
    "LM=6\n2 -1\n8 -2.2\n10.7 -0.1\n7 2.4\n1.7 1.7\n5.8 0\nID=affine\n"
    "LM=6\n0 -0.3\n3.8 0\n5 3.2\n1.7 5\n-1.2 2.6\n2 2.4\nID=other\n";
// Four landmarks leave n - 3 = 1 partial warp, the smallest case in which there is one to select.
const char* kFour = "LM=4\n0 0\n2 0\n2.5 2\n0 1.5\nID=r\n";
// Two specimens, so that number 2 exists for the test that pairs a form with itself.
const char* kFourData = "LM=4\n0 0.1\n2.2 0\n2.5 2.4\n0 1.5\nLM=4\n0.1 0\n2 0\n2.4 2\n0 1.7\n";

// Writes the input files on construction. Calling the object with one of these names gives the
// path that the session commands take.
class Files : public vek::test::ScratchFiles {
public:
    Files() : ScratchFiles("vek_plotsteps_test") {
        write("ref.vek", kReference);
        write("data.vek", kData);
        write("four.vek", kFour);
        write("fourdata.vek", kFourData);
        write("sliders.dxm", "\" landmark 5 slides between 4 and 1\n1 1 3 0\n4 5 1\n");
    }
};

// A started session with a reference and data loaded. The files member is constructed before the
// constructor body runs, so the files exist by the time the commands read them.
struct Fixture : vek::test::Session<> {
    Files files;
    // This reference and the next are short names for members of the base session. They are bound
    // to this object's own base, so a copied Fixture would still look at the original.
    vek::SessionState& ws = state;
    std::vector<std::string>& report = ui.report;
    explicit Fixture(const char* ref = "ref.vek", const char* data = "data.vek") {
        flow.Start();
        // The reference goes in before the data. EXPECT is used because gtest's ASSERT macros
        // return from the function, which a constructor does not allow.
        EXPECT_TRUE(flow.ReferenceCommand(files(ref)));
        EXPECT_TRUE(flow.DataCommand(files(data)));
    }
};

// Applies a spline to one point. The coefficients must have been computed for this same base: rows
// 1..n are weights for its n landmarks, row n+1 is the constant, and rows n+2 and n+3 are the
// factors of x and y.
vek::Tcoords map(const vek::TSpecimen& base, const vek::Txy& coefs, vek::Tcoords p) {
    return vek::EvalSpline(base, &coefs, p);
}

// Largest absolute bending weight in x or y. Rows n+1..n+3 are left out, so an affine map gives
// about zero however strongly it shears or shifts.
double maxWeight(const vek::Txy& coefs, int n) {
    double m = 0.0;
    for (int i = 1; i <= n; ++i) m = std::max({m, std::abs(coefs.GetXY(i).x), std::abs(coefs.GetXY(i).y)});
    return m;
}

TEST(PlotComputations, ExaggeratedSplineAndItsInverse) {
    Fixture f;
    // ExaggerateComputedSpline below works on the spline this call leaves in the workspace, and
    // the two specimens are read from there too.
    vek::PlotSpline(f.ws, f.options, f.ui, 0, 1);
    const vek::TSpecimen& B = *f.ws.SplineRefSpec;
    const vek::TSpecimen& target = *f.ws.SplineTargetSpec;
    // The last probe lies far outside the landmarks, where small errors in the coefficients show
    // up most.
    const vek::Tcoords probes[] = {{1.0, 1.0}, {3.5, 4.0}, {-0.5, 2.5}, {10.0, -7.0}};

    // Factor 0 is the identity spline: every point stays where it is.
    const vek::ExaggeratedSpline identity = vek::ExaggerateComputedSpline(f.ws, 0.0);
    EXPECT_LT(maxWeight(*identity.coefs, 6), 1e-12);
    for (const vek::Tcoords p : probes) {
        const vek::Tcoords q = map(B, *identity.coefs, p);
        EXPECT_NEAR(q.x, p.x, 1e-9);
        EXPECT_NEAR(q.y, p.y, 1e-9);
    }

    // Each factor maps the landmarks of B onto B + factor (target - B), with
    // the held matrices or without them alike.
    for (const double factor : {1.0, 2.0, 3.0, 50.0}) {
        SCOPED_TRACE(factor);
        const vek::ExaggeratedSpline s = vek::ExaggerateComputedSpline(f.ws, factor);
        // The null arguments withhold the held matrices, so this spline is solved from the two
        // forms alone and must agree with the one above.
        const vek::ExaggeratedSpline own =
            vek::SplineToExaggeratedTarget(B, target, factor, nullptr, nullptr, vek::NoProgress());
        for (int i = 1; i <= 6; ++i) {
            const vek::Tcoords b = B.GetXY(i), t = target.GetXY(i);
            // With b = (4, 0) and t = (4, 0.3), factor 3 asks for (4, 0.9). The tolerances grow
            // with the factor because rounding errors in the displacement are multiplied along
            // with it.
            const vek::Tcoords want{b.x + factor * (t.x - b.x), b.y + factor * (t.y - b.y)};
            const vek::Tcoords got = map(B, *s.coefs, b);
            EXPECT_NEAR(got.x, want.x, 1e-9 * factor);
            EXPECT_NEAR(got.y, want.y, 1e-9 * factor);
            EXPECT_NEAR(s.target->GetXY(i).x, want.x, 1e-12 * factor);
            EXPECT_NEAR(own.coefs->GetXY(i).x, s.coefs->GetXY(i).x, 1e-9 * factor);
        }
    }

    // The inverse takes the exaggerated target back to B exactly at the
    // landmarks and nearly so between them (the deformation is mild).
    const vek::ExaggeratedSpline forward = vek::ExaggerateComputedSpline(f.ws, 1.0);
    const vek::InverseSpline inverse = vek::InverseSplineFor(B, forward, vek::NoProgress());
    for (int i = 1; i <= 6; ++i) {
        // The inverse is evaluated on its own base, not on B, since its weights belong to the
        // exaggerated landmarks.
        const vek::Tcoords back = map(*inverse.base, *inverse.coefs, forward.target->GetXY(i));
        EXPECT_NEAR(back.x, B.GetXY(i).x, 1e-9);
        EXPECT_NEAR(back.y, B.GetXY(i).y, 1e-9);
    }
    const vek::Tcoords p{2.5, 2.5};
    // Forward and then back at a point that is no landmark. The inverse is itself a spline fitted
    // at the landmarks and not the true inverse function, hence the loose 0.05.
    const vek::Tcoords round = map(*inverse.base, *inverse.coefs, map(B, *forward.coefs, p));
    EXPECT_NEAR(round.x, p.x, 0.05);
    EXPECT_NEAR(round.y, p.y, 0.05);

    // A factor that folds two landmarks onto one point has no inverse.
    EXPECT_NO_THROW(vek::InverseSplineFor(B, identity, vek::NoProgress()));
    vek::TSpecimen folded(6, 2);
    for (int i = 1; i <= 6; ++i) folded.PutXY(i, B.GetXY(i));
    // Landmark 2 now sits on landmark 1. As a target this is harmless, so the forward spline can
    // be computed, but as the base of the inverse it gives two equal rows and a singular system.
    folded.PutXY(2, B.GetXY(1));
    const vek::ExaggeratedSpline fold =
        vek::SplineToExaggeratedTarget(B, folded, 1.0, nullptr, nullptr, vek::NoProgress());
    EXPECT_THROW(vek::InverseSplineFor(B, fold, vek::NoProgress()), vek::EvekException);

    // The number is padded to ten characters: 0.25000 takes seven, and three blanks follow.
    EXPECT_EQ(vek::VectorEnergyLabel(0.25), "Energy = 0.25000   ");
    // Clearing the flag stands for a workspace in which no spline has been computed, and the call
    // must then refuse.
    f.ws.SplineReady = false;
    EXPECT_THROW(vek::ExaggerateComputedSpline(f.ws, 1.0), vek::EvekException);
}

TEST(PlotComputations, PartialWarpsDecomposeTheSpline) {
    struct Case {
        int refNo, targetNo;
        // Energy is quadratic in the scores, so dividing them by sqrt(3) divides the energies by
        // 3. That is why the factor drops from 3 to 1 when the first form is not the reference.
        double energyFactor;  // sum of the partial-warp energies / spline energy
    };
    // Scores from the weight matrix (first form the reference) carry c = 3;
    // scores relative to another first form are divided by sqrt(c).
    for (const Case c : {Case{0, 1, 3.0}, Case{0, 3, 3.0}, Case{1, 3, 1.0}, Case{3, 1, 1.0}}) {
        SCOPED_TRACE(vek::Format("%d to %d", c.refNo, c.targetNo));
        Fixture f;
        const vek::SplineResult spline = vek::PlotSpline(f.ws, f.options, f.ui, c.refNo, c.targetNo);
        vek::PartialWarpSelection sel;
        // Compute takes its input by value or by move, and the accessors below have nothing to
        // show before it has run.
        sel.Compute(vek::PartialWarpsOfSpline(f.ws, f.ui), vek::NoProgress());
        // Six landmarks give 6 - 3 = 3 warps. Items count from 1 with the two named ones first, so
        // warps occupy items 3 to 5.
        ASSERT_EQ(sel.Items(), (std::vector<std::string>{"Affine", "Non-affine", "1", "2", "3"}));
        EXPECT_TRUE(f.ws.data.WeightsReported);
        EXPECT_DOUBLE_EQ(sel.c(), 3.0);

        double total = 0.0;
        for (const double e : sel.Measures().energy) total += e;
        // The tolerance is relative for large energies and absolute for energies near zero.
        EXPECT_NEAR(total, c.energyFactor * spline.energy, 1e-9 * (1.0 + spline.energy));

        // Affine plus non-affine item give back the whole spline at every point.
        const vek::Txy& A = sel.AffineCoefs();
        const vek::Txy& N = sel.NonAffineCoefs();
        for (const vek::Tcoords p : {vek::Tcoords{1, 1}, vek::Tcoords{4, 3}}) {
            // The spline is solved afresh from the two forms, giving a reference value that does
            // not pass through the selection's own split.
            std::unique_ptr<vek::Txy> full = vek::SplineCoefsFor(sel.Specimen(), sel.TargetSpec(), vek::NoProgress());
            const vek::Tcoords whole = map(sel.Specimen(), *full, p);
            const vek::Tcoords a = map(sel.Specimen(), A, p), na = map(sel.Specimen(), N, p);
            // Both items contain the constant term, and the non-affine one also carries the
            // identity map. Their sum therefore has p and row 7 once too often, and both are
            // subtracted.
            EXPECT_NEAR(a.x + na.x - p.x - full->GetXY(7).x, whole.x, 1e-9);
            EXPECT_NEAR(a.y + na.y - p.y - full->GetXY(7).y, whole.y, 1e-9);
        }

        // The orders list every warp once, by decreasing measure.
        for (const auto* order : {&sel.ByMagnitude(), &sel.ByEnergy()}) {
            // Sorting a copy and comparing it with 1, 2, 3 catches a warp that is missing or
            // listed twice.
            std::vector<int> sorted = *order;
            std::sort(sorted.begin(), sorted.end());
            EXPECT_EQ(sorted, (std::vector<int>{1, 2, 3}));
        }
        for (std::size_t k = 1; k < 3; ++k) {
            // The orders hold warp numbers counted from 1 while the measures are indexed from 0,
            // hence the -1.
            EXPECT_GE(sel.Measures().magnitude[sel.ByMagnitude()[k - 1] - 1],
                      sel.Measures().magnitude[sel.ByMagnitude()[k] - 1]);
            EXPECT_GE(sel.Measures().energy[sel.ByEnergy()[k - 1] - 1], sel.Measures().energy[sel.ByEnergy()[k] - 1]);
        }

        // With the reference as first form the partial warps add up to the
        // non-affine weights, magnified by c.
        if (c.refNo == 0) {
            // Sums of the x and y weights per landmark, accumulated over the three warps.
            double sx[6] = {}, sy[6] = {};
            for (int item = 3; item <= 5; ++item) {
                // Coefs() follows the current selection, so each warp is selected before its
                // weights are read. The order does not affect the sum, as items 3 to 5 cover the
                // three warps in any order.
                sel.Select(item, vek::WarpOrder::Eigenvalue);
                for (int i = 1; i <= 6; ++i) {
                    sx[i - 1] += sel.Coefs().GetXY(i).x / sel.c();
                    sy[i - 1] += sel.Coefs().GetXY(i).y / sel.c();
                }
            }
            for (int i = 1; i <= 6; ++i) {
                EXPECT_NEAR(sx[i - 1], N.GetXY(i).x, 1e-9);
                EXPECT_NEAR(sy[i - 1], N.GetXY(i).y, 1e-9);
            }
        }
    }
}

TEST(PlotComputations, PartialWarpsOfASlidPairStillMapTheFirstFormOntoTheSecond) {
    // Sliding leaves the spline window with normalised, slid copies; the
    // partial warps are drawn on the forms themselves, so their spline must
    // belong to those.
    Fixture f;
    // The sliders have to be loaded before PlotSpline, and the check on slid makes sure that the
    // case under test really occurs.
    ASSERT_TRUE(f.flow.SlidersCommand(f.files("sliders.dxm")));
    ASSERT_TRUE(vek::PlotSpline(f.ws, f.options, f.ui, 0, 1).slid);
    vek::PartialWarpSelection sel;
    sel.Compute(vek::PartialWarpsOfSpline(f.ws, f.ui), vek::NoProgress());
    // The constant term, which is present in both items and so must be taken off once.
    const vek::Tcoords c0 = sel.AffineCoefs().GetXY(7);
    for (int i = 1; i <= 6; ++i) {
        const vek::Tcoords p = sel.Specimen().GetXY(i);
        const vek::Tcoords a = map(sel.Specimen(), sel.AffineCoefs(), p),
                           na = map(sel.Specimen(), sel.NonAffineCoefs(), p);
        // A spline passes through its landmarks, so the recombined items must hit the second form
        // there. Were the weights taken from the slid copies, the points would miss it.
        EXPECT_NEAR(a.x + na.x - p.x - c0.x, sel.TargetSpec().GetXY(i).x, 1e-9);
        EXPECT_NEAR(a.y + na.y - p.y - c0.y, sel.TargetSpec().GetXY(i).y, 1e-9);
    }
}

TEST(PlotComputations, SlidingLeavesThePartialWarpsAsTheyAre) {
    // Scores, eigenvalues, energies and the weight matrix all belong to the
    // forms as loaded, so sliding the spline changes none of them. (The
    // eigenvalues of the slid, normalised copy once gave energies a million
    // times too large.)
    for (const auto [refNo, targetNo] : {std::pair{0, 1}, std::pair{2, 1}}) {
        SCOPED_TRACE(vek::Format("%d to %d", refNo, targetNo));
        // Results that outlive the fixture they came from. The vectors are copies, and the shared
        // pointer keeps the weight matrix alive after the workspace is gone.
        struct Seen {
            std::vector<double> energy, magnitude;
            double splineEnergy = 0.0;
            std::shared_ptr<const vek::Tmatrix> weights;
        };
        // Runs the whole chain in a fresh fixture, so nothing carries over from the plain run to
        // the slid one. The lambda returns a value, which rules out ASSERT macros inside it.
        const auto run = [&](bool slide) {
            Fixture f;
            if (slide) EXPECT_TRUE(f.flow.SlidersCommand(f.files("sliders.dxm")));
            EXPECT_EQ(vek::PlotSpline(f.ws, f.options, f.ui, refNo, targetNo).slid, slide);
            vek::PartialWarpSelection sel;
            vek::PartialWarpInput in = vek::PartialWarpsOfSpline(f.ws, f.ui);
            Seen seen;
            // Read before the input is moved into Compute.
            seen.splineEnergy = in.splineEnergy;
            sel.Compute(std::move(in), vek::NoProgress());
            seen.energy = sel.Measures().energy;
            seen.magnitude = sel.Measures().magnitude;
            seen.weights = f.ws.data.WeightMx;
            return seen;
        };
        const Seen plain = run(false), slid = run(true);
        // The loop below indexes three entries, so a wrong size has to stop the test here.
        ASSERT_EQ(plain.energy.size(), 3u);
        ASSERT_EQ(slid.energy.size(), 3u);
        for (std::size_t j = 0; j < 3; ++j) {
            EXPECT_NEAR(slid.energy[j], plain.energy[j], 1e-12 * (1.0 + plain.energy[j]));
            EXPECT_NEAR(slid.magnitude[j], plain.magnitude[j], 1e-12 * (1.0 + plain.magnitude[j]));
        }
        EXPECT_NEAR(slid.splineEnergy, plain.splineEnergy, 1e-12);
        ASSERT_TRUE(plain.weights && slid.weights);
        for (int r = 1; r <= 3; ++r)
            for (int col = 1; col <= 6; ++col)
                EXPECT_NEAR(slid.weights->Getij(r, col), plain.weights->Getij(r, col), 1e-12);
    }
}

TEST(PlotComputations, WarpItemsLabelsAndOrders) {
    Fixture f;
    const vek::SplineResult spline = vek::PlotSpline(f.ws, f.options, f.ui, 0, 1);
    vek::PartialWarpSelection sel;
    sel.Compute(vek::PartialWarpsOfSpline(f.ws, f.ui), vek::NoProgress());
    // Eigenvalues belonging to the plotted spline, indexed from 1 through geti.
    const vek::TVect& lambda = *f.ws.spline.PrinValues;

    // The affine item bends nothing: zero energy, no magnitude, no eigenvalue to show, and weights
    // that are zero for practical purposes.
    sel.Select(1, vek::WarpOrder::Eigenvalue);
    EXPECT_EQ(sel.EnergyLabel(), "Energy = 0");
    EXPECT_EQ(sel.MagnitudeLabel(), "");
    EXPECT_EQ(sel.PwNumLabel(), "");
    EXPECT_FALSE(sel.ShowLambda());
    EXPECT_LT(maxWeight(sel.Coefs(), 6), 1e-300);

    sel.Select(2, vek::WarpOrder::Energy);
    EXPECT_EQ(sel.EnergyLabel(), vek::Format("Energy = %-10.5g", spline.energy));
    EXPECT_EQ(sel.PwNumLabel(), "All partial warps");
    // A tolerance of 0.0 demands exact ones: the affine part of this item is the identity.
    EXPECT_NEAR(sel.Coefs().GetXY(8).x, 1.0, 0.0);
    EXPECT_NEAR(sel.Coefs().GetXY(9).y, 1.0, 0.0);

    // Item "1" is the smallest non-zero eigenvalue in eigenvalue order, the
    // largest measure in the other two; changing the order keeps the item.
    struct Case {
        vek::WarpOrder order;
        int item;
        int warp;
    };
    // Eigenvalue order runs backwards through the warp numbers, warp = 6 - item, so item 3 is warp
    // 3 and item 5 is warp 1. The other orders look up entry item - 3 of their list.
    const Case cases[] = {
        {vek::WarpOrder::Eigenvalue, 3, 3},
        {vek::WarpOrder::Eigenvalue, 5, 1},
        {vek::WarpOrder::Magnitude, 3, sel.ByMagnitude()[0]},
        {vek::WarpOrder::Magnitude, 4, sel.ByMagnitude()[1]},
        {vek::WarpOrder::Energy, 4, sel.ByEnergy()[1]},
        {vek::WarpOrder::Energy, 5, sel.ByEnergy()[2]},
    };
    for (const Case& c : cases) {
        sel.Select(c.item, c.order);
        EXPECT_EQ(sel.PwNo(), c.item);
        // The warp number is used as an index below, so a mismatch ends the test.
        ASSERT_EQ(sel.WarpIndex(), c.warp);
        EXPECT_TRUE(sel.ShowLambda());
        const int j = c.warp;
        EXPECT_EQ(sel.EnergyLabel(), vek::Format("Energy = %-10.5g", sel.Measures().energy[j - 1]));
        EXPECT_EQ(sel.MagnitudeLabel(), vek::Format("Magnitude = %-10.5g", sel.Measures().magnitude[j - 1]));
        EXPECT_EQ(sel.PwNumLabel(), vek::Format("[%d] = %-10.5g", j, lambda.geti(j)));
        // Rows n+1..n+3 are the non-affine item's.
        for (int r = 7; r <= 9; ++r) EXPECT_EQ(sel.Coefs().GetXY(r).x, sel.NonAffineCoefs().GetXY(r).x);
    }
    EXPECT_GE(sel.Measures().magnitude[sel.ByMagnitude()[0] - 1], sel.Measures().magnitude[sel.ByMagnitude()[2] - 1]);

    // Names match regardless of case. A number is the warp label, two less than its item, so "3"
    // is item 5. The result 0 means no such item, and Select refuses 0 just as it refuses 6, one
    // past the last item.
    EXPECT_EQ(sel.ItemNumber("affine"), 1);
    EXPECT_EQ(sel.ItemNumber("Non-Affine"), 2);
    EXPECT_EQ(sel.ItemNumber("3"), 5);
    EXPECT_EQ(sel.ItemNumber("4"), 0);
    EXPECT_EQ(sel.ItemNumber("0"), 0);
    EXPECT_THROW(sel.Select(6, vek::WarpOrder::Eigenvalue), vek::EvekException);
    EXPECT_THROW(sel.Select(0, vek::WarpOrder::Eigenvalue), vek::EvekException);
    EXPECT_EQ(vek::SortLabel(vek::WarpOrder::Magnitude), "Sorting by magnitude");
}

TEST(PlotComputations, AffineTargetHasNoPartialWarps) {
    Fixture f;
    vek::PlotSpline(f.ws, f.options, f.ui, 0, 2);
    vek::PartialWarpSelection sel;
    sel.Compute(vek::PartialWarpsOfSpline(f.ws, f.ui), vek::NoProgress());
    EXPECT_LT(maxWeight(sel.NonAffineCoefs(), 6), 1e-9);
    for (const double m : sel.Measures().magnitude) EXPECT_NEAR(m, 0.0, 1e-12);
    // The affine item is the whole map: x' = 1.5x + 0.4y + 2, y' = -0.3x + 0.8y - 1.
    const vek::Txy& A = sel.AffineCoefs();
    // Rows are the constant, the factors of x and the factors of y; columns are x' and y'. For (4,
    // 0) they give 2 + 4 * 1.5 = 8 and -1 - 4 * 0.3 = -2.2, the second landmark of specimen 2.
    const double want[3][2] = {{2.0, -1.0}, {1.5, -0.3}, {0.4, 0.8}};
    for (int r = 0; r < 3; ++r) {
        EXPECT_NEAR(A.GetXY(7 + r).x, want[r][0], 1e-9);
        EXPECT_NEAR(A.GetXY(7 + r).y, want[r][1], 1e-9);
    }
}

TEST(PlotComputations, FourLandmarksHaveOneWarpAndPairsMustDiffer) {
    Fixture f("four.vek", "fourdata.vek");
    vek::PlotSpline(f.ws, f.options, f.ui, 0, 1);
    vek::PartialWarpSelection sel;
    sel.Compute(vek::PartialWarpsOfSpline(f.ws, f.ui), vek::NoProgress());
    EXPECT_EQ(sel.Items(), (std::vector<std::string>{"Affine", "Non-affine", "1"}));
    // With a single warp the three orders must coincide, and item 3 is the last valid one.
    for (const vek::WarpOrder order : {vek::WarpOrder::Eigenvalue, vek::WarpOrder::Energy, vek::WarpOrder::Magnitude}) {
        sel.Select(3, order);
        EXPECT_EQ(sel.WarpIndex(), 1);
    }
    EXPECT_THROW(sel.Select(4, vek::WarpOrder::Eigenvalue), vek::EvekException);

    // Plotting a form against itself is accepted; the refusal comes when partial warps are asked
    // for.
    vek::PlotSpline(f.ws, f.options, f.ui, 2, 2);
    vek::PartialWarpSelection same;
    EXPECT_THROW(vek::PartialWarpsOfSpline(f.ws, f.ui), vek::EvekException);
}

TEST(PlotComputations, PrincipalWarpCoefficients) {
    Fixture f;
    const int n = 6;
    // Amplitude 0 draws the reference undeformed.
    const vek::PrincipalWarpPlot flat = vek::WarpPlot(f.ws, f.ui, 1, 0.0, false);
    for (const vek::Tcoords p : {vek::Tcoords{0.5, 0.5}, vek::Tcoords{3, 4}}) {
        const vek::Tcoords q = map(*f.ws.RefSpecimen, *flat.coefs, p);
        EXPECT_EQ(q.x, p.x);
        EXPECT_EQ(q.y, p.y);
    }
    EXPECT_TRUE(f.ws.PrinWarpsReported);
    const std::size_t reported = f.report.size();

    const vek::Tmatrix& E = *f.ws.ref.RefPrinWarps;
    const vek::TVect& lambda = *f.ws.ref.RefPrinValues;
    std::unique_ptr<vek::TSpecimen> sized;
    // The size is worked out on a copy, leaving the reference in the workspace untouched between
    // calls to WarpPlot.
    f.ws.RefSpecimen->CopyTo(sized);
    sized->Centroids();
    struct Case {
        int warpNo;
        double scale;
        bool vectors;
    };
    for (const Case c : {Case{1, 0.5, false}, Case{3, 0.2, false}, Case{2, 0.5, true}}) {
        const vek::PrincipalWarpPlot w = vek::WarpPlot(f.ws, f.ui, c.warpNo, c.scale, c.vectors);
        // With n = 6 this is 4 - warpNo: warp 1 uses column 3 and warp 3 uses column 1.
        const int j = n - 2 - c.warpNo;  // warp 1: the smallest non-zero eigenvalue
        EXPECT_EQ(w.j, j);
        // The label shows the warp number asked for, but the eigenvalue comes from column j. Warp
        // 1 thus reads [1] followed by eigenvalue 3.
        EXPECT_EQ(w.eigenvalueLabel, vek::Format("[%d] = %-10.5g", c.warpNo, lambda.geti(j)));
        // Vectors scale with the size of the reference, the other drawing with the square root of
        // the eigenvalue.
        const double amplitude = c.vectors ? c.scale * sized->csize() : std::sqrt(lambda.geti(j)) * c.scale;
        for (int i = 1; i <= n; ++i) {
            EXPECT_NEAR(w.coefs->GetXY(i).x, E.Getij(i, j) * amplitude, 1e-12);
            // The same weight goes into x and y, so the warp displaces points along the diagonal.
            EXPECT_EQ(w.coefs->GetXY(i).x, w.coefs->GetXY(i).y);
        }
        EXPECT_EQ(w.coefs->GetXY(n + 2).x, 1.0);
        EXPECT_EQ(w.coefs->GetXY(n + 3).y, 1.0);
    }
    EXPECT_EQ(f.report.size(), reported);  // the table is written once
    // Valid numbers are 1 to n - 3. Here 0 would lead to column 4 and n - 2 = 4 to column 0, both
    // outside the three warps.
    EXPECT_THROW(vek::WarpPlot(f.ws, f.ui, 0, 0.5, false), vek::EvekException);
    EXPECT_THROW(vek::WarpPlot(f.ws, f.ui, n - 2, 0.5, false), vek::EvekException);
}

}  // namespace
