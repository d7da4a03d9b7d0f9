#include "Comparisons.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

#include "BendingEnergy.h"
#include "Detail.h"
#include "core/EvekException.h"
#include "core/Format.h"
#include "core/MemoryCheck.h"
#include "core/TextUtil.h"
#include "core/Subscript.h"
#include "linalg/Threads.h"

namespace vek {

namespace {

const char* const kUndefined = "Procrustes distance undefined: all landmarks of a configuration coincide.";

void angleToDistance(double S1, double S2, double sA, double sB, double& d, double& rho) {
    const double c = std::sqrt(S1 * S1 + S2 * S2) / (sA * sB);
    // A cosine within a few units of rounding of 1 is 1: identical shapes
    // are at distance 0, not at the 1.5e-8 that acos makes of one unit.
    rho = c >= 1.0 - 4 * std::numeric_limits<double>::epsilon() ? 0.0 : std::acos(c);
    d = 2.0 * std::sin(rho / 2.0);
}

// Per specimen, what the pair loop needs in contiguous rows of 2n values:
// centred coordinates (x then y of each landmark), the same turned by a
// right angle, the raw coordinates and the bending-energy matrix applied to
// them.
struct PairData {
    int n2 = 0;
    std::vector<double> centred, turned, raw, bent, csize;

