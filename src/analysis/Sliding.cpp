/*
 * Slides semilandmarks of a specimen T along tangent directions taken from their neighbours, to
 * bring T closer to a reference R in squared distance or in bending energy. SlideSemilandmarks
 * drives a pass: it checks the input, superimposes T on R, takes the tangents from the
 * superimposed T, slides, and superimposes again. The bending-energy methods need the matrix that
 * BuildBigL derives from a reference configuration. SlideMinBE solves for the shifts directly from
 * the short tangent lists, while SlidingProjector forms the same operation as a full matrix from
 * dense tangents.
 */
#include "Sliding.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "Detail.h"
#include "Superimpose.h"
#include "core/EvekException.h"
#include "core/Format.h"
#include "core/Subscript.h"
#include "linalg/LU.h"
#include "linalg/Products.h"

namespace vek {

namespace {

// Raised by SlideMinBE when a solved shift is infinite or NaN, so that no such value reaches the
// coordinates.
const char* const kSingular = "LUDCMP: Problem in calculation - matrix is singular";

struct SliderRow {
    int before, slider, after;
};

SliderRow readRow(const Tmatrix& sliders, int k) {
    return {RoundToInt32(sliders.Getij(k, 1)), RoundToInt32(sliders.Getij(k, 2)), RoundToInt32(sliders.Getij(k, 3))};
}

// Coinciding points have no direction and give a zero tangent instead of a division by zero. The
// squared-distance slides then compute a shift of 0 along it; in SlideMinBE it makes a whole row
// of the system zero.
SliderTangent unit(int landmark, Tcoords from, Tcoords to) {
    const double dx = to.x - from.x, dy = to.y - from.y;
    const double len = std::sqrt(dx * dx + dy * dy);
    if (len == 0.0) return {landmark, 0.0, 0.0};
    return {landmark, dx / len, dy / len};
}

// Landmark b owns rows 2b - 1 and 2b, and both must exist. With n2 = 8, b = 4 needs rows 7 and 8
// and passes; b = 5 needs rows 9 and 10 and raises.
void requireRows(int b, int k, int n2, const char* comment) {
    // In 64 bits: twice a landmark number near the 32-bit limit must not overflow.
    const long long row = 2LL * b - 1;
    if (b < 1 || row + 1 > n2) detail::RaiseMatrixSubscript("Putij", row, k, comment);
}

// Column k holds slider k's tangent in its landmark's x and y rows; landmark 3 fills 0-based rows
// 4 and 5. The landmark numbers index the storage unchecked, so the list must have passed
// requireRows with the same n2.
Tmatrix denseTangents(const SliderTangents& t, int n2, const char* comment) {
    const int m = static_cast<int>(t.size());
    Tmatrix U(comment, Tkind::Rectangular, n2, m);
    for (int k = 0; k < m; ++k) {
        const int b = t[k].landmark;
        U.data()[static_cast<std::size_t>(2 * b - 2) * m + k] = t[k].ux;
        U.data()[static_cast<std::size_t>(2 * b - 1) * m + k] = t[k].uy;
    }
    return U;
}

// A packed BigL is read through a full copy.
struct FullRows {
    // An unpacked matrix is not copied: p points into M, which must outlive this object. For a
    // packed one the row length is nRows, the side of the expanded square.
    explicit FullRows(const Tmatrix& M) : ld(M.nCols()) {
        if (!IsPacked(M.kind())) {
            p = M.data();
            return;
        }
        ld = M.nRows();
        copy.resize(static_cast<std::size_t>(ld) * ld);
        for (int i = 1; i <= ld; ++i)
            for (int j = 1; j <= ld; ++j) copy[static_cast<std::size_t>(i - 1) * ld + j - 1] = M.Getij(i, j);
        p = copy.data();
    }
    const double* row(int r) const { return p + static_cast<std::size_t>(r - 1) * ld; }  // 1-based row
    std::vector<double> copy;
    const double* p = nullptr;
    int ld;
};

void superimpose(TSpecimen& T, TSpecimen& R) {
    detail::SuperimposeScaledInto(T, R, T);
    T.Normalize();
}

}  // namespace

SliderTangents ChordTangentList(int m, int n2, const TSpecimen& C, const Tmatrix& sliders, const char* comment) {
    SliderTangents t;
    t.reserve(static_cast<std::size_t>(std::max(m, 0)));
    for (int k = 1; k <= m; ++k) {
        const SliderRow r = readRow(sliders, k);
        const Tcoords before = C.GetXY(r.before);
        const Tcoords after = C.GetXY(r.after);
        requireRows(r.slider, k, n2, comment);
        t.push_back(unit(r.slider, before, after));
    }
    return t;
}

// U1 runs from the neighbour before to the slider and U2 from the slider to the neighbour after,
// so both point the same way along the curve. Entry k of each list belongs to the same slider.
AdjacentPair<SliderTangents> AdjacentTangentLists(int m, int n2, const TSpecimen& C, const Tmatrix& sliders) {
    SliderTangents t1, t2;
    t1.reserve(static_cast<std::size_t>(std::max(m, 0)));
    t2.reserve(static_cast<std::size_t>(std::max(m, 0)));
    for (int k = 1; k <= m; ++k) {
        const SliderRow r = readRow(sliders, k);
        const Tcoords before = C.GetXY(r.before);
        const Tcoords slider = C.GetXY(r.slider);
        const Tcoords after = C.GetXY(r.after);
        requireRows(r.slider, k, n2, "U1 matrix");
        t1.push_back(unit(r.slider, before, slider));
        t2.push_back(unit(r.slider, slider, after));
    }
    return {std::move(t1), std::move(t2)};
}

Tmatrix ChordTangents(int m, int n2, const TSpecimen& C, const Tmatrix& sliders) {
    return denseTangents(ChordTangentList(m, n2, C, sliders, "U matrix"), n2, "U matrix");
}

AdjacentPair<Tmatrix> AdjacentTangents(int m, int n2, const TSpecimen& C, const Tmatrix& sliders) {
    const AdjacentPair<SliderTangents> t = AdjacentTangentLists(m, n2, C, sliders);
    return {denseTangents(t.U1, n2, "U1 matrix"), denseTangents(t.U2, n2, "U2 matrix")};
}

// Builds the thin-plate spline matrix of R, kernel values bordered by 1, x and y, and inverts it;
// the upper left n x n block of the inverse is the bending-energy matrix. The diagonal and the
// lower right 3 x 3 corner are not written, so the code relies on a new Tmatrix holding zeros.
Tmatrix BuildBigL(const TSpecimen& R, ProgressSpan progress) {
    const int n = R.nLM();
    detail::RequireLandmarks(R, n);
    const int n3 = n + 3;
    std::unique_ptr<Tmatrix> L = std::make_unique<Tmatrix>("L", Tkind::sSymmetric, n3, n3);
    const Tcoords* p = R.xy() ? R.xy()->data() : nullptr;
    double* a = L->data();
    // The kernel values are a small part next to the inversion.
    ProgressScope scope(progress, 10 * static_cast<std::int64_t>(n) + 1);
    for (int i = 0; i < n; ++i) {
        if (i % 64 == 0) scope.Set(i);
        for (int j = i + 1; j < n; ++j) {
            const double dx = p[i].x - p[j].x, dy = p[i].y - p[j].y;
            const double r2 = dx * dx + dy * dy;
            if (r2 <= 0.0) throw EvekException(Format("Landmarks %d and %d are identical in position.", i + 1, j + 1));
            a[static_cast<std::size_t>(i) * n3 + j] = a[static_cast<std::size_t>(j) * n3 + i] = detail::Kernel(r2);
        }
    }
    for (int i = 0; i < n; ++i) {
        const std::size_t r = static_cast<std::size_t>(i) * n3;
        a[r + n] = a[static_cast<std::size_t>(n) * n3 + i] = 1.0;
        a[r + n + 1] = a[static_cast<std::size_t>(n + 1) * n3 + i] = p[i].x;
        a[r + n + 2] = a[static_cast<std::size_t>(n + 2) * n3 + i] = p[i].y;
    }
    const Tmatrix Linv = InvertMatrix(*L, scope.Steps(n, 10 * static_cast<std::int64_t>(n) + 1));
    // Frees L before the larger 2n x 2n matrix is allocated; the pointer a is invalid from here
    // on.
    L.reset();
    const int n2 = 2 * n;
    Tmatrix big("BigL", Tkind::sSymmetric, n2, n2);
    double* b = big.data();
    const double* li = Linv.data();
    for (int i = 0; i < n; ++i)
        for (int j = 0; j < n; ++j) {
            // The same value serves x with x and y with y, and the mixed entries are left alone
            // because the energy of x and y displacements adds up separately. For i = 1, j = 0 it
            // goes to 0-based (2, 0) and (3, 1).
            const double v = li[static_cast<std::size_t>(i) * n3 + j];
            b[static_cast<std::size_t>(2 * i) * n2 + 2 * j] = v;
            b[static_cast<std::size_t>(2 * i + 1) * n2 + 2 * j + 1] = v;
        }
    return big;
}

// Returns P = U (U' BigL U)^-1 U' BigL. Applied to the differences T - R, it gives the part that
// sliding along U removes to minimise the bending energy. U' BigL U must be invertible, which a
// zero column in U prevents.
Tmatrix SlidingProjector(const Tmatrix& U, const Tmatrix& BigL, ProgressSpan progress) {
    if (U.nRows() != BigL.nRows()) throw EvekException("Matrix operation (At*B) not defined");
    const int n2 = U.nRows(), m = U.nCols();
    const int cols = IsPacked(BigL.kind()) ? BigL.nRows() : BigL.nCols();
    if (cols != n2) throw EvekException("Matrix operation (A*B) not defined");
    if (IsPacked(U.kind())) throw EvekException("Wrong matrix type in SlidingProjector");
    // The non-zero entries of each column of U: two per column for tangents.
    std::vector<std::vector<std::pair<int, double>>> nz(static_cast<std::size_t>(m));
    for (int r = 0; r < n2; ++r)
        for (int k = 0; k < m; ++k) {
            const double v = U.data()[static_cast<std::size_t>(r) * m + k];
            if (v != 0.0) nz[k].push_back({r, v});
        }
    const FullRows L(BigL);
    // A = U' BigL (m x 2n), S = A U (m x m).
    Tmatrix A("At*B=C", Tkind::Rectangular, m, n2);
    for (int k = 0; k < m; ++k) {
        double* ak = A.data() + static_cast<std::size_t>(k) * n2;
        for (const auto& [r, v] : nz[k]) {
            const double* lr = L.row(r + 1);
            for (int c = 0; c < n2; ++c) ak[c] += v * lr[c];
        }
    }
    Tmatrix S("A*B=C", Tkind::Rectangular, m, m);
    for (int k = 0; k < m; ++k) {
        const double* ak = A.data() + static_cast<std::size_t>(k) * n2;
        for (int l = 0; l < m; ++l) {
            double s = 0.0;
            for (const auto& [r, v] : nz[l]) s += ak[r] * v;
            S.data()[static_cast<std::size_t>(k) * m + l] = s;
        }
    }
    ProgressScope scope(progress, 3);
    const Tmatrix Sinv = InvertMatrix(S, scope.Steps(0, 2));
    // P = U (S^-1 A): the rows of U are sparse, so the product is row sums.
    const Tmatrix G = MultAB(Sinv, A);
    scope.Set(3);
    Tmatrix P("A*B=C", Tkind::Rectangular, n2, n2);
    for (int k = 0; k < m; ++k) {
        const double* gk = G.data() + static_cast<std::size_t>(k) * n2;
        for (const auto& [r, v] : nz[k]) {
            double* pr = P.data() + static_cast<std::size_t>(r) * n2;
            for (int c = 0; c < n2; ++c) pr[c] += v * gk[c];
        }
    }
    return P;
}

// Moves each slider to the point nearest its reference landmark on the line through it along u,
// which must have unit length. With t = (3, 4), r = (1, 1) and u = (1, 0), e = 2 and the slider
// goes to (1, 4); the remaining difference (0, 3) is perpendicular to u.
void SlideChordMinD2(TSpecimen& T, const TSpecimen& R, const SliderTangents& U) {
    for (const SliderTangent& u : U) {
        const Tcoords t = T.GetXY(u.landmark), r = R.GetXY(u.landmark);
        const double e = (t.x - r.x) * u.ux + (t.y - r.y) * u.uy;
        T.PutXY(u.landmark, {t.x - e * u.ux, t.y - e * u.uy});
    }
}

// Tries the nearest point along each of the two tangents. Shifts of opposite sign settle the
// choice directly; otherwise the shorter move wins, and a tie goes to b. With e1 = 2 and e2 = 3
// the squared moves are 4 and 9, so a is taken.
void SlideAdjacentMinD2(TSpecimen& T, const TSpecimen& R, SliderTangents& U1, const SliderTangents& U2) {
    for (std::size_t k = 0; k < U1.size(); ++k) {
        SliderTangent& u1 = U1[k];
        const SliderTangent& u2 = U2.at(k);
        const Tcoords t = T.GetXY(u1.landmark), r = R.GetXY(u1.landmark);
        const double dx = t.x - r.x, dy = t.y - r.y;
        const double e1 = dx * u1.ux + dy * u1.uy;
        const double e2 = dx * u2.ux + dy * u2.uy;
        const Tcoords a{t.x - e1 * u1.ux, t.y - e1 * u1.uy};
        const Tcoords b{t.x - e2 * u2.ux, t.y - e2 * u2.uy};
        bool takeA;
        if (e1 > 0.0 && e2 < 0.0)
            takeA = true;
        else if (e2 > 0.0 && e1 < 0.0)
            takeA = false;
        else {
            const double ma = (t.x - a.x) * (t.x - a.x) + (t.y - a.y) * (t.y - a.y);
            const double mb = (t.x - b.x) * (t.x - b.x) + (t.y - b.y) * (t.y - b.y);
            takeA = ma < mb;
        }
        T.PutXY(u1.landmark, takeA ? a : b);
        // U1 leaves with the tangent actually used for each slider, which AdjacentMinBE then hands
        // to SlideMinBE.
        if (!takeA) {
            u1.ux = u2.ux;
            u1.uy = u2.uy;
        }
    }
}

// Finds the shifts z that minimise the bending energy of D - U z, where D = T - R, by solving one
// m x m system for all the sliders together, since moving one changes the best place for the
// others. An empty U returns before BigL is looked at.
void SlideMinBE(TSpecimen& T, const TSpecimen& R, const SliderTangents& U, const Tmatrix& BigL,
                const TSetOfByte& sliderSet, ProgressSpan progress) {
    const int n = T.nLM();
    const int n2 = 2 * n;
    const int m = static_cast<int>(U.size());
    if (m == 0) return;
    detail::RequireLandmarks(R, n);
    if (BigL.nRows() != n2 || (IsPacked(BigL.kind()) ? BigL.nRows() : BigL.nCols()) != n2)
        throw EvekException("Matrix operation (At*B) not defined");
    for (const SliderTangent& u : U) requireRows(u.landmark, 1, n2, "U matrix");
    std::vector<double> D(static_cast<std::size_t>(n2));
    const Tcoords* t = T.xy()->data();
    const Tcoords* r = R.xy()->data();
    for (int i = 0; i < n; ++i) {
        D[2 * i] = t[i].x - r[i].x;
        D[2 * i + 1] = t[i].y - r[i].y;
    }
    // P D = U z with (U' BigL U) z = U' BigL D; a row of U' BigL is two rows of BigL.
    const FullRows L(BigL);
    Tmatrix S("A*B=C", Tkind::Rectangular, m, m);
    TVect z(m);
    std::vector<double> a(static_cast<std::size_t>(n2));
    for (int k = 0; k < m; ++k) {
        const SliderTangent& u = U[k];
        const double* lx = L.row(2 * u.landmark - 1);
        const double* ly = L.row(2 * u.landmark);
        double rk = 0.0;
        for (int c = 0; c < n2; ++c) {
            a[c] = u.ux * lx[c] + u.uy * ly[c];
            rk += a[c] * D[c];
        }
        z.data()[k] = rk;
        double* sk = S.data() + static_cast<std::size_t>(k) * m;
        // Column l of U has just two entries, so the product with row a needs two terms: for
        // landmark 3, a[4] * ux + a[5] * uy.
        for (int l = 0; l < m; ++l) sk[l] = a[2 * U[l].landmark - 2] * U[l].ux + a[2 * U[l].landmark - 1] * U[l].uy;
    }
    // The factors replace S, and lubksb needs them together with the row order in indx.
    const TiVect indx = ludcmp(S, m, progress);
    z = lubksb(S, m, indx, std::move(z));
    progress.CheckCancel();
    // T is written only after the cancel check and this test of all the shifts, so neither exit
    // leaves it partly slid.
    for (int k = 0; k < m; ++k)
        if (!std::isfinite(z.data()[k])) throw EvekException(kSingular);
    Tcoords* tm = T.xy()->data();
    for (int k = 0; k < m; ++k) {
        const int b = U[k].landmark;
        // Such a slider took part in the solve and influenced the other shifts, but stays where it
        // is.
        if (b > 255 || !sliderSet.test(static_cast<std::size_t>(b))) continue;
        tm[b - 1].x -= U[k].ux * z.data()[k];
        tm[b - 1].y -= U[k].uy * z.data()[k];
    }
}

void SlideSemilandmarks(unsigned method, TSpecimen& R, TSpecimen& T, const Tmatrix& sliders, const Tmatrix* BigL,
                        const TSetOfByte& sliderSet, ProgressSpan progress) {
    const int n = T.nLM();
    const int n2 = 2 * n;
    const int m = sliders.nRows();
    const bool chord = method == ChordMinD2 || method == ChordMinBE;
    const bool adjacent = method == AdjacentMinD2 || method == AdjacentMinBE;
    const bool minBE = method == ChordMinBE || method == AdjacentMinBE;
    // Everything that can be checked is checked before R or T change.
    detail::RequireLandmarks(T, n);
    detail::RequireLandmarks(R, n);
    AdjacentPair<SliderTangents> U;
    // These tangents serve only to raise on bad slider rows while T is still untouched; they are
    // replaced after the superimposition.
    if (chord) U.U1 = ChordTangentList(m, n2, T, sliders);
    if (adjacent) U = AdjacentTangentLists(m, n2, T, sliders);
    if (minBE) {
        if (!BigL) throw EvekException(Format("Sliding method %d needs the BigL matrix.", static_cast<int>(method)));
        // The value is discarded: the call is made for the subscript check on a matrix that is too
        // small.
        if (BigL->nRows() < n2 || BigL->nCols() < n2) (void)BigL->Getij(n2, n2);
        if (BigL->nRows() != n2) throw EvekException("Matrix operation (At*B) not defined");
    }

    superimpose(T, R);
    // The superimposition can turn T, so directions taken before it would no longer follow the
    // curve.
    if (chord) U.U1 = ChordTangentList(m, n2, T, sliders);
    if (adjacent) U = AdjacentTangentLists(m, n2, T, sliders);
    switch (method) {
        case ChordMinD2: SlideChordMinD2(T, R, U.U1); break;
        case ChordMinBE: SlideMinBE(T, R, U.U1, *BigL, sliderSet, progress); break;
        case AdjacentMinD2: SlideAdjacentMinD2(T, R, U.U1, U.U2); break;
        case AdjacentMinBE:
            SlideAdjacentMinD2(T, R, U.U1, U.U2);
            SlideMinBE(T, R, U.U1, *BigL, sliderSet, progress);
            break;
        // Any other method slides nothing, and T is just superimposed.
        default: break;
    }
    // Sliding shifts the centroid and changes the size and best rotation, so T is fitted to R once
    // more.
    superimpose(T, R);
}

}  // namespace vek
