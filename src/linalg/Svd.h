#pragma once
// Singular value decomposition A = U W Vt (Golub-Reinsch) with the singular
// values sorted into descending order.
#include "core/Matrix.h"
#include "core/Vectors.h"

namespace vek {

// A = U W Vt: U m x n (in A's storage, or "Left - sorted" when the
// sorting moved its columns), w the n singular values, V the n x n right
// singular vectors ("Right", or "Right - sorted"), Rectangular.
struct SvdResult {
    Tmatrix U;
    TVect w;
    Tmatrix V;
};

// Decomposes the leading m x n block of A, ordered by SortSingularValues.
// When the iterations do not converge (NaN entries make them fail), it
// raises EvekException "problem in computation - solution does not
// converge".
SvdResult SingularValueDecomp(Tmatrix A, int m, int n);

// Orders w descending. When it is not already ordered, the columns of U and
// V move into new matrices "Left - sorted" and "Right - sorted".
SvdResult SortSingularValues(SvdResult r, int m, int n);

}  // namespace vek
