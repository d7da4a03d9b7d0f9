#include "Products.h"

#include <algorithm>
#include <functional>

#include <vector>

#include "Gemm.h"
#include "Storage.h"
#include "core/EvekException.h"

namespace vek {

namespace {

enum class Op { AB, AtB, ABt };

struct Shape {
    int m, n, k;
};

Shape shapeOf(Op op, const Tmatrix& A, const Tmatrix& B) {
    switch (op) {
        case Op::AB:
            if (A.nCols() != B.nRows()) throw EvekException("Matrix operation (A*B) not defined");
            return {A.nRows(), B.nCols(), A.nCols()};
        case Op::AtB:
            if (A.nRows() != B.nRows()) throw EvekException("Matrix operation (At*B) not defined");
            return {A.nCols(), B.nCols(), A.nRows()};
        case Op::ABt:
        default:
            if (A.nCols() != B.nCols()) throw EvekException("Matrix operation (A*Bt) not defined");
            return {A.nRows(), B.nRows(), A.nCols()};
    }
}

const char* resultName(Op op) {
    switch (op) {
        case Op::AB: return "A*B=C";
        case Op::AtB: return "At*B=C";
        default: return "A*Bt=C";
    }
}

// The product's first `rows` rows into c (row stride ldc), each element a
// running sum from 0 in ascending order of the summation index.
void productRows(Op op, const Shape& s, const detail::FullRead& a, const detail::FullRead& b, int rows, double* c,
                 int ldc) {
    detail::GemmSet(rows, s.n, s.k, a.data(), a.ld(), op == Op::AtB, b.data(), b.ld(), op == Op::ABt, c, ldc);
}

Tmatrix multiply(Op op, const Tmatrix& A, const Tmatrix& B) {
    const Shape s = shapeOf(op, A, B);
    // Operands are read whole: the first element an element loop could not reach is reported.
    if (op == Op::AtB)
        detail::RequireGet(A, s.k, s.m);
    else
        detail::RequireGet(A, s.m, s.k);
    if (op == Op::ABt)
        detail::RequireGet(B, s.n, s.k);
    else
        detail::RequireGet(B, s.k, s.n);
    const detail::FullRead a(A), b(B);
    // Products are short next to the computations that use them: no progress of their own.
    Tmatrix C(resultName(op), Tkind::Rectangular, s.m, s.n);
    if (s.m > 0 && s.n > 0) productRows(op, s, a, b, s.m, C.data(), s.n);
    return C;
}

}  // namespace

Tmatrix MultAB(const Tmatrix& A, const Tmatrix& B) { return multiply(Op::AB, A, B); }
Tmatrix MultAtB(const Tmatrix& A, const Tmatrix& B) { return multiply(Op::AtB, A, B); }
Tmatrix MultABt(const Tmatrix& A, const Tmatrix& B) { return multiply(Op::ABt, A, B); }

std::vector<double> RowMajorProduct(int m, int n, int k, const double* a, int lda, bool transA, const double* b,
                                    int ldb, bool transB) {
    std::vector<double> c(static_cast<std::size_t>(m) * n);
    if (m > 0 && n > 0) detail::GemmSet(m, n, k, a, lda, transA, b, ldb, transB, c.data(), n);
    return c;
}

std::vector<double> RowMajorProduct(int m, int n, int k, const double* a, int lda, bool transA, const double* b,
                                    int ldb, bool transB, ProgressSpan progress) {
    // Added onto zeros, term by term as GemmSet adds them: the same sums.
    std::vector<double> c(static_cast<std::size_t>(m) * n, 0.0);
    if (m <= 0 || n <= 0) return c;
    ProgressScope scope(progress, m);
    // Groups of a few million multiply-adds at least, so that a point comes
    // well within a second on any machine but costs nothing measurable.
    const int group =
        std::max(512, static_cast<int>(std::min<long long>(m, (1LL << 32) / std::max<long long>(1LL * n * k, 1))));
    const std::function<void(int)> onRows = [&](int rows) { scope.Set(rows); };
    detail::Gemm(m, n, k, a, lda, transA, b, ldb, transB, c.data(), n, false, group, &onRows);
    return c;
}

}  // namespace vek
