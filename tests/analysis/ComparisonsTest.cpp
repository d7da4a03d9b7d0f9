#include "analysis/Comparisons.h"

#include <gtest/gtest.h>

#include <complex>
#include <cstring>

#include "TestShapes.h"
#include "analysis/BendingEnergy.h"
#include "core/EvekException.h"
#include "linalg/Parallel.h"

namespace vek {
namespace {

using test::Shape;
using cplx = std::complex<double>;

const std::vector<Tcoords> kSquare = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};

// Centred triangles of unit size at Procrustes angle a from the equilateral one.
std::unique_ptr<TSpecimen> Triangle(double a) {
    const cplx w = std::polar(1.0, 2 * M_PI / 3);
    const cplx u[] = {1.0, w, w * w}, v[] = {1.0, w * w, w};
    std::vector<Tcoords> p;
    for (int k = 0; k < 3; ++k) {
        const cplx z = (std::cos(a) * u[k] + std::sin(a) * v[k]) / std::sqrt(3.0);
        p.push_back({z.real(), z.imag()});
    }
    return Shape(p);
}

struct Move {
    double angle, scale, tx, ty;
};

TEST(ProcrustesDistance, TrianglesAtAKnownAngleWhereverTheyLie) {
    const auto A = Triangle(0.0), B = Triangle(M_PI / 6);
    for (const Move& ma : {Move{0, 1, 0, 0}, Move{1.0, 3.0, 5, -5}, Move{-2.5, 0.01, 100, 0}})
        for (const Move& mb : {Move{0, 1, 0, 0}, Move{0.4, 20.0, -3, 7}}) {
            auto a = test::Similar(*A, ma.angle, ma.scale, ma.tx, ma.ty);
            auto b = test::Similar(*B, mb.angle, mb.scale, mb.tx, mb.ty);
            double d = -1, rho = -1;
            EXPECT_NEAR(ProcrustesDistance(*a, *b, d, rho), 0.517638090205, 1e-11);
            EXPECT_NEAR(d, 0.517638090205, 1e-11);
            EXPECT_NEAR(rho, M_PI / 6, 1e-11);
            double d2, rho2;
            ProcrustesDistance(*b, *a, d2, rho2);
            EXPECT_NEAR(d2, d, 1e-14);
            EXPECT_NEAR(rho2, rho, 1e-14);
        }
}

TEST(ProcrustesDistance, SameShapeIsZeroNeverNaN) {
    auto ref = Shape(test::RandomPoints(10, 3));
    for (const Move& m : {Move{0, 1, 0, 0}, Move{M_PI / 2, 2.0, 7, 7}, Move{0.1, 1e-3, 1e3, 1e3}}) {
        auto s = test::Similar(*ref, m.angle, m.scale, m.tx, m.ty);
        double d, rho;
        ProcrustesDistance(*ref, *s, d, rho);
        EXPECT_FALSE(std::isnan(d));
        EXPECT_GE(rho, 0.0);
        EXPECT_LT(rho, 1e-7);
        EXPECT_LT(d, 1e-7);
    }
}

TEST(ProcrustesDistance, UndefinedAndMismatchedInputsRaise) {
    auto sq = Shape(kSquare);
    auto point = Shape({{2, 2}, {2, 2}, {2, 2}, {2, 2}});
    double d, rho;
    try {
        ProcrustesDistance(*sq, *point, d, rho);
        FAIL();
    } catch (const EvekException& e) {
        EXPECT_STREQ(e.what(), "Procrustes distance undefined: all landmarks of a configuration coincide.");
    }
    auto tri = Shape({{0, 0}, {1, 0}, {0, 1}});
    EXPECT_THROW(ProcrustesDistance(*sq, *tri, d, rho), EvekException);
    EXPECT_THROW(ProcrustesDistance(*tri, *sq, d, rho), EvekException);
}

struct Data {
    std::unique_ptr<TSpecimen> ref;
    ReferenceAnalysis refMx;
    SplineAnalysis spline;
    TdataList list;
    explicit Data(const std::vector<Tcoords>& r) : ref(Shape(r)) { ProcessNewReference(*ref, refMx, spline); }
    const Tmatrix& Linv() const { return *refMx.RefLinvMx; }
};

std::vector<std::string> Printed(const Tmatrix& m, int width) {
    test::Report r;
    m.print(r.sink(), width, 5);
    return r.lines;
}

// Square reference; specimen 1 has corner 3 moved by (1, 0), specimen 2 is
// the square. Energy 1/4 / (2 ln 2); d and the angle worked out by hand.
TEST(CompareSpecimens, ReportOfTheSquareAndItsPairs) {
    Data data(kSquare);
    data.list.Add(Shape({{0, 0}, {1, 0}, {2, 1}, {0, 1}}));
    data.list.Add(Shape(kSquare));
    DataAnalysis results;
    test::Report rep;
    test::RecordingUi ui;
    CompareSpecimens(*data.ref, data.list, data.Linv(), true, results, rep.sink(), ui, &ui);

    const double e = 0.180336880111, d = 0.371619869621, rho = 0.373792174835;
    Tmatrix energies("Bending energies between all pairs:", Tkind::HalfdSymmetric, 2, 2);
    Tmatrix dist("Procrustes distances between all pairs:", Tkind::HalfdSymmetric, 2, 2);
    Tmatrix angle("Angles (radians) between all pairs:", Tkind::HalfdSymmetric, 2, 2);
    energies.Putij(2, 1, e);
    dist.Putij(2, 1, d);
    angle.Putij(2, 1, rho);
    std::vector<std::string> want = {"",
                                     "Bending energy, Procrustes distances, and angles (radians)",
                                     "Between each specimen and reference (no sliding):",
                                     " Spec. |     Energy        d    Angle",
                                     "     1 |    0.18034  0.37162  0.37379",
                                     "     2 |    0.00000  0.00000  0.00000",
                                     ""};
    for (const auto* m : {&energies, &dist, &angle}) {
        const auto lines = Printed(*m, m == &energies ? 10 : 8);
        want.insert(want.end(), lines.begin(), lines.end());
    }
    want.push_back("");
    EXPECT_EQ(rep.lines, want);

    ASSERT_TRUE(results.ProcDistMx);
    EXPECT_EQ(results.ProcDistMx->kind(), Tkind::HalfdSymmetric);
    EXPECT_EQ(results.ProcDistMx->comment(), "Procrustes distances between all pairs:");
    EXPECT_NEAR(results.ProcDistMx->Getij(2, 1), d, 1e-11);
    EXPECT_EQ(results.AngleMx->comment(), "Angles (radians) between all pairs:");
    EXPECT_NEAR(results.AngleMx->Getij(1, 2), rho, 1e-11);
    EXPECT_EQ(results.AngleMx->Getij(2, 2), 0.0);
    EXPECT_TRUE(results.ComparisonsReported);
    const std::vector<std::string> calls = {"running 1 on",
                                            "busy on",
                                            "message 'Comparing specimens to ref. ...'",
                                            "progress 0",
                                            "progress 25",
                                            "progress 50",
                                            "message 'Comparing specimen pairs ...'",
                                            "progress 100",
                                            "command 3 on",
                                            "command 4 on",
                                            "hide progress",
                                            "message ' '",
                                            "running 1 off",
                                            "busy off"};
    EXPECT_EQ(ui.calls, calls);
}

TEST(CompareSpecimens, OneSpecimenGivesNoPairMatrices) {
    Data data(kSquare);
    data.list.Add(Shape({{0, 0}, {1, 0}, {2, 1}, {0, 1}}));
    DataAnalysis results;
    test::Report rep;
    test::RecordingUi ui;
    CompareSpecimens(*data.ref, data.list, data.Linv(), true, results, rep.sink(), ui, &ui);
    EXPECT_EQ(rep.lines.size(), 6u);
    EXPECT_EQ(rep.lines.back(), "");
    EXPECT_FALSE(results.ProcDistMx);
    EXPECT_FALSE(results.AngleMx);
    EXPECT_FALSE(ui.Saw("command 3 on"));
    EXPECT_TRUE(results.ComparisonsReported);
}

// The pair tables from their definitions, O(n^2) energy per pair; with up to
// 14 specimens they are printed, above that only kept.
TEST(CompareSpecimens, PairTablesMatchTheDefinitionsAndPrintUpToFourteen) {
    for (int nSpec : {14, 15}) {
        const int n = 12;
        Data data(test::RandomPoints(n, 40));
        for (int s = 0; s < nSpec; ++s)
            data.list.Add(test::Similar(*test::Jitter(*data.ref, 1.5, 100 + s), 0.1 * s, 1.0 + 0.05 * s, s, -s));
        DataAnalysis results;
        test::Report rep;
        CompareSpecimens(*data.ref, data.list, data.Linv(), true, results, rep.sink());
        Tmatrix energies("Bending energies between all pairs:", Tkind::HalfdSymmetric, nSpec, nSpec);
        for (int j = 2; j <= nSpec; ++j)
            for (int i = 1; i < j; ++i) {
                energies.Putij(j, i, BendingEnergy(data.list[j - 1], data.list[i - 1], data.Linv()));
                double d, rho;
                ProcrustesDistance(data.list[j - 1], data.list[i - 1], d, rho);
                EXPECT_NEAR(results.ProcDistMx->Getij(j, i), d, 1e-12);
                EXPECT_NEAR(results.AngleMx->Getij(j, i), rho, 1e-12);
            }
        const std::vector<std::string> tail(rep.lines.begin() + 5 + nSpec, rep.lines.end());
        if (nSpec == 14) {
            const std::vector<std::string> printed = Printed(energies, 10);
            ASSERT_GE(tail.size(), printed.size());
            EXPECT_EQ(std::vector<std::string>(tail.begin(), tail.begin() + printed.size()), printed);
        } else {
            const std::vector<std::string> want = {"Energy, Proc. dist., and angle mxs. too large to show.",
                                                   "See File|Save menu to save to a file."};
            EXPECT_EQ(tail, want);
            EXPECT_EQ(results.ProcDistMx->nRows(), 15);
        }
    }
}

// Enough pairs for the threads to share the work: the tables come out the
// same bit for bit with one thread or two.
TEST(CompareSpecimens, PairTablesDoNotDependOnTheThreadCount) {
    const int n = 150, nSpec = 600;
    Data data(test::RandomPoints(n, 41));
    for (int s = 0; s < nSpec; ++s)
        data.list.Add(test::Similar(*test::Jitter(*data.ref, 1.5, 300 + s), 0.01 * s, 1.0 + 0.001 * s, s, -s));
    DataAnalysis one, two;
    SetThreadCount(1);
    CompareSpecimens(*data.ref, data.list, data.Linv(), true, one, nullptr);
    SetThreadCount(2);
    CompareSpecimens(*data.ref, data.list, data.Linv(), true, two, nullptr);
    SetThreadCount(0);
    const std::size_t cells = static_cast<std::size_t>(nSpec) * (nSpec + 1) / 2;
    ASSERT_EQ(one.ProcDistMx->nn(), static_cast<int>(cells));
    EXPECT_EQ(std::memcmp(one.ProcDistMx->packed(), two.ProcDistMx->packed(), cells * sizeof(double)), 0);
    EXPECT_EQ(std::memcmp(one.AngleMx->packed(), two.AngleMx->packed(), cells * sizeof(double)), 0);
    EXPECT_GT(one.ProcDistMx->Getij(nSpec, 1), 0.0);
}

TEST(CompareSpecimens, ShortSpecimenEndsWithTheLinesSoFarAndNoMatrices) {
    Data data(kSquare);
    data.list.Add(Shape({{0, 0}, {1, 0}, {2, 1}, {0, 1}}));
    data.list.Add(Shape({{0, 0}, {1, 0}, {2, 1}}));
    DataAnalysis results;
    results.ProcDistMx = std::make_unique<Tmatrix>("old", Tkind::HalfdSymmetric, 2, 2);
    test::Report rep;
    test::RecordingUi ui;
    try {
        CompareSpecimens(*data.ref, data.list, data.Linv(), true, results, rep.sink(), ui, &ui);
        FAIL();
    } catch (const EvekException& e) {
        EXPECT_STREQ(e.what(), "subscript out of bounds in\nTSpecimen.getXY: 4");
    }
    EXPECT_EQ(rep.lines.size(), 5u);
    EXPECT_FALSE(results.ProcDistMx);
    EXPECT_FALSE(results.AngleMx);
    EXPECT_FALSE(results.ComparisonsReported);
    EXPECT_FALSE(ui.running);
    EXPECT_FALSE(ui.busy);
    EXPECT_TRUE(ui.Saw("hide progress"));
}

}  // namespace
}  // namespace vek
