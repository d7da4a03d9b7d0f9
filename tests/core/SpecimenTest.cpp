// Specimens (derived quantities, geometry, copies), outlines and data lists.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>

#include "TestSupport.h"
#include "core/Outline.h"
#include "core/Specimen.h"

namespace vek {
namespace {

using test::MessageOf;

// Builds a 2D specimen from a list of points. Landmarks are numbered from 1, in the order of the
// list.
std::unique_ptr<TSpecimen> Make2D(std::initializer_list<Tcoords> points) {
    auto s = std::make_unique<TSpecimen>(static_cast<int>(points.size()), 2);
    int i = 1;
    for (const auto& p : points) s->PutXY(i++, p);
    return s;
}

// The corners lie around (1, 1), each at a squared distance of 2, so the centroid size is sqrt(4 *
// 2) = sqrt(8). Many tests below rely on these numbers.
std::unique_ptr<TSpecimen> Square() { return Make2D({{0, 0}, {2, 0}, {2, 2}, {0, 2}}); }

TEST(SpecimenTest, CentroidAndNormalizeOfASquare) {
    auto s = Square();
    s->Centroids();
    EXPECT_DOUBLE_EQ(s->Centroid().x, 1.0);
    EXPECT_DOUBLE_EQ(s->Centroid().y, 1.0);
    EXPECT_DOUBLE_EQ(s->csize(), std::sqrt(8.0));
    // A scale other than 0 is set so that its reset by Normalize can be seen.
    s->setScale(2.5);
    s->Normalize();
    // Corner (0, 0) is 1 away from the centroid in each direction, and dividing by the size gives
    // -1 / sqrt(8), about -0.354.
    const double a = 1 / std::sqrt(8.0);
    EXPECT_EQ(s->csize(), 1.0);
    EXPECT_EQ(s->Centroid().x, 0.0);
    EXPECT_EQ(s->Centroid().y, 0.0);
    EXPECT_DOUBLE_EQ(s->GetXY(1).x, -a);
    EXPECT_DOUBLE_EQ(s->GetXY(1).y, -a);
    EXPECT_DOUBLE_EQ(s->xMin(), -a);
    EXPECT_DOUBLE_EQ(s->xMax(), a);
    EXPECT_EQ(s->scale(), 0.0);
}

TEST(SpecimenTest, CoincidentLandmarksHaveSizeZeroAndAreOnlyCentred) {
    // With a size of 0 there is nothing to divide by; a plain division would turn the coordinates
    // into NaN. The points are moved to the origin and left there.
    auto s = Make2D({{2, 3}, {2, 3}, {2, 3}});
    s->Centroids();
    EXPECT_EQ(s->csize(), 0.0);
    s->Normalize();
    EXPECT_EQ(s->csize(), 0.0);
    for (int i = 1; i <= 3; ++i) {
        EXPECT_EQ(s->GetXY(i).x, 0.0);
        EXPECT_EQ(s->GetXY(i).y, 0.0);
    }
}

// A configuration's size is its own at any scale: from 1e-300 to 1e150 the
// centroid size is the scale times that of the unscaled configuration (a
// sum in long double, which neither underflows nor overflows there, is
// the check), and Normalize gives the same unit-size shape. Only landmarks
// that coincide up to the rounding of their centroid have size 0, however
// large or small their coordinates.
TEST(SpecimenTest, SizesHoldAtAnyScaleAndOnlyCoincidentLandmarksHaveNone) {
    const Tcoords shape[] = {{123.0, 368.7}, {186.7, 345.6}, {201.6, 401.5}, {418.8, 506.9}, {300.1, 250.2}};
    const auto unit = Make2D({shape[0], shape[1], shape[2], shape[3], shape[4]});
    // The shape all the scaled versions must reduce to, since normalizing removes both position
    // and scale.
    unit->Normalize();
    // At 1e-300 coordinate differences are near 1e-298, and their squares near 1e-596 are 0 in
    // double, so simply summing squares would report size 0 for landmarks that are clearly apart.
    for (const double scale : {1.0, 1e-11, 1e-15, 1e-160, 1e-300, 1e150}) {
        SCOPED_TRACE(scale);
        auto s = std::make_unique<TSpecimen>(5, 2);
        long double cx = 0, cy = 0;
        for (int i = 0; i < 5; ++i) {
            s->PutXY(i + 1, {shape[i].x * scale, shape[i].y * scale});
            // The product is formed in double, as for PutXY, and only then widened, so the
            // reference starts from the very coordinates the specimen holds.
            cx += static_cast<long double>(shape[i].x * scale) / 5;
            cy += static_cast<long double>(shape[i].y * scale) / 5;
        }
        long double ss = 0;
        for (int i = 0; i < 5; ++i) {
            const long double dx = shape[i].x * scale - cx, dy = shape[i].y * scale - cy;
            ss += dx * dx + dy * dy;
        }
        const double expected = static_cast<double>(std::sqrt(ss));
        s->Centroids();
        // Compares the ratio and not the difference: at 1e-300 any absolute tolerance of useful
        // size would let a wrong result through.
        EXPECT_NEAR(s->csize() / expected, 1.0, 1e-14);
        s->Normalize();
        EXPECT_EQ(s->csize(), 1.0);
        for (int i = 1; i <= 5; ++i) {
            EXPECT_NEAR(s->GetXY(i).x, unit->GetXY(i).x, 1e-14);
            EXPECT_NEAR(s->GetXY(i).y, unit->GetXY(i).y, 1e-14);
        }
    }
    struct Coincident {
        Tcoords at;
        int n;
    };
    // In double, 0.1 added three times and divided by 3 gives 0.10000000000000002, so a centroid
    // can miss the shared point by a rounding step. That remainder must not pass for a size,
    // neither at coordinates near 1e10 nor near 1e-200.
    for (const Coincident c : {Coincident{{0.1, 0.1}, 3}, Coincident{{12345678901.234, 98765432109.876}, 7},
                               Coincident{{3.3e-200, 7.7e-200}, 5}, Coincident{{-4.4e120, 1.0}, 4}}) {
        SCOPED_TRACE(c.at.x);
        auto s = std::make_unique<TSpecimen>(c.n, 2);
        for (int i = 1; i <= c.n; ++i) s->PutXY(i, c.at);
        s->Centroids();
        EXPECT_EQ(s->csize(), 0.0);
    }
}

TEST(SpecimenTest, NoLandmarks) {
    TSpecimen s(0, 2);
    EXPECT_EQ(s.xy(), nullptr);
    EXPECT_EQ(s.xyz(), nullptr);
    // The size and the extent get odd values first, which shows that with no landmarks the three
    // calculations leave earlier results alone instead of writing zeros or dividing by the count.
    s.setCsize(5);
    s.setXMin(-7);
    s.Centroids();
    s.Center();
    s.MinMax();
    EXPECT_EQ(s.csize(), 5.0);
    EXPECT_EQ(s.xMin(), -7.0);
    EXPECT_EQ(MessageOf([&] { s.GetXY(1); }), "subscript out of bounds in\nTSpecimen.getXY: 1");
}

TEST(SpecimenTest, CreationDefaults) {
    // The second argument picks the storage: with 3 dimensions only xyz exists and xy stays null,
    // so code that takes either pointer has to know the dimension first.
    TSpecimen s(3, 3);
    EXPECT_EQ(s.xy(), nullptr);
    ASSERT_NE(s.xyz(), nullptr);
    EXPECT_EQ(s.xyz()->n(), 3);
    EXPECT_EQ(s.baseX(), 0.0);
    EXPECT_EQ(s.baseY(), -1.0);
    EXPECT_EQ(s.scale(), 0.0);
    EXPECT_EQ(s.nCurves(), 0);
    EXPECT_EQ(s.Curves(), nullptr);
    EXPECT_EQ(s.OutlineList(), nullptr);
}

TEST(SpecimenTest, IndexChecksCarryTheirLabels) {
    auto s = Square();
    TSpecimen three(2, 3);
    three.putXY3(1, 3, 4.5);
    EXPECT_EQ(three.getXY3(1, 3), 4.5);
    // An index can be refused because of the dimension as well: landmark 1 exists in the 3D
    // specimen, but GetXY serves 2D only, and a 2D specimen has no coordinate 3. The labels in the
    // texts do not always match the spelling of the method, so they must not be derived from it.
    struct {
        std::function<void()> call;
        const char* message;
    } cases[] = {
        {[&] { three.GetXY(1); }, "subscript out of bounds in\nTSpecimen.getXY: 1"},
        {[&] { s->PutXY(5, {}); }, "subscript out of bounds in\nTSpecimen.putXY: 5"},
        {[&] { s->GetXYc(0); }, "subscript out of bounds in\nTSpecimen.GetXYc: 0"},
        {[&] { s->getXY3(1, 3); }, "subscript out of bounds in\nTSpecimen.GetXY3: 1 3"},
        {[&] { s->putXY3(5, 1, 0.0); }, "subscript out of bounds in\nTSpecimen.putXY3: 5 1"},
        {[&] { s->GetNcurvesI(1); }, "subscript out of bounds in\nTSpecimen.GetNcurves: 1"},
        {[&] { s->getCXY(1, 1); }, "subscript out of bounds in\nTSpecimen.GetCXY: 1 1"},
    };
    for (const auto& c : cases) EXPECT_EQ(MessageOf(c.call), c.message);

    s->CreateCurve(2);
    EXPECT_EQ(s->nCurves(), 1);
    EXPECT_EQ(s->GetNcurvesI(1), 2);
    // The pair and the single-coordinate calls work on the same points: 3, stored as the x of
    // point 2, is read back as coordinate 1, and -1, written as coordinate 2 of point 1, appears
    // as its y.
    s->putCXY(1, 2, {3, 4});
    s->PutCxy3(1, 1, 2, -1);
    EXPECT_EQ(s->GetCxy3(1, 2, 1), 3.0);
    EXPECT_EQ(s->getCXY(1, 1).y, -1.0);
    struct {
        std::function<void()> call;
        const char* message;
    } curveCases[] = {
        {[&] { s->getCXY(1, 3); }, "subscript out of bounds in\nTSpecimen.GetCXY: 1 3"},
        {[&] { s->putCXY(2, 1, {}); }, "subscript out of bounds in\nTSpecimen.PutCXY: 2 1"},
        {[&] { s->GetCxy3(1, 1, 3); }, "subscript out of bounds in\nTSpecimen.GetCXY3: 1 1 3"},
        {[&] { s->PutCxy3(1, 0, 1, 0.0); }, "subscript out of bounds in\nTSpecimen.PutCXY3: 1 0 1"},
    };
    for (const auto& c : curveCases) EXPECT_EQ(MessageOf(c.call), c.message);
}

TEST(SpecimenTest, ExtentsIncludeCurvesButZIgnoresThem) {
    auto s = Make2D({{0, 0}, {1, 0}, {0, 1}});
    // CreateCurve returns the new curve by reference, so filling it changes the specimen directly.
    // Its points reach further than the landmarks on every side but the top, so yMax still comes
    // from landmark 3.
    Txy& curve = s->CreateCurve(2);
    curve.PutXY(1, {5, -2});
    curve.PutXY(2, {-3, 0.5});
    s->MinMax();
    EXPECT_EQ(s->xMin(), -3.0);
    EXPECT_EQ(s->xMax(), 5.0);
    EXPECT_EQ(s->yMin(), -2.0);
    EXPECT_EQ(s->yMax(), 1.0);

    TSpecimen t(2, 3);
    t.xyz()->PutXYZ(1, {0, 0, 1});
    t.xyz()->PutXYZ(2, {1, 1, 4});
    // The curve point has only x and y. It moves xMax to 9, while the z range stays at the 1 to 4
    // of the landmarks.
    t.CreateCurve(1).PutXY(1, {9, 9});
    t.MinMax();
    EXPECT_EQ(t.zMin(), 1.0);
    EXPECT_EQ(t.zMax(), 4.0);
    EXPECT_EQ(t.xMax(), 9.0);
}

TEST(SpecimenTest, NormalizeKeepsCurvesAndScalesCurveExtentsOnce) {
    auto s = Make2D({{0, 0}, {3, 0}, {0, 3}});
    // The curve point sets the largest x. Normalize takes the extent from 7 to (7 - 1) / sqrt(12),
    // shifted and scaled once, while the stored point remains (7, 1). Afterwards the curve is
    // therefore in the old units and the landmarks in the new ones.
    s->CreateCurve(1).PutXY(1, {7, 1});
    s->Normalize();
    const double size = std::sqrt(12.0);  // centroid (1, 1): 2 + 5 + 5
    EXPECT_DOUBLE_EQ(s->xMax(), 6 / size);
    EXPECT_DOUBLE_EQ(s->yMin(), -1 / size);
    EXPECT_EQ(s->getCXY(1, 1).x, 7.0);
    EXPECT_EQ(s->getCXY(1, 1).y, 1.0);
}

TEST(SpecimenTest, NormalizeThreeDimensions) {
    TSpecimen t(2, 3);
    t.xyz()->PutXYZ(1, {1, 0, 2});
    t.xyz()->PutXYZ(2, {1, 0, -2});
    t.Normalize();  // centroid (1, 0, 0); only z varies: size sqrt(4 + 4)
    // Both landmarks share x and y, which centring turns to 0, and z goes from 2 and -2 to about
    // 0.707 and -0.707.
    const double size = std::sqrt(8.0);
    EXPECT_DOUBLE_EQ(t.getXY3(1, 3), 2 / size);
    EXPECT_DOUBLE_EQ(t.zMax(), 2 / size);
    EXPECT_DOUBLE_EQ(t.zMin(), -2 / size);
    EXPECT_EQ(t.xMin(), 0.0);
    EXPECT_EQ(t.csize(), 1.0);
}

TEST(SpecimenTest, KeepLandmarksRenumbersAndRecomputesTheCentroid) {
    auto s = Make2D({{0, 0}, {4, 0}, {2, 2}, {9, 9}});
    TSetOfByte keep;
    // Members of the set are landmark numbers, counted from 1. Here 1 and 3 keep (0, 0) and (2,
    // 2), with their mean at (1, 1), and 0 stands for no landmark and adds nothing. The old
    // landmark 3 is then number 2, so numbers noted before the call no longer hold.
    keep.set(0);
    keep.set(1);
    keep.set(3);
    s->KeepLandmarks(keep);
    ASSERT_EQ(s->nLM(), 2);
    EXPECT_EQ(s->xy()->n(), 2);
    EXPECT_EQ(s->GetXY(2).x, 2.0);
    EXPECT_EQ(s->Centroid().x, 1.0);
    EXPECT_EQ(s->Centroid().y, 1.0);
    EXPECT_THROW(s->GetXY(3), EvekException);
}

TEST(SpecimenTest, DiffSumMultReflect) {
    auto a = Make2D({{0, 0}, {1, 0}});
    auto b = Make2D({{0, 0}, {1, 1}});
    // The two differ by 1 in a single coordinate, so the result 1 fits a sum of squares as well as
    // its root.
    EXPECT_EQ(a->Diff(*a), 0.0);
    EXPECT_EQ(a->Diff(*b), 1.0);

    a->Sum(*b);
    EXPECT_EQ(a->GetXY(2).x, 2.0);
    EXPECT_EQ(a->GetXY(2).y, 1.0);
    // The counts have to be compared before anything is added: landmark 1 must still be at 0 after
    // the exception, not at 5.
    auto shorter = Make2D({{5, 5}});
    EXPECT_THROW(a->Sum(*shorter), EvekException);
    EXPECT_EQ(a->GetXY(1).x, 0.0);

    auto sq = Square();
    sq->Centroids();
    sq->MinMax();
    // Mult carries the size and the extents along but not the centroid, which still reads 1
    // although the points now centre on 2. Call Centroids again before using it.
    sq->Mult(2);
    EXPECT_EQ(sq->GetXY(3).y, 4.0);
    EXPECT_DOUBLE_EQ(sq->csize(), 2 * std::sqrt(8.0));
    EXPECT_EQ(sq->xMax(), 4.0);
    EXPECT_EQ(sq->Centroid().x, 1.0);

    // The last dimension changes its sign: y in 2D, z in 3D.
    sq->Reflect();
    EXPECT_EQ(sq->GetXY(3).y, -4.0);
    EXPECT_EQ(sq->GetXY(3).x, 4.0);
    TSpecimen t(1, 3);
    t.xyz()->PutXYZ(1, {1, 2, 3});
    t.Reflect();
    EXPECT_EQ(t.getXY3(1, 2), 2.0);
    EXPECT_EQ(t.getXY3(1, 3), -3.0);
}

TEST(SpecimenTest, CenterKeepsTheSize) {
    auto s = Square();
    // No call of Centroids comes before this, so the size has to be available after Center alone.
    // Moving the points does not alter it.
    s->Center();
    EXPECT_EQ(s->GetXY(1).x, -1.0);
    EXPECT_EQ(s->Centroid().x, 0.0);
    EXPECT_DOUBLE_EQ(s->csize(), std::sqrt(8.0));
}

TEST(SpecimenTest, ClearKeepsTextsAndOutlines) {
    auto s = Square();
    s->Centroids();
    s->MinMax();
    s->setID("id");
    s->setScale(2);
    s->CreateCurve(3);
    s->CreateOutlineList().Add(std::make_unique<TOutline>(1, 0, 0, TOutlineKind::OutlineChain, 0, 0));
    // Coordinates, derived values, scale and curves go, while the ID and the outline list survive.
    // A specimen that is to be reused from scratch needs those reset separately.
    s->clear();
    EXPECT_EQ(s->GetXY(3).x, 0.0);
    EXPECT_EQ(s->csize(), 0.0);
    EXPECT_EQ(s->Centroid().x, 0.0);
    EXPECT_EQ(s->xMax(), 0.0);
    EXPECT_EQ(s->scale(), 0.0);
    EXPECT_EQ(s->Curves(), nullptr);
    EXPECT_EQ(s->ID(), "id");
    ASSERT_NE(s->OutlineList(), nullptr);
    EXPECT_EQ(s->OutlineList()->Count(), 1);
}

// A specimen with a recognisable value in each part, so the copy tests can tell which parts
// travel. MinMax runs before the curve is added, so the extents cover only the square and xMax is
// 2, not 7. Add returns the stored outline, which is why putri can be chained to it.
std::unique_ptr<TSpecimen> Decorated() {
    auto s = Square();
    s->Centroids();
    s->MinMax();
    s->setID("id");
    s->setComment("c");
    s->setVariables("v");
    s->setImageFn("pic.jpg");
    s->setScale(2);
    s->setOrigScale(3);
    s->setBaseX(4);
    s->setBaseY(5);
    s->CreateCurve(1).PutXY(1, {7, 8});
    s->CreateOutlineList().Add(std::make_unique<TOutline>(2, 1, 1, TOutlineKind::OutlineRadii, 0, 0)).putri(2, 6.5);
    return s;
}

TEST(SpecimenCopyTest, CopyTakesGeometryAndScaleButNotTexts) {
    auto src = Decorated();
    // Copy writes into an existing specimen with the same number of landmarks; with 5 against 4 it
    // raises. The image name goes along with the geometry, whereas ID, comment, curves and
    // outlines stay behind.
    TSpecimen dest(4, 2);
    dest.Copy(*src);
    EXPECT_EQ(dest.GetXY(3).x, 2.0);
    EXPECT_DOUBLE_EQ(dest.csize(), std::sqrt(8.0));
    EXPECT_EQ(dest.Centroid().y, 1.0);
    EXPECT_EQ(dest.xMax(), 2.0);
    EXPECT_EQ(dest.ImageFn(), "pic.jpg");
    EXPECT_EQ(dest.scale(), 2.0);
    EXPECT_EQ(dest.OrigScale(), 3.0);
    EXPECT_EQ(dest.ID(), "");
    EXPECT_EQ(dest.comment(), "");
    EXPECT_EQ(dest.nCurves(), 0);
    EXPECT_EQ(dest.OutlineList(), nullptr);
    TSpecimen tooMany(5, 2);
    EXPECT_THROW(tooMany.Copy(*src), EvekException);
}

TEST(SpecimenCopyTest, CopyToIsDeepAndSkipsBaseValues) {
    auto src = Decorated();
    std::unique_ptr<TSpecimen> dest;
    // Given an empty pointer, CopyTo creates the destination, which then belongs to the caller.
    src->CopyTo(dest);
    ASSERT_TRUE(dest);
    EXPECT_EQ(dest->nLM(), 4);
    EXPECT_EQ(dest->GetXY(2).x, 2.0);
    EXPECT_EQ(dest->ID(), "id");
    EXPECT_EQ(dest->comment(), "c");
    EXPECT_EQ(dest->Variables(), "v");
    EXPECT_EQ(dest->ImageFn(), "pic.jpg");
    EXPECT_EQ(dest->scale(), 2.0);
    EXPECT_EQ(dest->OrigScale(), 3.0);
    // These are the defaults of a new specimen, although the source holds 4 and 5.
    EXPECT_EQ(dest->baseX(), 0.0);
    EXPECT_EQ(dest->baseY(), -1.0);
    ASSERT_EQ(dest->nCurves(), 1);
    ASSERT_NE(dest->OutlineList(), nullptr);
    EXPECT_EQ((*dest->OutlineList())[0].getri(2), 6.5);

    // Changing the source afterwards shows whether curves, outlines or landmarks are still shared;
    // the copy must keep 7, 6.5 and 2.
    src->putCXY(1, 1, {0, 0});
    (*src->OutlineList())[0].putri(2, 0.0);
    src->PutXY(2, {-1, -1});
    EXPECT_EQ(dest->getCXY(1, 1).x, 7.0);
    EXPECT_EQ((*dest->OutlineList())[0].getri(2), 6.5);
    EXPECT_EQ(dest->GetXY(2).x, 2.0);

    // Existing curves of the destination stay when the source has none.
    auto plain = Square();
    plain->CopyTo(dest);
    EXPECT_EQ(dest->nCurves(), 1);
}

TEST(SpecimenTest, RestoreOrigScaleUndoesNormalize) {
    auto s = Square();
    s->setScale(3);
    s->Centroids();
    s->MinMax();
    // Size, centroid and extents have to be worked out before they are saved, because Normalize
    // then overwrites them, and the scale too, with 0 for the centroid and the scale.
    s->SaveOrigScale();
    EXPECT_DOUBLE_EQ(s->OrigCsize(), std::sqrt(8.0));
    s->Normalize();
    s->RestoreOrigScale();
    EXPECT_EQ(s->scale(), 3.0);
    EXPECT_DOUBLE_EQ(s->csize(), std::sqrt(8.0));
    EXPECT_DOUBLE_EQ(s->Centroid().x, 1.0);
    const Tcoords want[] = {{0, 0}, {2, 0}, {2, 2}, {0, 2}};
    for (int i = 1; i <= 4; ++i) {
        // Dividing by sqrt(8) and multiplying again rounds, so the coordinates come back only
        // nearly equal.
        EXPECT_NEAR(s->GetXY(i).x, want[i - 1].x, 1e-12);
        EXPECT_NEAR(s->GetXY(i).y, want[i - 1].y, 1e-12);
    }
    EXPECT_NEAR(s->xMax(), 2.0, 1e-12);
    EXPECT_NEAR(s->yMin(), 0.0, 1e-12);
}

TEST(DataListTest, CopyToReplacesEntriesWithDeepCopies) {
    TdataList list;
    list.Add(Decorated());
    list.Add(Make2D({{1, 1}, {2, 2}, {3, 3}}));
    list.setAnyImages(true);
    // The destination starts with three entries and must end with two, which shows that the old
    // ones are removed and not added to.
    auto other = std::make_unique<TdataList>();
    other->Add(Square());
    other->Add(Square());
    other->Add(Square());
    list.CopyTo(other);
    ASSERT_EQ(other->Count(), 2);
    EXPECT_TRUE(other->AnyImages());
    EXPECT_EQ((*other)[0].ID(), "id");
    EXPECT_EQ((*other)[1].nLM(), 3);
    // Moving a landmark in the source must not reach the copy. The listing further down shows the
    // new position.
    list[1].PutXY(1, {9, 9});
    EXPECT_EQ((*other)[1].GetXY(1).x, 1.0);

    test::Report r;
    list.print(r.Proc(), 4, 0);
    EXPECT_EQ(r.lines.size(), 1u + 4u + 1u + 3u);
    EXPECT_EQ(r.lines[5], "---");
    EXPECT_EQ(r.lines[6], "  1    9    9");
}

TEST(OutlineTest, ChainCodes) {
    // Room for 10 codes, of which n are in use. Reading beyond n but within the room gives 0 and
    // does not raise.
    TOutline o(10, 1, 2, TOutlineKind::OutlineChain, 0, 0);
    o.add(0);
    o.add(1);
    o.add(2);
    EXPECT_EQ(o.n(), 3);
    EXPECT_EQ(o.geti(5), 0);
    // Writing beyond the end raises n to that position, and the skipped position 4 counts as 0.
    o.Puti(5, 7);
    EXPECT_EQ(o.n(), 5);
    EXPECT_EQ(o.geti(5), 7);
    EXPECT_EQ(o.geti(4), 0);
    EXPECT_EQ(o.geti(2), 1);
    EXPECT_THROW(o.geti(0), ERangeError);
    EXPECT_THROW(o.Puti(0, 1), ERangeError);
    EXPECT_THROW(o.Puti(11, 1), ERangeError);
    EXPECT_THROW(TOutline(12001, 0, 0, TOutlineKind::OutlineChain, 0, 0), ERangeError);

    // When the outline is full, add replaces the last code instead of raising: 1, 2, 3 end up as
    // 1, 3. A caller has to compare n with the room to notice.
    TOutline full(2, 0, 0, TOutlineKind::OutlineChain, 0, 0);
    full.add(1);
    full.add(2);
    full.add(3);
    EXPECT_EQ(full.n(), 2);
    EXPECT_EQ(full.geti(1), 1);
    EXPECT_EQ(full.geti(2), 3);
}

TEST(OutlineTest, ChainStepsWrapModuloEight) {
    const Ticoords want[8] = {{1, 0}, {1, 1}, {0, 1}, {-1, 1}, {-1, 0}, {-1, -1}, {0, -1}, {1, -1}};
    // Runs from one full turn below the valid codes to one above. In C++ the remainder of a
    // negative number is negative or 0, hence the + 8: -1 gives -1, then 7, which is the step (1,
    // -1).
    for (int c = -8; c < 16; ++c) {
        const Ticoords s = TOutline::ChainStep(c);
        const Ticoords& w = want[((c % 8) + 8) % 8];
        EXPECT_EQ(s.x, w.x) << c;
        EXPECT_EQ(s.y, w.y) << c;
    }
}

TEST(OutlineTest, RadiiPairsAndPoints) {
    TOutline r(3, 5, 6, TOutlineKind::OutlineRadii, 1.5, 2.5);
    EXPECT_EQ(r.x1(), 5);
    EXPECT_EQ(r.yBar(), 2.5);
    // A radius not yet written reads as 0, as long as its index is within the room of 3.
    EXPECT_EQ(r.getri(2), 0.0);
    r.putri(2, 4.5);
    EXPECT_EQ(r.n(), 2);
    EXPECT_EQ(r.getri(2), 4.5);
    EXPECT_EQ(r.getri(3), 0.0);
    // The label in the message is that of TVect, not of the outline, since the text is compared as
    // it reaches the caller.
    EXPECT_EQ(MessageOf([&] { r.putri(4, 1.0); }), "subscript out of bounds in\nTVect.puti: 4");

    TOutline xy(2, 0, 0, TOutlineKind::OutlineRadiiXY, 0, 0);
    // Arguments are point, coordinate and value. Writing point 2 first makes n 2 and leaves point
    // 1 at 0.
    xy.putRij(2, 2, -3);
    EXPECT_EQ(xy.n(), 2);
    EXPECT_EQ(xy.getRij(2, 2), -3);
    EXPECT_EQ(xy.getRij(1, 1), 0);

    TOutline pts(2, 0, 0, TOutlineKind::OutlineXY, 0, 0);
    pts.putPij(1, 1, 8);
    EXPECT_EQ(pts.n(), 1);
    EXPECT_EQ(pts.getPij(1, 1), 8);
    EXPECT_THROW(pts.putPij(3, 1, 0), EvekException);
}

TEST(OutlineTest, CopiesAndReflection) {
    TOutline o(3, 0, 0, TOutlineKind::OutlineXY, 0, 0);
    o.putPij(1, 1, 1);
    o.putPij(1, 2, 2);
    o.putPij(2, 1, 3);
    o.putPij(2, 2, 4);
    o.setClockwise(true);
    o.setHObj(17);

    std::unique_ptr<TOutline> copy;
    // CopyTo takes over the direction flag and the hObj value, whereas CreateCopy below yields the
    // same points with the flag back at false.
    o.CopyTo(copy);
    EXPECT_TRUE(copy->clockwise());
    EXPECT_EQ(copy->n(), 2);
    EXPECT_EQ(copy->hObj(), 17);
    EXPECT_EQ(copy->getPij(2, 2), 4);

    std::unique_ptr<TOutline> plain;
    o.CreateCopy(plain);
    EXPECT_FALSE(plain->clockwise());
    EXPECT_EQ(plain->getPij(2, 1), 3);

    std::unique_ptr<TOutline> refl;
    // Each y becomes 10.5 - y and is rounded to an integer, with halves going to the even
    // neighbour: 8.5 gives 8, not 9. The x values and the source stay unchanged.
    o.CreateCopyRefl(refl, 10.5);
    EXPECT_EQ(refl->getPij(1, 2), 8);  // 8.5 to even
    EXPECT_EQ(refl->getPij(2, 2), 6);  // 6.5 to even
    EXPECT_EQ(refl->getPij(2, 1), 3);
    EXPECT_EQ(o.getPij(1, 2), 2);
}

TEST(OutlineTest, TruncateRadii) {
    TOutline o(4, 0, 0, TOutlineKind::OutlineRadii, 0, 0);
    for (int i = 1; i <= 3; ++i) o.putri(i, i * 1.5);
    // Truncating lowers the room as well as the count, so radius 3, which would have fitted
    // before, can no longer be written.
    o.TruncateRadii(2);
    EXPECT_EQ(o.n(), 2);
    EXPECT_EQ(o.max(), 2);
    EXPECT_EQ(o.getri(2), 3.0);
    EXPECT_THROW(o.putri(3, 1.0), EvekException);

    TOutline g(4, 0, 0, TOutlineKind::OutlineRadii, 0, 0);
    g.putri(1, 1.0);
    // The same call can lengthen the outline: n goes from 1 to 3, and the radii added read as 0.
    g.TruncateRadii(3);
    EXPECT_EQ(g.n(), 3);
    EXPECT_EQ(g.getri(1), 1.0);
    EXPECT_EQ(g.getri(3), 0.0);
}

}  // namespace
}  // namespace vek
