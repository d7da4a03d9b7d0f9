/*
 * Checks index ranges once per operation and gives kernels a plain row-major view of a matrix. A
 * failed check calls the matrix's or vector's own accessor with the first bad index, so the
 * accessor's own error comes out. FullRead points at full storage directly and expands packed
 * storage into its own copy.
 */
#include "Storage.h"

#include <algorithm>
#include <stdexcept>

#include "core/EvekException.h"

namespace vek::detail {

int UsableCols(const Tmatrix& m) { return IsPacked(m.kind()) ? std::min(m.nRows(), m.nCols()) : m.nCols(); }

// The accessors throw for these indices; the trailing throw only satisfies [[noreturn]].
void FailGet(const Tmatrix& m, int i, int j) {
    (void)m.Getij(i, j);
    throw std::logic_error("index unexpectedly valid");
}
void FailPut(Tmatrix& m, int i, int j) {
    m.Putij(i, j, 0.0);
    throw std::logic_error("index unexpectedly valid");
}
void FailGet(const TVect& v, int i) {
    (void)v.geti(i);
    throw std::logic_error("index unexpectedly valid");
}
void FailPut(TVect& v, int i) {
    v.Puti(i, 0.0);
    throw std::logic_error("index unexpectedly valid");
}
void FailGet(const TiVect& v, int i) {
    (void)v.geti(i);
    throw std::logic_error("index unexpectedly valid");
}
void FailPut(TiVect& v, int i) {
    v.Puti(i, 0);
    throw std::logic_error("index unexpectedly valid");
}

void RequireGet(const Tmatrix& m, int rows, int cols) {
    if (rows <= 0 || cols <= 0) return;
    // Columns are tested before rows because a row-by-row loop meets a missing column while still
    // in row 1: a 4 x 4 request on a full 3 x 3 matrix reports (1,4), not (4,1).
    if (cols > UsableCols(m)) FailGet(m, 1, UsableCols(m) + 1);
    if (rows > m.nRows()) FailGet(m, m.nRows() + 1, 1);
}

void RequirePut(Tmatrix& m, int rows, int cols) {
    if (rows <= 0 || cols <= 0) return;
    if (cols > UsableCols(m)) FailPut(m, 1, UsableCols(m) + 1);
    if (rows > m.nRows()) FailPut(m, m.nRows() + 1, 1);
}

void FailNoConvergence() { throw EvekException("problem in computation - solution does not converge"); }

void RequireFullStorage(const Tmatrix& m, const char* operation) {
    if (IsPacked(m.kind())) throw EvekException(std::string("Wrong matrix type in ") + operation);
}

FullRead::FullRead(const Tmatrix& m) {
    if (!IsPacked(m.kind())) {
        // No copy is made here, so the view is valid only as long as the matrix keeps its storage.
        p_ = m.data();
        ld_ = m.nCols();
        return;
    }
    const int n = m.nRows(), c = UsableCols(m);
    copy_.resize(static_cast<std::size_t>(n) * std::max(c, 0));
    // Getij takes 1-based indices and the copy is 0-based with row stride c.
    for (int i = 1; i <= n; ++i)
        for (int j = 1; j <= c; ++j) copy_[static_cast<std::size_t>(i - 1) * c + (j - 1)] = m.Getij(i, j);
    p_ = copy_.data();
    ld_ = c;
}

}  // namespace vek::detail
