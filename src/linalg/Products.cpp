#include "Products.h"

#include <algorithm>
#include <functional>
#include <vector>

#include "Gemm.h"
#include "Storage.h"
#include "core/EvekException.h"
#include "core/ZeroedStorage.h"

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

double element(Op op, const detail::FullRead& a, const detail::FullRead& b, int k, int i, int j) {
    double sum = 0.0;
    for (int p = 0; p < k; ++p) {
        const double x = op == Op::AtB ? a.data()[static_cast<std::size_t>(p) * a.ld() + i]
                                       : a.data()[static_cast<std::size_t>(i) * a.ld() + p];
        const double y = op == Op::ABt ? b.data()[static_cast<std::size_t>(j) * b.ld() + p]
                                       : b.data()[static_cast<std::size_t>(p) * b.ld() + j];
        sum += x * y;
    }
    return sum;
}

void multiply(Op op, const Tmatrix& A, const Tmatrix& B, Tmatrix& C, const Shape& s) {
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

    // Rows that fit into C are written; an element-by-element loop would stop at the first that does not.
    const int cCols = detail::UsableCols(C);
    const int rowsFit = s.n <= cCols ? std::min(s.m, C.nRows()) : 0;
    const bool direct = !IsPacked(C.kind()) && &C != &A && &C != &B;

    // Products are short next to the computations that use them: no progress of their own.
    ZeroedVector<double> temp;
    if (rowsFit > 0) {
        if (direct) {
            productRows(op, s, a, b, rowsFit, C.data(), C.nCols());
        } else {
            // Aliased or packed result: every row is computed before any is stored.
            temp.resize(static_cast<std::size_t>(rowsFit) * s.n);
            productRows(op, s, a, b, rowsFit, temp.data(), s.n);
        }
    }
    if (!direct && rowsFit > 0)
        for (int i = 1; i <= rowsFit; ++i)
            for (int j = 1; j <= s.n; ++j) C.Putij(i, j, temp[static_cast<std::size_t>(i - 1) * s.n + (j - 1)]);
    if (rowsFit == s.m) return;
    if (s.n > cCols && C.nRows() >= 1) {
        std::vector<double> row(static_cast<std::size_t>(cCols));
        for (int j = 0; j < cCols; ++j) row[j] = element(op, a, b, s.k, 0, j);
        for (int j = 0; j < cCols; ++j) C.Putij(1, j + 1, row[j]);
        detail::FailPut(C, 1, cCols + 1);
    }
    detail::FailPut(C, rowsFit + 1, 1);
}

void multiply(Op op, const Tmatrix& A, const Tmatrix& B, std::unique_ptr<Tmatrix>& C) {
    const Shape s = shapeOf(op, A, B);
    if (!C) C = std::make_unique<Tmatrix>(resultName(op), Tkind::Rectangular, s.m, s.n);
    multiply(op, A, B, *C, s);
}

}  // namespace

void MultAB(const Tmatrix& A, const Tmatrix& B, std::unique_ptr<Tmatrix>& C) { multiply(Op::AB, A, B, C); }
void MultAB(const Tmatrix& A, const Tmatrix& B, Tmatrix& C) { multiply(Op::AB, A, B, C, shapeOf(Op::AB, A, B)); }
void MultAtB(const Tmatrix& A, const Tmatrix& B, std::unique_ptr<Tmatrix>& C) { multiply(Op::AtB, A, B, C); }
void MultAtB(const Tmatrix& A, const Tmatrix& B, Tmatrix& C) { multiply(Op::AtB, A, B, C, shapeOf(Op::AtB, A, B)); }
void MultABt(const Tmatrix& A, const Tmatrix& B, std::unique_ptr<Tmatrix>& C) { multiply(Op::ABt, A, B, C); }
void MultABt(const Tmatrix& A, const Tmatrix& B, Tmatrix& C) { multiply(Op::ABt, A, B, C, shapeOf(Op::ABt, A, B)); }

}  // namespace vek
