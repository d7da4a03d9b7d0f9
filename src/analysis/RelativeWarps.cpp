#include "RelativeWarps.h"

#include <algorithm>
#include <cmath>
#include <new>

#include "BendingEnergy.h"
#include "core/EvekException.h"
#include "core/Format.h"
#include "core/MemoryCheck.h"
#include "linalg/Products.h"
#include "linalg/SymmetricEigen.h"

namespace vek {

namespace {

// Variance below this share of the largest component's is rounding.
constexpr double kDropTolerance = 1e-11;
// Tangent coordinates whose root mean square is below this (on shapes of
// unit size) are rounding: the sample has no shape variation.
constexpr double kNoVariationRms = 1e-12;
// Non-affine variance below this share of the total is rounding: the
// partial warps' projection magnifies rounding by the bending-energy
// matrix's condition, and a share is a square (1e-16 is an amplitude of 1e-8).
constexpr double kNoNonAffineShare = 1e-16;

using Vec = std::vector<double>;

// Later code divides by the landmark count and indexes the specimens with the consensus's count
// without checking again, so these tests must come first.
void checkInput(const TdataList& aligned, const TSpecimen& consensus, double alpha) {
    if (!std::isfinite(alpha)) throw EvekException("Relative warps: alpha must be a finite number.");
    const int n = aligned.Count();
    if (n < 3) throw EvekException(Format("Relative warps need at least three specimens (there are %d).", n));
    if (consensus.nDims() != 2 || !consensus.xy())
        throw EvekException("Relative warps work on 2-D landmarks only.");
    const int k = consensus.nLM();
    if (k < 3) throw EvekException(Format("Relative warps need at least three landmarks (there are %d).", k));
    // With three landmarks k - 3 is 0, so there would be no partial warp to weight; alpha = 0 does
    // not use them and accepts three.
    if (alpha != 0.0 && k < 4)
        throw EvekException(
            Format("Relative warps with alpha other than 0 need at least four landmarks (there are %d).", k));
    for (int i = 0; i < n; ++i) {
        const TSpecimen& s = aligned[i];
        if (s.nDims() != 2 || !s.xy()) throw EvekException("Relative warps work on 2-D landmarks only.");
        if (s.nLM() != k)
            throw EvekException(Format("Relative warps: specimen %d has %d landmarks, the consensus %d.", i + 1,
                                       s.nLM(), k));
    }
}

// The centred configuration as 2k coordinates.
Vec centred(const TSpecimen& s) {
    // Needs at least one landmark because of the division by k; checkInput has made sure of three.
    const int k = s.nLM();
    const Tcoords* p = s.xy()->data();
    double mx = 0.0, my = 0.0;
    for (int i = 0; i < k; ++i) mx += p[i].x, my += p[i].y;
    mx /= k, my /= k;
    Vec v(2 * static_cast<std::size_t>(k));
    for (int i = 0; i < k; ++i) v[2 * i] = p[i].x - mx, v[2 * i + 1] = p[i].y - my;
    return v;
}

double dot(const double* a, const double* b, int d) {
    double s = 0.0;
    for (int i = 0; i < d; ++i) s += a[i] * b[i];
    return s;
}

// The uniform basis U1, U2 (2k each) of the centred consensus r.
void uniformBasis(const Vec& r, int k, Vec& u1, Vec& u2) {
    double sxx = 0.0, syy = 0.0, sxy = 0.0;
    for (int i = 0; i < k; ++i) sxx += r[2 * i] * r[2 * i], syy += r[2 * i + 1] * r[2 * i + 1], sxy += r[2 * i] * r[2 * i + 1];
    // The first principal axis (c, s): the larger eigenvalue's eigenvector
    // of the 2 x 2 scatter, pointing to +x; the second is (-s, c).
    const double theta = 0.5 * std::atan2(2.0 * sxy, sxx - syy);
    // The half angle gives the axis only up to direction, so the sign is fixed to keep the uniform
    // scores from flipping. With sxx = 4, syy = 1 and sxy = 0 the angle is 0 and the axis is (1,
    // 0).
    double c = std::cos(theta), s = std::sin(theta);
    if (c < 0.0 || (c == 0.0 && s < 0.0)) c = -c, s = -s;
    double a = 0.0, b = 0.0;
    Vec px(k), py(k);
    for (int i = 0; i < k; ++i) {
        px[i] = c * r[2 * i] + s * r[2 * i + 1];
        py[i] = -s * r[2 * i] + c * r[2 * i + 1];
        a += px[i] * px[i], b += py[i] * py[i];
    }
    // a and b are the sums of squares along the two axes, and b is 0 for landmarks on a line. The
    // negated form also rejects NaN.
    if (!(a > 0.0 && b > 0.0))
        throw EvekException("Relative warps: the landmarks of the consensus lie on a line; there is no uniform part.");
    // This factor gives both vectors unit length: the squares of u1 sum to (a * a * b + b * b * a)
    // * f * f = 1, and likewise for u2. The two are orthogonal to each other, to r and to r turned
    // by 90 degrees, so the uniform part does not mix with size or rotation.
    const double f = 1.0 / std::sqrt(a * b * (a + b));
    u1.assign(2 * static_cast<std::size_t>(k), 0.0);
    u2.assign(2 * static_cast<std::size_t>(k), 0.0);
    for (int i = 0; i < k; ++i) {
        // In the principal axes, then turned back by the rotation's transpose.
        const double u1x = a * py[i] * f, u1y = b * px[i] * f;
        const double u2x = -b * px[i] * f, u2y = a * py[i] * f;
        u1[2 * i] = c * u1x - s * u1y, u1[2 * i + 1] = s * u1x + c * u1y;
        u2[2 * i] = c * u2x - s * u2y, u2[2 * i + 1] = s * u2x + c * u2y;
    }
}

// v' C v for a d-vector v.
double quadratic(const Vec& C, const Vec& v, int d) {
    // As C = T'T, this is the sum over the specimens of their squared scores on v, found without
    // going back to T.
    double s = 0.0;
    for (int i = 0; i < d; ++i) s += v[i] * dot(C.data() + static_cast<std::size_t>(i) * d, v.data(), d);
    return s;
}

// The tangent coordinates (n x d, row-major): each centred specimen less its
// projections on R and on R turned by 90 degrees (what is left of the
// rotation at the GPA's stopping tolerance), then centred over the sample.
// r: the centred consensus.
Vec tangentCoordinates(const TdataList& aligned, const Vec& r, int n, int k, ProgressScope& scope) {
    const int d = 2 * k;
    Vec rp(static_cast<std::size_t>(d));
    for (int i = 0; i < k; ++i) rp[2 * i] = -r[2 * i + 1], rp[2 * i + 1] = r[2 * i];
    const double rr = dot(r.data(), r.data(), d);
    if (!(rr > 0.0)) throw EvekException("Relative warps: all landmarks of the consensus coincide.");
    Vec T(static_cast<std::size_t>(n) * d);
    Vec mean(static_cast<std::size_t>(d), 0.0);
    for (int s = 0; s < n; ++s) {
        if (s % 256 == 0) scope.Set(10LL * s / n);
        const Vec x = centred(aligned[s]);
        const double a = dot(x.data(), r.data(), d) / rr, b = dot(x.data(), rp.data(), d) / rr;
        double* t = T.data() + static_cast<std::size_t>(s) * d;
        for (int c = 0; c < d; ++c) {
            t[c] = x[c] - a * r[c] - b * rp[c];
            mean[c] += t[c];
        }
    }
    for (double& v : mean) v /= n;
    for (int s = 0; s < n; ++s) {
        double* t = T.data() + static_cast<std::size_t>(s) * d;
        for (int c = 0; c < d; ++c) t[c] -= mean[c];
    }
    return T;
}

// The matrix A = B' C B whose eigenvectors are the components, with B
// (d x m) taking the coordinates to the weighted partial-warp scores, and
// Binv taking those scores back to landmark displacements; u1, u2 the
// uniform basis.
struct WeightedProblem {
    Vec A, B, Binv, u1, u2;
};

// The weight lambda_j^(-alpha/2) of each of the w warps.
Vec warpWeights(const TVect& lambda, int w, double alpha) {
    Vec weight(static_cast<std::size_t>(w));
    for (int j = 0; j < w; ++j) {
        const double l = lambda.data()[j];
        if (!(l > 0.0) || !std::isfinite(l))
            throw EvekException(
                Format("Relative warps: bending-energy eigenvalue %d of the consensus is not positive.", j + 1));
        weight[j] = std::pow(l, -alpha / 2.0);
        if (!std::isfinite(weight[j]) || weight[j] == 0.0)
            throw EvekException(Format("Relative warps: alpha = %g gives warp %d no finite weight.", alpha, j + 1));
    }
    return weight;
}

// The weighted problem for alpha != 0 from the cross products C (d x d) and
// the principal warps of R; res gets the non-affine and uniform sums of
// squares.
WeightedProblem weightedProblem(const Vec& C, const Vec& r, const TSpecimen& consensus, int k, double alpha,
                                ReferenceWarps ref, RelativeWarpsResult& res, ProgressScope& scope) {
    const int d = 2 * k, m = 2 * (k - 3), w = k - 3;
    ReferenceAnalysis own;
    if (!ref.warps || !ref.values) {
        own = ProcessNewReference(consensus, scope.Steps(40, 55));
        ref.warps = own.RefPrinWarps.get();
        ref.values = own.RefPrinValues.get();
    }
    const Tmatrix& E = *ref.warps;
    const TVect& lambda = *ref.values;
    if (E.nRows() < k || E.nCols() < k - 3 || lambda.n() < k - 3 || IsPacked(E.kind()))
        throw EvekException("Relative warps: the principal warps do not match the consensus.");
    WeightedProblem p;
    p.B.assign(static_cast<std::size_t>(d) * m, 0.0);
    p.Binv.assign(static_cast<std::size_t>(d) * m, 0.0);
    const Vec weight = warpWeights(lambda, w, alpha);
    for (int i = 0; i < k; ++i) {
        const double* e = E.data() + static_cast<std::size_t>(i) * E.nCols();
        for (int j = 0; j < w; ++j) {
            p.B[static_cast<std::size_t>(2 * i) * m + 2 * j] = e[j] * weight[j];
            p.B[static_cast<std::size_t>(2 * i + 1) * m + 2 * j + 1] = e[j] * weight[j];
            p.Binv[static_cast<std::size_t>(2 * i) * m + 2 * j] = e[j] / weight[j];
            p.Binv[static_cast<std::size_t>(2 * i + 1) * m + 2 * j + 1] = e[j] / weight[j];
        }
    }
    // The two large products of the run, each with its progress points.
    const Vec CB = RowMajorProduct(d, m, d, C.data(), d, false, p.B.data(), m, false, scope.Steps(55, 57));
    p.A = RowMajorProduct(m, m, d, p.B.data(), m, true, CB.data(), m, false, scope.Steps(57, 60));
    for (int j = 0; j < w; ++j)
        res.nonAffineSS += (p.A[static_cast<std::size_t>(2 * j) * m + 2 * j] +
                            p.A[static_cast<std::size_t>(2 * j + 1) * m + 2 * j + 1]) /
                           (weight[j] * weight[j]);
    uniformBasis(r, k, p.u1, p.u2);
    res.uniformSS = quadratic(C, p.u1, d) + quadratic(C, p.u2, d);
    res.uniformPercent = 100.0 * res.uniformSS / res.totalSS;
    return p;
}

// Makes the m x m matrix A exactly symmetric, as the eigen-solver reads one
// triangle, and returns its trace.
double symmetrize(Vec& A, int m) {
    for (int i = 0; i < m; ++i)
        for (int j = 0; j < i; ++j) {
            const double v = 0.5 * (A[static_cast<std::size_t>(i) * m + j] + A[static_cast<std::size_t>(j) * m + i]);
            A[static_cast<std::size_t>(i) * m + j] = A[static_cast<std::size_t>(j) * m + i] = v;
        }
    double trace = 0.0;
    for (int i = 0; i < m; ++i) trace += A[static_cast<std::size_t>(i) * m + i];
    return trace;
}

// G (d x K): coordinates to scores; L (d x K): the loadings, from the first
// K eigenvectors V (m x m), each with the sign that makes its first loading
// of the largest magnitude positive.
struct Loadings {
    Vec G, L;
};

Loadings loadings(const Tmatrix& V, const WeightedProblem& p, bool weighted, int d, int m, int K) {
    Loadings g;
    Vec& G = g.G;
    Vec& L = g.L;
    if (K > 0 && weighted) {
        G = RowMajorProduct(d, K, m, p.B.data(), m, false, V.data(), m, false);
        L = RowMajorProduct(d, K, m, p.Binv.data(), m, false, V.data(), m, false);
    } else {
        G.assign(static_cast<std::size_t>(d) * K, 0.0);
        L.assign(static_cast<std::size_t>(d) * K, 0.0);
        for (int i = 0; i < d; ++i)
            for (int j = 0; j < K; ++j)
                G[static_cast<std::size_t>(i) * K + j] = L[static_cast<std::size_t>(i) * K + j] =
                    V.data()[static_cast<std::size_t>(i) * m + j];
    }
    for (int j = 0; j < K; ++j) {
        int best = 0;
        for (int i = 1; i < d; ++i)
            if (std::abs(L[static_cast<std::size_t>(i) * K + j]) > std::abs(L[static_cast<std::size_t>(best) * K + j]))
                best = i;
        if (L[static_cast<std::size_t>(best) * K + j] < 0.0)
            for (int i = 0; i < d; ++i) {
                G[static_cast<std::size_t>(i) * K + j] = -G[static_cast<std::size_t>(i) * K + j];
                L[static_cast<std::size_t>(i) * K + j] = -L[static_cast<std::size_t>(i) * K + j];
            }
    }
    return g;
}

// The scores of the n specimens (T, n x d) on the K components and, for
// alpha != 0, on the uniform basis; the columns' sums of squares into ss.
void scores(const Vec& T, const Vec& G, const WeightedProblem& p, bool weighted, int n, int d, int K,
            RelativeWarpsResult& res, Vec& ss, ProgressScope& scope) {
    const int cols = K + (weighted ? 2 : 0);
    Vec P(static_cast<std::size_t>(d) * cols);
    for (int i = 0; i < d; ++i) {
        for (int j = 0; j < K; ++j) P[static_cast<std::size_t>(i) * cols + j] = G[static_cast<std::size_t>(i) * K + j];
        if (weighted) {
            P[static_cast<std::size_t>(i) * cols + K] = p.u1[static_cast<std::size_t>(i)];
            P[static_cast<std::size_t>(i) * cols + K + 1] = p.u2[static_cast<std::size_t>(i)];
        }
    }
    const Vec Z = cols > 0 ? RowMajorProduct(n, cols, d, T.data(), d, false, P.data(), cols, false) : Vec();
    scope.Set(97);
    res.scores.resize(static_cast<std::size_t>(n) * K);
    if (weighted) res.uniformScores.resize(static_cast<std::size_t>(n) * 2);
    ss.assign(static_cast<std::size_t>(K), 0.0);
    for (int s = 0; s < n; ++s) {
        const double* z = Z.data() + static_cast<std::size_t>(s) * cols;
        for (int j = 0; j < K; ++j) {
            res.scores[static_cast<std::size_t>(s) * K + j] = z[j];
            ss[static_cast<std::size_t>(j)] += z[j] * z[j];
        }
        if (weighted) {
            res.uniformScores[static_cast<std::size_t>(s) * 2] = z[K];
            res.uniformScores[static_cast<std::size_t>(s) * 2 + 1] = z[K + 1];
        }
    }
}

}  // namespace

// Scores have mean zero because T is centred over the sample, so the sum of their squares over n -
// 1 is the variance. A singular value of 0.3 with 10 specimens gives 0.1. j counts from 0, while
// the message counts from 1.
double RelativeWarpsResult::StandardDeviation(int j) const {
    if (j < 0 || j >= components) throw EvekException(Format("There is no relative warp %d.", j + 1));
    return singularValue[static_cast<std::size_t>(j)] / std::sqrt(static_cast<double>(specimens - 1));
}

std::unique_ptr<TSpecimen> RelativeWarpsResult::ShapeAt(int j, double sd) const {
    // StandardDeviation also checks j, so it must run before the loadings are read. A negative sd
    // gives the shape on the opposite side of the consensus.
    const double f = sd * StandardDeviation(j);
    auto shape = std::make_unique<TSpecimen>(landmarks, 2);
    for (int i = 0; i < landmarks; ++i)
        shape->xy()->data()[i] = {consensus[static_cast<std::size_t>(i)].x + f * Loading(2 * i, j),
                                  consensus[static_cast<std::size_t>(i)].y + f * Loading(2 * i + 1, j)};
    shape->setID(Format("RW%d at %g SD", j + 1, sd));
    shape->Centroids();
    shape->MinMax();
    return shape;
}

RelativeWarpsResult ComputeRelativeWarps(const TdataList& aligned, const TSpecimen& consensus, double alpha,
                                         ReferenceWarps ref, ProgressSpan progress) {
    checkInput(aligned, consensus, alpha);
    const int n = aligned.Count(), k = consensus.nLM(), d = 2 * k;
    const bool weighted = alpha != 0.0;
    const int m = weighted ? 2 * (k - 3) : d;  // columns of the matrix whose components are taken
    RequireMemory((static_cast<double>(n) * d + 4.0 * d * d) * sizeof(double),
                  Format("Relative warps of %d specimens of %d landmarks", n, k),
                  "use fewer specimens or landmarks, or a machine with more memory.");
    ProgressScope scope(progress, 100);
    try {
        RelativeWarpsResult res;
        res.alpha = alpha;
        res.specimens = n;
        res.landmarks = k;

        const Vec r = centred(consensus);
        const Vec T = tangentCoordinates(aligned, r, n, k, scope);
        res.consensus.resize(static_cast<std::size_t>(k));
        for (int i = 0; i < k; ++i) res.consensus[static_cast<std::size_t>(i)] = {r[2 * i], r[2 * i + 1]};
        scope.Set(10);

        // The cross products of the coordinates, d x d.
        const Vec C = RowMajorProduct(d, d, n, T.data(), d, true, T.data(), d, false);
        scope.Set(40);
        for (int i = 0; i < d; ++i) res.totalSS += C[static_cast<std::size_t>(i) * d + i];
        if (!(res.totalSS > static_cast<double>(n) * d * kNoVariationRms * kNoVariationRms))
            throw EvekException(
                "Relative warps: the specimens have no shape variation (they are all the same shape after "
                "superimposition).");

        WeightedProblem p;
        if (weighted)
            p = weightedProblem(C, r, consensus, k, alpha, ref, res, scope);
        else
            p.A = C;
        const double trace = symmetrize(p.A, m);
        scope.Set(60);

        Tmatrix S("Relative warps cross products", Tkind::Rectangular, m, m);
        std::copy(p.A.begin(), p.A.end(), S.data());
        const EigenResult eigen = EigenDecompose(m, S, scope.Steps(60, 85));
        const double* values = eigen.values.data();

        // The components that carry variance.
        const int cap = std::min(n - 1, weighted ? d - 6 : d - 4);
        int K = 0;
        const bool nonAffine = !weighted || res.nonAffineSS > kNoNonAffineShare * res.totalSS;
        if (nonAffine && values[0] > 0.0)
            while (K < cap && values[K] > kDropTolerance * values[0]) ++K;
        res.components = K;

        Loadings g = loadings(eigen.vectors, p, weighted, d, m, K);
        scope.Set(88);

        Vec ss;
        scores(T, g.G, p, weighted, n, d, K, res, ss, scope);
        res.loadings = std::move(g.L);
        if (!weighted) res.nonAffineSS = 0.0;
        double cum = 0.0;
        for (int j = 0; j < K; ++j) {
            res.singularValue.push_back(std::sqrt(ss[static_cast<std::size_t>(j)]));
            const double pct = trace > 0.0 ? 100.0 * ss[static_cast<std::size_t>(j)] / trace : 0.0;
            cum += pct;
            res.percent.push_back(pct);
            // Never past the whole by the rounding of the sum.
            res.cumulativePercent.push_back(std::min(cum, 100.0));
        }
        scope.Set(100);
        return res;
    } catch (const std::bad_alloc&) {
        throw EvekException("Out of memory allocating arrays");
    }
}

}  // namespace vek
