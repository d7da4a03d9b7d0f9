#pragma once
// Singular value decomposition A = U W Vt (Golub-Reinsch) with the singular
// values sorted into descending order.
#include <memory>

#include "core/Matrix.h"
#include "core/Vectors.h"

namespace vek {

// Decomposes the m x n matrix A. A missing w is created with n entries and a
// missing V as "Right", Rectangular, n x n. On exit A holds U, w the singular
// values and V the right singular vectors, ordered by SortSingularValues, so
// that A and V may then refer to new objects. When the iterations do not
// converge (NaN entries make them fail), it raises EvekException "problem in
// computation - solution does not converge" with the leading m x n block of
// A, w[1..n] and the leading n x n block of V set to NaN.
void SingularValueDecomp(std::unique_ptr<Tmatrix>& A, int m, int n, std::unique_ptr<TVect>& w,
                         std::unique_ptr<Tmatrix>& V);

// Orders w descending. When it is not already ordered, the columns of U (in
// A) and V move into new matrices "Left - sorted" and "Right - sorted" that
// replace the old ones.
void SortSingularValues(std::unique_ptr<Tmatrix>& A, std::unique_ptr<Tmatrix>& V, int m, int n, TVect& w);

}  // namespace vek
