#include "SymmetricEigen.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <vector>

#include "Gemm.h"
#include "Sort.h"
#include "Threads.h"
#include "Storage.h"
#include "SymmetricEigenInternal.h"

namespace vek {

namespace {

constexpr int kTridiagonalShare = 40;  // percent of an eigen-decomposition spent before the QL iterations
constexpr int kBlockedFrom = 128;      // below this the reduction is done one row at a time
constexpr int kDivideFrom = 192;       // from this order on, the tridiagonal problem is split (divide and conquer)
constexpr int kReductionShare = 35;    // percent spent in the reduction when the problem is split
constexpr int kSplitShare = 70;        // ... and up to the end of the divide and conquer
constexpr int kTwoStageFrom = 1200;    // from this order on, the reduction goes through a band
constexpr int kBandShare = 25;         // percent spent reducing to the band, in the two-stage form
constexpr int kBulgeBackShare = 82;    // ... and up to the end of the bulges' reflectors

void tridiagonalize(Tmatrix& A, int n, TVect& d, TVect& e, bool blocked, ProgressSpan progress) {
    detail::RequireFullStorage(A, "Tridiagonalize");
    detail::RequireGet(A, n, n);
    if (n <= 0) return;
    detail::RequirePut(d, n);
    detail::RequirePut(e, n);
    // The reduction by rows left (their cost falls with i^2), then the
    // accumulation, about as long.
    {
        ProgressScope scope(progress.Part(0.0, 0.5), static_cast<std::int64_t>(n) * n);
        if (blocked && n >= kBlockedFrom)
            detail::ReduceBlocked(A.data(), A.nCols(), n, d.data(), e.data(), scope);
        else
            detail::ReduceUnblocked(A.data(), A.nCols(), n, d.data(), e.data(), scope);
    }
    detail::AccumulateReflectors(A.data(), A.nCols(), n, d.data());
    progress.Part(0.5, 1.0).CheckCancel();
}

}  // namespace

TridiagonalForm Tridiagonalize(Tmatrix A, int n, ProgressSpan progress) {
    TVect d(std::max(n, 0)), e(std::max(n, 0));
    tridiagonalize(A, n, d, e, true, progress);
    return {std::move(A), std::move(d), std::move(e)};
}

namespace {

// TridiagonalQL, returning false instead of raising the error.
bool tridiagonalQL(TVect& d, TVect& e, int n, Tmatrix& Z, ProgressSpan progress) {
    if (n < 2) return true;
    detail::RequirePut(d, n);
    detail::RequirePut(e, n);
    detail::RequireFullStorage(Z, "TridiagonalQL");
    detail::RequireGet(Z, n, n);
    double* ee = e.data();
    for (int i = 1; i < n; ++i) ee[i - 1] = ee[i];
    ee[n - 1] = 0.0;
    ProgressScope scope(progress, n);
    if (!detail::QLIterations(d.data(), ee, n, Z.data(), Z.nCols(), n, &scope)) return false;
    scope.Set(n);
    return true;
}

}  // namespace

EigenResult TridiagonalQL(TVect d, TVect e, int n, Tmatrix Z, ProgressSpan progress) {
    if (!tridiagonalQL(d, e, n, Z, progress)) detail::FailNoConvergence();
    return {std::move(Z), std::move(d)};
}

namespace {

// The reflectors' vectors u_i (row i left of the diagonal) moved to the
// front of the storage, packed, freeing the rest for the divide and conquer;
// and back again, with w_i = u_i / h_i above the diagonal and the diagonal
// as it was, for AccumulateReflectors().
void packReflectors(double* a, int n) {
    for (int i = 1; i < n; ++i)
        std::memmove(a + static_cast<std::size_t>(i) * (i - 1) / 2, a + static_cast<std::size_t>(i) * n,
                     sizeof(double) * i);
}
void unpackReflectors(double* a, int n, const double* h, const double* diagonal) {
    for (int i = n - 1; i >= 1; --i)
        std::memmove(a + static_cast<std::size_t>(i) * n, a + static_cast<std::size_t>(i) * (i - 1) / 2,
                     sizeof(double) * i);
    for (int i = 0; i < n; ++i) {
        a[static_cast<std::size_t>(i) * n + i] = diagonal[i];
        for (int x = 0; x < i; ++x)
            a[static_cast<std::size_t>(x) * n + i] = a[static_cast<std::size_t>(i) * n + x] / h[i];
    }
}

// Where the eigenvectors are formed: straight in E when it is plain
// row-major storage, else in storage of their own put into E at the end.
class VectorStore {
public:
    VectorStore(Tmatrix& E, int n) : E_(E), n_(n), inPlace_(!IsPacked(E.kind())) {
        if (!inPlace_) own_.resize(static_cast<std::size_t>(n) * n);
    }
    double* z() { return inPlace_ ? E_.data() : own_.data(); }
    int ld() const { return inPlace_ ? E_.nCols() : n_; }
    // The values ascending (n of them) go to lambda descending, the columns with them.
    void finish(const double* ascending, double* lambda) {
        const std::vector<double> values(ascending, ascending + n_);
        for (int i = 0; i < n_; ++i) lambda[i] = values[n_ - 1 - i];
        double* zz = z();
        for (int i = 0; i < n_; ++i)
            std::reverse(zz + static_cast<std::size_t>(i) * ld(), zz + static_cast<std::size_t>(i) * ld() + n_);
        if (!inPlace_)
            for (int i = 0; i < n_; ++i)
                for (int j = 0; j < n_; ++j) E_.Putij(i + 1, j + 1, own_[static_cast<std::size_t>(i) * n_ + j]);
    }

private:
    Tmatrix& E_;
    int n_;
    bool inPlace_;
    std::vector<double> own_;
};

// The decomposition of a reduced matrix (work holding the reflectors, d the
// h_i and e the sub-diagonal as the reduction leaves them) by divide and
// conquer, the reflectors applied to its eigenvectors afterwards. Returns
// false, with work, d and e as they were, when an iteration does not converge.
bool splitDecompose(Tmatrix& work, int n, TVect& d, const TVect& e, Tmatrix& E, ProgressScope& scope) {
    double* dd = d.data();
    double* a = work.data();
    const std::vector<double> h(dd, dd + n);
    std::vector<double> diagonal(n), off(n, 0.0);
    for (int i = 0; i < n; ++i) diagonal[i] = a[static_cast<std::size_t>(i) * n + i];
    for (int i = 0; i + 1 < n; ++i) off[i] = e.data()[i + 1];
    std::copy(diagonal.begin(), diagonal.end(), dd);
    packReflectors(a, n);
    const std::size_t packedSize = static_cast<std::size_t>(n) * (n - 1) / 2;
    bool finite = true;
    for (int i = 0; i < n; ++i) finite = finite && std::isfinite(dd[i]) && std::isfinite(off[i]);
    VectorStore vectors(E, n);
    double* z = vectors.z();
    const int ldz = vectors.ld();
    bool ok = false;
    if (finite) {
        ProgressScope dcScope(scope.Steps(kReductionShare, kSplitShare), detail::DivideAndConquerUnits(n));
        ok = detail::TridiagonalDivideAndConquer(dd, off.data(), n, z, ldz, a + packedSize,
                                                 static_cast<std::size_t>(n) * n - packedSize, dcScope);
    }
    if (!ok) {
        unpackReflectors(a, n, h.data(), diagonal.data());
        std::copy(h.begin(), h.end(), dd);
        return false;
    }
    {
        ProgressScope backScope(scope.Steps(kSplitShare, 100), static_cast<std::int64_t>(n) * n);
        detail::ApplyReflectors(a, n, h.data(), z, ldz, backScope);
    }
    vectors.finish(dd, dd);
    return true;
}

// The two-stage form: work reduced to a band of b sub-diagonals, the band
// to tridiagonal form, divide and conquer, and the two stages' reflectors
// applied to its eigenvectors. When an iteration does not converge, work
// receives the orthogonal matrix of both stages and lambda and e the
// tridiagonal matrix (e as TridiagonalQL takes it), and false is returned.
bool twoStageDecompose(Tmatrix& work, int n, int b, TVect& lambda, TVect& e, Tmatrix& E, ProgressScope& scope) {
    double* a = work.data();
    // The lower triangle is the matrix, as for the one-stage form: it is
    // mirrored, since the band's products read both.
    detail::MirrorLower(a, n, n);
    std::vector<double> t(static_cast<std::size_t>(detail::BandPanels(n, b)) * b * b);
    {
        ProgressScope reduction(scope.Steps(0, kBandShare), detail::BandReductionUnits(n, b));
        detail::ReduceToBand(a, n, n, b, t.data(), reduction);
    }
    std::int64_t reflectors = 0;
    for (int st = 0; st + 1 < n; ++st) reflectors += detail::BulgeSteps(n, b, st);
    std::vector<double> taus(static_cast<std::size_t>(std::max<std::int64_t>(reflectors, 1))), d(n), off(n);
    detail::BandToTridiagonal(a, n, n, b, d.data(), off.data(), a, n, taus.data(),
                              scope.Steps(kBandShare, kReductionShare));
    const std::vector<double> diagonal = d;
    bool finite = true;
    for (int i = 0; i < n; ++i) finite = finite && std::isfinite(d[i]) && std::isfinite(off[i]);
    VectorStore vectors(E, n);
    double* z = vectors.z();
    const int ldz = vectors.ld();
    bool ok = false;
    if (finite) {
        // The divide and conquer's store of old columns makes the peak.
        detail::ReleasePackedPanels();
        ProgressScope dcScope(scope.Steps(kReductionShare, kSplitShare), detail::DivideAndConquerUnits(n));
        ok = detail::TridiagonalDivideAndConquer(d.data(), off.data(), n, z, ldz, nullptr, 0, dcScope);
    }
    if (!ok)
        for (int i = 0; i < n; ++i) {
            std::fill_n(z + static_cast<std::size_t>(i) * ldz, n, 0.0);
            z[static_cast<std::size_t>(i) * ldz + i] = 1.0;
        }
    detail::ApplyBulgeReflectors(a, n, n, b, taus.data(), z, ldz, scope.Steps(kSplitShare, kBulgeBackShare));
    detail::ReleasePackedPanels();
    {
        ProgressScope back(scope.Steps(kBulgeBackShare, 100), detail::BandReductionUnits(n, b));
        detail::ApplyBandReflectors(a, n, n, b, t.data(), z, ldz, back);
    }
    if (!ok) {
        for (int i = 0; i < n; ++i)
            std::copy_n(z + static_cast<std::size_t>(i) * ldz, n, a + static_cast<std::size_t>(i) * n);
        std::copy(diagonal.begin(), diagonal.end(), lambda.data());
        e.data()[0] = 0.0;
        for (int i = 0; i + 1 < n; ++i) e.data()[i + 1] = off[i];
        return false;
    }
    vectors.finish(d.data(), lambda.data());
    return true;
}

void eigenDecompose(int n, const Tmatrix& S, Tmatrix& E, TVect& lambda, bool blocked, ProgressSpan progress,
                    int bandwidth = 0) {
    detail::RequireGet(S, n, n);
    if (n <= 0) return;
    detail::RequirePut(lambda, n);
    detail::RequirePut(E, n, n);
    Tmatrix work("Bending energy matrix", Tkind::dSymmetric, n, n);
    {
        // Over the threads: the fresh storage takes its page faults here.
        const detail::FullRead s(S);
        const int chunk = 64, tasks = (n + chunk - 1) / chunk;
        const auto copy = [&](int t) {
            for (int i = t * chunk; i < std::min(n, (t + 1) * chunk); ++i)
                std::copy_n(s.data() + static_cast<std::size_t>(i) * s.ld(), n,
                            work.data() + static_cast<std::size_t>(i) * n);
        };
        if (tasks > 1 && WorthThreads(8.0 * n * n))
            ParallelFor(tasks, copy, 8.0 * n * n);
        else
            for (int t = 0; t < tasks; ++t) copy(t);
    }
    TVect e(n);
    ProgressScope scope(progress, 100);
    int qlFrom = kTridiagonalShare;
    if (bandwidth == 0 && blocked && n >= kTwoStageFrom) bandwidth = detail::kEigenBandwidth;
    if (bandwidth > 0) {
        if (twoStageDecompose(work, n, bandwidth, lambda, e, E, scope)) return;
        qlFrom = kSplitShare;
    } else if (blocked && n >= kDivideFrom) {
        {
            ProgressScope reduction(scope.Steps(0, kReductionShare), static_cast<std::int64_t>(n) * n);
            detail::ReduceBlocked(work.data(), n, n, lambda.data(), e.data(), reduction);
        }
        if (splitDecompose(work, n, lambda, e, E, scope)) return;
        detail::AccumulateReflectors(work.data(), n, n, lambda.data());
        qlFrom = kSplitShare;
    } else {
        tridiagonalize(work, n, lambda, e, blocked, scope.Steps(0, kTridiagonalShare));
    }
    if (!tridiagonalQL(lambda, e, n, work, scope.Steps(qlFrom, 100))) detail::FailNoConvergence();
    TiVect index(n);
    for (int i = 0; i < n; ++i) index.data()[i] = i + 1;
    SortDescending(lambda, index, n);
    const std::int32_t* ix = index.data();
    const double* w = work.data();
    if (IsPacked(E.kind())) {
        for (int k = 0; k < n; ++k)
            for (int j = 0; j < n; ++j) E.Putij(k + 1, j + 1, w[static_cast<std::size_t>(k) * n + ix[j] - 1]);
        return;
    }
    for (int k = 0; k < n; ++k) {
        const double* src = w + static_cast<std::size_t>(k) * n;
        double* dst = E.data() + static_cast<std::size_t>(k) * E.nCols();
        for (int j = 0; j < n; ++j) dst[j] = src[ix[j] - 1];
    }
}

}  // namespace

namespace {

EigenResult eigenResult(int n, const Tmatrix& S, bool blocked, ProgressSpan progress, int bandwidth = 0) {
    EigenResult r{Tmatrix("Eigenvectors", Tkind::Rectangular, std::max(n, 0), std::max(n, 0)), TVect(std::max(n, 0))};
    eigenDecompose(n, S, r.vectors, r.values, blocked, progress, bandwidth);
    return r;
}

}  // namespace

EigenResult EigenDecompose(int n, const Tmatrix& S, ProgressSpan progress) { return eigenResult(n, S, true, progress); }

namespace detail {
EigenResult EigenDecomposeUnblocked(int n, const Tmatrix& S) { return eigenResult(n, S, false, NoProgress()); }
EigenResult EigenDecomposeThroughBand(int n, const Tmatrix& S, int bandwidth, ProgressSpan progress) {
    return eigenResult(n, S, true, progress, std::max(bandwidth, 1));
}
}  // namespace detail

}  // namespace vek
