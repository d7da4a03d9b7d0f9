// What the writers write, the readers read back.
#include <gtest/gtest.h>

#include <cmath>

#include "../core/TestSupport.h"
#include "core/Matrix.h"
#include "core/TextReader.h"
#include "core/Vectors.h"
#include "io/LandmarkReader.h"
#include "io/MatrixReader.h"
#include "io/MatrixWriter.h"
#include "io/PointsWriter.h"

namespace vek {
namespace {

using test::MessageOf;
using test::TempDir;

// Writes arrays, lists and matrices to the fixture's folder and checks that the matching reader
// recovers the values, names and labels. Landmark files go back through ReadLandmarkFile, whose
// result is one specimen or a whole list depending on the pointer passed in. Matrix files are
// mostly parsed to strings by ParseFile and turned into numbers by Real. Comparisons are exact
// where the written decimals hold the value completely, and use a tolerance elsewhere. The
// separator starts as a full stop, and one test changes it to a comma for both directions.
class RoundTripTest : public test::SeparatorTest {
protected:
    void SetUp() override { SetDecimalSeparator('.'); }
    TempDir dir;
};

// Keeps the reader and the strings parsed from it together, so both live as long as the pointer
// the caller holds.
struct Parsed {
    TextReader f;
    MatrixStrings m;
};

// A failed read is recorded with EXPECT because ASSERT macros need a void function. The result is
// therefore returned even then, and the caller's own checks run on whatever was parsed.
std::unique_ptr<Parsed> ParseFile(const std::string& fileName) {
    auto p = std::make_unique<Parsed>(Parsed{TextReader::FromFile(fileName), {}});
    EXPECT_TRUE(ReadMatrixStrings(p->f, p->m, vek::NoProgress()));
    return p;
}

// Fails the running test with the offending text when it is not a number. It is not fatal, so the
// caller's comparison still takes place.
double Real(std::string_view text) {
    double v = 0;
    EXPECT_TRUE(TryParseReal(text, v)) << text;
    return v;
}

TEST_F(RoundTripTest, ConsensusSavedAsVekReadsBackAsTheReference) {
    Txy xy(4);
    // The values fit eight decimals exactly, the last being 2 to the power -8, or 0.00390625. That
    // is what allows the exact comparisons after reading.
    const Tcoords points[] = {{1.5, 2}, {-12.25, 0}, {0.125, -3.5}, {100, 0.00390625}};
    for (int i = 1; i <= 4; ++i) xy.PutXY(i, points[i - 1]);
    WritePointsFile(xy, dir.File("ref.vek"), "consensus");
    TextReader f = TextReader::FromFile(dir.File("ref.vek"));
    std::unique_ptr<TSpecimen> ref;
    ASSERT_TRUE(ReadLandmarkFile(f, ref, vek::NoProgress()));
    ASSERT_TRUE(ref);
    ASSERT_EQ(ref->nLM(), 4);
    for (int i = 1; i <= 4; ++i) {
        EXPECT_EQ(ref->GetXY(i).x, points[i - 1].x);
        EXPECT_EQ(ref->GetXY(i).y, points[i - 1].y);
    }
    // The landmark reader hands back the ID with one blank added at the end, so code that looks up
    // a specimen by the name it wrote must allow for it.
    EXPECT_EQ(ref->ID(), "consensus ");
}

TEST_F(RoundTripTest, IntegerAndThreeDimensionalVekFiles) {
    Tixy ixy(3);
    ixy.Putixy(1, 1, -2);
    ixy.Putixy(2, 30, 4);
    ixy.Putixy(3, 0, 7);
    WritePointsFile(ixy, dir.File("i.vek"), "ints");
    TextReader fi = TextReader::FromFile(dir.File("i.vek"));
    std::unique_ptr<TdataList> list;
    // Passing a list pointer collects the records of the file; the 3-D half passes a specimen
    // pointer and gets a single one. The integers come back as real coordinates.
    ASSERT_TRUE(ReadLandmarkFile(fi, list, vek::NoProgress()));
    ASSERT_EQ(list->Count(), 1);
    EXPECT_EQ((*list)[0].GetXY(2).x, 30.0);
    EXPECT_EQ((*list)[0].ID(), "ints ");

    // The x values fit six decimals, the precision a 3-D .vek file gives to x, so they too can be
    // compared exactly.
    Txyz xyz(3);
    xyz.PutXYZ(1, {1.5, -2, 0.25});
    xyz.PutXYZ(2, {-123.5, 7, 8});
    xyz.PutXYZ(3, {0, 0, -1});
    WritePointsFile(xyz, dir.File("t.vek"), "3d");
    TextReader ft = TextReader::FromFile(dir.File("t.vek"));
    std::unique_ptr<TSpecimen> s;
    ASSERT_TRUE(ReadLandmarkFile(ft, s, vek::NoProgress()));
    ASSERT_TRUE(s);
    EXPECT_EQ(s->nDims(), 3);
    for (int i = 1; i <= 3; ++i)
        for (int j = 1; j <= 3; ++j) EXPECT_EQ(s->getXY3(i, j), xyz.Getij(i, j)) << i << " " << j;
}

TEST_F(RoundTripTest, LandmarkFileOfAListReadsBackSpecimenBySpecimen) {
    TdataList written;
    for (int k = 1; k <= 3; ++k) {
        auto s = std::make_unique<TSpecimen>(3, 2);
        // The x values are multiples of 0.25 and survive unchanged. The y values may not: for k =
        // 3 and i = 1, y is 0.1666..., stored as 0.16666667, which is off by about 3.3e-9.
        // Rounding at eight decimals costs at most 5e-9, hence the tolerance below.
        for (int i = 1; i <= 3; ++i) s->xy()->PutXY(i, {k * 1.25 - i, i * 0.5 / k});
        s->setID("specimen" + std::to_string(k));
        written.Add(std::move(s));
    }
    WriteLandmarkFile(written, dir.File("all.vek"));
    TextReader f = TextReader::FromFile(dir.File("all.vek"));
    std::unique_ptr<TdataList> list;
    ASSERT_TRUE(ReadLandmarkFile(f, list, vek::NoProgress()));
    ASSERT_EQ(list->Count(), 3);
    for (int k = 0; k < 3; ++k) {
        EXPECT_EQ((*list)[k].ID(), written[k].ID() + " ");
        for (int i = 1; i <= 3; ++i) {
            EXPECT_EQ((*list)[k].GetXY(i).x, written[k].GetXY(i).x) << k << " " << i;
            EXPECT_NEAR((*list)[k].GetXY(i).y, written[k].GetXY(i).y, 5e-9) << k << " " << i;
        }
    }
}

// A point array saved as .dxm is a matrix with a row per point, whereas ReadMatrixCoordinates
// expects a row per specimen.
TEST_F(RoundTripTest, PointArraysSavedAsDxmHoldOnePointPerRow) {
    Txy xy(3);
    xy.PutXY(3, {-1.5, 2.25});
    WritePointsFile(xy, dir.File("ref.dxm"), "consensus");
    auto p = ParseFile(dir.File("ref.dxm"));
    EXPECT_EQ(p->m.rows, 3);
    EXPECT_EQ(p->m.cols, 2);
    EXPECT_EQ(Real(p->m.Value(3, 2)), 2.25);

    TextReader f = TextReader::FromFile(dir.File("ref.dxm"));
    std::unique_ptr<TdataList> list;
    // Read as specimens, a row of two columns is a single landmark, so the reader refuses the file
    // although it is a valid matrix.
    EXPECT_EQ(MessageOf([&] { ReadMatrixCoordinates(f, list, vek::NoProgress()); }), "Error: cannot use < 3 landmarks");

    Tixy links(2);
    links.Putixy(1, 1, 2);
    links.Putixy(2, 2, 3);
    WritePointsFile(links, dir.File("links.dxm"), "links");
    TextReader fl = TextReader::FromFile(dir.File("links.dxm"));
    std::unique_ptr<Tmatrix> mx;
    // An integer array suits this reader because its numbers are written without decimals. The
    // result is still a matrix of reals, hence 3.0.
    ReadIntegerMatrix(fl, mx, "Links", 2);
    ASSERT_TRUE(mx);
    EXPECT_EQ(mx->Getij(2, 2), 3.0);
}

// The power of ten runs from -3 to 3 so that large and small magnitudes are mixed. For i = 2, j =
// 3 it is 6 % 7 - 3 = 3, giving -5.5 / 3 * 1000, about -1833.3. The division by 3 makes most
// values need rounding when written.
Tmatrix Sample(int rows, int cols) {
    Tmatrix m("sample", Tkind::Rectangular, rows, cols);
    for (int i = 1; i <= rows; ++i)
        for (int j = 1; j <= cols; ++j) m.Putij(i, j, (i - 2.5 * j) / 3.0 * std::pow(10.0, (i * j) % 7 - 3));
    return m;
}

// An ASSERT failing here leaves only this helper, not the calling test, so callers carry on after
// a size mismatch.
void ExpectSameValues(const Tmatrix& m, const MatrixStrings& s) {
    ASSERT_EQ(s.rows, m.nRows());
    ASSERT_EQ(s.cols, m.nCols());
    for (int i = 1; i <= m.nRows(); ++i)
        for (int j = 1; j <= m.nCols(); ++j) {
            const double want = m.Getij(i, j);
            // The allowance scales with the value, so entries near 0.001 and near 1000 are held to
            // the same relative accuracy.
            EXPECT_NEAR(Real(s.Value(i, j)), want, std::abs(want) * 1e-14) << i << " " << j;
        }
}

TEST_F(RoundTripTest, MatrixSavedAsDxmReadsBackWithLabelsAndMissingCode) {
    Tmatrix m = Sample(3, 25);
    // Both label lists have gaps on purpose: an empty row label comes back as Row_2, and columns
    // past the two given names come back numbered, up to Col_25.
    m.setRowLabs(std::make_unique<TLabels>(TLabels{"a", "", "c"}));
    m.setColLabs(std::make_unique<TLabels>(TLabels{"x1", "y1"}));
    // Turning this on together with the code below is what yields a missing flag of 1 and the code
    // -99 in the file.
    m.setNc(true);
    m.setMissing(-99);
    WriteMatrixFile(m, dir.File("m.dxm"));
    auto p = ParseFile(dir.File("m.dxm"));
    ExpectSameValues(m, p->m);
    // The label pointers are tested first because the checks that follow dereference them.
    ASSERT_TRUE(p->m.rowLabels && p->m.colLabels);
    EXPECT_EQ(*p->m.rowLabels, (TLabels{"a", "Row_2", "c"}));
    EXPECT_EQ(p->m.colLabels->size(), 25u);
    EXPECT_EQ((*p->m.colLabels)[24], "Col_25");
    EXPECT_EQ(p->m.missingFlag, 1);
    EXPECT_EQ(Real(p->m.missingCode), -99.0);
}

TEST_F(RoundTripTest, MatrixRoundTripUnderACommaSeparator) {
    // The comma is in force for the write and the read alike, so the numbers must survive
    // whichever separator is set.
    SetDecimalSeparator(',');
    const Tmatrix m = Sample(2, 4);
    WriteMatrixFile(m, dir.File("c.dxm"));
    auto p = ParseFile(dir.File("c.dxm"));
    ExpectSameValues(m, p->m);
}

TEST_F(RoundTripTest, DataListAsDxmRowsBecomesSpecimens) {
    Tmatrix m("data", Tkind::Rectangular, 2, 6);
    // A row holds x and y in turn, so the second one is the points (0, 0), (2, 0) and (0, 2). Its
    // centroid x is (0 + 2 + 0) / 3, the 2/3 checked at the end.
    const double rows[2][6] = {{0, 0, 1, 0, 0, 1}, {0, 0, 2, 0, 0, 2}};
    for (int i = 1; i <= 2; ++i)
        for (int j = 1; j <= 6; ++j) m.Putij(i, j, rows[i - 1][j - 1]);
    m.setRowLabs(std::make_unique<TLabels>(TLabels{"first.png", "second"}));
    WriteMatrixFile(m, dir.File("data.dxm"));
    TextReader f = TextReader::FromFile(dir.File("data.dxm"));
    std::unique_ptr<TdataList> list;
    ASSERT_TRUE(ReadMatrixCoordinates(f, list, vek::NoProgress()));
    ASSERT_EQ(list->Count(), 2);
    // The row label serves as the ID, without the trailing blank that landmark files add, and
    // "first.png" is also taken as the image name.
    EXPECT_EQ((*list)[0].ID(), "first.png");
    EXPECT_EQ((*list)[0].ImageFn(), "first.png");
    EXPECT_EQ((*list)[1].ID(), "second");
    EXPECT_DOUBLE_EQ((*list)[1].Centroid().x, 2.0 / 3);
}

TEST_F(RoundTripTest, VectorAndReversedMatrix) {
    TVect v(3);
    v.Puti(1, 0.1);
    v.Puti(2, -2.5e-7);
    v.Puti(3, 12345.678);
    // Widths of 0 select scientific notation, which keeps 14 decimals even for -2.5e-7; a fixed
    // number of decimals would cut small values short. The vector comes back as a single column.
    WriteVectorFile(v, dir.File("v.dxm"), 0, 0);
    auto pv = ParseFile(dir.File("v.dxm"));
    ASSERT_EQ(pv->m.rows, 3);
    ASSERT_EQ(pv->m.cols, 1);
    for (int i = 1; i <= 3; ++i) EXPECT_NEAR(Real(pv->m.Value(i, 1)), v.geti(i), std::abs(v.geti(i)) * 1e-14);

    Tmatrix r("rev", Tkind::Rectangular, 2, 3);
    for (int j = 1; j <= 3; ++j) {
        r.Putij(1, j, j);
        r.Putij(2, j, -j);
    }
    // Reversal applies to the columns and leaves the rows in order: 1 2 3 is read back as 3 2 1,
    // which is 4 - j, and -1 -2 -3 as -3 -2 -1, which is j - 4.
    WriteReversedMatrixFile(r, dir.File("rev.txt"), 8, 2);
    auto pr = ParseFile(dir.File("rev.txt"));
    for (int j = 1; j <= 3; ++j) {
        EXPECT_EQ(Real(pr->m.Value(1, j)), 4 - j);
        EXPECT_EQ(Real(pr->m.Value(2, j)), j - 4);
    }
}

TEST_F(RoundTripTest, SymmetricMatricesAreWrittenButNotRead) {
    Tmatrix half("dist", Tkind::HalfdSymmetric, 3, 3);
    // This call is unguarded, so the write itself must succeed; the refusal comes from the reader,
    // which accepts type 1 only.
    WriteMatrixFile(half, dir.File("dist.dxm"));
    TextReader f = TextReader::FromFile(dir.File("dist.dxm"));
    MatrixStrings m;
    EXPECT_EQ(MessageOf([&] { ReadMatrixStrings(f, m, vek::NoProgress()); }), "Must be Daxmat matrix type = 1");
}

}  // namespace
}  // namespace vek
