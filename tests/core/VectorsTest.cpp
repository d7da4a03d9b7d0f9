// Vectors, point arrays and lists: index checks, arithmetic, listing and
// reading points.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>

#include "TestSupport.h"
#include "core/TextReader.h"
#include "core/Vectors.h"

namespace vek {
namespace {

using test::MessageOf;
using test::Report;

// Checks the vectors, point arrays and lists against small literal values. The index tests fix the
// exact error texts, and the later tests cover deleting, rounding, copying, arithmetic, printing
// and reading points from text. Elements count from 1 in vectors and point arrays but from 0 in
// the lists. Printing goes through a callback that collects lines, and reading takes its lines
// from a TextReader, so these tests need no files.
TEST(VectorsIndexTest, BadIndicesRaiseWithTheirLabel) {
    // With length 0 even index 1 is out of range.
    TVect empty(0);
    TVect v(2);
    TiVect iv(2);
    Tixy ixy(2);
    Txy xy(4);
    Txyz xyz(2);
    struct {
        std::function<void()> call;
        const char* message;
    } cases[] = {
        {[&] { empty.geti(1); }, "subscript out of bounds in\nTVect.geti: 1"},
        {[&] { v.geti(0); }, "subscript out of bounds in\nTVect.geti: 0"},
        {[&] { v.Puti(3, 1.0); }, "subscript out of bounds in\nTVect.puti: 3"},
        {[&] { iv.geti(-1); }, "subscript out of bounds in\nTiVect.geti: -1"},
        {[&] { iv.Puti(3, 1); }, "subscript out of bounds in\nTiVect.puti: 3"},
        {[&] { ixy.GetXY(3); }, "subscript out of bounds in\nTiXY.getXY: 3"},
        {[&] { ixy.PutXY(0, {}); }, "subscript out of bounds in\nTiXY.putXY: 0"},
        {[&] { ixy.Getij(1, 3); }, "subscript out of bounds in\nTiXY.get: 1 3"},
        {[&] { ixy.Putij(3, 1, 5); }, "subscript out of bounds in\nTiXY.put: 3 1"},
        {[&] {
             int x, y;
             ixy.Getixy(5, x, y);
         },
         "subscript out of bounds in\nTiXY.get: 5"},
        {[&] { ixy.Putixy(5, 1, 1); }, "subscript out of bounds in\nTiXY.put: 5"},
        {[&] { xy.Getij(3, 5); }, "subscript out of bounds in\nTXY.get: 3 5"},
        {[&] { xy.Putij(5, 1, 0.0); }, "subscript out of bounds in\nTXY.put: 5 1"},
        {[&] { xy.GetXY(5); }, "subscript out of bounds in\nTXY.getXY: 5"},
        {[&] { xy.PutXY(0, {}); }, "subscript out of bounds in\nTXY.putXY: 0"},
        {[&] { xyz.GetXYZ(3); }, "subscript out of bounds in\nTXYZ.getXYZ: 3"},
        {[&] { xyz.PutXYZ(3, {}); }, "subscript out of bounds in\nTXYZ.putXYZ: 3"},
        {[&] { xyz.Getij(1, 4); }, "subscript out of bounds in\nTXYZ.get: 1 4"},
        {[&] { xyz.Putij(2, 0, 1.0); }, "subscript out of bounds in\nTXYZ.put: 2 0"},
    };
    // Point access reports one subscript and coordinate access reports both, so the two forms must
    // not be mixed up.
    for (const auto& c : cases) EXPECT_EQ(MessageOf(c.call), c.message);
}

TEST(VectorsIndexTest, FailedStoreChangesNothingAndGoodStoreHitsTheRightCoordinate) {
    Txy xy(1);
    EXPECT_THROW(xy.Putij(1, 3, 9.0), EvekException);
    EXPECT_EQ(xy.GetXY(1).x, 0.0);
    EXPECT_EQ(xy.GetXY(1).y, 0.0);
    Txyz xyz(2);
    // Coordinate 3 of point 2 is its z. The neighbours are read as well, to catch a store that
    // lands in the wrong place.
    xyz.Putij(2, 3, 7.5);
    EXPECT_EQ(xyz.GetXYZ(2).z, 7.5);
    EXPECT_EQ(xyz.GetXYZ(2).x, 0.0);
    EXPECT_EQ(xyz.GetXYZ(1).z, 0.0);
    Tixy ixy(1);
    ixy.Putij(1, 2, -4);
    EXPECT_EQ(ixy.GetXY(1).y, -4);
    EXPECT_EQ(ixy.GetXY(1).x, 0);
}

TEST(TixyTest, DeleteAndGrow) {
    Tixy one(1);
    one.Putixy(1, 4, 5);
    // The last remaining point cannot be deleted: the call leaves the count at 1 and the values as
    // they were.
    one.DeletePoint(1);
    ASSERT_EQ(one.n(), 1);
    EXPECT_EQ(one.Getij(1, 1), 4);

    Tixy three(3);
    for (int i = 1; i <= 3; ++i) three.Putixy(i, i, 10 * i);
    // Point 3 moves down into the gap, so (3, 30) becomes point 2.
    three.DeletePoint(2);
    ASSERT_EQ(three.n(), 2);
    EXPECT_EQ(three.GetXY(1).y, 10);
    EXPECT_EQ(three.GetXY(2).x, 3);
    EXPECT_EQ(three.GetXY(2).y, 30);

    // The argument is the number of points to add, not the new length: 2 + 2 = 4, with the new
    // points at 0.
    three.IncreaseSize(2);
    ASSERT_EQ(three.n(), 4);
    EXPECT_EQ(three.GetXY(2).y, 30);
    EXPECT_EQ(three.GetXY(4).x, 0);
    EXPECT_EQ(three.GetXY(4).y, 0);
}

TEST(TxyTest, CopyToIntRoundsHalfToEven) {
    // The fifth value is the largest double below 0.5; adding 0.5 and cutting off would round up
    // to 1. The sixth exceeds the int range before rounding but not after it, so it must pass.
    const double xs[] = {2.5, 3.5, -2.5, -3.5, 0.49999999999999994, 2147483647.4, -2147483648.0};
    // The smallest int is written as a difference because 2147483648 does not fit an int literal.
    const int want[] = {2, 4, -2, -4, 0, 2147483647, -2147483647 - 1};
    Txy xy(7);
    for (int i = 1; i <= 7; ++i) xy.PutXY(i, {xs[i - 1], -xs[i - 1] / 2});
    std::unique_ptr<Tixy> ints;
    xy.CopyToInt(ints);
    ASSERT_TRUE(ints);
    ASSERT_EQ(ints->n(), 7);
    for (int i = 1; i <= 7; ++i) EXPECT_EQ(ints->GetXY(i).x, want[i - 1]) << xs[i - 1];
    EXPECT_EQ(ints->GetXY(1).y, -1);  // -1.25
    EXPECT_EQ(ints->GetXY(2).y, -2);  // -1.75
}

TEST(TxyTest, CopyToIntOutsideInt32IsARangeError) {
    Txy xy(2);
    xy.PutXY(1, {1, 1});
    // The tie goes to the even neighbour 2147483648, one more than an int can hold.
    xy.PutXY(2, {2147483647.5, 0});
    std::unique_ptr<Tixy> ints;
    EXPECT_THROW(xy.CopyToInt(ints), ERangeError);
    xy.PutXY(2, {0, -2147483649.0});
    EXPECT_THROW(xy.CopyToInt(ints), ERangeError);
}

TEST(CopyToTest, CopiesIntoNewOrExistingAndRefusesShorterDestinations) {
    TiVect iv(3);
    for (int i = 1; i <= 3; ++i) iv.Puti(i, i * 11);
    std::unique_ptr<TiVect> ivNew;
    iv.CopyTo(ivNew);
    ASSERT_EQ(ivNew->n(), 3);
    EXPECT_EQ(ivNew->geti(3), 33);
    auto ivShort = std::make_unique<TiVect>(2);
    // The message names element 3, the first one without a place in the destination.
    EXPECT_EQ(MessageOf([&] { iv.CopyTo(ivShort); }), "subscript out of bounds in\nTiVect.puti: 3");

    TVect v(2);
    v.Puti(1, 1.5);
    v.Puti(2, -2.5);
    auto vLong = std::make_unique<TVect>(4);
    // A longer destination is accepted and keeps its surplus elements, so this 9 must survive the
    // copy.
    vLong->Puti(4, 9.0);
    v.CopyTo(vLong);
    EXPECT_EQ(vLong->geti(2), -2.5);
    EXPECT_EQ(vLong->geti(4), 9.0);
    auto vShort = std::make_unique<TVect>(1);
    EXPECT_EQ(MessageOf([&] { v.CopyTo(vShort); }), "subscript out of bounds in\nTVect.puti: 2");

    Txy xy(2);
    xy.setID("source");
    xy.PutXY(2, {3, 4});
    std::unique_ptr<Txy> xyNew;
    xy.CopyTo(xyNew);
    EXPECT_EQ(xyNew->GetXY(2).y, 4.0);
    EXPECT_EQ(xyNew->ID(), "");
    auto xyShort = std::make_unique<Txy>(1);
    EXPECT_THROW(xy.CopyTo(xyShort), EvekException);

    // Tixy always makes a new array, whatever was there.
    Tixy ixy(2);
    ixy.Putixy(2, 7, 8);
    auto old = std::make_unique<Tixy>(5);
    const Tixy* oldAddress = old.get();
    ixy.CopyTo(old);
    // The comparison counts on the new array being made before the old one is released; freed
    // memory could come back at the same address.
    EXPECT_NE(old.get(), oldAddress);
    EXPECT_EQ(old->n(), 2);
    EXPECT_EQ(old->GetXY(2).y, 8);
}

TEST(TVectTest, Arithmetic) {
    TVect v(3);
    v.Puti(1, 2.0);
    v.Puti(2, -4.0);
    v.Puti(3, 8.0);
    double lo = 0, hi = 0;
    v.MinMax(lo, hi);
    EXPECT_EQ(lo, -4.0);
    EXPECT_EQ(hi, 8.0);
    // GetAverage computes and stores the mean, and Average only reads it: (2 - 4 + 8) / 3 = 2.
    v.GetAverage();
    EXPECT_DOUBLE_EQ(v.Average(), 2.0);
    v.Inverse();
    EXPECT_EQ(v.geti(2), -0.25);
    // The elements are now 1/2, -1/4 and 1/8. Times 4 they are exact in binary, so plain equality
    // holds.
    v.ScalarMult(4.0);
    EXPECT_EQ(v.geti(1), 2.0);
    EXPECT_EQ(v.geti(3), 0.5);
    v.Zero();
    EXPECT_EQ(v.geti(1), 0.0);
    // Zero clears the stored average as well as the elements.
    EXPECT_EQ(v.Average(), 0.0);
}

TEST(NormalizeTest, CentresAndScalesToUnitSize) {
    Txy sq(4);
    sq.PutXY(1, {0, 0});
    sq.PutXY(2, {2, 0});
    sq.PutXY(3, {2, 2});
    sq.PutXY(4, {0, 2});
    double csize = 0;
    // The argument receives the size from before scaling; the overload without it, used below,
    // drops that value.
    sq.Normalize(csize);
    EXPECT_DOUBLE_EQ(csize, std::sqrt(8.0));
    EXPECT_DOUBLE_EQ(sq.GetXY(1).x, -1 / std::sqrt(8.0));
    EXPECT_DOUBLE_EQ(sq.GetXY(3).y, 1 / std::sqrt(8.0));

    Txyz t(2);
    t.PutXYZ(1, {1, 2, 3});
    t.PutXYZ(2, {3, 2, 1});
    t.Normalize();
    // Centred on (2, 2, 2); the differences (-1, 0, 1) and (1, 0, -1) have size 2.
    EXPECT_DOUBLE_EQ(t.GetXYZ(1).x, -0.5);
    EXPECT_DOUBLE_EQ(t.GetXYZ(1).y, 0.0);
    EXPECT_DOUBLE_EQ(t.GetXYZ(2).z, -0.5);
}

TEST(PrintTest, LinesOfEveryContainer) {
    Report r;
    TVect v(2);
    v.Puti(1, 1.5);
    v.Puti(2, -2.0);
    v.print(r.Proc(), 8, 3);
    // Vectors start their listing with an empty line, Txy with dashes and its ID, while Tixy and
    // Txyz have no heading.
    EXPECT_EQ(r.lines, (std::vector<std::string>{"", "  1    1.500", "  2   -2.000"}));

    r.lines.clear();
    TiVect iv(2);
    iv.Puti(1, 7);
    iv.Puti(2, -30);
    iv.print(r.Proc(), 4);
    EXPECT_EQ(r.lines, (std::vector<std::string>{"", "  1    7", "  2  -30"}));

    r.lines.clear();
    Tixy ixy(1);
    ixy.Putixy(1, 1, -2);
    ixy.print(r.Proc(), 3);
    EXPECT_EQ(r.lines, (std::vector<std::string>{"  1   1  -2"}));

    r.lines.clear();
    Txy xy(1);
    xy.print(r.Proc(), 10, 5);
    EXPECT_EQ(r.lines, (std::vector<std::string>{"---", "  1    0.00000    0.00000"}));

    r.lines.clear();
    xy.setID("abc");
    xy.PutXY(1, {-1.25, 100});
    xy.print(r.Proc(), 6, 1);
    // -1.25 is an exact tie in binary and prints as -1.2, with the even last digit.
    EXPECT_EQ(r.lines, (std::vector<std::string>{"---abc", "  1   -1.2  100.0"}));

    r.lines.clear();
    Txyz xyz(1);
    xyz.PutXYZ(1, {1, 2, 3});
    xyz.print(r.Proc(), 4, 1);
    EXPECT_EQ(r.lines, (std::vector<std::string>{"  1  1.0  2.0  3.0"}));

    // No sink, no output and no failure.
    v.print(AddProc(), 8, 3);
    xy.print(AddProc(), 8, 3);
}

class ReadPointsTest : public test::SeparatorTest {
protected:
    // The base class saves the separator when the fixture is constructed, before SetUp runs, so
    // TearDown restores the earlier one and not this point.
    void SetUp() override { SetDecimalSeparator('.'); }
};

TEST_F(ReadPointsTest, SplitsOnBlanksTabsAndControlCharacters) {
    TextReader f = TextReader::FromText("1.0\t2.0\r\n  -3  4e1 \n\"5\" 6\nnext line\n");
    Txy xy(3);
    // Quotes around a number are dropped, and 4e1 reads as 40. Three points take three lines, so
    // the fourth is left for the next reader.
    xy.ReadFile(f);
    EXPECT_EQ(xy.GetXY(1).x, 1.0);
    EXPECT_EQ(xy.GetXY(1).y, 2.0);
    EXPECT_EQ(xy.GetXY(2).x, -3.0);
    EXPECT_EQ(xy.GetXY(2).y, 40.0);
    EXPECT_EQ(xy.GetXY(3).x, 5.0);
    EXPECT_EQ(f.ReadLine(), "next line");
}

TEST_F(ReadPointsTest, WrongTokenCountsNameTheLine) {
    // An empty line is not skipped but counts as a line with no tokens, and it gives the same
    // message as the end of the text. Lines with the right number of tokens fail only at the
    // conversion, which names the bad token.
    struct {
        const char* text;
        int dims;
        const char* message;
    } cases[] = {
        {"1 2 3\n", 2, "Error in reading coordinates: 1 2 3"},
        {"1\n", 2, "Error in reading coordinates: 1"},
        {"", 2, "Error in reading coordinates: "},
        {"\n1 2\n", 2, "Error in reading coordinates: "},
        {"1 2\n", 3, "Error in reading coordinates: 1 2"},
        {"a b\n", 2, "'a' is not a valid floating point value\nBad decimal character in coordinates?"},
        {"1 2 z\n", 3, "'z' is not a valid floating point value\nBad decimal character in coordinates?"},
    };
    for (const auto& c : cases) {
        TextReader f = TextReader::FromText(c.text);
        if (c.dims == 2) {
            Txy xy(1);
            EXPECT_EQ(MessageOf([&] { xy.ReadFile(f); }), c.message) << c.text;
        } else {
            Txyz xyz(1);
            EXPECT_EQ(MessageOf([&] { xyz.ReadFile(f); }), c.message) << c.text;
        }
    }
}

TEST_F(ReadPointsTest, PointsBeforeAFailingLineKeepTheirValues) {
    TextReader f = TextReader::FromText("1 2\n3\n5 6\n");
    Txy xy(3);
    EXPECT_THROW(xy.ReadFile(f), EvekException);
    EXPECT_EQ(xy.GetXY(1).y, 2.0);
    // The failing line has been consumed, so reading goes on with the line after it.
    EXPECT_EQ(f.ReadLine(), "5 6");
}

TEST_F(ReadPointsTest, CommaSeparator) {
    // A comma now belongs to the number and does not split it, so "1,5 2" is two tokens, and a
    // decimal point is refused.
    SetDecimalSeparator(',');
    TextReader good = TextReader::FromText("1,5 2\n");
    Txy xy(1);
    xy.ReadFile(good);
    EXPECT_EQ(xy.GetXY(1).x, 1.5);
    TextReader bad = TextReader::FromText("1.5 2\n");
    EXPECT_EQ(MessageOf([&] { xy.ReadFile(bad); }),
              "'1.5' is not a valid floating point value\nBad decimal character in coordinates?");
}

TEST(ListsTest, CopiesAreDeepAndReplaceOrAppend) {
    TxyList list;
    list.Add(std::make_unique<Txy>(1)).PutXY(1, {1.4, 2.6});
    list.Add(std::make_unique<Txy>(2)).PutXY(2, {-0.5, 3.5});

    auto other = std::make_unique<TxyList>();
    other->Add(std::make_unique<Txy>(9));
    // CopyTo replaces what the destination held, so the array of nine points is gone.
    list.CopyTo(other);
    ASSERT_EQ(other->Count(), 2);
    EXPECT_EQ((*other)[1].n(), 2);
    list[0].PutXY(1, {100, 100});
    EXPECT_EQ((*other)[0].GetXY(1).x, 1.4);

    auto ints = std::make_unique<TixyList>();
    ints->Add(std::make_unique<Tixy>(5));
    // CopyToInt appends instead: the array of five stays at index 0 and the two new ones follow, 1
    // + 2 = 3.
    CopyToInt(*other, ints);
    ASSERT_EQ(ints->Count(), 3);
    EXPECT_EQ((*ints)[0].n(), 5);
    EXPECT_EQ((*ints)[1].GetXY(1).x, 1);
    EXPECT_EQ((*ints)[1].GetXY(1).y, 3);
    EXPECT_EQ((*ints)[2].GetXY(2).x, 0);  // -0.5 to even
    EXPECT_EQ((*ints)[2].GetXY(2).y, 4);
}

}  // namespace
}  // namespace vek
