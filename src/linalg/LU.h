#pragma once
// LU factorisation with implicit (row-scaled) partial pivoting, the
// substitution that solves from it, and the inverse built from the two.
#include "core/Matrix.h"
#include "core/Progress.h"
#include "core/Vectors.h"

namespace vek {

// Replaces the leading n x n block of A by its LU factors (unit lower
// multipliers below the diagonal) and returns the pivot rows (n entries).
// A zero pivot becomes 1e-20; an all-zero row raises
// "LUDCMP: Problem in calculation - matrix is singular".
TiVect ludcmp(Tmatrix& A, int n, ProgressSpan progress);

// The solution x of M x = b for the matrix M factorised by ludcmp (b's
// storage is reused for it).
TVect lubksb(const Tmatrix& A, int n, const TiVect& indx, TVect b);

// M^-1 for the matrix M whose factors ludcmp left in the leading n x n block
// of LU with pivot rows indx; the factorisation is reused, not repeated.
// Rectangular, n x n, named after LU with "-inverse" appended.
Tmatrix InvertFromLU(const Tmatrix& LU, int n, const TiVect& indx, ProgressSpan progress);

// A^-1 (A is left unchanged): Rectangular, A.nCols x A.nRows, named after A
// with "-inverse" appended.
Tmatrix InvertMatrix(const Tmatrix& A, ProgressSpan progress);

}  // namespace vek
