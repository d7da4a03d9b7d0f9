// Curves made semilandmarks: resampling by arc length, the sliders that
// follow from the curves' order, the refusals, and curves carried along by
// a superimposition.
#include <gtest/gtest.h>

#include <cmath>

#include "analysis/Curves.h"
#include "core/EvekException.h"
#include "core/TextReader.h"
#include "io/TpsFormat.h"

namespace vek {
namespace {

std::unique_ptr<TdataList> readTps(const std::string& text) {
    TextReader f = TextReader::FromText(text);
    std::unique_ptr<TdataList> list;
    EXPECT_TRUE(ReadTpsFile(f, list, NoProgress()));
    return list;
}

std::string messageOf(const std::function<void()>& fn) {
    try {
        fn();
    } catch (const EvekException& e) {
        return e.what();
    }
    return "<none>";
}

// As a digitizer writes it: three landmarks, an open curve apart from them
// and a curve from landmark 1 to landmark 2.
const char* kTwoCurves =
    "LM=3\r\n0 0\r\n10 0\r\n5 8\r\nCURVES=2\r\nPOINTS=3\r\n20 0\r\n20 3\r\n20 9\r\n"
    "POINTS=3\r\n0 0\r\n5 -3\r\n10 0\r\nID=a\r\n"
    "LM=3\r\n0 0\r\n10 0\r\n5 8\r\nCURVES=2\r\nPOINTS=4\r\n20 0\r\n20 1\r\n20 3\r\n20 9\r\n"
    "POINTS=2\r\n0 0\r\n10 0\r\nID=b\r\n";

TEST(Curves, TwoCurvesResampledTo10And15GiveTheSlidersTable) {
    auto list = readTps(kTwoCurves);
    SemilandmarkForms s = CurvesToSemilandmarks(*list, {10, 15});
    // Curve 1: ten new landmarks 4..13, its ends fixed. Curve 2 runs from
    // landmark 1 to landmark 2: thirteen new landmarks 14..26 between them.
    const std::vector<std::array<int, 3>> expected = {
        {4, 5, 6},    {5, 6, 7},    {6, 7, 8},    {7, 8, 9},    {8, 9, 10},   {9, 10, 11},  {10, 11, 12},
        {11, 12, 13}, {1, 14, 15},  {14, 15, 16}, {15, 16, 17}, {16, 17, 18}, {17, 18, 19}, {18, 19, 20},
        {19, 20, 21}, {20, 21, 22}, {21, 22, 23}, {22, 23, 24}, {23, 24, 25}, {24, 25, 26}, {25, 26, 2},
    };
    EXPECT_EQ(s.sliders, expected);
    EXPECT_EQ(s.fixedLandmarks, 3);
    EXPECT_EQ(s.pointsPerCurve, (std::vector<int>{10, 13}));
    ASSERT_EQ(s.forms->Count(), 2);
    for (int k = 0; k < 2; ++k) {
        const TSpecimen& f = (*s.forms)[k];
        ASSERT_EQ(f.nLM(), 26);
        EXPECT_EQ(f.nCurves(), 0);
        // Curve 1 is the segment x = 20 from y = 0 to 9: points at y = 0..9.
        for (int j = 0; j < 10; ++j) {
            EXPECT_NEAR(f.GetXY(4 + j).x, 20.0, 1e-12);
            EXPECT_NEAR(f.GetXY(4 + j).y, j, 1e-12);
        }
    }
    // Curve 2 of specimen a: the V through (5, -3), 14 equal steps of its length.
    const double half = std::hypot(5.0, 3.0), step = 2.0 * half / 14.0;
    for (int j = 1; j <= 13; ++j) {
        const double t = j * step;
        const double x = t <= half ? 5.0 * t / half : 5.0 + 5.0 * (t - half) / half;
        const double y = t <= half ? -3.0 * t / half : -3.0 + 3.0 * (t - half) / half;
        EXPECT_NEAR((*s.forms)[0].GetXY(13 + j).x, x, 1e-12);
        EXPECT_NEAR((*s.forms)[0].GetXY(13 + j).y, y, 1e-12);
    }
    EXPECT_EQ((*s.forms)[1].ID(), "b");
}

TEST(Curves, AClosedCurveSlidesAllRound) {
    auto list = readTps("LM=3\n-5 -5\n-4 -5\n-5 -4\nCURVES=1\nPOINTS=5\n0 0\n4 0\n4 4\n0 4\n0 0\n");
    SemilandmarkForms s = CurvesToSemilandmarks(*list, {8});
    const std::vector<std::array<int, 3>> expected = {{11, 4, 5}, {4, 5, 6}, {5, 6, 7},  {6, 7, 8},
                                                      {7, 8, 9},  {8, 9, 10}, {9, 10, 11}, {10, 11, 4}};
    EXPECT_EQ(s.sliders, expected);
    EXPECT_EQ(s.closed, std::vector<bool>{true});
    const double corners[8][2] = {{0, 0}, {2, 0}, {4, 0}, {4, 2}, {4, 4}, {2, 4}, {0, 4}, {0, 2}};
    for (int j = 0; j < 8; ++j) {
        EXPECT_NEAR((*s.forms)[0].GetXY(4 + j).x, corners[j][0], 1e-12);
        EXPECT_NEAR((*s.forms)[0].GetXY(4 + j).y, corners[j][1], 1e-12);
    }
    // Without resampling the closing point is not doubled.
    EXPECT_EQ(CurvesToSemilandmarks(*list, {}).forms->operator[](0).nLM(), 7);
}

TEST(Curves, SpecimensThatDifferAreRefusedByName) {
    auto list = readTps(kTwoCurves);
    const std::string m = messageOf([&] { CurvesToSemilandmarks(*list, {}); });
    EXPECT_EQ(m.substr(0, m.find('\n')),
              "Specimen 2 (ID=b): curve 1 gives 4 semilandmarks; in specimen 1 it gives 3 (resample the curves to give "
              "every specimen the same number)");
    EXPECT_EQ(messageOf([&] { CurvesToSemilandmarks(*list, {10, 15, 3}); }),
              "3 resampling counts for 2 curves: give one count for all curves or one per curve");
    auto fewer = readTps("LM=3\n0 0\n1 0\n0 1\nCURVES=1\nPOINTS=2\n0 0\n5 5\nLM=3\n0 0\n1 0\n0 1\n");
    EXPECT_EQ(messageOf([&] { CurvesToSemilandmarks(*fewer, {5}); }), "Specimen 2 (ID=1) has 0 curves; specimen 1 has 1");
    auto none = readTps("LM=3\n0 0\n1 0\n0 1\nID=x\n");
    EXPECT_EQ(messageOf([&] { CurvesToSemilandmarks(*none, {}); }),
              "Specimen 1 (ID=x) has no curves to make semilandmarks of");
    auto missing = readTps("LM=3\n0 0\n1 0\n0 1\nCURVES=1\nPOINTS=2\n0 0\nNA NA\n");
    EXPECT_EQ(messageOf([&] { CurvesToSemilandmarks(*missing, {4}); }), "Specimen 1 (ID=0): point 2 of curve 1 is missing");
}

// A superimposition moves the landmarks: the curves go with them.
TEST(Curves, CurvesFollowTheSimilarityOfTheLandmarks) {
    auto list = readTps("LM=3\n0 0\n2 0\n0 2\nCURVES=1\nPOINTS=2\n1 1\n3 0\n");
    TSpecimen moved(3, 2);
    // Rotated by 90 degrees, halved and moved by (10, 20).
    const auto f = [](Tcoords p) { return Tcoords{10.0 - 0.5 * p.y, 20.0 + 0.5 * p.x}; };
    for (int i = 1; i <= 3; ++i) moved.PutXY(i, f((*list)[0].GetXY(i)));
    CarryCurves((*list)[0], moved);
    ASSERT_EQ(moved.nCurves(), 1);
    for (int j = 1; j <= 2; ++j) {
        EXPECT_NEAR(moved.getCXY(1, j).x, f((*list)[0].getCXY(1, j)).x, 1e-12);
        EXPECT_NEAR(moved.getCXY(1, j).y, f((*list)[0].getCXY(1, j)).y, 1e-12);
    }
}

}  // namespace
}  // namespace vek
