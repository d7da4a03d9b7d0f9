// The landmark file reader and its keyword-line helpers.
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>

#include "../core/TestSupport.h"
#include "core/TextReader.h"
#include "io/LandmarkReader.h"
#include "io/Tokens.h"

namespace vek {
namespace {

using test::MessageOf;
using test::NoticeCapture;

// The smallest record the reader accepts, a right triangle in two dimensions. Many tests put it
// before the lines they are about, so that these are reached with a valid specimen already begun.
const std::string kTri = "LM=3\n0 0\n1 0\n0 1\n";

// The result of a read in data mode. A false ok goes with a null list; an empty file gives true
// with an empty list.
struct DataRead {
    bool ok = false;
    std::unique_ptr<TdataList> list;
};

// The list handed in is not null, so a null list afterwards shows that the reader cleared it.
DataRead ReadData(const std::string& text) {
    TextReader f = TextReader::FromText(text);
    DataRead r;
    r.list = std::make_unique<TdataList>();  // replaced or cleared by every call
    r.ok = ReadLandmarkFile(f, r.list, vek::NoProgress());
    return r;
}

// The result of a read in reference mode. Here ok may be true while the specimen is null, namely
// for a file without records, so tests check both.
struct RefRead {
    bool ok = false;
    std::unique_ptr<TSpecimen> specimen;
};

// The type of the pointer passed selects reference mode, in which one specimen is read instead of
// a list.
RefRead ReadRef(const std::string& text) {
    TextReader f = TextReader::FromText(text);
    RefRead r;
    // The size given here does not bind the reader: a three-dimensional file yields a specimen of
    // three dimensions.
    r.specimen = std::make_unique<TSpecimen>(3, 2);
    r.ok = ReadLandmarkFile(f, r.specimen, vek::NoProgress());
    return r;
}

// The message raised in data mode; the list must be left absent.
std::string DataError(const std::string& text) {
    TextReader f = TextReader::FromText(text);
    auto list = std::make_unique<TdataList>();
    const std::string message = MessageOf([&] { ReadLandmarkFile(f, list, vek::NoProgress()); });
    EXPECT_EQ(list, nullptr) << text;
    return message;
}

// The same check in reference mode: the specimen passed in must be gone once the error has been
// raised.
std::string RefError(const std::string& text) {
    TextReader f = TextReader::FromText(text);
    auto specimen = std::make_unique<TSpecimen>(3, 2);
    const std::string message = MessageOf([&] { ReadLandmarkFile(f, specimen, vek::NoProgress()); });
    EXPECT_EQ(specimen, nullptr) << text;
    return message;
}

// Any ending but a crash: success, a clean false, or an EvekException; on
// anything but success the output is absent.
void ExpectCleanEnding(const std::string& text) {
    {
        // Each mode gets a reader of its own, because the first read uses up the text.
        TextReader f = TextReader::FromText(text);
        auto list = std::make_unique<TdataList>();
        try {
            if (!ReadLandmarkFile(f, list, vek::NoProgress())) {
                EXPECT_EQ(list, nullptr);
            }
        } catch (const EvekException&) {
            EXPECT_EQ(list, nullptr);
        }
    }
    {
        TextReader f = TextReader::FromText(text);
        auto specimen = std::make_unique<TSpecimen>(3, 2);
        try {
            if (!ReadLandmarkFile(f, specimen, vek::NoProgress())) {
                EXPECT_EQ(specimen, nullptr);
            }
        } catch (const EvekException&) {
            EXPECT_EQ(specimen, nullptr);
        }
    }
}

// Gives each reader test a known decimal separator and a record of the notices raised, so that a
// test can also require that there were none.
class LandmarkReaderTest : public test::SeparatorTest {
protected:
    void SetUp() override { SetDecimalSeparator('.'); }
    NoticeCapture notices;
};

TEST_F(LandmarkReaderTest, OneSpecimenInDataMode) {
    DataRead r = ReadData(kTri + "ID=tri\n");
    ASSERT_TRUE(r.ok);
    ASSERT_EQ(r.list->Count(), 1);
    const TSpecimen& s = (*r.list)[0];
    // The identifier is joined from the first word, a blank and the rest of the line. With nothing
    // after "tri" the blank remains at the end.
    EXPECT_EQ(s.ID(), "tri ");
    EXPECT_EQ(s.nLM(), 3);
    EXPECT_EQ(s.nDims(), 2);
    // The x values are 0, 1 and 0, so their mean is 1/3; y gives the same.
    EXPECT_DOUBLE_EQ(s.Centroid().x, 1.0 / 3);
    EXPECT_DOUBLE_EQ(s.Centroid().y, 1.0 / 3);
    EXPECT_EQ(s.xMax(), 1.0);
    EXPECT_GT(s.csize(), 0.0);
    EXPECT_FALSE(r.list->AnyImages());
    EXPECT_TRUE(notices.notices.empty());
}

TEST_F(LandmarkReaderTest, DefaultIdentifiers) {
    DataRead d = ReadData(kTri + kTri);
    ASSERT_TRUE(d.ok);
    ASSERT_EQ(d.list->Count(), 2);
    // Without an ID= line a specimen in data mode is named by its index from zero. Reference mode
    // uses "Ref" for LM= and leaves the name empty for LM3=.
    EXPECT_EQ((*d.list)[0].ID(), "0");
    EXPECT_EQ((*d.list)[1].ID(), "1");
    RefRead r = ReadRef(kTri);
    ASSERT_TRUE(r.ok && r.specimen);
    EXPECT_EQ(r.specimen->ID(), "Ref");
    RefRead r3 = ReadRef("LM3=3\n0 0 0\n1 0 0\n0 1 1\n");
    ASSERT_TRUE(r3.ok && r3.specimen);
    EXPECT_EQ(r3.specimen->ID(), "");
    EXPECT_EQ(r3.specimen->nDims(), 3);
    // Landmark and dimension both count from one: this is the z value of the third landmark, "0 1
    // 1".
    EXPECT_EQ(r3.specimen->getXY3(3, 3), 1.0);
}

TEST_F(LandmarkReaderTest, FirstKeywordAndLandmarkCounts) {
    // Keywords are compared without regard to case.
    EXPECT_TRUE(ReadData("lm=3\n0 0\n1 0\n0 1\n").ok);
    const std::string invalid = "Invalid format: a vek file must begin with LM= or LM3=";
    // The blank before the equals sign stays in the keyword, so "LM " is not LM.
    EXPECT_EQ(DataError("LM =3\n0 0\n1 0\n0 1\n"), invalid);
    EXPECT_EQ(DataError("ID=x\n" + kTri), invalid);
    EXPECT_EQ(RefError("just text\n" + kTri), invalid);
    // Three landmarks are the least allowed. The wording differs between LM= and LM3=, so both are
    // fixed here.
    EXPECT_EQ(DataError("LM=2\n0 0\n1 1\n"), "Error in specimen 1 (ID=),\ntoo few landmarks (2)");
    EXPECT_EQ(DataError("LM3=2\n0 0 0\n1 1 1\n"), "Error in specimen 1 (ID=),\ntoo few landmarks");
    // The first record sets the number of landmarks for the whole file, and a later one that
    // differs is refused.
    EXPECT_EQ(DataError(kTri + "LM=4\n0 0\n1 0\n0 1\n1 1\n"),
              "Error in specimen 2, number of landmarks (4)\nnot the same as for previous specimen (3)");
    EXPECT_EQ(DataError(kTri + "LM3=4\n0 0 0\n1 0 0\n0 1 0\n1 1 0\n"),
              "Error in specimen 2 (ID=),\nnumber of landmarks not\nthe same as for previous specimen");
}

TEST_F(LandmarkReaderTest, ReferenceModeStopsAtTheSecondRecord) {
    // The second record could not be parsed, as its count of 4 is followed by plain text. Success
    // shows that reading ended at its LM= line.
    RefRead r = ReadRef(kTri + "ID=a\nLM=4\nnot read at all\n");
    ASSERT_TRUE(r.ok);
    ASSERT_TRUE(r.specimen);
    EXPECT_EQ(r.specimen->nLM(), 3);
    EXPECT_EQ(r.specimen->ID(), "a ");
}

TEST_F(LandmarkReaderTest, ProgressByRecordAndCancelBetweenRecords) {
    // Records each percentage and, if told to, asks for cancellation once two have come in: the 0
    // at the start and the one for the first record. The request therefore arrives with a specimen
    // already begun.
    struct Log : ProgressCallback {
        void Update(int percent) override { percents.push_back(percent); }
        bool IsCancelRequested() const override { return cancel && percents.size() >= 2; }
        std::vector<int> percents;
        bool cancel = false;
    };
    Log log;
    // A record takes 17 bytes, so the text has 68. The ends of the LM= lines are at 5, 22, 39 and
    // 56, which as whole percentages, rounded down, are 7, 32, 57 and 82.
    TextReader f = TextReader::FromText(kTri + kTri + kTri + kTri);
    std::unique_ptr<TdataList> list;
    ASSERT_TRUE(ReadLandmarkFile(f, list, &log));
    // At the start, then after each record's "LM=3" line (bytes 5, 25, 45, 65 of 80).
    EXPECT_EQ(log.percents, (std::vector<int>{0, 7, 32, 57, 82}));
    EXPECT_EQ(list->Count(), 4);

    Log cancelling;
    cancelling.cancel = true;
    // The list still holds the four specimens of the first read, so the last check shows that
    // cancelling discards earlier contents too.
    TextReader g = TextReader::FromText(kTri + kTri + kTri + kTri);
    EXPECT_THROW(ReadLandmarkFile(g, list, &cancelling), CancelledException);
    EXPECT_FALSE(list);
}

TEST_F(LandmarkReaderTest, CurvesAreReadButExtentsAreOfTheLandmarks) {
    // The curve points reach from -1 to 6, beyond the landmarks on both sides. An extent that took
    // them in would give an xMax of 6 and a yMin of -1.
    DataRead r = ReadData(kTri + "CURVES=2\nPOINTS=2\n5 5\n6 6\nPOINTS=3\n-1 -1\n0 0\n1 1\nID=c\n");
    ASSERT_TRUE(r.ok);
    const TSpecimen& s = (*r.list)[0];
    ASSERT_EQ(s.nCurves(), 2);
    EXPECT_EQ(s.GetNcurvesI(1), 2);
    EXPECT_EQ(s.GetNcurvesI(2), 3);
    // Curves and their points count from one: this is curve 1, point 2, the line "6 6".
    EXPECT_EQ(s.getCXY(1, 2).x, 6.0);
    EXPECT_EQ(s.getCXY(2, 1).y, -1.0);
    EXPECT_EQ(s.xMax(), 1.0);
    EXPECT_EQ(s.yMin(), 0.0);
    EXPECT_EQ(s.ID(), "c ");
    EXPECT_EQ(DataError(kTri + "CURVES=1\nPOINT=2\n0 0\n1 1\n"), "Error in file,\nPOINTS= not found");
}

TEST_F(LandmarkReaderTest, TextKeywords) {
    // Runs of blanks shrink to one between the first word and the rest. ID may be repeated, and
    // the last one holds.
    DataRead r = ReadData(kTri + "IMAGE=my   pic.jpg\nCOMMENT=a   b\nVARIABLES=x\nID=one\nID=two  three\nSCALE=0.5\n" +
                          kTri + "IMAGE=b.jpg   \n");
    ASSERT_TRUE(r.ok);
    const TSpecimen& s = (*r.list)[0];
    EXPECT_EQ(s.ImageFn(), "my pic.jpg");
    EXPECT_EQ(s.comment(), "a b");
    EXPECT_EQ(s.Variables(), "x ");
    EXPECT_EQ(s.ID(), "two three");
    EXPECT_EQ(s.scale(), 0.5);
    // The scale is stored with the specimen and not applied to its coordinates: x stays 1 with a
    // scale of 0.5.
    EXPECT_EQ(s.GetXY(2).x, 1.0);
    // Unlike an identifier, an image name has no blank left at its end, which would spoil it as a
    // file name.
    EXPECT_EQ((*r.list)[1].ImageFn(), "b.jpg");
    EXPECT_TRUE(r.list->AnyImages());

    RefRead ref = ReadRef(kTri + "IMAGE=a.jpg\n");
    ASSERT_TRUE(ref.specimen);
    EXPECT_EQ(ref.specimen->ImageFn(), "a.jpg");
}

TEST_F(LandmarkReaderTest, ScaleUsesTheDecimalSeparator) {
    EXPECT_EQ(DataError(kTri + "SCALE=abc\n"), "'abc' is not a valid floating point value");
    SetDecimalSeparator(',');
    // Only the first word is taken as the number; what follows on the line is ignored.
    DataRead r = ReadData(kTri + "SCALE=0,25 whatever\n");
    ASSERT_TRUE(r.ok);
    EXPECT_EQ((*r.list)[0].scale(), 0.25);
}

TEST_F(LandmarkReaderTest, KeywordsGivenTwice) {
    // A complete curve block, so that the second CURVES= line is met where a keyword belongs and
    // not among the points.
    const std::string curve = "CURVES=1\nPOINTS=1\n0 0\n";
    const std::string outline = "OUTLINES=1\nPOINTS=1\n0 0\n";
    struct {
        std::string body;
        const char* message;
    } cases[] = {
        {"COMMENT=a\nCOMMENT=a\n", "Error in file,\nCOMMENT given more than once\nfor same specimen"},
        {"VARIABLES=a\nVARIABLES=b\n", "Error in file,\nVARIABLES given more than once\nfor same specimen"},
        {"IMAGE=a\nIMAGE=b\n", "Error in file,\nIMAGE given more than once\nfor same specimen"},
        {"SCALE=2\nSCALE=2\n", "Error in file,\nSCALE given more than once\nfor same specimen"},
        {curve + curve, "Error in file,\nCURVES given more than once\nfor same specimen"},
        {outline + outline, "Error in file,\nOUTLINES given more than once\nfor same specimen"},
        {"foo=1\n", "Error in file,\nunrecognized parameter: FOO"},
    };
    // The keyword in the last message is in capitals because the line reader converts it before it
    // is looked up.
    for (const auto& c : cases) EXPECT_EQ(DataError(kTri + c.body), c.message) << c.body;
    // Each record has its own keywords; SCALE=0 stores nothing and may repeat.
    DataRead r = ReadData(kTri + "COMMENT=a\nSCALE=0\nSCALE=0\n" + kTri + "COMMENT=a\n");
    EXPECT_TRUE(r.ok);
}

// A stray line where a keyword belongs is refused where it stands, never read
// as the last keyword again (which emptied IDs and ended files without a reason).
TEST_F(LandmarkReaderTest, ALineWithoutEqualsSignIsRefused) {
    const std::string stray = "Error in input file, \"=\" not found";
    EXPECT_EQ(DataError(kTri + "ID=abc\noops\n"), stray);
    EXPECT_EQ(DataError(kTri + "COMMENT=a\noops\n"), stray);
    // The count decides where the coordinates end, so a fourth line is taken for a keyword line
    // and has no equals sign.
    EXPECT_EQ(DataError(kTri + "0 2\n"), stray);  // a coordinate line too many
    EXPECT_EQ(RefError(kTri + "ID=abc\noops\n"), stray);
    EXPECT_EQ(DataError(kTri + "CURVES=1\noops\n"), stray);
    EXPECT_TRUE(notices.notices.empty());
}

TEST_F(LandmarkReaderTest, MissingCountsEndWithFalseAndNoOutput) {
    // An empty count is read as -1, so "LM=" and "LM=-1" take the same way out: false, without an
    // exception. The last two cases have too few fields in the RADII start line, which needs four.
    // A tab does not separate fields there, so "1\t2 3 4" counts as three.
    const std::string cases[] = {
        "LM=\n0 0\n",
        "LM=-1\n",
        "LM3=\n",
        kTri + "CURVES=\n",
        kTri + "CURVES=1\nPOINTS=\n",
        kTri + "OUTLINES=-1\n",
        kTri + "OUTLINES=1\nPOINTS=-1\n",
        kTri + "OUTLINES=1\nRADII=-1\n0 0 0 0\n1\n",
        kTri + "OUTLINES=1\nRADIIXY=\n",
        kTri + "OUTLINES=1\nCHAIN=-1\n",
        kTri + "OUTLINES=1\nRADII=2\n1 2 3\n1 2\n",
        kTri + "OUTLINES=1\nRADII=2\n1\t2 3 4\n1 2\n",
    };
    for (const auto& text : cases) {
        DataRead d = ReadData(text);
        EXPECT_FALSE(d.ok) << text;
        EXPECT_EQ(d.list, nullptr) << text;
    }
    RefRead r = ReadRef("LM=\n");
    EXPECT_FALSE(r.ok);
    EXPECT_EQ(r.specimen, nullptr);
}

TEST_F(LandmarkReaderTest, BadCounts) {
    EXPECT_EQ(DataError("LM=3x\n"), "Error in file,\n\"3x\" not a valid integer");
    EXPECT_EQ(DataError("LM=99999999999\n"), "Error in file,\n\"99999999999\" not a valid integer");
    // Only -1 stands for a missing count. Other negative counts of landmarks are range errors and
    // raise.
    EXPECT_THROW(ReadData("LM=-5\n"), ERangeError);
    EXPECT_THROW(ReadData("LM=-2147483648\n"), ERangeError);
    EXPECT_THROW(ReadData(kTri + "CURVES=-2\n"), ERangeError);
    // RADII may be negative, since the sign gives the direction. Its case is the lowest int, which
    // has no positive counterpart of the same type.
    for (const char* block : {"POINTS=-3\n", "RADIIXY=-2\n", "CHAIN=-2\n", "RADII=-2147483648\n"})
        EXPECT_THROW(ReadData(kTri + "OUTLINES=1\n" + block + "0 0 0 0\n"), ERangeError) << block;
    // A chain of 12001 codes is over the limit. Radii have no such limit, as the test with 100000
    // of them shows.
    EXPECT_THROW(ReadData(kTri + "OUTLINES=1\nCHAIN=12001\n0 0\n"), ERangeError);
    // Only the start of the message is compared, enough to tell a range error from a parsing
    // error.
    EXPECT_EQ(RefError("LM=-5\n").substr(0, 5), "Range");
}

TEST_F(LandmarkReaderTest, CoordinateErrors) {
    EXPECT_EQ(DataError("LM=3\n0 0\n1 2 3\n0 1\n"), "Error in reading coordinates: 1 2 3");
    // Blank lines are skipped between keywords but not among coordinates, where they count as a
    // line with no values. The message then ends after the colon.
    EXPECT_EQ(DataError("LM=3\n0 0\n\n1 0\n0 1\n"), "Error in reading coordinates: ");
    EXPECT_EQ(RefError("LM=3\n0 0\n1 x\n0 1\n"),
              "'x' is not a valid floating point value\nBad decimal character in coordinates?");
    // Past the end of the text the reader sees an empty line, so a file cut short gives the same
    // message as a blank line.
    EXPECT_EQ(DataError(kTri + "CURVES=1\nPOINTS=2\n0 0\n"), "Error in reading coordinates: ");
}

TEST_F(LandmarkReaderTest, EmptyFilesSucceedWithoutSpecimens) {
    // An empty file is no error. Data mode returns an empty list, reference mode a null specimen
    // with a true result, so the result alone does not promise a specimen.
    for (const std::string text : {"", "\n\n", "   \n \t \n"}) {
        DataRead d = ReadData(text);
        EXPECT_TRUE(d.ok);
        ASSERT_TRUE(d.list);
        EXPECT_EQ(d.list->Count(), 0);
        RefRead r = ReadRef(text);
        EXPECT_TRUE(r.ok);
        EXPECT_EQ(r.specimen, nullptr);
    }
}

TEST_F(LandmarkReaderTest, BlankLinesAndLeadingBlanksBetweenKeywords) {
    DataRead r = ReadData("\n\n  LM=3\n0 0\n1 0\n0 1\n\n   ID=a\n\n\t\n");
    ASSERT_TRUE(r.ok);
    EXPECT_EQ((*r.list)[0].ID(), "a ");
}

TEST_F(LandmarkReaderTest, ByteOrderMarkAndCrLfLineEnds) {
    // The three bytes of the mark must be dropped before the first keyword is compared, or LM=
    // would not be recognised. The carriage returns must go as well, or they would end up in the
    // ID and the image name.
    DataRead r = ReadData("\xEF\xBB\xBFLM=3\r\n0 0\r\n1 0\r\n0 1\r\nID=tri\r\nIMAGE=a.jpg\r\n"
                          "OUTLINES=1\r\nCHAIN=2\r\n3 4\r\n17\r\n");
    ASSERT_TRUE(r.ok);
    const TSpecimen& s = (*r.list)[0];
    EXPECT_EQ(s.ID(), "tri ");
    EXPECT_EQ(s.ImageFn(), "a.jpg");
    EXPECT_EQ(s.GetXY(2).x, 1.0);
    const TOutline& o = (*s.OutlineList())[0];
    // The line "17" holds two codes of one digit each, 1 and 7, not the number seventeen.
    EXPECT_EQ(o.geti(1), 1);
    EXPECT_EQ(o.geti(2), 7);
}

TEST_F(LandmarkReaderTest, ChainOutline) {
    // Codes need no separators and blanks between them are skipped, so "0123 4" gives the five
    // codes 0 to 4 and code i equals i - 1.
    DataRead r = ReadData(kTri + "OUTLINES=1\nCHAIN=5\n10 20\n0123 4\n");
    ASSERT_TRUE(r.ok);
    const TSpecimen& s = (*r.list)[0];
    ASSERT_NE(s.OutlineList(), nullptr);
    ASSERT_EQ(s.OutlineList()->Count(), 1);
    const TOutline& o = (*s.OutlineList())[0];
    EXPECT_EQ(o.kind(), TOutlineKind::OutlineChain);
    EXPECT_EQ(o.x1(), 10);
    EXPECT_EQ(o.y1(), 20);
    EXPECT_EQ(o.n(), 5);
    for (int i = 1; i <= 5; ++i) EXPECT_EQ(o.geti(i), i - 1);
}

// Start on two lines, the rest of the y1 line ignored, 8, 9 and letters
// skipped, and the rest of the line of the last code ignored.
TEST_F(LandmarkReaderTest, ChainSkipsWhatIsNotACode) {
    // From "08a1 9" the codes 0 and 1 are kept, and the third is the 2 on the next line. The count
    // is then full, so "3 4" is dropped and ID= is read as a keyword.
    DataRead r = ReadData(kTri + "OUTLINES=1\nCHAIN=3\n1\n2 trailing 55\n08a1 9\n2 3 4\nID=z\n");
    ASSERT_TRUE(r.ok);
    const TSpecimen& s = (*r.list)[0];
    const TOutline& o = (*s.OutlineList())[0];
    EXPECT_EQ(o.y1(), 2);
    EXPECT_EQ(o.geti(1), 0);
    EXPECT_EQ(o.geti(2), 1);
    EXPECT_EQ(o.geti(3), 2);
    EXPECT_EQ(s.ID(), "z ");
}

TEST_F(LandmarkReaderTest, ChainCutShortKeepsItsCount) {
    // Three of the six codes are there. The others read as 0, which is also a valid code, so the
    // outline itself does not show where the data ended.
    DataRead r = ReadData(kTri + "OUTLINES=1\nCHAIN=6\n0 0\n765");
    ASSERT_TRUE(r.ok);
    const TOutline& o = (*(*r.list)[0].OutlineList())[0];
    EXPECT_EQ(o.n(), 6);
    EXPECT_EQ(o.geti(3), 5);
    EXPECT_EQ(o.geti(4), 0);
    EXPECT_EQ(o.geti(6), 0);
}

TEST_F(LandmarkReaderTest, RadiiOutlines) {
    // The minus sign in RADII=-3 means clockwise and the count is 3. The start line holds x and y
    // as whole numbers and then the two centre values. The radii may be spread over lines, with
    // blank lines between them.
    DataRead r = ReadData(kTri + "OUTLINES=2\nRADII=-3\n5 6 1.5 2.5\n1 2\n3\nRADII=3\n0   0 0 0\n\n1\n\n  2\n3\nID=r\n");
    ASSERT_TRUE(r.ok);
    const TSpecimen& s = (*r.list)[0];
    ASSERT_EQ(s.OutlineList()->Count(), 2);
    const TOutline& o = (*s.OutlineList())[0];
    EXPECT_EQ(o.kind(), TOutlineKind::OutlineRadii);
    EXPECT_EQ(o.x1(), 5);
    EXPECT_EQ(o.y1(), 6);
    EXPECT_EQ(o.xBar(), 1.5);
    EXPECT_EQ(o.yBar(), 2.5);
    EXPECT_TRUE(o.clockwise());
    EXPECT_EQ(o.n(), 3);
    for (int i = 1; i <= 3; ++i) EXPECT_EQ(o.getri(i), i);
    const TOutline& p = (*s.OutlineList())[1];
    EXPECT_FALSE(p.clockwise());
    EXPECT_EQ(p.getri(3), 3.0);
    EXPECT_EQ(s.ID(), "r ");
}

// A long line must be read in full: the cut at 999 characters made for keyword lines must not
// apply to radii.
TEST_F(LandmarkReaderTest, ManyRadiiOnOneLine) {
    const int count = 100000;
    std::string line;
    for (int i = 1; i <= count; ++i) line += std::to_string(i % 97) + " ";
    DataRead r = ReadData(kTri + "OUTLINES=1\nRADII=" + std::to_string(count) + "\n0 0 0 0\n" + line + "\n");
    ASSERT_TRUE(r.ok);
    const TOutline& o = (*(*r.list)[0].OutlineList())[0];
    ASSERT_EQ(o.n(), count);
    EXPECT_EQ(o.getri(1), 1.0);
    // The radii repeat the remainders by 97, so the last one should be 100000 % 97 = 90. A lost or
    // shifted value would show here.
    EXPECT_EQ(o.getri(count), count % 97);
}

TEST_F(LandmarkReaderTest, PointAndRadiiXYOutlinesRoundToEven) {
    // Outline points are stored as whole numbers, with halves going to the even neighbour: 2.5
    // gives 2, 3.5 gives 4 and -0.5 gives 0. Plain rounding up would give 3 for the first. A tab
    // does separate the two values of a point.
    DataRead r = ReadData(kTri + "OUTLINES=2\nPOINTS=2\n2.5 3.5\n-0.5\t7\nRADIIXY=1\n1.4 2.6 extra\n");
    ASSERT_TRUE(r.ok);
    const TOutline& pts = (*(*r.list)[0].OutlineList())[0];
    EXPECT_EQ(pts.kind(), TOutlineKind::OutlineXY);
    EXPECT_EQ(pts.n(), 2);
    EXPECT_EQ(pts.getPij(1, 1), 2);
    EXPECT_EQ(pts.getPij(1, 2), 4);
    EXPECT_EQ(pts.getPij(2, 1), 0);
    EXPECT_EQ(pts.getPij(2, 2), 7);
    const TOutline& rxy = (*(*r.list)[0].OutlineList())[1];
    EXPECT_EQ(rxy.kind(), TOutlineKind::OutlineRadiiXY);
    EXPECT_EQ(rxy.getRij(1, 1), 1);
    EXPECT_EQ(rxy.getRij(1, 2), 3);
}

TEST_F(LandmarkReaderTest, OutlineErrors) {
    // The record has no ID= line before the outline, so the messages show the default identifier:
    // 0 in data mode and Ref in reference mode.
    const std::string o = kTri + "OUTLINES=1\n";
    struct {
        std::string body;
        const char* message;
    } cases[] = {
        {"FOO=1\n", "Error in file,\nPOINTS= or CHAIN= or RADII= not found"},
        {"POINTS=1\n1,5 2\n", "'1,5' is not a valid floating point value\nBad decimal character in XY points? should be:."},
        {"RADII=1\na 0 0 0\n1\n", "'a' is not a valid integer value\nBad decimal character in radii? should be:."},
        {"RADII=1\n1.5 0 0 0\n1\n", "'1.5' is not a valid integer value\nBad decimal character in radii? should be:."},
        {"RADII=1\n0 0 0 z\n1\n", "'z' is not a valid floating point value\nBad decimal character in radii? should be:."},
        {"RADII=2\n0 0 0 0\n1 x\n", "'x' is not a valid floating point value\nBad decimal character in radii? should be:."},
        {"RADII=3\n5 6 1.5 2.5\n1 2 3 4\n", "subscript out of bounds in\nTVect.puti: 4"},
        {"RADIIXY=1\n1 y\n", "'y' is not a valid floating point value\nBad decimal character in XY radii?"},
        {"CHAIN=2\n1.5 2\n01\n", "Error in reading outline for specimen 1 (ID=0"},
        {"CHAIN=2\n1\n", "Error in reading outline for specimen 1 (ID=0"},
    };
    // In the case with "1 2 3 4" for RADII=3 the whole line is stored value by value, so the
    // fourth one runs into the bounds check of the vector.
    for (const auto& c : cases) EXPECT_EQ(DataError(o + c.body), c.message) << c.body;
    EXPECT_EQ(RefError(o + "CHAIN=2\nx 2\n01\n"), "Error in reading outline for specimen 1 (ID=Ref");
    // Implementer's messages: a short POINTS line and radii past the end of the file.
    EXPECT_THROW(ReadData(o + "POINTS=1\n7\n"), EvekException);
    EXPECT_THROW(ReadData(o + "RADII=3\n0 0 0 0\n1 2\n"), EvekException);
}

TEST_F(LandmarkReaderTest, HugeCountsFailAtTheEndOfTheInput) {
    // The count is believable as an int but far beyond the data. The read has to stop with an
    // ordinary error when the lines run out, not fail on the size asked for.
    EXPECT_EQ(DataError("LM=2000000000\n0 0\n1 1\n"), "Error in reading coordinates: ");
    EXPECT_EQ(RefError("LM3=2000000000\n0 0 0\n"), "Error in reading coordinates: ");
    EXPECT_EQ(DataError(kTri + "CURVES=1\nPOINTS=2000000000\n1 1\n"), "Error in reading coordinates: ");
    // After the outline count the text is at its end, so the missing block keyword is what gets
    // reported.
    EXPECT_EQ(DataError(kTri + "OUTLINES=2000000000\n"), "Error in file,\nPOINTS= or CHAIN= or RADII= not found");
    const std::string endings[] = {
        kTri + "CURVES=2000000000\nPOINTS=1\n1 1\n",
        kTri + "OUTLINES=1\nPOINTS=2000000000\n1 1\n",
        kTri + "OUTLINES=1\nRADII=-2000000000\n0 0 0 0\n1 2\n",
        kTri + "OUTLINES=1\nRADIIXY=2000000000\n1 1\n",
        kTri + "OUTLINES=1\nCHAIN=2000000000\n0 0\n0123\n",
    };
    // Either ending will do here, false or an EvekException, as long as no list comes back.
    for (const auto& text : endings) {
        DataRead d;
        try {
            d = ReadData(text);
            EXPECT_FALSE(d.ok) << text;
        } catch (const EvekException&) {
        }
        EXPECT_EQ(d.list, nullptr) << text;
    }
}

// A simple generator of pseudo-random numbers whose state wraps modulo 2^32. It drops the low 8
// bits, which repeat after short periods in generators of this kind. The same seed gives the same
// file each time, so a failure can be repeated.
std::uint32_t Next(std::uint32_t& state) {
    state = state * 1664525u + 1013904223u;
    return state >> 8;
}

TEST_F(LandmarkReaderTest, BinaryGarbageEndsCleanly) {
    for (std::uint32_t seed = 1; seed <= 200; ++seed) {
        std::uint32_t st = seed;
        // Between 64 and 575 bytes, since the remainder is at most 511.
        std::string bytes(64 + Next(st) % 512, '\0');
        for (char& c : bytes) c = static_cast<char>(Next(st) & 0xFF);
        ExpectCleanEnding(bytes);
        // Most garbage is refused at the first keyword. Putting it after a valid record, inside a
        // chain and inside a list of radii takes it to the code behind that check.
        ExpectCleanEnding(kTri + bytes);
        ExpectCleanEnding(kTri + "OUTLINES=1\nCHAIN=40\n1 2\n" + bytes);
        ExpectCleanEnding(kTri + "OUTLINES=1\nRADII=-40\n1 2 3 4\n" + bytes);
    }
}

// Random files made of plausible lines reach deep into the reader.
TEST_F(LandmarkReaderTest, ScrambledFilesEndCleanly) {
    // Valid lines, wrong counts, blanks and stray text are mixed, so that blocks begin properly
    // and then break off or run into one another.
    const char* vocabulary[] = {"LM=3",      "LM3=3",      "lm=4",    "0 0",        "1 2 3",       "2.5 -1",
                                "CURVES=1",  "CURVES=2",   "POINTS=2", "POINTS=0",  "OUTLINES=2",  "RADII=-2",
                                "RADII=2",   "RADIIXY=1",  "CHAIN=3",  "CHAIN=0",   "0 1 2 3",     "5 6 1.5 2.5",
                                "ID=x",      "ID=",        "SCALE=0",  "SCALE=2",   "IMAGE=a b",   "COMMENT=c",
                                "",          "   ",        "junk",     "1,5 2",     "-1",          "2000000000",
                                "POINTS=-3", "RADII=",     "\t",       "\"1\" \"2\"", "VARIABLES=v", "LM=-1"};
    const std::uint32_t words = sizeof vocabulary / sizeof vocabulary[0];
    for (std::uint32_t seed = 1; seed <= 3000; ++seed) {
        std::uint32_t st = seed;
        // Odd seeds start from a valid record and get past the opening check; even seeds leave the
        // first line to chance.
        std::string text = seed % 2 ? kTri : "";
        const std::uint32_t lines = 1 + Next(st) % 24;
        for (std::uint32_t k = 0; k < lines; ++k) text += std::string(vocabulary[Next(st) % words]) + "\n";
        ExpectCleanEnding(text);
    }
}

// A keyword line is split at its first equals sign, so "a=b" stays whole as a value. The key is
// put in capitals, the value ends at the first blank, and a tab is not a blank.
TEST(TokensTest, KeywordLines) {
    NoticeCapture notices;
    struct {
        const char* line;
        const char* key;
        const char* value;
        const char* rest;
    } cases[] = {
        {"LM=3", "LM", "3", ""},
        {"id=  abc   def  ", "ID", "abc", "def"},
        {"LM =3", "LM ", "3", ""},
        {"Comment=a=b c", "COMMENT", "a=b", "c"},
        {"X=", "X", "", ""},
        {"image=a\tb c", "IMAGE", "a\tb", "c"},
    };
    for (const auto& c : cases) {
        TextReader f = TextReader::FromText(std::string(c.line) + "\nnext\n");
        KeywordLine kw;
        EXPECT_TRUE(ReadKeywordLine(f, kw));
        EXPECT_EQ(kw.key, c.key) << c.line;
        EXPECT_EQ(kw.value, c.value) << c.line;
        EXPECT_EQ(kw.rest, c.rest) << c.line;
        // Exactly one line is used up by each call.
        EXPECT_EQ(f.ReadLine(), "next");
    }
    EXPECT_TRUE(notices.notices.empty());

    TextReader f = TextReader::FromText("ID=a b\nno equals\nCOMMENT=" + std::string(5, 'x') + " " + std::string(1500, 'y'));
    KeywordLine kw;
    EXPECT_TRUE(ReadKeywordLine(f, kw));
    EXPECT_FALSE(ReadKeywordLine(f, kw));  // the line without "=" leaves kw as it was
    EXPECT_EQ(kw.key, "ID");
    EXPECT_EQ(kw.value, "a");
    EXPECT_EQ(kw.rest, "b");
    // The line without an equals sign has been used up although the call returned false, so this
    // call gets the COMMENT line. Its rest of 1500 characters is cut to 999.
    EXPECT_TRUE(ReadKeywordLine(f, kw));
    EXPECT_EQ(kw.rest, std::string(999, 'y'));
    EXPECT_TRUE(notices.notices.empty());
}

TEST(TokensTest, CountsAndFields) {
    // Empty text gives the same -1 as a written "-1", which is how callers recognise a missing
    // count.
    EXPECT_EQ(ParseCount(""), -1);
    EXPECT_EQ(ParseCount("12"), 12);
    EXPECT_EQ(ParseCount("-7"), -7);
    EXPECT_EQ(MessageOf([] { ParseCount("1.0"); }), "Error in file,\n\"1.0\" not a valid integer");

    // Only blanks separate tokens, so "b\tc" is one token and the count is 2.
    EXPECT_EQ(CountTokens("  a  b\tc  "), 2);
    EXPECT_EQ(CountTokens(""), 0);
    EXPECT_EQ(CountTokens("x"), 1);

    NoticeCapture notices;
    EXPECT_EQ(NthToken("  a   b c ", 2), "b");
    EXPECT_EQ(NthToken("a b c", 3), "c");
    // Tokens count from one. Position 0 gives an empty string without a notice, while a position
    // past the last token gives an empty string and one notice.
    EXPECT_EQ(NthToken("a b c", 0), "");
    EXPECT_TRUE(notices.notices.empty());
    EXPECT_EQ(NthToken("a b c", 4), "");
    EXPECT_EQ(notices.notices, (std::vector<std::string>{"Too few tokens in input parameter line"}));
}

}  // namespace
}  // namespace vek
