/*
 * Holds reals either as full row-major rows or as the packed lower triangle of a symmetric matrix,
 * with the kind deciding which of two vectors is filled. Single values pass through Getij and
 * Putij, which check the 1-based subscripts and then use the unchecked cell. Whole-matrix
 * operations compare sizes first and then mostly work on the storage directly. TmatrixRows turns a
 * packed triangle back into full rows, keeping one block of them between calls.
 */
#include "Matrix.h"

#include <algorithm>

#include "EvekException.h"
#include "Format.h"

namespace vek {

namespace {

// Offset of a 1-based pair in the triangle stored row by row. The swap makes (i, j) and (j, i) the
// same element: (2, 3) becomes row 3, column 2, and 2 + 3*2/2 - 1 gives offset 4.
std::size_t packedIndex(int i, int j) {
    if (i < j) std::swap(i, j);
    return static_cast<std::size_t>(j) + static_cast<std::size_t>(i) * static_cast<std::size_t>(i - 1) / 2 - 1;
}

// Both factors are widened before the product, so 50000 by 50000 does not overflow an int.
std::size_t fullSize(int r, int c) {
    if (r < 0 || c < 0) throw ERangeError("Range check error: negative matrix size");
    return static_cast<std::size_t>(r) * static_cast<std::size_t>(c);
}

// Diagonal included: 4 rows take 4*5/2 = 10 values.
std::size_t halfSize(int r) {
    if (r < 0) throw ERangeError("Range check error: negative matrix size");
    return static_cast<std::size_t>(r) * static_cast<std::size_t>(r + 1) / 2;
}

}  // namespace

Tmatrix::Tmatrix(const std::string& comment, Tkind kind, int nRows, int nCols)
    : Fcomment(comment), Fkind(kind), FnRows(nRows), FnCols(nCols) {
    // A packed matrix is sized by its rows alone; nCols is kept for the bounds checks, so here it
    // only has to be non-negative.
    if (IsPacked(kind)) {
        FSymMatrix = ZeroedVector<double>(halfSize(nRows));
        Fnn = static_cast<int>(FSymMatrix.size());
        if (nCols < 0) throw ERangeError("Range check error: negative matrix size");
    } else {
        Fmatrix = ZeroedVector<double>(fullSize(nRows, nCols));
    }
}

// The labels are held by unique_ptr, so they must be cloned by hand; a matrix without labels
// yields a copy without them. A new field has to be added to this list too.
Tmatrix::Tmatrix(const Tmatrix& other)
    : Fcomment(other.Fcomment),
      Fkind(other.Fkind),
      Fmatrix(other.Fmatrix),
      FSymMatrix(other.FSymMatrix),
      FnRows(other.FnRows),
      FnCols(other.FnCols),
      Fnn(other.Fnn),
      Fnc(other.Fnc),
      Fmissing(other.Fmissing),
      FRowLabs(other.FRowLabs ? std::make_unique<TLabels>(*other.FRowLabs) : nullptr),
      FColLabs(other.FColLabs ? std::make_unique<TLabels>(*other.FColLabs) : nullptr) {}

Tmatrix& Tmatrix::operator=(const Tmatrix& other) {
    if (this != &other) {
        // The copy is finished before anything here changes, so a failed allocation leaves this
        // matrix as it was.
        Tmatrix copy(other);
        *this = std::move(copy);
    }
    return *this;
}

// No bounds check: callers must have checked i and j. With 4 columns, (2, 3) is found at 1*4 + 2 =
// 6.
double& Tmatrix::cell(int i, int j) {
    if (IsPacked(Fkind)) return FSymMatrix[packedIndex(i, j)];
    return Fmatrix[static_cast<std::size_t>(i - 1) * static_cast<std::size_t>(FnCols) +
                   static_cast<std::size_t>(j - 1)];
}

// The cast only reuses the index arithmetic; the value is read and nothing is written.
double Tmatrix::cell(int i, int j) const { return const_cast<Tmatrix*>(this)->cell(i, j); }

double Tmatrix::Getij(int i, int j) const {
    // For a packed matrix both subscripts must also stay within the rows, since the triangle has
    // no element beyond them even when nCols is larger.
    if (i < 1 || i > FnRows || j < 1 || j > FnCols || (IsPacked(Fkind) && (i > FnRows || j > FnRows)))
        throw EvekException("subscript out of bounds in\nTMatrix.Getij: " +
                            Format("%d %d. comment = %s", i, j, Fcomment));
    return cell(i, j);
}

// In packed storage one write sets both (i, j) and (j, i); in the full symmetric kinds the mirror
// cell is left for the caller to set.
void Tmatrix::Putij(int i, int j, double x) {
    if (i < 1 || i > FnRows || j < 1 || j > FnCols || (IsPacked(Fkind) && (i > FnRows || j > FnRows)))
        throw EvekException("subscript out of bounds in\nTMatrix.Putij: " +
                            Format("%d %d. comment = %s", i, j, Fcomment));
    cell(i, j) = x;
}

// Reads a rectangular matrix as a vector, namely its first column; further columns are ignored.
double Tmatrix::geti(int i) const {
    if (Fkind != Tkind::Rectangular) throw EvekException("Wrong matrix type in geti");
    if (i < 1 || i > FnRows || FnCols < 1)
        throw EvekException("subscript out of bounds in\nTMatrix.Geti: " + std::to_string(i));
    return cell(i, 1);
}

void Tmatrix::Puti(int i, double x) {
    if (Fkind != Tkind::Rectangular) throw EvekException("Wrong matrix type in puti");
    if (i < 1 || i > FnRows || FnCols < 1)
        throw EvekException("subscript out of bounds in\nTMatrix.Puti: " + std::to_string(i));
    cell(i, 1) = x;
}

// Only an empty pointer gets a new matrix of this shape. An existing destination keeps its own
// kind and size and must be able to take the values.
void Tmatrix::CopyTo(std::unique_ptr<Tmatrix>& dest) const {
    if (!dest) dest = std::make_unique<Tmatrix>(Fcomment, Fkind, FnRows, FnCols);
    CopyTo(*dest);
}

void Tmatrix::CopyTo(Tmatrix& dest) const {
    if (!IsPacked(Fkind)) {
        // Full storage goes only into full storage.
        if (IsPacked(dest.Fkind)) throw EvekException("Wrong matrix type in CopyTo");
        // The row copies below are unchecked, so a destination that is too small has to be stopped
        // here, by the exception Putij throws. Copying 5 by 3 into 3 by 3 reports cell 4 3.
        if (dest.FnRows < FnRows || dest.FnCols < FnCols) {
            // Report the first cell the destination cannot hold.
            dest.Putij(std::min(FnRows, std::max(dest.FnRows + 1, 1)), FnCols, 0.0);
            dest.Putij(FnRows, FnCols, 0.0);
        }
        // Row by row, because the two matrices may differ in row length; cells of a larger
        // destination outside the copied area keep their values.
        for (int i = 0; i < FnRows; ++i)
            std::copy_n(&Fmatrix[static_cast<std::size_t>(i) * FnCols], FnCols,
                        &dest.Fmatrix[static_cast<std::size_t>(i) * dest.FnCols]);
        // Labels replace those of the destination only where this matrix has some.
        if (FRowLabs) dest.FRowLabs = std::make_unique<TLabels>(*FRowLabs);
        if (FColLabs) dest.FColLabs = std::make_unique<TLabels>(*FColLabs);
        return;
    }
    if (dest.Fkind == Tkind::Rectangular) {
        // The destination sets the range: a smaller one receives the top left corner, and a cell
        // outside the source makes Getij throw.
        for (int i = 1; i <= dest.FnRows; ++i)
            for (int j = 1; j <= dest.FnCols; ++j) dest.Putij(i, j, Getij(i, j));
    } else if (IsPacked(dest.Fkind)) {
        // A smaller triangle is the front part of a larger one, so a plain copy suits a longer
        // destination: 3 rows fill the first 6 of the 10 values of 4 rows.
        if (dest.Fnn < Fnn) dest.Putij(FnRows, FnRows, 0.0);
        std::copy(FSymMatrix.begin(), FSymMatrix.end(), dest.FSymMatrix.begin());
    }
    // A full symmetric destination receives nothing from packed storage.
}

// A 2 by 5 matrix needs at least 5 by 2 here; otherwise Putij throws for the far corner before any
// cell is written. The destination must be another matrix, since cells are overwritten while the
// source is still being read.
void Tmatrix::TransposeTo(Tmatrix& dest) const {
    if (dest.FnRows < FnCols || dest.FnCols < FnRows) dest.Putij(FnCols, FnRows, 0.0);
    if (IsPacked(Fkind) || IsPacked(dest.Fkind)) {
        // A packed triangle may not hold every (i, j) the sizes allow.
        for (int i = 1; i <= FnRows; ++i)
            for (int j = 1; j <= FnCols; ++j) dest.Putij(j, i, Getij(i, j));
        return;
    }
    for (int i = 1; i <= FnRows; ++i)
        for (int j = 1; j <= FnCols; ++j) dest.cell(j, i) = cell(i, j);
}

void Tmatrix::Sum(const Tmatrix& a) {
    // Only the storage form and the size have to agree, not the exact kind: equal layouts let the
    // values be added position by position.
    if (IsPacked(Fkind) != IsPacked(a.Fkind) || a.FnRows != FnRows || (!IsPacked(Fkind) && a.FnCols != FnCols))
        throw EvekException("Matrix operation (Sum) not defined");
    ZeroedVector<double>& mine = IsPacked(Fkind) ? FSymMatrix : Fmatrix;
    const ZeroedVector<double>& theirs = IsPacked(Fkind) ? a.FSymMatrix : a.Fmatrix;
    for (std::size_t k = 0; k < mine.size(); ++k) mine[k] += theirs[k];
}

// The constructor fills just one of the two vectors, so the loop over the other does nothing and
// the kind needs no test.
void Tmatrix::ScalarMult(double x) {
    for (double& v : Fmatrix) v *= x;
    for (double& v : FSymMatrix) v *= x;
}

void Tmatrix::fill(double) {
    std::fill(Fmatrix.begin(), Fmatrix.end(), 0.0);
    std::fill(FSymMatrix.begin(), FSymMatrix.end(), 0.0);
    Fnc = false;
}

void Tmatrix::print(const AddProc& add, int width, int decimal) const {
    if (!add) return;
    width = std::max(width, 3);
    const int pitch = width + 1;
    // Columns that fit in about 75 characters, but at least two: width 9 gives a pitch of 10 and 7
    // columns, so 16 columns print as 1-7, 8-14 and 15-16.
    const int perBlock = std::max(75 / pitch, 2);
    const bool symmetric = Fkind != Tkind::Rectangular;
    const int shown = symmetric ? FnRows : FnCols;
    add("");
    add(Fcomment);
    add("");
    for (int c = 1; c <= shown; c += perBlock) {
        const int e = std::min(c + perBlock - 1, shown);
        std::string line = Format("%*s |", width, " ");
        for (int col = c; col <= e; ++col) {
            if (FColLabs)
                line += Format("%*s ", width, col <= static_cast<int>(FColLabs->size()) ? (*FColLabs)[col - 1] : "");
            else
                line += Format("%*d ", width, col);
        }
        add(line);
        add(Format("%*s |", width, " ") + std::string(static_cast<std::size_t>(pitch * (e - c + 1)), '-'));
        // A symmetric matrix shows its lower triangle only, so rows above the block's first column
        // would be empty and are left out.
        for (int r = symmetric ? c : 1; r <= FnRows; ++r) {
            if (FRowLabs)
                line = Format("%*s |", width, r <= static_cast<int>(FRowLabs->size()) ? (*FRowLabs)[r - 1] : "");
            else
                line = Format("%*d |", width, r);
            // Stops at the diagonal: in the block 8-14, row 9 prints columns 8 and 9.
            const int last = symmetric ? std::min(r, e) : e;
            for (int col = c; col <= last; ++col) line += Format("%*.*f ", width, decimal, Getij(r, col));
            add(line);
        }
        add(" ");
    }
}

// Row r of a packed triangle is column r above the diagonal, spread over
// the whole triangle: rows are therefore made in blocks, each reading the
// triangle's rows front to back once, instead of one scattered read per value.
const double* TmatrixRows::Row(int r) {
    // Full storage needs no copy: the pointer leads straight into the matrix. The caller keeps r
    // within 1..nRows.
    if (!IsPacked(m_.kind())) return m_.data() + static_cast<std::size_t>(r - 1) * static_cast<std::size_t>(m_.nCols());
    if (m_.nCols() > m_.nRows()) {
        // Columns beyond the triangle: let the checked access say so.
        row_.resize(static_cast<std::size_t>(m_.nCols()));
        for (int c = 1; c <= m_.nCols(); ++c) row_[static_cast<std::size_t>(c - 1)] = m_.Getij(r, c);
        return row_.data();
    }
    // The initial first_ of -32 makes the first call fill a block. A block starts at the row asked
    // for, so rising rows refill once in 32 calls, while falling ones would refill each time.
    // Later changes to the matrix do not reach a block already filled.
    if (r < first_ || r >= first_ + kBlock) fillBlock(r);
    return block_.data() + static_cast<std::size_t>(r - first_) * static_cast<std::size_t>(m_.nCols());
}

// Expands up to 32 rows in two passes: the part up to the diagonal is copied from each row itself,
// the part right of it is gathered from the rows further down. Row handles nCols above nRows
// beforehand, so each column has a packed row.
void TmatrixRows::fillBlock(int first) {
    const int n = m_.nRows(), cols = m_.nCols();
    const int last = std::min(first + kBlock - 1, n);
    const double* packed = m_.packed();
    auto start = [](int row) { return static_cast<std::size_t>(row) * static_cast<std::size_t>(row - 1) / 2; };
    block_.resize(static_cast<std::size_t>(kBlock) * static_cast<std::size_t>(cols));  // every cell is set below
    first_ = first;
    for (int r = first; r <= last; ++r) {
        double* out = block_.data() + static_cast<std::size_t>(r - first) * static_cast<std::size_t>(cols);
        std::copy_n(packed + start(r), std::min(r, cols), out);
    }
    // By symmetry (r, c) is element r of packed row c. For (2, 5), row 5 starts at 10 and
    // column[1] is offset 11, as packedIndex gives. The bound c - 1 keeps to cells right of the
    // diagonal.
    for (int c = first + 1; c <= cols; ++c) {
        const double* column = packed + start(c);
        for (int r = first; r <= std::min(last, c - 1); ++r)
            block_[static_cast<std::size_t>(r - first) * static_cast<std::size_t>(cols) +
                   static_cast<std::size_t>(c - 1)] = column[r - 1];
    }
}

}  // namespace vek
