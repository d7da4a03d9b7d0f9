// Missing landmarks estimated by the spline from the mean of the complete
// specimens, against an independent computation with Eigen: the complex
// least-squares similarity and the thin-plate spline solved directly.
#include <gtest/gtest.h>

#include <Eigen/Dense>
#include <cmath>
#include <complex>
#include <limits>

#include "analysis/Missing.h"
#include "core/EvekException.h"

namespace vek {
namespace {

using C = std::complex<double>;
// Marks a coordinate as missing. NaN compares unequal even to itself, so the checks go through
// IsMissingPoint rather than ==.
const double NA = std::numeric_limits<double>::quiet_NaN();

// Landmark numbers start at 1 in TSpecimen and at 0 in the vector, hence the + 1. The centroid and
// extent are computed once the coordinates are in place.
std::unique_ptr<TSpecimen> form(const std::vector<C>& p, const char* id) {
    auto s = std::make_unique<TSpecimen>(static_cast<int>(p.size()), 2);
    for (std::size_t i = 0; i < p.size(); ++i) s->PutXY(static_cast<int>(i) + 1, {p[i].real(), p[i].imag()});
    s->setID(id);
    s->Centroids();
    s->MinMax();
    return s;
}

// The estimate of the landmarks `absent` of target from mean, computed here.
std::vector<C> expectedEstimates(const std::vector<C>& mean, const std::vector<C>& target, const std::vector<int>& absent) {
    std::vector<int> present;
    for (int i = 0; i < static_cast<int>(mean.size()); ++i)
        if (std::find(absent.begin(), absent.end(), i) == absent.end()) present.push_back(i);
    const int n = static_cast<int>(present.size());
    C cm = 0, ct = 0;
    for (int i : present) {
        cm += mean[i] / double(n);
        ct += target[i] / double(n);
    }
    // Least squares on centred points gives z = sum(conj(m) t) / sum(|m|^2). One point m = 1 with
    // t = 2i gives z = 2i, a quarter turn with doubling. A complex factor cannot express a
    // reflection, so none is fitted.
    C num = 0;
    double den = 0;
    for (int i : present) {
        num += std::conj(mean[i] - cm) * (target[i] - ct);
        den += std::norm(mean[i] - cm);
    }
    const C z = num / den;  // rotation and scale as one complex factor
    const auto fit = [&](C p) { return ct + z * (p - cm); };
    Eigen::MatrixXd L = Eigen::MatrixXd::Zero(n + 3, n + 3);
    Eigen::MatrixXd rhs = Eigen::MatrixXd::Zero(n + 3, 2);
    // std::norm is the squared distance, so this is r^2 log r^2. At r = 0 the limit 0 is returned,
    // because 0 * log(0) would be NaN on the diagonal of L.
    const auto U = [](C a, C b) {
        const double r2 = std::norm(a - b);
        return r2 > 0 ? r2 * std::log(r2) : 0.0;
    };
    for (int a = 0; a < n; ++a) {
        const C pa = fit(mean[present[a]]);
        for (int b = 0; b < n; ++b) L(a, b) = U(pa, fit(mean[present[b]]));
        // The border of ones and coordinates carries the affine part. Its last three rows have
        // zero on the right, which makes the weights sum to zero and be orthogonal to the
        // coordinates.
        L(a, n) = L(n, a) = 1;
        L(a, n + 1) = L(n + 1, a) = pa.real();
        L(a, n + 2) = L(n + 2, a) = pa.imag();
        rhs(a, 0) = target[present[a]].real();
        rhs(a, 1) = target[present[a]].imag();
    }
    // The matrix is symmetric but indefinite, with zeros on its diagonal, so the solver has to
    // pivot.
    const Eigen::MatrixXd W = L.fullPivLu().solve(rhs);
    std::vector<C> out;
    for (int i : absent) {
        const C q = fit(mean[i]);
        // The affine part comes first, from rows n to n + 2 of W; the loop adds the bending of
        // each present landmark.
        double x = W(n, 0) + W(n + 1, 0) * q.real() + W(n + 2, 0) * q.imag();
        double y = W(n, 1) + W(n + 1, 1) * q.real() + W(n + 2, 1) * q.imag();
        for (int a = 0; a < n; ++a) {
            const double u = U(q, fit(mean[present[a]]));
            x += W(a, 0) * u;
            y += W(a, 1) * u;
        }
        out.emplace_back(x, y);
    }
    return out;
}

const std::vector<C> kShapeA = {{0, 0}, {4, 0.5}, {6, 3}, {4.5, 6}, {1, 5.5}, {-1, 3}, {2, 2.5}};
const std::vector<C> kShapeB = {{10, 10}, {14.5, 10.2}, {16.8, 13.5}, {14, 16.9}, {10.7, 16.1}, {8.4, 13.1}, {12.3, 12.9}};

TEST(Missing, OneCompleteSpecimenIsTheMean) {
    TdataList list;
    list.Add(form(kShapeA, "complete"));
    std::vector<C> b = kShapeB;
    const std::vector<int> absent = {1, 4};
    auto incomplete = form(b, "partial");
    // The true coordinates remain in b, but the specimen under test has NaN at landmarks 2 and 5.
    for (int i : absent) incomplete->PutXY(i + 1, {NA, NA});
    list.Add(std::move(incomplete));
    ASSERT_EQ(FindMissingLandmarks(list).size(), 2u);
    const MissingEstimate e = EstimateMissingLandmarks(list, NoProgress());
    const std::vector<C> expected = expectedEstimates(kShapeA, kShapeB, absent);
    ASSERT_EQ(e.estimates.size(), 2u);
    EXPECT_EQ(e.completeSpecimens, 1);
    for (std::size_t j = 0; j < 2; ++j) {
        // Specimens and landmarks are numbered from 1 in the estimates, while indexing a list with
        // [] starts at 0, so specimen 2 is list[1].
        EXPECT_EQ(e.estimates[j].specimen, 2);
        EXPECT_EQ(e.estimates[j].landmark, absent[j] + 1);
        EXPECT_NEAR(e.estimates[j].value.x, expected[j].real(), 1e-10);
        EXPECT_NEAR(e.estimates[j].value.y, expected[j].imag(), 1e-10);
        // Exact equality, as the completed list must hold the very value that is reported.
        EXPECT_EQ((*e.completed)[1].GetXY(absent[j] + 1).x, e.estimates[j].value.x);
    }
    EXPECT_TRUE(FindMissingLandmarks(*e.completed).empty());
    // The complete specimen is left as it was; the list given is unchanged.
    EXPECT_EQ((*e.completed)[0].GetXY(2).x, 4.0);
    EXPECT_TRUE(IsMissingPoint(list[1].GetXY(2)));
}

// Complete specimens of one shape in other positions, sizes and rotations:
// their consensus is that shape, and the estimate does not depend on where
// the mean lies, since it is fitted onto the specimen.
TEST(Missing, TheMeanOfSeveralCompleteSpecimens) {
    TdataList list;
    // Each row is a complex factor and a shift. The first leaves the shape alone; 0.3 + 1.7i turns
    // it and scales it by about 1.73, and -2 + 0.5i by about 2.06.
    const C moves[3][2] = {{{1, 0}, {0, 0}}, {{0.3, 1.7}, {50, -20}}, {{-2, 0.5}, {-7, 3}}};
    for (const auto& m : moves) {
        std::vector<C> p;
        for (C q : kShapeA) p.push_back(m[0] * q + m[1]);
        list.Add(form(p, "copy"));
    }
    auto incomplete = form(kShapeB, "");
    // Landmark 6 here is index 5 in the expected estimate below.
    incomplete->PutXY(6, {NA, NA});
    list.Add(std::move(incomplete));
    const MissingEstimate e = EstimateMissingLandmarks(list, NoProgress());
    const std::vector<C> expected = expectedEstimates(kShapeA, kShapeB, {5});
    ASSERT_EQ(e.estimates.size(), 1u);
    EXPECT_EQ(e.completeSpecimens, 3);
    EXPECT_NEAR(e.estimates[0].value.x, expected[0].real(), 1e-10);
    EXPECT_NEAR(e.estimates[0].value.y, expected[0].imag(), 1e-10);
}

TEST(Missing, RefusedWithoutACompleteSpecimenOrThreePresentLandmarks) {
    const auto messageOf = [](const TdataList& list) {
        try {
            EstimateMissingLandmarks(list, NoProgress());
        } catch (const EvekException& e) {
            return std::string(e.what());
        }
        return std::string("<none>");
    };
    TdataList none;
    auto a = form(kShapeA, "a");
    a->PutXY(1, {NA, NA});
    none.Add(std::move(a));
    // Compares the first 33 characters, the length of the expected opening, and leaves the rest of
    // the message free.
    EXPECT_EQ(messageOf(none).substr(0, 33), "No specimen has all its landmarks");
    TdataList few;
    few.Add(form(kShapeA, "a"));
    auto b = form(kShapeB, "b");
    // Only landmarks 6 and 7 remain. Three are the least that can fix the affine part of a plane
    // spline.
    for (int i = 1; i <= 5; ++i) b->PutXY(i, {NA, NA});
    few.Add(std::move(b));
    EXPECT_EQ(messageOf(few),
              "The missing landmarks of specimen 2 (ID=b) cannot be estimated: it has 2 landmarks present, at least 3 "
              "are needed");
}

}  // namespace
}  // namespace vek
