// The matrix writers: layouts by extension, the reversed layout and the
// eigenvalue file.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <sstream>

#include "../core/TestSupport.h"
#include "core/Matrix.h"
#include "core/Vectors.h"
#include <cmath>
#include <functional>
#include <limits>

#include "core/Specimen.h"
#include "io/CsvTable.h"
#include "io/MatrixWriter.h"
#include "io/PointsWriter.h"

namespace vek {
namespace {

using test::Lines;
using test::FirstLine;
using test::MessageOf;
using test::Numbered;
using test::Rows2x2;
using test::ReadText;
using test::TempDir;
using test::WriteText;

// Counts the blank-separated words of the lines from index from on. Extraction skips white space,
// so the blank the writer leaves at a line's end adds nothing, while an empty line would show up
// as 0.
std::vector<int> TokensPerLine(const std::vector<std::string>& lines, std::size_t from) {
    std::vector<int> counts;
    for (std::size_t k = from; k < lines.size(); ++k) {
        std::istringstream in(lines[k]);
        std::string t;
        int n = 0;
        while (in >> t) ++n;
        counts.push_back(n);
    }
    return counts;
}

class MatrixWriterTest : public test::SeparatorTest {
protected:
    void SetUp() override { SetDecimalSeparator('.'); }
    // Belongs to the fixture, which is built anew for each test. Tests that compare Entries()
    // depend on the directory being empty at the start.
    TempDir dir;
};

TEST_F(MatrixWriterTest, DxmOfSymmetricKindsWritesTheLowerTriangle) {
    Tmatrix half("dist", Tkind::HalfdSymmetric, 3, 3);
    double v = 1;
    // Fills the triangle row by row with 1, then 2 3, then 4 5 6, the same order in which the file
    // must list them.
    for (int i = 1; i <= 3; ++i)
        for (int j = 1; j <= i; ++j) half.Putij(i, j, v++);
    WriteMatrixFile(half, dir.File("dist.dxm"));
    EXPECT_EQ(ReadText(dir.File("dist.dxm")),
              "\" dist\n2 3 3 0\n1.00000000000000E+000 \n2.00000000000000E+000 3.00000000000000E+000 \n"
              "4.00000000000000E+000 5.00000000000000E+000 6.00000000000000E+000 \n");
    // Numbered gives cell (i, j) the value 10i + j, so the file must show 11, then 21 and 22. It
    // also covers a capital extension, an empty comment and type 3 in the header, where the matrix
    // above has type 2.
    WriteMatrixFile(Numbered(Tkind::sSymmetric, 2, 2, ""), dir.File("s.DXM"));
    EXPECT_EQ(ReadText(dir.File("s.DXM")),
              "\" \n3 2 2 0\n1.10000000000000E+001 \n2.10000000000000E+001 2.20000000000000E+001 \n");
}

TEST_F(MatrixWriterTest, DxmBreaksRowsAfterEveryTenthValue) {
    // Exact multiples matter most: 10 and 20 columns must not leave an empty line after the last
    // full one, and 11 must put a single value on the second line.
    struct {
        int cols;
        std::vector<int> perLine;
    } cases[] = {{25, {10, 10, 5}}, {10, {10}}, {20, {10, 10}}, {11, {10, 1}}};
    for (const auto& c : cases) {
        Tmatrix m("row", Tkind::Rectangular, 2, c.cols);
        WriteMatrixFile(m, dir.File("row.dxm"));
        const auto lines = Lines(ReadText(dir.File("row.dxm")));
        // The matrix has two rows, so the pattern appears twice: the count of ten starts again
        // with each row, and a row begins on a new line.
        std::vector<int> want = c.perLine;
        want.insert(want.end(), c.perLine.begin(), c.perLine.end());
        EXPECT_EQ(TokensPerLine(lines, 2), want) << c.cols;
    }
}

TEST_F(MatrixWriterTest, DxmWithLabelsAndMissingValues) {
    Tmatrix m = Numbered(Tkind::Rectangular, 2, 3);
    // An empty label is replaced by Row_2. The column labels are one short for three columns, and
    // the absent one becomes Col_3, so the number of labels in the file agrees with its header.
    m.setRowLabs(std::make_unique<TLabels>(TLabels{"a", ""}));
    m.setColLabs(std::make_unique<TLabels>(TLabels{"x", "y"}));
    // Turns the header's missing flag to 1, which makes the missing code its fifth field.
    m.setNc(true);
    m.setMissing(-99);
    WriteMatrixFile(m, dir.File("l.dxm"));
    const auto lines = Lines(ReadText(dir.File("l.dxm")));
    ASSERT_EQ(lines.size(), 6u);
    EXPECT_EQ(lines[1], "1 2L 3L 1 -9.90000000000000E+001");
    EXPECT_EQ(lines[2], "a Row_2 ");
    EXPECT_EQ(lines[3], "x y Col_3 ");
    EXPECT_EQ(lines[4], "1.10000000000000E+001 1.20000000000000E+001 1.30000000000000E+001 ");
}

TEST_F(MatrixWriterTest, MatlabLayout) {
    WriteMatrixFile(Rows2x2(), dir.File("m.m"));
    EXPECT_EQ(ReadText(dir.File("m.m")),
              "m.mMx = [1.00000000000000E+000 ,2.00000000000000E+000 \n"
              "3.00000000000000E+000 ,4.00000000000000E+000 ];\n");
    // Every kind writes its full grid; the name loses its blanks and capitals.
    Tmatrix half("H", Tkind::HalfdSymmetric, 2, 2);
    // Just three cells are stored. In the file, row 1 column 2 has to be the 2 put at (2,1),
    // mirrored across the diagonal.
    half.Putij(1, 1, 1);
    half.Putij(2, 1, 2);
    half.Putij(2, 2, 3);
    WriteMatrixFile(half, dir.File("My Half.M"));
    EXPECT_EQ(ReadText(dir.File("My Half.M")),
              "myhalf.mMx = [1.00000000000000E+000 ,2.00000000000000E+000 \n"
              "2.00000000000000E+000 ,3.00000000000000E+000 ];\n");
}

// MATLAB reads full stops only, and names that are its identifiers.
TEST_F(MatrixWriterTest, MatlabFilesRunWhateverTheSeparatorAndTheName) {
    // A hyphen becomes an underscore, dots stay as separators, and an empty part between two dots
    // becomes x. A part must begin with a letter, so 1st gets an x in front. An accented letter is
    // two bytes in UTF-8 and gives two underscores, which then need the x as well: x__t__.
    const std::pair<const char*, const char*> names[] = {
        {"m.m", "m.m"}, {"my-dist.m", "my_dist.m"}, {"1st.m", "x1st.m"}, {"a.b.m", "a.b.m"},
        {"ok_2.m", "ok_2.m"}, {"a..m", "a.x.m"}, {"\xc3\xa9t\xc3\xa9.m", "x__t__.m"}, {"", "x"},
    };
    for (const auto& [name, want] : names) EXPECT_EQ(MatlabName(name), want) << name;
    SetDecimalSeparator(',');
    // The decimal separator is a comma now, yet the numbers must keep their full stops, because
    // the comma already stands between the elements of the row.
    WriteMatrixFile(Rows2x2(), dir.File("my-dist.m"));
    EXPECT_EQ(ReadText(dir.File("my-dist.m")),
              "my_dist.mMx = [1.00000000000000E+000 ,2.00000000000000E+000 \n"
              "3.00000000000000E+000 ,4.00000000000000E+000 ];\n");
    Txy xy(1);
    xy.PutXY(1, {1.5, -2.25});
    // The points and vector writers put the name in capitals, unlike the matrix writer; the x
    // added before a leading digit stays small.
    WritePointsFile(xy, dir.File("2-ref.m"), "c");
    EXPECT_EQ(ReadText(dir.File("2-ref.m")), "x2_REF.M=[1.50000000 -2.25000000];\n");
    TVect v(1);
    v.Puti(1, 0.5);
    // Width 5 and 2 decimals: 0.50 takes four characters, so one blank comes before it.
    WriteVectorFile(v, dir.File("v.m"), 5, 2);
    EXPECT_EQ(ReadText(dir.File("v.m")), "V.M=[\n 0.50  ];\n");
}

TEST_F(MatrixWriterTest, CsvLayoutAndItsSeparatorUnderACommaDecimal) {
    // The first line is a comment with the file name in small letters. Its blank turns into an
    // underscore here, whereas the .m layout drops it.
    WriteMatrixFile(Rows2x2(), dir.File("My Mat.csv"));
    EXPECT_EQ(ReadText(dir.File("My Mat.csv")),
              "' my_mat.csv\n1.00000000000000E+000,2.00000000000000E+000\n"
              "3.00000000000000E+000,4.00000000000000E+000\n\n");
    SetDecimalSeparator(',');
    WriteMatrixFile(Rows2x2(), dir.File("c.CSV"));
    // With a decimal comma the cells are separated by a semicolon; otherwise 1,0 could not be told
    // from two cells.
    EXPECT_EQ(Lines(ReadText(dir.File("c.CSV")))[1], "1,00000000000000E+000;2,00000000000000E+000");
}

TEST_F(MatrixWriterTest, OtherExtensionsAreRefusedWithoutTouchingTheFile) {
    EXPECT_EQ(MessageOf([&] { WriteMatrixFile(Rows2x2(), dir.File("m.txt")); }),
              "Invalid file type: .TXT\n" + dir.File("m.txt") + ": give a .dxm, .nts, .csv or .m file");
    // The refusal must not leave even an empty file. Below, a file that already exists under a
    // refused extension has to keep its content.
    EXPECT_TRUE(dir.Entries().empty());
    WriteText(dir.File("m.vek"), "precious");
    EXPECT_EQ(FirstLine(MessageOf([&] { WriteMatrixFile(Rows2x2(), dir.File("m.vek")); })), "Invalid file type: .VEK");
    EXPECT_EQ(ReadText(dir.File("m.vek")), "precious");
}

TEST_F(MatrixWriterTest, ReversedLayoutReversesColumnsWithoutLabels) {
    // Holds 1 2 3 and 4 5 6, so the reversed rows must read 3 2 1 and 6 5 4.
    Tmatrix r("R", Tkind::Rectangular, 2, 3);
    for (int j = 1; j <= 3; ++j) {
        r.Putij(1, j, j);
        r.Putij(2, j, j + 3);
    }
    r.setRowLabs(std::make_unique<TLabels>(TLabels{"a", "b"}));
    // Six characters and one decimal per value, then a blank. The .txt name is accepted because
    // this layout does not depend on the extension, and the header says 2 rather than 2L although
    // row labels are set.
    WriteReversedMatrixFile(r, dir.File("r.txt"), 6, 1);
    EXPECT_EQ(ReadText(dir.File("r.txt")), "\" R\n1 2 3 0\n   3.0    2.0    1.0 \n   6.0    5.0    4.0 \n");
    r.setNc(true);
    WriteReversedMatrixFile(r, dir.File("r.txt"), 6, 1);
    // No missing value was given, so the header shows the matrix's own default, 999.
    EXPECT_EQ(Lines(ReadText(dir.File("r.txt")))[1], "1 2 3 1 9.99000000000000E+002");

    // Row i of a symmetric matrix holds i values counted back from the last column: row 1 is cell
    // (1,3), row 2 is (2,3) and (2,2), row 3 the whole row. It is not the lower triangle with its
    // rows turned round.
    WriteReversedMatrixFile(Numbered(Tkind::dSymmetric, 3, 3, "D"), dir.File("d.dxm"), 5, 0);
    EXPECT_EQ(ReadText(dir.File("d.dxm")), "\" D\n2 3 3 0\n   13 \n   23    22 \n   33    32    31 \n");
}

// A file that cannot be created is an input/output error, also for the
// layouts that are not chosen by the extension.
TEST_F(MatrixWriterTest, UnwritableFilesRaiseTheInputOutputError) {
    // One value is exactly what 4 landmarks need (4 - 3), so the last call can fail on the path
    // alone and not on the number of values.
    TVect values(1);
    EXPECT_THROW(WriteMatrixFile(Rows2x2(), dir.File("no/such/dir.dxm")), EInOutError);
    EXPECT_THROW(WriteReversedMatrixFile(Rows2x2(), dir.File("no/such/dir.txt"), 6, 1), EInOutError);
    EXPECT_THROW(WritePrincipalValuesFile(values, 4, dir.File("no/such/dir.dxm")), EInOutError);
}

// A packed triangle larger than the blocks the writer reads it in, and text
// beyond the writer's chunk: every cell of the full grid, above and below
// the diagonal, is the matrix's.
TEST_F(MatrixWriterTest, FullGridOfALargePackedTriangleHoldsEveryCell) {
    const int n = 75;
    Tmatrix m("big", Tkind::HalfdSymmetric, n, n);
    // The value spells out its own position, 75003 for cell (75,3), so a cell taken from the wrong
    // place cannot match by chance. The triangle has 75 * 76 / 2 = 2850 cells.
    for (int i = 1; i <= n; ++i)
        for (int j = 1; j <= i; ++j) m.Putij(i, j, i * 1000.0 + j);
    WriteMatrixFile(m, dir.File("big.csv"));
    WriteMatrixFile(m, dir.File("big.m"));
    const std::vector<std::string> csv = Lines(ReadText(dir.File("big.csv")));
    const std::vector<std::string> mat = Lines(ReadText(dir.File("big.m")));
    // Checked with ASSERT because the loop indexes both vectors up to n. The .csv needs one line
    // more for its comment line.
    ASSERT_GE(csv.size(), static_cast<std::size_t>(n + 1));
    ASSERT_GE(mat.size(), static_cast<std::size_t>(n));
    for (int r = 1; r <= n; ++r) {
        std::string expected;
        // Above the diagonal Getij answers from the mirrored cell, so the expected text is the
        // full row and not just the stored part.
        for (int c = 1; c <= n; ++c) expected += (c > 1 ? "," : "") + Format("%e", m.Getij(r, c));
        EXPECT_EQ(csv[static_cast<std::size_t>(r)], expected) << "row " << r;
        // The .m rows hold the same values with a blank before each comma.
        std::string matRow = mat[static_cast<std::size_t>(r - 1)];
        // Row 1 shares its line with the assignment, so everything up to the bracket is cut off.
        if (r == 1) matRow = matRow.substr(matRow.find('[') + 1);
        matRow.erase(std::remove(matRow.begin(), matRow.end(), ' '), matRow.end());
        // With the blanks gone, the last row ends in the two characters that close the matrix.
        if (r == n) matRow = matRow.substr(0, matRow.size() - 2);
        EXPECT_EQ(matRow, expected) << "row " << r;
    }
}

// A packed matrix whose column count exceeds its rows has cells outside the
// triangle; writing its full grid must raise, not read past the storage,
// and leave no file behind.
TEST_F(MatrixWriterTest, GridsBeyondThePackedTriangleRaise) {
    // The cells (1,3) and (2,3) mirror to (3,1) and (3,2), in a third row this matrix does not
    // have.
    const Tmatrix wide("W", Tkind::HalfdSymmetric, 2, 3);
    EXPECT_THROW(WriteMatrixFile(wide, dir.File("w.m")), EvekException);
    EXPECT_THROW(WriteMatrixFile(wide, dir.File("w.csv")), EvekException);
    // The reversed layout starts at the last column, so the first value it asks for is already
    // cell (1,3).
    EXPECT_THROW(WriteReversedMatrixFile(wide, dir.File("w.dxm"), 6, 1), EvekException);
    EXPECT_TRUE(dir.Entries().empty());
}

TEST_F(MatrixWriterTest, PrincipalValuesFileHoldsTheFirstNlmMinusThreeValues) {
    TVect values(4);
    // Six landmarks give 6 - 3 = 3 values, so the header says 3 rows and the 99 must not appear.
    // The values are ten characters wide with seven decimals: 12.5000000 fills the width,
    // 0.0312000 gets one blank in front.
    const double v[] = {12.5, 0.0312, -0.000001, 99};
    for (int i = 1; i <= 4; ++i) values.Puti(i, v[i - 1]);
    const std::string header = std::string("\" Eigenvalues of bending energy matrix\n\" (from vekWarp, ver. ") +
                               VEK_VERSION + ")\n1 3 1 0\n";
    WritePrincipalValuesFile(values, 6, dir.File("values.DXM"));
    EXPECT_EQ(ReadText(dir.File("values.DXM")), header + "12.5000000\n 0.0312000\n-0.0000010\n");
    // With the separator the matrix reader reads it with.
    SetDecimalSeparator(',');
    WritePrincipalValuesFile(values, 6, dir.File("values.DXM"));
    EXPECT_EQ(ReadText(dir.File("values.DXM")), header + "12,5000000\n 0,0312000\n-0,0000010\n");
}

// Too few values for the landmarks: the error comes before the file is touched.
TEST_F(MatrixWriterTest, TooFewPrincipalValuesLeaveTheFileAsItWas) {
    // Six landmarks need three values, one more than there are.
    TVect values(2);
    WriteText(dir.File("values.dxm"), "precious");
    EXPECT_THROW(WritePrincipalValuesFile(values, 6, dir.File("values.dxm")), EvekException);
    EXPECT_EQ(ReadText(dir.File("values.dxm")), "precious");
    // The directory must list the old file alone, so no temporary file may remain either.
    EXPECT_EQ(dir.Entries(), (std::vector<std::string>{"values.dxm"}));
}

// No writer puts NAN or INF in a file, where it would pass for a result:
// the write fails naming the file and the value's place, and the file stays
// as it was. Every writer, each format of each; a tidy table marks a value
// left undefined as NA (missing) and refuses only an infinite one.
TEST(NonFiniteNumbersTest, NoWriterWritesOneAndTheFileStaysAsItWas) {
    // A plain TEST without the fixture, so it makes its own directory and leaves the decimal
    // separator unset; none of the texts it compares holds a decimal number.
    TempDir dir;
    const double nan = std::numeric_limits<double>::quiet_NaN(), inf = std::numeric_limits<double>::infinity();
    Tmatrix m = Numbered(Tkind::Rectangular, 3, 4);
    // Each object gets one value that is not finite, so the place named in the message can be one
    // cell only.
    m.Putij(2, 3, nan);
    Tmatrix symmetric = Numbered(Tkind::dSymmetric, 3, 3);
    symmetric.Putij(3, 2, -inf);
    Txy form(3);
    form.PutXY(1, {1, 2});
    form.PutXY(2, {inf, 2});
    form.PutXY(3, {3, 4});
    Txyz solid(2);
    // data() counts from 0, so this is landmark 2, the second row of the file.
    solid.data()[1] = {1, 2, nan};
    TVect values(5);
    for (int i = 1; i <= 5; ++i) values.Puti(i, i);
    // With 8 landmarks the principal values file takes 8 - 3 = 5 values, so the fourth is among
    // those written.
    values.Puti(4, nan);
    TdataList list;
    for (int s = 0; s < 2; ++s) {
        auto sp = std::make_unique<TSpecimen>(3, 2);
        for (int i = 1; i <= 3; ++i) sp->PutXY(i, {1.0 * i, 2.0 * s});
        list.Add(std::move(sp));
    }
    // The list counts from 0 and landmarks from 1: this is landmark 2 of the second specimen.
    list[1].PutXY(2, {nan, 1});
    struct Case {
        const char* file;
        std::function<void(const std::string&)> write;
        const char* place;
        const char* value;
    };
    // The place is the one in the file, not in the matrix. Reversing four columns moves column 3
    // to column 2, so r.dxm reports column 2. In a .vek file the line ahead of the landmarks
    // counts as a row, which makes landmark 2 row 3, and in l.vek the rows of the first specimen
    // count too.
    const Case cases[] = {
        {"m.dxm", [&](const std::string& f) { WriteMatrixFile(m, f); }, "row 2, column 3", "NAN"},
        {"m.m", [&](const std::string& f) { WriteMatrixFile(m, f); }, "row 2, column 3", "NAN"},
        {"m.csv", [&](const std::string& f) { WriteMatrixFile(m, f); }, "row 2, column 3", "NAN"},
        {"s.dxm", [&](const std::string& f) { WriteMatrixFile(symmetric, f); }, "row 3, column 2", "-INF"},
        {"r.dxm", [&](const std::string& f) { WriteReversedMatrixFile(m, f, 10, 4); }, "row 2, column 2", "NAN"},
        {"v.dxm", [&](const std::string& f) { WritePrincipalValuesFile(values, 8, f); }, "row 4, column 1", "NAN"},
        {"f.vek", [&](const std::string& f) { WritePointsFile(form, f, "c"); }, "row 3, column 1", "INF"},
        {"f.dxm", [&](const std::string& f) { WritePointsFile(form, f, "c"); }, "row 2, column 1", "INF"},
        {"f.m", [&](const std::string& f) { WritePointsFile(form, f, "c"); }, "row 2, column 1", "INF"},
        {"z.vek", [&](const std::string& f) { WritePointsFile(solid, f, "c"); }, "row 3, column 3", "NAN"},
        {"z.dxm", [&](const std::string& f) { WritePointsFile(solid, f, "c"); }, "row 2, column 3", "NAN"},
        {"w.dxm", [&](const std::string& f) { WriteVectorFile(values, f, 0, 0); }, "row 4, column 1", "NAN"},
        {"w.csv", [&](const std::string& f) { WriteVectorFile(values, f, 10, 3); }, "row 4, column 1", "NAN"},
        {"l.vek", [&](const std::string& f) { WriteLandmarkFile(list, f); }, "row 8, column 1", "NAN"},
        {"t.csv",
         [&](const std::string& f) {
             // The heading is row 1, so the infinite value stands in row 4. The undefined value
             // one row earlier must pass without an error, or the message would name row 3.
             CsvWriter csv(f);
             csv.Text("a").Text("b").EndRow();
             csv.Number(1.0).Number(2.0).EndRow();
             csv.Number(3.0).Number(nan).EndRow();  // undefined: marked missing
             csv.Number(4.0).Number(-inf).EndRow();
             csv.Commit();
         },
         "row 4, column 2", "-INF"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        // An earlier file is put in place first, so the check below can tell an untouched file
        // from one that was emptied or replaced.
        WriteText(dir.File(c.file), "old\n");
        EXPECT_EQ(MessageOf([&] { c.write(dir.File(c.file)); }),
                  "Cannot write file " + dir.File(c.file) + ": the value in " + c.place + " is not a finite number (" +
                      c.value + ")");
        EXPECT_EQ(ReadText(dir.File(c.file)), "old\n");
    }
    std::vector<std::string> entries = dir.Entries();
    // The file names in the table all differ, so one entry per case means that no failed write
    // left a temporary file behind.
    EXPECT_EQ(entries.size(), std::size(cases));
    {
        // The inner block ends the writer's life before the file is read back. The entries were
        // listed earlier, so this file does not disturb their count.
        CsvWriter csv(dir.File("undefined.csv"));
        csv.Text("z").EndRow();
        csv.Number(nan).EndRow();
        csv.Commit();
    }
    EXPECT_EQ(ReadText(dir.File("undefined.csv")), "z\nNA\n");
}

}  // namespace
}  // namespace vek
