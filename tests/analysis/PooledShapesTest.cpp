/*
 * Checks the tangent shape coordinates of ShapeVariablesOf against a separate calculation in
 * complex numbers. The first two tests draw a random sample, superimpose it by ComputeConsensus
 * and pass the aligned specimens on. Two superimpositions of one sample may differ by a common
 * rotation, so results are compared through the products between specimens, which such a rotation
 * leaves unchanged. The last test feeds in data that must raise EvekException.
 */
#include "analysis/PooledShapes.h"

#include <gtest/gtest.h>

#include <Eigen/Dense>
#include <complex>

#include "TestShapes.h"
#include "analysis/Consensus.h"
#include "core/EvekException.h"

namespace vek {
namespace {

using C = std::complex<double>;

// A sample around a random base: each specimen jittered, moved, turned and scaled.
std::unique_ptr<TdataList> Sample(int n, int k, unsigned seed) {
    const auto base = test::Shape(test::RandomPoints(k, seed));
    auto list = std::make_unique<TdataList>();
    for (int i = 0; i < n; ++i) {
        // A separate random stream for each specimen: seed 4 uses 400, 401 and so on, which stays
        // clear of seed 5 for up to 100 specimens.
        auto j = test::Jitter(*base, 0.4, seed * 100 + i);
        list->Add(test::Similar(*j, 0.4 * i, 1.0 + 0.2 * i, 3.0 * i, -2.0 * i));
    }
    return list;
}

// The plain way: complex coordinates centred and scaled, each turned onto
// the mean until it no longer moves, then the tangent projection at it.
Eigen::MatrixXd Oracle(const TdataList& data) {
    const int n = data.Count(), k = data[0].nLM();
    Eigen::MatrixXcd Z(n, k);
    for (int s = 0; s < n; ++s)
        for (int i = 0; i < k; ++i) Z(s, i) = C(data[s].GetXY(i + 1).x, data[s].GetXY(i + 1).y);
    for (int s = 0; s < n; ++s) {
        Z.row(s).array() -= Z.row(s).mean();
        Z.row(s) /= Z.row(s).norm();
    }
    Eigen::RowVectorXcd m = Z.row(0);
    for (int it = 0; it < 500; ++it) {
        for (int s = 0; s < n; ++s) {
            // The phase of c is the turn that brings specimen s closest to m: if z is m turned by
            // t, c has phase -t. Dividing by its modulus keeps the turn and drops the scaling.
            const C c = (Z.row(s).conjugate().array() * m.array()).sum();
            Z.row(s) *= c / std::abs(c);
        }
        m = Z.colwise().mean();
        // The mean of unit vectors that differ is shorter than one, so it needs scaling again
        // before it can serve as the pole of the projection.
        m /= m.norm();
    }
    Eigen::MatrixXd Y(n, 2 * k);
    for (int s = 0; s < n; ++s) {
        const double dot = (Z.row(s).conjugate().array() * m.array()).sum().real();
        for (int i = 0; i < k; ++i) {
            // Takes out the part along m and puts m back once, so the product with m is dot - dot
            // + 1 = 1, as the test below expects.
            const C y = Z(s, i) - dot * m(i) + m(i);
            Y(s, 2 * i) = y.real(), Y(s, 2 * i + 1) = y.imag();
        }
    }
    return Y;
}

Eigen::MatrixXd Rows(const PooledShapes& p) {
    Eigen::MatrixXd Y(p.specimens, 2 * p.landmarks);
    for (int s = 0; s < p.specimens; ++s)
        for (int c = 0; c < 2 * p.landmarks; ++c) Y(s, c) = p.Y[static_cast<std::size_t>(s) * 2 * p.landmarks + c];
    return Y;
}

// Rotation-free: the cross products of the tangent coordinates about the mean.
Eigen::MatrixXd Gram(const Eigen::MatrixXd& Y) {
    // Turning the rows by an orthogonal Q gives T Q Q' T' = T T', so the n by n result is free of
    // the common rotation.
    const Eigen::MatrixXd T = Y.rowwise() - Y.colwise().mean();
    return T * T.transpose();
}

TEST(PooledShapes, AreTheTangentCoordinatesOfAFullyConvergedSuperimposition) {
    auto data = Sample(15, 9, 4);
    std::unique_ptr<TdataList> copy;
    data->CopyTo(copy);
    // The GPA gets the copy, so that Oracle starts from the raw specimens whatever happens to this
    // input.
    const ConsensusResult gpa = ComputeConsensus(*copy, NoProgress());
    const PooledShapes p = ShapeVariablesOf(*gpa.aligned);
    const Eigen::MatrixXd Y = Rows(p), O = Oracle(*data);
    EXPECT_LT((Gram(Y) - Gram(O)).cwiseAbs().maxCoeff(), 1e-14);
    // On the tangent plane at the unit mean: Y . m = 1.
    Eigen::VectorXd m(2 * p.landmarks);
    for (int c = 0; c < m.size(); ++c) m(c) = p.mean[static_cast<std::size_t>(c)];
    EXPECT_NEAR(m.norm(), 1.0, 1e-15);
    for (int s = 0; s < p.specimens; ++s) EXPECT_NEAR(Y.row(s).dot(m), 1.0, 1e-14);
}

TEST(PooledShapes, DoNotDependOnWhereTheGpaStartedOrStopped) {
    auto data = Sample(12, 7, 9);
    // The same specimens backwards: the GPA starts from another one.
    auto reversed = std::make_unique<TdataList>();
    for (int s = data->Count() - 1; s >= 0; --s) {
        std::unique_ptr<TSpecimen> c;
        (*data)[s].CopyTo(c);
        reversed->Add(std::move(c));
    }
    std::unique_ptr<TdataList> a, b;
    data->CopyTo(a);
    const ConsensusResult ga = ComputeConsensus(*a, NoProgress()), gb = ComputeConsensus(*reversed, NoProgress());
    Eigen::MatrixXd Ga = Gram(Rows(ShapeVariablesOf(*ga.aligned))), Gb = Gram(Rows(ShapeVariablesOf(*gb.aligned)));
    // Entry (i, j) of the reversed run belongs to specimens n-1-i and n-1-j, so both axes are
    // flipped. The eval() makes a temporary, without which Gb would be overwritten while still
    // being read.
    Gb = Gb.colwise().reverse().rowwise().reverse().eval();
    EXPECT_LT((Ga - Gb).cwiseAbs().maxCoeff(), 1e-15);
}

TEST(PooledShapes, RefuseWhatTheyCannotProject) {
    TdataList one;
    // Coincident landmarks have centroid size zero and cannot be scaled to unit size.
    one.Add(test::Shape({{1, 1}, {1, 1}, {1, 1}}));
    EXPECT_THROW(ShapeVariablesOf(one), EvekException);
    EXPECT_THROW(ShapeVariablesOf(TdataList()), EvekException);
}

}  // namespace
}  // namespace vek
