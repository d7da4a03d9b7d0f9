#include "BendingEnergy.h"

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

// Where the factorisation and the inverse end on the progress bar (percent).
constexpr int kFactorShare = 5;
constexpr int kInverseShare = 20;

}  // namespace

FactorisedL BuildLMatrix(const TSpecimen& source, ProgressSpan progress) {
    const int n = source.nLM();
    detail::RequireLandmarks(source, n);
    Tmatrix L("L matrix", Tkind::Rectangular, n + 3, n + 3);
    const Tcoords* p = source.xy()->data();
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
    return e;
}

ReferenceAnalysis ProcessNewReference(const TSpecimen& RefSpecimen, ProgressSpan progress) {
    const int nLM = RefSpecimen.nLM();
    const int n3 = nLM + 3;
    // The L matrix, its inverse, the warps and the eigen-solver's work space.
    RequireMemory(4.0 * n3 * n3 * sizeof(double),
                  Format("A reference of %d landmarks", nLM) + " (its bending-energy matrices)",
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
