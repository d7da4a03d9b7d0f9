// The matrix file reader: header, labels and values as texts, landmark
// configurations one per row, and integer matrices of links and sliders.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "../core/TestSupport.h"
#include "core/TextReader.h"
#include "io/MatrixReader.h"

namespace vek {
namespace {

using test::MessageOf;
using test::NoticeCapture;

// The values of MatrixStrings point into the reader, so both live together.
struct Parsed {
    // Declared before m so that it is destroyed after the values that point into it; Parse also
    // fills the struct in this order.
    TextReader f;
    MatrixStrings m;
};

// Builds the pair on the heap and hands back a pointer, so the reader keeps its address after m
// has been filled. A false result is recorded as a failure here, but the pair is still returned.
std::unique_ptr<Parsed> Parse(const std::string& text) {
    auto p = std::make_unique<Parsed>(Parsed{TextReader::FromText(text), {}});
    EXPECT_TRUE(ReadMatrixStrings(p->f, p->m, vek::NoProgress()));
    return p;
}

// Gives the text of the exception ReadMatrixStrings raises. Reader and values may both be local
// because just the message leaves the function.
std::string StringsError(const std::string& text) {
    TextReader f = TextReader::FromText(text);
    MatrixStrings m;
    return MessageOf([&] { ReadMatrixStrings(f, m, vek::NoProgress()); });
}

// The outputs of a coordinate read. last borrows a specimen owned by list, so it is valid only as
// long as list is; moving the struct moves the owning pointer and leaves the specimens where they
// are.
struct DataRead {
    bool ok = false;
    std::unique_ptr<TdataList> list;
    TSpecimen* last = nullptr;
};

// Passes in a null list, so a list found in the result was created by the reader. The text reader
// can be local since the tests use the specimens after it is gone.
DataRead ReadData(const std::string& text) {
    TextReader f = TextReader::FromText(text);
    DataRead r;
    r.ok = ReadMatrixCoordinates(f, r.list, vek::NoProgress(), &r.last);
    return r;
}

// Besides giving the message, checks that a read that fails on a null list leaves it null, with no
// half-filled list handed out.
std::string DataError(const std::string& text) {
    TextReader f = TextReader::FromText(text);
    std::unique_ptr<TdataList> list;
    const std::string message = MessageOf([&] { ReadMatrixCoordinates(f, list, vek::NoProgress()); });
    EXPECT_EQ(list, nullptr) << text;
    return message;
}

// Starts from a 1 x 1 matrix called "old", so a reader that left its argument alone would be
// noticed by the comment, the size or the null check of the caller.
std::unique_ptr<Tmatrix> ReadLinks(const std::string& text, const char* name = "Links", int cols = 2) {
    TextReader f = TextReader::FromText(text);
    auto mx = std::make_unique<Tmatrix>("old", Tkind::Rectangular, 1, 1);
    ReadIntegerMatrix(f, mx, name, cols);
    return mx;
}

// Like ReadLinks, but for input that must fail: the matrix passed in has to be gone afterwards, so
// a caller cannot go on with the values from before the read.
std::string LinksError(const std::string& text, const char* name = "Links", int cols = 2) {
    TextReader f = TextReader::FromText(text);
    auto mx = std::make_unique<Tmatrix>("old", Tkind::Rectangular, 1, 1);
    const std::string message = MessageOf([&] { ReadIntegerMatrix(f, mx, name, cols); });
    EXPECT_EQ(mx, nullptr) << text;
    return message;
}

class MatrixReaderTest : public test::SeparatorTest {
protected:
    // Runs before each test, so the expected values can be written with a full stop; a test that
    // needs a comma switches in its own body.
    void SetUp() override { SetDecimalSeparator('.'); }
    NoticeCapture notices;
};

TEST_F(MatrixReaderTest, OneSpecimenPerRow) {
    // The header gives matrix type 1, 2 rows, 6 columns and missing flag 0. Six columns at the
    // default of 2 dimensions make 3 landmarks per row.
    const std::string text = "\" two triangles\n1 2 6 0\n0 0 1 0 0 1\n0 0 2 0 0 2\n";
    DataRead r = ReadData(text);
    ASSERT_TRUE(r.ok);
    ASSERT_EQ(r.list->Count(), 2);
    const TSpecimen& second = (*r.list)[1];
    EXPECT_EQ((*r.list)[0].ID(), "Spec1");
    EXPECT_EQ(second.ID(), "Spec2");
    EXPECT_EQ(second.nLM(), 3);
    EXPECT_EQ(second.nDims(), 2);
    // Row 2 holds the points (0,0), (2,0) and (0,2), so both coordinates of the centroid are (0 +
    // 2 + 0) / 3.
    EXPECT_DOUBLE_EQ(second.Centroid().x, 2.0 / 3);
    EXPECT_DOUBLE_EQ(second.Centroid().y, 2.0 / 3);
    EXPECT_EQ(second.xMax(), 2.0);
    EXPECT_EQ(second.ImageFn(), "");
    EXPECT_EQ(second.scale(), 0.0);
    EXPECT_EQ(r.last, &(*r.list)[1]);
    EXPECT_FALSE(r.list->AnyImages());

    // The overload for a single specimen keeps the first row. Landmark 2 has x = 1 in row 1 and x
    // = 2 in row 2, so the 1.0 below tells which row was stored.
    TextReader f = TextReader::FromText(text);
    std::unique_ptr<TSpecimen> ref;
    ASSERT_TRUE(ReadMatrixCoordinates(f, ref, vek::NoProgress()));
    ASSERT_TRUE(ref);
    EXPECT_EQ(ref->ID(), "Spec1");
    EXPECT_EQ(ref->GetXY(2).x, 1.0);
}

TEST_F(MatrixReaderTest, RowLabelsBecomeIdentifiersAndImageNames) {
    TextReader f = TextReader::FromText("1 2B 6 0\na.jpg 0 0 1 0 0 1\nb 0 0 2 0 0 2\n");
    auto list = std::make_unique<TdataList>();
    // Set beforehand so that the false at the end must come from the reader. It ends false even
    // though the first specimen did get an image name, as the second has none.
    list->setAnyImages(true);
    ASSERT_TRUE(ReadMatrixCoordinates(f, list, vek::NoProgress()));
    ASSERT_EQ(list->Count(), 2);
    EXPECT_EQ((*list)[0].ID(), "a.jpg");
    EXPECT_EQ((*list)[0].ImageFn(), "a.jpg");
    EXPECT_EQ((*list)[1].ID(), "b");
    EXPECT_EQ((*list)[1].ImageFn(), "");
    EXPECT_FALSE(list->AnyImages());
}

TEST_F(MatrixReaderTest, AppendsToAnExistingList) {
    TextReader f = TextReader::FromText("1 1 6 0\n0 0 1 0 0 1\n");
    auto list = std::make_unique<TdataList>();
    // Three landmarks in two dimensions, the same shape as the 6 columns of the file. last must
    // then point to the appended specimen, not to this one.
    list->Add(std::make_unique<TSpecimen>(3, 2));
    TSpecimen* last = nullptr;
    ASSERT_TRUE(ReadMatrixCoordinates(f, list, vek::NoProgress(), &last));
    ASSERT_EQ(list->Count(), 2);
    EXPECT_EQ(last, &(*list)[1]);
}

TEST_F(MatrixReaderTest, ThreeDimensions) {
    for (const char* header : {"1 1 9 0 DIM=3\n", "1 1 9 0 dim=3\n"}) {
        DataRead r = ReadData(std::string(header) + "0 0 0 1 0 0 0 1 3\n");
        ASSERT_TRUE(r.ok) << header;
        const TSpecimen& s = (*r.list)[0];
        EXPECT_EQ(s.nDims(), 3);
        EXPECT_EQ(s.nLM(), 3);
        // The row is cut into triples: (0,0,0), (1,0,0) and (0,1,3). Landmark 3 therefore has z =
        // 3, and the mean z is 3 / 3 = 1.
        EXPECT_EQ(s.getXY3(3, 3), 3.0);
        EXPECT_DOUBLE_EQ(s.Centroid().z, 1.0);
    }
    // With a missing flag the dimension is the sixth field.
    auto p = Parse("1 1 9 1 -99 DIM=3\n1 2 3 4 5 6 7 8 9\n");
    EXPECT_EQ(p->m.dim, 3);
    EXPECT_EQ(p->m.missingCode, "-99");
}

TEST_F(MatrixReaderTest, LandmarkLayoutErrors) {
    // The missing flag is refused even when no value is missing, and a lone full stop is refused
    // although the header flag is 0. Five columns do not divide by 2, and DIM=0 gets that same
    // message. Four columns make 2 landmarks and no columns make none, both below the minimum of
    // 3.
    struct {
        std::string text;
        const char* message;
    } cases[] = {
        {"1 1 9 1 -99 DIM=3\n0 0 0 1 0 0 0 1 0\n", "No misssing values permitted"},
        {"1 1 6 0\n0 0 . 0 0 1\n", "No misssing values permitted"},
        {"1 1 5 0\n1 2 3 4 5\n", "Error: number of columns not a multple of dimensions"},
        {"1 1 6 0 DIM=0\n1 2 3 4 5 6\n", "Error: number of columns not a multple of dimensions"},
        {"1 1 4 0\n1 2 3 4\n", "Error: cannot use < 3 landmarks"},
        {"1 2000000000 0 0\n", "Error: cannot use < 3 landmarks"},
    };
    for (const auto& c : cases) EXPECT_EQ(DataError(c.text), c.message) << c.text;
}

TEST_F(MatrixReaderTest, ReferenceModeStillValidatesEveryRow) {
    // Nine good rows come before the bad one. The reference needs just row 1, so an error naming
    // row 10 proves that the reader went on through the rest.
    std::string text = "1 10 6 0\n";
    for (int r = 1; r <= 9; ++r) text += "0 0 1 0 0 1\n";
    text += "x 0 1 0 0 1\n";
    TextReader f = TextReader::FromText(text);
    // Holds a specimen at the start, so the null at the end shows that the failed read dropped it.
    auto ref = std::make_unique<TSpecimen>(3, 2);
    EXPECT_EQ(MessageOf([&] { ReadMatrixCoordinates(f, ref, vek::NoProgress()); }), "Invalid data value (x) for row 10, column 1");
    EXPECT_EQ(ref, nullptr);
}

TEST_F(MatrixReaderTest, ZeroRowsReadNothing) {
    // No rows is not an error: the call returns false. The list is still created, but empty, while
    // the single specimen below stays null.
    DataRead r = ReadData("1 0 6 0\n");
    EXPECT_FALSE(r.ok);
    ASSERT_TRUE(r.list);
    EXPECT_EQ(r.list->Count(), 0);
    EXPECT_EQ(r.last, nullptr);
    TextReader f = TextReader::FromText("1 0 6 0\n");
    std::unique_ptr<TSpecimen> ref;
    EXPECT_FALSE(ReadMatrixCoordinates(f, ref, vek::NoProgress()));
    EXPECT_EQ(ref, nullptr);
}

TEST_F(MatrixReaderTest, RowsMayRunOverLinesAndLeftoversAreIgnored) {
    // Row 1 collects its six values across three lines, skipping the blank one. Row 2 is complete
    // after 5 5 6 5 5 6, so 99 98 on that line are dropped and row 3 starts on the next line.
    auto p = Parse("1 3 6 0\n0 0 1\n\n0 0 1\n5 5 6 5 5 6 99 98\n7 7 7 7 7 7\n");
    EXPECT_EQ(p->m.Value(1, 6), "1");
    EXPECT_EQ(p->m.Value(2, 1), "5");
    EXPECT_EQ(p->m.Value(3, 6), "7");
}

TEST_F(MatrixReaderTest, HeaderAndValueErrors) {
    // A leading LM= is recognised in either case and after blanks, but not after a comment line,
    // where it counts as a bad header. The header needs four fields, and a fifth when the missing
    // flag is 1. A letter after a count asks for labels: L for a block ahead of the data, B at the
    // beginning of a row, E at its end. A row cut short and a row that is absent give the same
    // message.
    struct {
        std::string text;
        const char* message;
    } cases[] = {
        {"", "Empty file"},
        {"\n  \n\t\n", "Empty file"},
        {"\" only a comment\n' and another\n", "Empty file"},
        {"LM=10\n", "Wrong format, perhaps this is a vek file?"},
        {"  lm=3\n", "Wrong format, perhaps this is a vek file?"},
        {"\" c\nLM=10\n", "Bad format for DXM header line."},
        {"1 2 3\n", "Bad format for DXM header line."},
        {"2 2 2 0\n1 2\n3 4\n", "Must be Daxmat matrix type = 1"},
        {"1 2 2 1\n", "Missing value code must be provided."},
        {"1 2L 2 0\nonly_one\n", "End of file reading row labels."},
        {"1 2 2L 0\n", "End of file reading column labels."},
        {"1 2 2 0\n1 2\n3\n", "End of file reading row 2."},
        {"1 2 2 0\n1 2\n", "End of file reading row 2."},
        {"1 1E 2 0\n1 2\n", "End of file reading end label for row 1."},
        {"1 1B 2 0\nlabel\n", "End of file reading row 1."},
        {"1 1 2 0\n1 x\n", "Invalid data value (x) for row 1, column 2"},
        {"1 1 2 0\n1 1,5\n", "Invalid data value (1,5) for row 1, column 2"},
        {"1 x 2 0\n", "'x' is not a valid integer value"},
        {"1 2 L 0\n", "'L' is not a valid integer value"},
        {"1 2 2 y\n", "'y' is not a valid integer value"},
    };
    for (const auto& c : cases) EXPECT_EQ(StringsError(c.text), c.message) << c.text;
    TextReader f = TextReader::FromText("1 -1 2 0\n");
    MatrixStrings m;
    // A negative count is pinned by its exception type, not by its text, so it stands apart from
    // the table.
    EXPECT_THROW(ReadMatrixStrings(f, m, vek::NoProgress()), ERangeError);
}

TEST_F(MatrixReaderTest, LabelsOfAllThreeKinds) {
    // Label lines are split at blanks and taken whole. After r1 one label is still needed, the
    // next line brings two, and so three labels are kept for two rows.
    auto l = Parse("' labels\n1 2L 2L 0\nr1\n\n  r2 extra\nc1 c2\n1 2\n3 4\n");
    ASSERT_TRUE(l->m.rowLabels && l->m.colLabels);
    EXPECT_EQ(*l->m.rowLabels, (TLabels{"r1", "r2", "extra"}));
    EXPECT_EQ(*l->m.colLabels, (TLabels{"c1", "c2"}));
    EXPECT_EQ(l->m.Value(2, 2), "4");

    // An end label is the first word after the values of the row, on the same line or, as for e2,
    // on the next one. What follows e1 on its line is dropped.
    auto e = Parse("1 2e 2 0\n1 2 e1 ignored\n3 4\ne2\n");
    ASSERT_TRUE(e->m.rowLabels);
    EXPECT_EQ(*e->m.rowLabels, (TLabels{"e1", "e2"}));
    EXPECT_EQ(e->m.colLabels, nullptr);
    EXPECT_EQ(e->m.Value(2, 1), "3");

    // A beginning label may share a line with its values or stand alone above them. The letter is
    // accepted in lower case.
    auto b = Parse("1 2b 1 0\nfirst 1\nsecond\n2\n");
    EXPECT_EQ(*b->m.rowLabels, (TLabels{"first", "second"}));
    EXPECT_EQ(b->m.Value(2, 1), "2");

    // With nothing but the four header fields the reader reports 2 dimensions, flag 0 and the code
    // 9999.
    auto none = Parse("1 1 1 0\n5\n");
    EXPECT_EQ(none->m.rowLabels, nullptr);
    EXPECT_EQ(none->m.dim, 2);
    EXPECT_EQ(none->m.missingFlag, 0);
    EXPECT_EQ(none->m.missingCode, "9999");
}

TEST_F(MatrixReaderTest, LoneSeparatorIsAMissingValue) {
    auto p = Parse("1 1 3 1 -9\n1 . 3\n");
    EXPECT_EQ(p->m.missingFlag, 1);
    EXPECT_EQ(p->m.Value(1, 2), "-9");
    // The header said 0, but a lone separator in the data raises the flag to 1 and puts the
    // default code in its place. Code that needs to know of missing values must look at the flag
    // after the read.
    auto q = Parse("1 1 2 0\n. 2\n");
    EXPECT_EQ(q->m.missingFlag, 1);
    EXPECT_EQ(q->m.Value(1, 1), "9999");

    SetDecimalSeparator(',');
    auto c = Parse("1 1 2 0\n1,5 ,\n");
    // Values stay as the text that was typed, comma included. With a comma as separator, 1.5
    // becomes an invalid value instead of being read as 1,5.
    EXPECT_EQ(c->m.Value(1, 1), "1,5");
    EXPECT_EQ(c->m.missingFlag, 1);
    EXPECT_EQ(StringsError("1 1 1 0\n1.5\n"), "Invalid data value (1.5) for row 1, column 1");
    DataRead r = ReadData("1 1 6 0\n0 0 1,5 0 0 1\n");
    ASSERT_TRUE(r.ok);
    EXPECT_EQ((*r.list)[0].GetXY(2).x, 1.5);
}

TEST_F(MatrixReaderTest, CrLfAndByteOrderMark) {
    // The byte order mark must not hide the comment sign behind it, nor the carriage return stick
    // to a value: the last number on the row, the y of landmark 3, is the one that ends in front
    // of it.
    DataRead r = ReadData("\xEF\xBB\xBF\" c\r\n1 1B 6 0\r\nname 0 0 1 0 0 1\r\n");
    ASSERT_TRUE(r.ok);
    EXPECT_EQ((*r.list)[0].ID(), "name");
    EXPECT_EQ((*r.list)[0].GetXY(3).y, 1.0);
}

TEST_F(MatrixReaderTest, HugeHeadersFailOrFinishAtTheEndOfTheInput) {
    // The counts are far beyond the input, so the reader has to reach the end of the text instead
    // of failing on storage for what the header promises. The message tells how far it got: two
    // rows present means row 3 is the one not found. 2000000000 still fits a 32-bit int,
    // 99999999999 does not.
    struct {
        std::string text;
        const char* message;
    } cases[] = {
        {"1 2000000000 2000000000 0\n1 2\n", "End of file reading row 1."},
        {"1 2 2000000000 0\n1 2\n", "End of file reading row 1."},
        {"1 2000000000 2 0\n1 2\n3 4\n", "End of file reading row 3."},
        {"1 2000000000L 2 0\na b\n", "End of file reading row labels."},
        {"1 2 2000000000L 0\na b\n", "End of file reading column labels."},
        {"1 2000000000E 0 0\n", "End of file reading end label for row 1."},
        {"1 2000000000B 0 0\n", "End of file reading row 1."},
        {"1 2 99999999999 0\n", "'99999999999' is not a valid integer value"},
    };
    for (const auto& c : cases) EXPECT_EQ(StringsError(c.text), c.message) << c.text;
    // Rows of no values need no input.
    auto p = Parse("1 2000000000 0 0\n");
    EXPECT_EQ(p->m.rows, 2000000000);
    EXPECT_EQ(p->m.cols, 0);
}

TEST_F(MatrixReaderTest, IntegerMatrixOfLinks) {
    // Here values flow on across lines: 1 2 2 3 fills rows 1 and 2. ReadMatrixStrings would have
    // dropped the second pair as leftovers.
    auto mx = ReadLinks("\" links\n1 3 2 0\n1 2 2 3\n3 1\n");
    ASSERT_TRUE(mx);
    EXPECT_EQ(mx->comment(), "Links matrix");
    EXPECT_EQ(mx->kind(), Tkind::Rectangular);
    ASSERT_EQ(mx->nRows(), 3);
    ASSERT_EQ(mx->nCols(), 2);
    const double want[3][2] = {{1, 2}, {2, 3}, {3, 1}};
    for (int i = 1; i <= 3; ++i)
        for (int j = 1; j <= 2; ++j) EXPECT_EQ(mx->Getij(i, j), want[i - 1][j - 1]);

    // Landmark numbers are whole: a fraction is refused, not rounded to a
    // landmark the file does not name.
    auto whole = ReadLinks("1 1 3 0\n2.0 -3 4e0\n", "Sliders", 3);
    ASSERT_TRUE(whole);
    EXPECT_EQ(whole->comment(), "Sliders matrix");
    // 2.0 and 4e0 pass because their values are whole however they are spelled, and -3 passes as
    // well: the test is for a fraction, not for a sign.
    EXPECT_EQ(whole->Getij(1, 1), 2.0);
    EXPECT_EQ(whole->Getij(1, 2), -3.0);
    EXPECT_EQ(whole->Getij(1, 3), 4.0);
    EXPECT_EQ(LinksError("1 1 2 0\n1.5 2\n"), "Links: row 1, column 1 holds 1.5, not a whole landmark number");
    EXPECT_EQ(LinksError("1 2 3 0\n1 2 3\n3 4.25 5\n", "Sliders", 3),
              "Sliders: row 2, column 2 holds 4.25, not a whole landmark number");

    auto labelled = ReadLinks("' c\n1 2L 2L 0\na\nb\nx y\n1 2\n3 4\n");
    ASSERT_TRUE(labelled);
    // The labels a, b, x and y are passed over before the values, so row 2 starts with 3.
    EXPECT_EQ(labelled->Getij(2, 1), 3.0);

    // A comma locale does not matter: the full stop is the separator.
    SetDecimalSeparator(',');
    auto dotted = ReadLinks("1 1 2 0\n1.0 2\n");
    ASSERT_TRUE(dotted);
    EXPECT_EQ(dotted->Getij(1, 1), 1.0);
    EXPECT_TRUE(notices.notices.empty());
}

TEST_F(MatrixReaderTest, EmptyIntegerMatrixFileReleasesTheOldMatrix) {
    // Blank input gives null without an exception, whereas ReadMatrixStrings raises "Empty file"
    // for such texts. A file holding just a comment is an error here too, as the next test shows.
    for (const char* text : {"", "  \n\n \t\n"}) EXPECT_EQ(ReadLinks(text), nullptr);
}

TEST_F(MatrixReaderTest, IntegerMatrixErrors) {
    // After a comment line the next line is taken as the header even when it is blank, hence the
    // matrix type error in the second case. The end of input is located by row and column: 1 2 and
    // 3 leave row 2, column 2 open. A comma in a number is refused, and a bad integer in the
    // header is reported without the matrix name.
    struct {
        std::string text;
        const char* message;
    } cases[] = {
        {"2 3 2 0\n", "Links: Must be Daxmat matrix type = 1"},
        {"\" c\n   \n1 1 2 0\n1 2\n", "Links: Must be Daxmat matrix type = 1"},
        {"\" only a comment\n", "Links: Must be Daxmat matrix type = 1"},
        {"1 3 3 0\n", "Links file must have just 2 columns - not 3."},
        {"1 3 2 1 -9\n", "No misssing values permitted."},
        {"1 3 2 0\n1 2\n3\n", "Links: EOF in trying to read row 2, column 2."},
        {"1 2000000000 2 0\n1 2\n", "Links: EOF in trying to read row 2, column 1."},
        {"1 1 2 0\n1 x\n", "Links: Error in reading mxtrix[1,2]"},
        {"1 1 2 0\n1,5 2\n", "Links: Error in reading mxtrix[1,1]"},
        {"1 x 2 0\n", "'x' is not a valid integer value"},
    };
    for (const auto& c : cases) EXPECT_EQ(LinksError(c.text), c.message) << c.text;
}

TEST_F(MatrixReaderTest, ShortIntegerMatrixHeaderShowsANoticeFirst) {
    EXPECT_EQ(LinksError("1 3\n1 2\n"), "'' is not a valid integer value");
    EXPECT_EQ(notices.notices, (std::vector<std::string>{"Too few tokens in input parameter line"}));
    // Cleared so that the count of 1 below belongs to the second read. There just the flag is
    // absent, and the read ends with the missing value message instead of the integer one.
    notices.notices.clear();
    EXPECT_EQ(LinksError("1 3 2\n1 2\n"), "No misssing values permitted.");
    EXPECT_EQ(notices.notices.size(), 1u);
}

std::uint32_t Next(std::uint32_t& state) {
    // A linear congruential step; unsigned arithmetic wraps modulo 2^32 by definition, so a seed
    // gives the same text on every platform and a failing one can be rerun. The low bits of such a
    // generator repeat after short periods, so the result drops the lowest eight.
    state = state * 1664525u + 1013904223u;
    return state >> 8;
}

// Success, or an EvekException with the outputs as documented; never a crash.
void ExpectCleanEnding(const std::string& text) {
    {
        TextReader f = TextReader::FromText(text);
        MatrixStrings m;
        try {
            // Only EvekException is swallowed, here and in the two blocks below; another exception
            // type would escape and fail the test.
            ReadMatrixStrings(f, m, vek::NoProgress());
        } catch (const EvekException&) {
        }
    }
    {
        TextReader f = TextReader::FromText(text);
        auto list = std::make_unique<TdataList>();
        // On failure the caller must still hold this very list, and it must be empty: rows read
        // before the error may not stay behind in it.
        TdataList* before = list.get();
        try {
            ReadMatrixCoordinates(f, list, vek::NoProgress());
        } catch (const EvekException&) {
            EXPECT_EQ(list.get(), before);
            EXPECT_EQ(list->Count(), 0);
        }
    }
    {
        TextReader f = TextReader::FromText(text);
        std::unique_ptr<Tmatrix> mx;
        try {
            ReadIntegerMatrix(f, mx, "Links", 2);
        } catch (const EvekException&) {
            EXPECT_EQ(mx, nullptr);
        }
    }
}

TEST_F(MatrixReaderTest, GarbageEndsCleanly) {
    for (std::uint32_t seed = 1; seed <= 200; ++seed) {
        std::uint32_t st = seed;
        // Lengths run from 64 to 575 bytes, and the bytes cover the full range, zero included.
        std::string bytes(64 + Next(st) % 512, '\0');
        for (char& c : bytes) c = static_cast<char>(Next(st) & 0xFF);
        ExpectCleanEnding(bytes);
        // A valid header in front carries the garbage past the header checks, into the reading of
        // values and, in the next call, of labels.
        ExpectCleanEnding("1 3 6 0\n" + bytes);
        ExpectCleanEnding("1 3L 2L 0\n" + bytes);
    }
    // Whole lines that are valid in some place. Shuffled, they give texts that are nearly right,
    // which reach states random bytes seldom do, such as a second header where a row is expected.
    const char* vocabulary[] = {"1 2 6 0", "1 3B 6 0", "1 2E 2 0", "1 2L 2L 0", "1 1 9 0 DIM=3", "1 2 2 1 -9",
                                "0 0 1 0 0 1", "1 2", "3", ".", "a b", "\" c", "' c", "", "  ", "x",
                                "1 2000000000 0 0", "1 0 0 0", "2 1 1 0", "LM=3", "1,5", "1 2 3 4 5 6 7 8 9"};
    const std::uint32_t words = sizeof vocabulary / sizeof vocabulary[0];
    for (std::uint32_t seed = 1; seed <= 2000; ++seed) {
        std::uint32_t st = seed;
        std::string text;
        const std::uint32_t lines = 1 + Next(st) % 12;
        for (std::uint32_t k = 0; k < lines; ++k) text += std::string(vocabulary[Next(st) % words]) + "\n";
        ExpectCleanEnding(text);
    }
}

}  // namespace
}  // namespace vek