    const double* row(const std::vector<double>& v, int s) const { return v.data() + static_cast<std::size_t>(s) * n2; }
};

// Raw coordinates are taken relative to origin: a common shift leaves the
// differences, and so the energies, as they are but keeps M x small.
PairData preparePairs(const TdataList& list, const Tmatrix& M, int n, Tcoords origin) {
    PairData p;
    const int N = list.Count();
    p.n2 = 2 * n;
    const std::size_t size = static_cast<std::size_t>(N) * p.n2;
    p.centred.resize(size);
    p.turned.resize(size);
    p.raw.resize(size);
    p.bent.assign(size, 0.0);
    p.csize.resize(static_cast<std::size_t>(N));
    for (int s = 0; s < N; ++s) {
        const TSpecimen& sp = list[s];
        const Tcoords* xy = sp.xy()->data();
        const Tcoords3 c = sp.Centroid();
        double* ce = p.centred.data() + static_cast<std::size_t>(s) * p.n2;
        double* tu = p.turned.data() + static_cast<std::size_t>(s) * p.n2;
        double* ra = p.raw.data() + static_cast<std::size_t>(s) * p.n2;
        double* be = p.bent.data() + static_cast<std::size_t>(s) * p.n2;
        for (int i = 0; i < n; ++i) {
            ce[2 * i] = xy[i].x - c.x;
            ce[2 * i + 1] = xy[i].y - c.y;
            tu[2 * i] = -(xy[i].y - c.y);
            tu[2 * i + 1] = xy[i].x - c.x;
            ra[2 * i] = xy[i].x - origin.x;
            ra[2 * i + 1] = xy[i].y - origin.y;
        }
        for (int i = 0; i < n; ++i) {
            double sx = 0.0, sy = 0.0;
            if (IsPacked(M.kind())) {
                for (int j = 0; j < n; ++j) {
                    const double m = M.Getij(i + 1, j + 1);
                    sx += m * ra[2 * j];
                    sy += m * ra[2 * j + 1];
                }
            } else {
                const double* row = M.data() + static_cast<std::size_t>(i) * M.nCols();
                for (int j = 0; j < n; ++j) {
                    sx += row[j] * ra[2 * j];
                    sy += row[j] * ra[2 * j + 1];
                }
            }
            be[2 * i] = sx;
            be[2 * i + 1] = sy;
        }
        p.csize[s] = sp.csize();
    }
    return p;
}

}  // namespace

ProcrustesMeasures ProcrustesDistance(const TSpecimen& A, const TSpecimen& B) {
    const int n = A.nLM();
    detail::RequireLandmarks(A, n);
    detail::RequireLandmarks(B, n);
    if (B.nLM() > n) RaiseSubscript("TSpecimen.GetXYc", n + 1);
    const double sA = A.csize(), sB = B.csize();
    if (!(sA > 0.0) || !(sB > 0.0)) throw EvekException(kUndefined);
    const Tcoords* a = A.xy()->data();
    const Tcoords* b = B.xy()->data();
    const Tcoords3 ca = A.Centroid(), cb = B.Centroid();
    double S1 = 0.0, S2 = 0.0;
    for (int i = 0; i < n; ++i) {
        const double xa = a[i].x - ca.x, ya = a[i].y - ca.y;
        const double xb = b[i].x - cb.x, yb = b[i].y - cb.y;
        S1 += xa * xb + ya * yb;
        S2 += xb * ya - xa * yb;
    }
    ProcrustesMeasures m;
    angleToDistance(S1, S2, sA, sB, m.d, m.rho);
    return m;
}

namespace {
// " (ID)" after a specimen's number, or nothing without an ID.
std::string specimenLabel(const TSpecimen& s) {
    const std::string id(Trim(s.ID()));
    return id.empty() ? std::string() : " (" + id + ")";
}
}  // namespace

void CompareSpecimens(const TSpecimen& RefSpecimen, const TdataList& DataList, const Tmatrix& RefLinvMx,
                      bool allPairs, ComparisonResult& result, ProgressSpan progress) {
    result = ComparisonResult();
    const int nSpec = DataList.Count();
    const int n = RefSpecimen.nLM();
    result.specimens = nSpec;
    // The first half of the bar goes with the specimens, the second with the
    // pairs, whose rows grow longer.
    const std::int64_t half = static_cast<std::int64_t>(std::max(nSpec, 1)) * std::max(nSpec, 1);
    ProgressScope scope(progress, 2 * half);

    for (auto* v : {&result.energies, &result.distances, &result.angles}) v->reserve(static_cast<std::size_t>(nSpec));
    for (int i = 1; i <= nSpec; ++i) {
        const TSpecimen& s = DataList[i - 1];
        const double energy = BendingEnergy(RefSpecimen, s, RefLinvMx);
        const auto [d, rho] = ProcrustesDistance(RefSpecimen, s);
        // An overflow would go on as INF and NAN through every table.
        for (const auto& [value, what] : {std::pair{energy, "bending energy"}, std::pair{d, "Procrustes distance"},
                                          std::pair{rho, "angle"}})
            if (!std::isfinite(value))
                throw EvekException(Format("The %s of specimen %d%s against the reference is not a finite number; "
                                           "its coordinates may be too large to compute with.",
                                           what, i, specimenLabel(s)));
        result.energies.push_back(energy);
        result.distances.push_back(d);
        result.angles.push_back(rho);
        scope.Set(static_cast<std::int64_t>(i) * nSpec);
    }

    if (allPairs && nSpec > 1) {
        // Three packed tables of the pairs and four rows of work per specimen.
        const double tables = 3.0 * nSpec * (nSpec + 1.0) / 2.0 * sizeof(double);
        RequireMemory(tables + 4.0 * nSpec * 2.0 * n * sizeof(double),
                      Format("Computing the tables of all pairs of %d specimens (three %d x %d tables)", nSpec, nSpec, nSpec),
                      "leave out the distance matrices of all pairs, or split the data.");
        auto energies = std::make_unique<Tmatrix>("Bending energies between all pairs:", Tkind::HalfdSymmetric, nSpec, nSpec);
        auto dist = std::make_unique<Tmatrix>("Procrustes distances between all pairs:", Tkind::HalfdSymmetric, nSpec, nSpec);
        auto angle = std::make_unique<Tmatrix>("Angles (radians) between all pairs:", Tkind::HalfdSymmetric, nSpec, nSpec);
        progress.SetMessage("Comparing specimen pairs ...");
        // Every specimen passed the checks of the loop above, so each has
        // the reference's n landmarks and a centroid size above 0.
        const Tcoords3 rc = RefSpecimen.Centroid();
        const PairData p = preparePairs(DataList, RefLinvMx, n, {rc.x, rc.y});
        double* pe = energies->packed();
        double* pd = dist->packed();
        double* pa = angle->packed();
        const int n2 = p.n2;
        // Row j of the packed lower triangle: pairs (j, 1..j-1), then the diagonal.
        auto pairRow = [&](int j) {
            const double* cj = p.row(p.centred, j - 1);
            const double* tj = p.row(p.turned, j - 1);
            const double* rj = p.row(p.raw, j - 1);
            const double* bj = p.row(p.bent, j - 1);
            // Row j of the packed lower triangle starts after j(j-1)/2 entries.
            const std::size_t rowStart = static_cast<std::size_t>(j) * (j - 1) / 2;
            for (int i = 1; i < j; ++i) {
                const double* ci = p.row(p.centred, i - 1);
                const double* ri = p.row(p.raw, i - 1);
                const double* bi = p.row(p.bent, i - 1);
                // By linearity (x_j - x_i)' M (x_j - x_i) = (x_j - x_i)'(M x_j - M x_i).
                double e = 0.0, S1 = 0.0, S2 = 0.0;
                for (int k = 0; k < n2; ++k) {
                    e += (rj[k] - ri[k]) * (bj[k] - bi[k]);
                    S1 += cj[k] * ci[k];
                    S2 += tj[k] * ci[k];
                }
                double d = 0.0, rho = 0.0;
                angleToDistance(S1, S2, p.csize[j - 1], p.csize[i - 1], d, rho);
                // A sum of squares under M, which is semidefinite: below 0 only by rounding.
                pe[rowStart + i - 1] = std::max(e, 0.0);
                pd[rowStart + i - 1] = d;
                pa[rowStart + i - 1] = rho;
            }
            pe[rowStart + j - 1] = pd[rowStart + j - 1] = pa[rowStart + j - 1] = 0.0;
        };
        // Rows go in steps of ten, spread over the threads (each pair's sums
        // keep their order, so the numbers do not depend on the threads);
        // progress is shown between steps, on this thread.
        constexpr int kRowsPerStep = 10;
        for (int j0 = 2; j0 <= nSpec; j0 += kRowsPerStep) {
            const int rows = std::min(kRowsPerStep, nSpec - j0 + 1);
            const double work = static_cast<double>(rows) * (j0 + rows / 2) * n2 * 3;
            if (rows > 1 && WorthThreads(work))
                ParallelFor(rows, [&](int t) { pairRow(j0 + t); });
            else
                for (int t = 0; t < rows; ++t) pairRow(j0 + t);
            const std::int64_t j = j0 + rows - 1;
            scope.Set(half + j * j);
        }
        result.EnergyMx = std::move(energies);
        result.ProcDistMx = std::move(dist);
        result.AngleMx = std::move(angle);
    }
}

}  // namespace vek
