#include "BendingEnergy.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "Detail.h"
#include "core/EvekException.h"
#include "core/Format.h"
#include "core/MemoryCheck.h"
#include "core/Subscript.h"
#include "linalg/LU.h"
#include "linalg/SymmetricEigen.h"

namespace vek {

namespace {

const char* const kColinear = "Problem in computing bending energy matrix,\nco-linear landmarks?";

// Beyond this ratio of the landmarks' spread along their main axis to their
// spread across it, the L matrix inverts to entries of that ratio squared and
// the bending energies are lost to rounding: such landmarks lie on a line.
constexpr double kLineCondition = 1e8;

// The ratio of the spread along the main axis of the landmarks to the spread
// across it (infinite on an exact line; NAN for coordinates that are not
// numbers, or all at one point): the spread across is summed from the
// projections on the normal, so that it is not the difference of two large
// numbers.
double spreadCondition(const Tcoords* p, int n) {
    double mx = 0.0, my = 0.0;
    for (int i = 0; i < n; ++i) {
        mx += p[i].x;
        my += p[i].y;
    }
    mx /= n;
    my /= n;
    double sxx = 0.0, syy = 0.0, sxy = 0.0;
    for (int i = 0; i < n; ++i) {
        const double dx = p[i].x - mx, dy = p[i].y - my;
        sxx += dx * dx;
        syy += dy * dy;
        sxy += dx * dy;
    }
    const double angle = 0.5 * std::atan2(2.0 * sxy, sxx - syy);
    const double c = std::cos(angle), s = std::sin(angle);
    double along = 0.0, across = 0.0;
    for (int i = 0; i < n; ++i) {
        const double dx = p[i].x - mx, dy = p[i].y - my;
        along += (c * dx + s * dy) * (c * dx + s * dy);
        across += (c * dy - s * dx) * (c * dy - s * dx);
    }
    // Not numbers, or all at one point: for the checks that follow to name.
    if (std::isnan(across) || !(along > 0.0)) return std::numeric_limits<double>::quiet_NaN();
    // Beyond 1/eps the spread across is the rounding of the projections: an exact line.
    const double ratio = across > 0.0 ? std::sqrt(along / across) : 0.0;
    return ratio > 0.0 && ratio < 1.0 / std::numeric_limits<double>::epsilon() ? ratio
                                                                                 : std::numeric_limits<double>::infinity();
}

// Where the factorisation and the inverse end on the progress bar (percent).
constexpr int kFactorShare = 5;
constexpr int kInverseShare = 20;

}  // namespace

FactorisedL BuildLMatrix(const TSpecimen& source, ProgressSpan progress) {
    const int n = source.nLM();
    detail::RequireLandmarks(source, n);
    Tmatrix L("L matrix", Tkind::Rectangular, n + 3, n + 3);
    const Tcoords* p = source.xy()->data();
    if (n >= 3) {
        // Landmarks on a line (also one off it by rounding) make L singular:
        // refused before any factorisation, which could come out with
        // energies that are rounding only.
        const double condition = spreadCondition(p, n);
        if (condition > kLineCondition) {
            EvekException e(kColinear);
            if (std::isfinite(condition))
                e.AddContext(Format("The landmarks lie on a line: the ratio of their spread along it to their "
                                    "spread across it is %.3g.", condition));
            throw e;
        }
    }
    double* a = L.data();
    const std::size_t ld = static_cast<std::size_t>(L.nCols());
    for (int i = 0; i < n; ++i) {
        double* row = a + i * ld;
        row[i] = 0.0;
        for (int j = i + 1; j < n; ++j) {
            const double dx = p[i].x - p[j].x, dy = p[i].y - p[j].y;
            const double r2 = dx * dx + dy * dy;
            if (r2 <= 0.0) throw EvekException(Format("Landmarks %d and %d are identical in position.", i + 1, j + 1));
            row[j] = a[j * ld + i] = detail::Kernel(r2);
        }
        row[n] = a[n * ld + i] = 1.0;
        row[n + 1] = a[(n + 1) * ld + i] = p[i].x;
        row[n + 2] = a[(n + 2) * ld + i] = p[i].y;
    }
    try {
        TiVect indx = ludcmp(L, n + 3, progress);
        return {std::move(L), std::move(indx)};
    } catch (const EvekException&) {
        throw EvekException(kColinear);
    }
}

Tmatrix InvertLMatrix(int n, const Tmatrix& LU, const TiVect& indx, ProgressSpan progress) {
    // The columns solved one unit vector at a time, all at once: the same
    // inverse up to rounding, from the same factors.
    Tmatrix Linv = InvertFromLU(LU, n + 3, indx, progress);
    Linv.setComment("L inverse");
    return Linv;
}

double BendingEnergy(const TSpecimen& A, const TSpecimen& B, const Tmatrix& M) {
    const int n = A.nLM();
    detail::RequireLandmarks(A, n);
    detail::RequireLandmarks(B, n);
    if (B.nLM() > n) RaiseSubscript("TSpecimen.getXY", n + 1);
    if (n == 0) return 0.0;
    if (M.nRows() < n) (void)M.Getij(M.nRows() + 1, 1);
    if (M.nCols() < n) (void)M.Getij(1, M.nCols() + 1);
    const Tcoords* a = A.xy()->data();
    const Tcoords* b = B.xy()->data();
    std::vector<double> dx(static_cast<std::size_t>(n)), dy(static_cast<std::size_t>(n));
    for (int i = 0; i < n; ++i) {
        dx[i] = a[i].x - b[i].x;
        dy[i] = a[i].y - b[i].y;
    }
    double e = 0.0;
    for (int i = 0; i < n; ++i) {
        double sx = 0.0, sy = 0.0;
        if (IsPacked(M.kind())) {
            for (int j = 0; j < n; ++j) {
                const double m = M.Getij(i + 1, j + 1);
                sx += m * dx[j];
                sy += m * dy[j];
            }
        } else {
            const double* row = M.data() + static_cast<std::size_t>(i) * M.nCols();
            for (int j = 0; j < n; ++j) {
                sx += row[j] * dx[j];
                sy += row[j] * dy[j];
            }
        }
        e += dx[i] * sx + dy[i] * sy;
    }
    // A sum of squares under the bending-energy matrix, which is
    // semidefinite: below 0 only by rounding.
    return std::max(e, 0.0);
}

ReferenceAnalysis ProcessNewReference(const TSpecimen& RefSpecimen, ProgressSpan progress) {
    const int nLM = RefSpecimen.nLM();
    RequireMemory(ReferenceAnalysisBytes(nLM), Format("A reference of %d landmarks", nLM) + " (its bending-energy matrices)",
                  "use a reference with fewer landmarks, or a machine with more memory.");
    // Shares of the time: factorisation, inverse, eigen-decomposition.
    ProgressScope scope(progress, 100);
    FactorisedL L = BuildLMatrix(RefSpecimen, scope.Steps(0, kFactorShare));
    L.LU.setKind(Tkind::dSymmetric);
    Tmatrix Linv = InvertLMatrix(nLM, L.LU, L.indx, scope.Steps(kFactorShare, kInverseShare));
    Linv.setComment("L inverse matrix");
    Linv.setKind(Tkind::dSymmetric);
    progress.SetMessage("Computing principal warps ...");
    EigenResult warps = EigenDecompose(nLM, Linv, scope.Steps(kInverseShare, 100));
    warps.vectors.setComment("Principal warps");
    ReferenceAnalysis ref;
    ref.RefLmx = std::make_shared<const Tmatrix>(std::move(L.LU));
    ref.RefLindx = std::make_shared<const TiVect>(std::move(L.indx));
    ref.RefLinvMx = std::make_shared<const Tmatrix>(std::move(Linv));
    ref.RefPrinWarps = std::make_shared<const Tmatrix>(std::move(warps.vectors));
    ref.RefPrinValues = std::make_shared<const TVect>(std::move(warps.values));
    return ref;
}

}  // namespace vek
