// Tmatrix: packed and full storage, index checks, copies and listing.
#include <gtest/gtest.h>

#include <algorithm>

#include <memory>
#include <sstream>

#include "TestSupport.h"
#include "core/Matrix.h"

namespace vek {
namespace {

using test::MessageOf;
using test::Numbered;
using test::Report;
using test::Rows2x2;

// Pads on the left; a text already as wide as asked comes back whole. That check also keeps width
// - s.size(), an unsigned difference, from wrapping to a huge count.
std::string Pad(const std::string& s, int width) {
    return s.size() >= static_cast<std::size_t>(width) ? s : std::string(width - s.size(), ' ') + s;
}

TEST(MatrixStorageTest, CreationDefaults) {
    // A packed matrix is sized by its rows: 3 * 4 / 2 = 6 cells, whatever the column count of 7
    // says. A full matrix, even of a symmetric kind, reports 0 packed cells.
    Tmatrix half("H", Tkind::HalfdSymmetric, 3, 7);
    EXPECT_EQ(half.nn(), 6);
    EXPECT_EQ(half.nCols(), 7);
    EXPECT_FALSE(half.nc());
    EXPECT_EQ(half.Missing(), 999.0);
    EXPECT_EQ(half.RowLabs(), nullptr);
    EXPECT_EQ(half.ColLabs(), nullptr);
    for (int i = 1; i <= 3; ++i)
        for (int j = 1; j <= 3; ++j) EXPECT_EQ(half.Getij(i, j), 0.0);
    Tmatrix full("F", Tkind::dSymmetric, 2, 3);
    EXPECT_EQ(full.nn(), 0);
    EXPECT_EQ(full.Getij(2, 3), 0.0);
}

TEST(MatrixStorageTest, NewMatricesAreZeroWhereverTheirStorageWasBefore) {
    // Small blocks come from the heap, large ones (over 2 MiB) are mapped;
    // each size is made again after a matrix of that size was filled and freed.
    for (int n : {3, 40, 600, 1100}) {
        // Cells are doubles, so the full form passes 2 MiB at n = 600 (2.88 MB), while the packed
        // one, with 180300 cells, does so only at 1100.
        for (Tkind kind : {Tkind::Rectangular, Tkind::HalfsSymmetric}) {
            {
                // The inner block matters: both matrices are destroyed at its end, before the new
                // one is made, so their storage can be handed out again with the old numbers in
                // it.
                Tmatrix used("used", kind, n, n);
                for (int i = 1; i <= n; i += 7) used.Putij(i, n, 5.0);
                Tmatrix copy(used);
                EXPECT_EQ(copy.Getij(1, n), 5.0);
            }
            Tmatrix fresh("fresh", kind, n, n);
            const double* p = IsPacked(kind) ? fresh.packed() : fresh.data();
            const std::size_t size =
                IsPacked(kind) ? static_cast<std::size_t>(fresh.nn()) : static_cast<std::size_t>(n) * n;
            // Reads the raw storage rather than going through Getij, so every cell is covered. The
            // cast to size_t comes before the multiplication so that n * n is not computed as an
            // int.
            EXPECT_EQ(std::count(p, p + size, 0.0), static_cast<std::ptrdiff_t>(size)) << n;
        }
    }
}

TEST(MatrixStorageTest, PackedCellsAreSharedAndStoredRowByRow) {
    Tmatrix m("H", Tkind::HalfsSymmetric, 3, 3);
    m.Putij(1, 3, 7.5);
    EXPECT_EQ(m.Getij(3, 1), 7.5);
    // The expected values are 10 * row + column of the lower triangle. For j <= i, cell (i, j)
    // lies at offset i(i - 1)/2 + j - 1, so (3, 2) is at 3 + 1 = 4, where 32 is found. Asking for
    // (2, 3) swaps the indices and reaches the same cell.
    const Tmatrix n = Numbered(Tkind::HalfdSymmetric, 3, 3);
    const double want[] = {11, 21, 22, 31, 32, 33};
    for (int k = 0; k < 6; ++k) EXPECT_EQ(n.packed()[k], want[k]) << k;
    EXPECT_EQ(n.Getij(2, 3), 32.0);
}

// Putij does not mirror a value in full storage, even for a symmetric kind; whoever fills such a
// matrix has to write both triangles.
TEST(MatrixStorageTest, FullSymmetricKindsKeepBothTriangles) {
    Tmatrix m("D", Tkind::dSymmetric, 3, 3);
    m.Putij(1, 3, 13);
    m.Putij(3, 1, 31);
    EXPECT_EQ(m.Getij(1, 3), 13.0);
    EXPECT_EQ(m.Getij(3, 1), 31.0);
}

TEST(MatrixStorageTest, BadIndicesAndKinds) {
    Tmatrix l("L matrix", Tkind::Rectangular, 3, 3);
    Tmatrix a("A", Tkind::Rectangular, 3, 3);
    Tmatrix half("H", Tkind::HalfdSymmetric, 3, 3);
    Tmatrix sym("S", Tkind::dSymmetric, 3, 3);
    // The texts are compared whole, line break included. Getij and Putij name both indices and the
    // matrix's comment, whereas geti and Puti give only the index. The last two cases use the
    // valid index 1, so it is the kind of the matrix that is refused.
    struct {
        std::function<void()> call;
        const char* message;
    } cases[] = {
        {[&] { l.Getij(0, 1); }, "subscript out of bounds in\nTMatrix.Getij: 0 1. comment = L matrix"},
        {[&] { a.Putij(2, 4, 1.0); }, "subscript out of bounds in\nTMatrix.Putij: 2 4. comment = A"},
        {[&] { half.Getij(4, 1); }, "subscript out of bounds in\nTMatrix.Getij: 4 1. comment = H"},
        {[&] { a.geti(0); }, "subscript out of bounds in\nTMatrix.Geti: 0"},
        {[&] { a.Puti(4, 1.0); }, "subscript out of bounds in\nTMatrix.Puti: 4"},
        {[&] { sym.geti(1); }, "Wrong matrix type in geti"},
        {[&] { half.Puti(1, 1.0); }, "Wrong matrix type in puti"},
    };
    for (const auto& c : cases) EXPECT_EQ(MessageOf(c.call), c.message);
    // The single index is a row, and the value goes into column 1.
    a.Puti(2, 5.0);
    EXPECT_EQ(a.Getij(2, 1), 5.0);
    EXPECT_EQ(a.geti(2), 5.0);
}

TEST(MatrixCopyTest, FullStorageCopiesElementsAndLabelsButNotTheMissingCode) {
    Tmatrix src = Numbered(Tkind::Rectangular, 2, 2, "src");
    src.setRowLabs(std::make_unique<TLabels>(TLabels{"r1", "r2"}));
    // The flag and the code are set to something other than their defaults, so the checks below
    // can tell a new matrix's false and 999 from copied values.
    src.setNc(true);
    src.setMissing(-1);
    std::unique_ptr<Tmatrix> fresh;
    src.CopyTo(fresh);
    ASSERT_TRUE(fresh);
    EXPECT_EQ(fresh->comment(), "src");
    EXPECT_EQ(fresh->Getij(2, 1), 21.0);
    ASSERT_NE(fresh->RowLabs(), nullptr);
    // The source owns its labels through a unique_ptr, so the copy needs a set of its own; a
    // shared pointer would be freed twice.
    EXPECT_NE(fresh->RowLabs(), src.RowLabs());
    EXPECT_EQ((*fresh->RowLabs())[1], "r2");
    EXPECT_EQ(fresh->ColLabs(), nullptr);
    EXPECT_FALSE(fresh->nc());
    EXPECT_EQ(fresh->Missing(), 999.0);

    // A larger destination is allowed: the source fills its upper left corner and the cells
    // outside stay as they were, here 0. Too few columns or too few rows raise.
    Tmatrix bigger("big", Tkind::Rectangular, 3, 4);
    src.CopyTo(bigger);
    EXPECT_EQ(bigger.Getij(1, 2), 12.0);
    EXPECT_EQ(bigger.Getij(2, 2), 22.0);
    EXPECT_EQ(bigger.Getij(2, 3), 0.0);

    Tmatrix narrow("narrow", Tkind::Rectangular, 2, 1);
    EXPECT_THROW(src.CopyTo(narrow), EvekException);
    Tmatrix shallow("shallow", Tkind::Rectangular, 1, 2);
    EXPECT_THROW(src.CopyTo(shallow), EvekException);
}

// A packed destination has no full storage to receive a full matrix.
TEST(MatrixCopyTest, FullStorageIntoPackedDestinationIsRefused) {
    // Both matrices are 3 by 3, so the refusal can only come from the form of storage.
    Tmatrix src = Numbered(Tkind::Rectangular, 3, 3);
    Tmatrix packed("P", Tkind::HalfdSymmetric, 3, 3);
    EXPECT_THROW(src.CopyTo(packed), EvekException);
}

TEST(MatrixCopyTest, PackedStorageExpandsCopiesOrGivesNothing) {
    const Tmatrix half = Numbered(Tkind::HalfdSymmetric, 3, 3);
    Tmatrix rect("R", Tkind::Rectangular, 3, 3);
    // Expanding writes each packed cell to both sides of the diagonal, so (1, 3) and (3, 1) both
    // hold 31.
    half.CopyTo(rect);
    EXPECT_EQ(rect.Getij(1, 3), 31.0);
    EXPECT_EQ(rect.Getij(3, 1), 31.0);
    EXPECT_EQ(rect.Getij(2, 2), 22.0);

    Tmatrix otherHalf("P", Tkind::HalfsSymmetric, 3, 3);
    half.CopyTo(otherHalf);
    EXPECT_EQ(otherHalf.Getij(3, 2), 32.0);

    // For a full symmetric destination the copy does nothing and does not raise: the nine zeros
    // are those of the new matrix. A caller gets no sign that no data arrived.
    Tmatrix fullSym("S", Tkind::dSymmetric, 3, 3);
    half.CopyTo(fullSym);
    for (int i = 1; i <= 3; ++i)
        for (int j = 1; j <= 3; ++j) EXPECT_EQ(fullSym.Getij(i, j), 0.0);

    Tmatrix smallHalf("p", Tkind::HalfdSymmetric, 2, 2);
    EXPECT_THROW(half.CopyTo(smallHalf), EvekException);
}

TEST(MatrixArithmeticTest, TransposeSumScaleFill) {
    const Tmatrix a = Numbered(Tkind::Rectangular, 2, 3);
    Tmatrix t("T", Tkind::Rectangular, 3, 2);
    // Cell (1, 3) of the 2 by 3 source, 13, moves to (3, 1), so the destination needs at least
    // three rows.
    a.TransposeTo(t);
    EXPECT_EQ(t.Getij(3, 1), 13.0);
    EXPECT_EQ(t.Getij(1, 2), 21.0);
    Tmatrix tooSmall("T", Tkind::Rectangular, 2, 2);
    EXPECT_THROW(a.TransposeTo(tooSmall), EvekException);

    Tmatrix b = Numbered(Tkind::Rectangular, 2, 3);
    // Sum adds in place: 23 + 23 = 46, and halving gives 23 again. The 3 by 2 matrix t has as many
    // cells as b but another shape, which is enough to be refused.
    b.Sum(a);
    EXPECT_EQ(b.Getij(2, 3), 46.0);
    b.ScalarMult(0.5);
    EXPECT_EQ(b.Getij(2, 3), 23.0);
    EXPECT_THROW(b.Sum(t), EvekException);

    Tmatrix h = Numbered(Tkind::HalfdSymmetric, 3, 3);
    h.Sum(Numbered(Tkind::HalfdSymmetric, 3, 3));
    EXPECT_EQ(h.Getij(1, 3), 62.0);
    h.setNc(true);
    // After fill every cell reads 0 although 5 is passed, so the argument is not a cell value. The
    // nc flag set just before is cleared as well.
    h.fill(5);
    b.fill(5);
    EXPECT_FALSE(h.nc());
    for (int i = 1; i <= 3; ++i)
        for (int j = 1; j <= 3; ++j) EXPECT_EQ(h.Getij(i, j), 0.0);
    EXPECT_EQ(b.Getij(2, 3), 0.0);
}

// Shapes where the packed triangle does not cover what is asked for must
// raise, not reach past the storage.
TEST(MatrixArithmeticTest, TransposeIntoTooNarrowPackedTriangleRaises) {
    // The transposed matrix has 2 rows and 3 columns, but a triangle of 2 rows has only 3 cells.
    // Its cell (2, 3) would be that of (3, 2) at offset 4, beyond the end. Reading from such a
    // triangle, as with wide below, meets the same limit.
    const Tmatrix a = Numbered(Tkind::Rectangular, 3, 2);
    Tmatrix packed("P", Tkind::HalfdSymmetric, 2, 3);
    EXPECT_THROW(a.TransposeTo(packed), EvekException);
    const Tmatrix wide("W", Tkind::HalfdSymmetric, 2, 3);
    Tmatrix dest("D", Tkind::Rectangular, 3, 2);
    EXPECT_THROW(wide.TransposeTo(dest), EvekException);
}

TEST(MatrixPrintTest, TwoByTwoLayout) {
    Report r;
    // Each column takes the width of 5 and one blank, so the rule has 2 * 6 = 12 dashes. The
    // listing opens with an empty line, the title and another empty line, and a line with a single
    // blank ends the block.
    Rows2x2().print(r.Proc(), 5, 2);
    EXPECT_EQ(r.lines, (std::vector<std::string>{"", "M", "", "      |    1     2 ", "      |------------",
                                                 "    1 | 1.00  2.00 ", "    2 | 3.00  4.00 ", " "}));
}

TEST(MatrixPrintTest, ColumnsPerBlockFollowTheWidth) {
    // The expected counts fit 72 characters shared out at width + 1 per column: 72 / 9 = 8 and 72
    // / 11 = 6. Width 1 is shown as 3, giving 72 / 4 = 18, and for width 100, where the division
    // gives 0, two columns are still expected.
    struct {
        int width;
        int perBlock;
    } cases[] = {{10, 6}, {8, 8}, {100, 2}, {1, 18}};
    const Tmatrix m("wide", Tkind::Rectangular, 1, 20);
    for (const auto& c : cases) {
        Report r;
        m.print(r.Proc(), c.width, 1);
        const int shownWidth = std::max(c.width, 3);
        const std::string firstHeader = r.lines.at(3);
        std::istringstream in(firstHeader.substr(firstHeader.find('|') + 1));
        // Reading stops at the end of the header, so count ends as the number of columns in the
        // first block, and their numbers must run from 1 without a gap.
        int number = 0, count = 0;
        while (in >> number) EXPECT_EQ(number, ++count);
        EXPECT_EQ(count, c.perBlock) << c.width;
        // Rounds up, so 20 columns at 6 per block make 4 blocks. With one row each block has four
        // lines (header, rule, row, closing line), which after the three opening lines gives 19.
        const int blocks = (20 + c.perBlock - 1) / c.perBlock;
        EXPECT_EQ(r.lines.size(), static_cast<std::size_t>(3 + 4 * blocks)) << c.width;
        EXPECT_EQ(r.lines.at(4),
                  std::string(shownWidth + 1, ' ') + "|" + std::string((shownWidth + 1) * c.perBlock, '-'));
    }
}

TEST(MatrixPrintTest, SymmetricKindsShowTheLowerTriangleOnly) {
    Report r;
    Numbered(Tkind::dSymmetric, 3, 3, "D").print(r.Proc(), 4, 0);
    EXPECT_EQ(r.lines, (std::vector<std::string>{"", "D", "", "     |   1    2    3 ", "     |---------------",
                                                 "   1 |  11 ", "   2 |  21   22 ", "   3 |  31   32   33 ", " "}));

    // Width 30 gives 2 columns per block; the second block starts at row 3.
    r.lines.clear();
    Numbered(Tkind::HalfdSymmetric, 3, 3, "H").print(r.Proc(), 30, 0);
    // Three opening lines, then a block of header, rule, three rows and closing line, then one of
    // header, rule, one row and closing line. Rows 1 and 2 have nothing at or below the diagonal
    // in column 3, so the second block leaves them out.
    ASSERT_EQ(r.lines.size(), 3u + 6u + 4u);
    EXPECT_EQ(r.lines[7], Pad("3", 30) + " |" + Pad("31", 30) + " " + Pad("32", 30) + " ");
    EXPECT_EQ(r.lines[9], Pad(" ", 30) + " |" + Pad("3", 30) + " ");
    EXPECT_EQ(r.lines[11], Pad("3", 30) + " |" + Pad("33", 30) + " ");
}

TEST(MatrixPrintTest, LabelsReplaceNumbers) {
    Tmatrix m = Rows2x2();
    m.setRowLabs(std::make_unique<TLabels>(TLabels{"r1", "r2"}));
    m.setColLabs(std::make_unique<TLabels>(TLabels{"a", "b"}));
    Report r;
    m.print(r.Proc(), 5, 1);
    EXPECT_EQ(r.lines[3], "      |    a     b ");
    EXPECT_EQ(r.lines[5], "   r1 |  1.0   2.0 ");
    // A callback holding no function must be accepted; an exception here would fail the test.
    m.print(AddProc(), 5, 1);
}

// A symmetric matrix with more rows than columns has no cells for the
// triangle's far end; listing it must raise, not read past the storage.
TEST(MatrixPrintTest, TriangleBeyondTheColumnsRaises) {
    const Tmatrix tall("T", Tkind::dSymmetric, 3, 2);
    Report r;
    EXPECT_THROW(tall.print(r.Proc(), 5, 1), EvekException);
}

}  // namespace
}  // namespace vek
