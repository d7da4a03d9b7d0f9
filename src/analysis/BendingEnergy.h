#pragma once
// The L matrix of a configuration under the kernel U(r) = r^2 ln r^2, its
// factorisation and inverse (whose leading n x n block is the bending-energy
// matrix), bending energies, and the principal warps of the reference.
#include <memory>

#include "core/Matrix.h"
#include "core/Progress.h"
#include "core/Specimen.h"
#include "core/Vectors.h"

namespace vek {

// The L matrix of a configuration, factorised by ludcmp, with its pivot rows.
struct FactorisedL {
    Tmatrix LU;    // "L matrix", Rectangular, (n+3) x (n+3)
    TiVect indx;  // n+3 entries
};

// The L matrix of the source (n = source.nLM() landmarks), factorised.
// Raises "Landmarks %d and %d are identical in position." or "Problem in
// computing bending energy matrix,\nco-linear landmarks?", the latter also
// for landmarks on any line or within rounding of one (with the ratio of
// their spread along it to their spread across it, when finite).
FactorisedL BuildLMatrix(const TSpecimen& source, ProgressSpan progress);

// The inverse of the L matrix of n landmarks held factorised in LU ("L
// inverse", Rectangular).
Tmatrix InvertLMatrix(int n, const Tmatrix& LU, const TiVect& indx, ProgressSpan progress);

// Sum over i, j and both coordinates of (A_i - B_i) M[i][j] (A_j - B_j), on
// the stored coordinates. A and B must have the same landmark count n and M
// at least n x n.
double BendingEnergy(const TSpecimen& A, const TSpecimen& B, const Tmatrix& M);

// The matrices of a reference configuration. They never change once made,
// so that copies of a session share them.
struct ReferenceAnalysis {
    std::shared_ptr<const Tmatrix> RefLmx;        // "L matrix", LU form
    std::shared_ptr<const TiVect> RefLindx;       // its pivot rows
    std::shared_ptr<const Tmatrix> RefLinvMx;     // "L inverse matrix"
    std::shared_ptr<const Tmatrix> RefPrinWarps;  // "Principal warps", nLM x nLM
    std::shared_ptr<const TVect> RefPrinValues;   // eigenvalues, descending

    void Release() { *this = ReferenceAnalysis(); }
};

// Every matrix of the reference for RefSpecimen: the L matrix, its inverse
// and the principal warps. Says "Computing principal warps ..." through
// progress when the eigen-decomposition begins. Raises on failure (nothing
// half-built is returned).
ReferenceAnalysis ProcessNewReference(const TSpecimen& RefSpecimen, ProgressSpan progress);

}  // namespace vek
