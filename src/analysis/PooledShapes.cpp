/*
 * Brings 2-D specimens to a common position, size and orientation by iteration, then projects each
 * onto the tangent space at their mean. One array, out.Y, holds the coordinates throughout: its
 * rows are centred and scaled, turned in place round after round, and projected last. Each round
 * turns the rows onto out.mean and then rebuilds that mean from the turned rows, so the projection
 * uses the mean of the final orientations.
 */
#include "PooledShapes.h"

#include <cmath>

#include "core/EvekException.h"
#include "core/Format.h"

namespace vek {

namespace {

// The rounds stop here even if some turn is still at or above kStill; the last round's result is
// then used without an error.
constexpr int kMaxRounds = 200;
// A turn below this many radians is rounding.
constexpr double kStill = 1e-15;

}  // namespace

PooledShapes ShapeVariablesOf(const TdataList& aligned) {
    // Not necessarily aligned: the first round turns them onto the first.
    const int n = aligned.Count();
    if (n < 1) throw EvekException("The shape variables need specimens.");
    const int k = aligned[0].nLM(), d = 2 * k;
    if (k < 2) throw EvekException("The shape variables need at least two landmarks.");
    PooledShapes out;
    out.specimens = n;
    out.landmarks = k;
    std::vector<double>& Z = out.Y;
    Z.assign(static_cast<std::size_t>(n) * d, 0.0);
    for (int s = 0; s < n; ++s) {
        const TSpecimen& a = aligned[s];
        if (a.nDims() != 2 || !a.xy() || a.nLM() != k) throw EvekException("The shape variables work on 2-D landmarks only.");
        double mx = 0.0, my = 0.0;
        for (int i = 0; i < k; ++i) mx += a.xy()->data()[i].x / k, my += a.xy()->data()[i].y / k;
        double* z = Z.data() + static_cast<std::size_t>(s) * d;
        double ss = 0.0;
        for (int i = 0; i < k; ++i) {
            z[2 * i] = a.xy()->data()[i].x - mx, z[2 * i + 1] = a.xy()->data()[i].y - my;
            ss += z[2 * i] * z[2 * i] + z[2 * i + 1] * z[2 * i + 1];
        }
        if (!(ss > 0.0)) throw EvekException(Format("Specimen %d has all its landmarks in one place.", s + 1));
        for (int c = 0; c < d; ++c) z[c] /= std::sqrt(ss);
    }
    std::vector<double>& m = out.mean;
    m.assign(Z.begin(), Z.begin() + d);
    // The sum is not divided by n, because scaling it to unit length cancels any common factor.
    const auto renewMean = [&] {
        m.assign(static_cast<std::size_t>(d), 0.0);
        for (int s = 0; s < n; ++s)
            for (int c = 0; c < d; ++c) m[static_cast<std::size_t>(c)] += Z[static_cast<std::size_t>(s) * d + c];
        double ss = 0.0;
        for (double v : m) ss += v * v;
        if (!(ss > 0.0)) throw EvekException("The specimens' mean shape has all its landmarks in one place.");
        for (double& v : m) v /= std::sqrt(ss);
    };
    for (int round = 0; round < kMaxRounds; ++round) {
        double largest = 0.0;
        for (int s = 0; s < n; ++s) {
            double* z = Z.data() + static_cast<std::size_t>(s) * d;
            double a = 0.0, b = 0.0;
            for (int i = 0; i < k; ++i) {
                a += z[2 * i] * m[2 * static_cast<std::size_t>(i)] + z[2 * i + 1] * m[2 * static_cast<std::size_t>(i) + 1];
                b += z[2 * i] * m[2 * static_cast<std::size_t>(i) + 1] - z[2 * i + 1] * m[2 * static_cast<std::size_t>(i)];
            }
            // a is the dot product and b the cross product of z with m, so this turn gives z its
            // largest dot product with m. A landmark at (1, 0) with its mean at (0, 1) adds 0 to a
            // and 1 to b; alone it would ask for +90 degrees, which takes it to (0, 1).
            const double angle = std::atan2(b, a);
            largest = std::max(largest, std::abs(angle));
            const double c = std::cos(angle), sn = std::sin(angle);
            for (int i = 0; i < k; ++i) {
                const double x = z[2 * i], y = z[2 * i + 1];
                z[2 * i] = c * x - sn * y, z[2 * i + 1] = sn * x + c * y;
            }
        }
        renewMean();
        if (largest < kStill) break;
    }
    // The tangent projection at m.
    for (int s = 0; s < n; ++s) {
        double* z = Z.data() + static_cast<std::size_t>(s) * d;
        double dot = 0.0;
        for (int c = 0; c < d; ++c) dot += z[c] * m[static_cast<std::size_t>(c)];
        // As m has unit length, each row's dot product with m becomes dot + (1 - dot) = 1.
        for (int c = 0; c < d; ++c) z[c] += (1.0 - dot) * m[static_cast<std::size_t>(c)];
    }
    return out;
}

}  // namespace vek
