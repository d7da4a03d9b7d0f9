#pragma once
// The L matrix of a configuration under the kernel U(r) = r^2 ln r^2, its
// factorisation and inverse (whose leading n x n block is the bending-energy
// matrix), bending energies, and the principal warps of the reference.
#include <memory>

#include "AnalysisState.h"
#include "AnalysisUi.h"
#include "core/Hooks.h"
#include "core/Progress.h"
#include "core/Specimen.h"

namespace vek {

// Fills L ((n+3) x (n+3), n = source.nLM()) for the source and factorises it
// in place with ludcmp; indx receives the pivot rows. Raises "Landmarks %d
// and %d are identical in position." or "Problem in computing bending energy
// matrix,\nco-linear landmarks?". The pointer form creates L ("L matrix",
// Rectangular) and indx when absent and releases both when it fails, so that
// no partly built matrix survives.
void BuildLMatrix(const TSpecimen& source, std::unique_ptr<Tmatrix>& L, std::unique_ptr<TiVect>& indx,
                  ProgressSpan progress = {});
void BuildLMatrix(const TSpecimen& source, Tmatrix& L, TiVect& indx, ProgressSpan progress = {});

// Linv := the inverse of the L matrix of n landmarks held factorised in LU.
// Linv is created ("L inverse", Rectangular) when absent.
void InvertLMatrix(int n, const Tmatrix& LU, std::unique_ptr<Tmatrix>& Linv, const TiVect& indx,
                   ProgressSpan progress = {});
void InvertLMatrix(int n, const Tmatrix& LU, Tmatrix& Linv, const TiVect& indx, ProgressSpan progress = {});

// Sum over i, j and both coordinates of (A_i - B_i) M[i][j] (A_j - B_j), on
// the stored coordinates. A and B must have the same landmark count n and M
// at least n x n.
double BendingEnergy(const TSpecimen& A, const TSpecimen& B, const Tmatrix& M);

// Recomputes every matrix of ref for RefSpecimen and copies the principal
// warps and their eigenvalues into spline.PrinWarps and spline.PrinValues.
// On failure all of ref is released and the error propagates.
void ProcessNewReference(const TSpecimen& RefSpecimen, ReferenceAnalysis& ref, SplineAnalysis& spline,
                         AnalysisUi& ui = NoAnalysisUi(), ProgressSpan progress = {});

// The eigenvalue table of positions 1..nLM-3 of PrinValues; sets
// PrinWarpsReported.
void ReportPrincipalWarps(const TVect& PrinValues, int nLM, const AddProc& ReportAdd, bool& PrinWarpsReported);

}  // namespace vek
