#pragma once
// LU factorisation with implicit (row-scaled) partial pivoting, the
// substitution that solves from it, and the inverse built from the two.
#include <memory>

#include "core/Matrix.h"
#include "core/Progress.h"
#include "core/Vectors.h"

namespace vek {

// Replaces the leading n x n block of A by its LU factors (unit lower
// multipliers below the diagonal) and fills indx[1..n] with the pivot rows.
// A zero pivot becomes 1e-20; an all-zero row raises
// "LUDCMP: Problem in calculation - matrix is singular".
void ludcmp(Tmatrix& A, int n, TiVect& indx, ProgressSpan progress);

// Solves M x = b in place for the matrix M factorised by ludcmp.
void lubksb(const Tmatrix& A, int n, const TiVect& indx, TVect& b);

// Ainv := M^-1 for the matrix M whose factors ludcmp left in the leading
// n x n block of LU with pivot rows indx; the factorisation is reused, not
// repeated. Ainv must hold n x n.
void InvertFromLU(const Tmatrix& LU, int n, const TiVect& indx, Tmatrix& Ainv, ProgressSpan progress);

// Ainv := A^-1 (A is left unchanged). A missing Ainv is created Rectangular,
// A.nCols x A.nRows, named after A with "-inverse" appended.
void InvertMatrix(const Tmatrix& A, std::unique_ptr<Tmatrix>& Ainv, ProgressSpan progress);
void InvertMatrix(const Tmatrix& A, Tmatrix& Ainv, ProgressSpan progress);

}  // namespace vek
