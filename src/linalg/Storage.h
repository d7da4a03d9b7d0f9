#pragma once
// Internal helpers: index checks done once at the boundary of an operation,
// raising exactly the error the checked accessor would raise for the first
// element out of range, the error of a decomposition that does not converge,
// and plain row-major views of the storage.
#include <vector>

#include "core/Matrix.h"
#include "core/Vectors.h"

namespace vek::detail {

// Columns reachable through Getij (packed symmetric storage is square).
int UsableCols(const Tmatrix& m);

// Raise the accessor's own subscript error for an index known to be bad.
[[noreturn]] void FailGet(const Tmatrix& m, int i, int j);
[[noreturn]] void FailPut(Tmatrix& m, int i, int j);
[[noreturn]] void FailGet(const TVect& v, int i);
[[noreturn]] void FailPut(TVect& v, int i);
[[noreturn]] void FailGet(const TiVect& v, int i);
[[noreturn]] void FailPut(TiVect& v, int i);

// The leading rows x cols block must exist; the error names the first
// missing element in row order, as an element-by-element loop would meet it.
void RequireGet(const Tmatrix& m, int rows, int cols);
void RequirePut(Tmatrix& m, int rows, int cols);
inline void RequireGet(const TVect& v, int n) {
    if (n > v.n()) FailGet(v, v.n() + 1);
}
inline void RequirePut(TVect& v, int n) {
    if (n > v.n()) FailPut(v, v.n() + 1);
}
inline void RequireGet(const TiVect& v, int n) {
    if (n > v.n()) FailGet(v, v.n() + 1);
}
inline void RequirePut(TiVect& v, int n) {
    if (n > v.n()) FailPut(v, v.n() + 1);
}

// The error of an iteration that does not settle within its limit.
[[noreturn]] void FailNoConvergence();

// Matrices worked on in place need full row-major storage.
void RequireFullStorage(const Tmatrix& m, const char* operation);

// Read-only row-major view: the matrix's own storage, or an expanded copy of
// packed symmetric storage.
class FullRead {
public:
    explicit FullRead(const Tmatrix& m);
    const double* data() const { return p_; }
    int ld() const { return ld_; }

private:
    std::vector<double> copy_;
    const double* p_ = nullptr;
    int ld_ = 0;
};

}  // namespace vek::detail
