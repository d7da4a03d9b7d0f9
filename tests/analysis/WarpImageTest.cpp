/*
 * Checks image warping by comparing destination pixels with the picture colours the spline should
 * fetch. The mapping runs from destination to picture: the frame turns a pixel into a data point,
 * the spline turns that into picture coordinates, and the nearest picture pixel, clamped to the
 * border, gives the colour. Data y points up and rows run down, so a row flip occurs on both
 * sides. Further cases cover the painted rectangle, progress, cancelling and thread counts.
 */
#include "analysis/WarpImage.h"
#include "linalg/Threads.h"

#include <gtest/gtest.h>

#include "TestShapes.h"
#include "analysis/Spline.h"

namespace vek {
namespace {

using test::Shape;

// A picture whose every pixel has its own colour.
RgbImage Numbered(int w, int h) {
    RgbImage p(w, h);
    // Colours stay distinct while the width is at most 1000: pixel (3, 2) gets 2003.
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) p.at(x, y) = static_cast<std::uint32_t>(y * 1000 + x);
    return p;
}

// Data coordinates = picture coordinates with y up: pixel (px, py) of a
// w x h destination is the data point (px, h-1-py).
WarpFrame unitFrame(int h) { return {0, 0, 1, 1, 0, h - 1.0}; }

struct Fixture {
    std::unique_ptr<TSpecimen> src = Shape({{0, 0}, {30, 0}, {30, 20}, {0, 20}, {12, 9}});
    // Null until MapBy runs, so a test must call that before it dereferences W.
    std::unique_ptr<Txy> W;
    void MapBy(double a, double tx, double ty) {
        auto tgt = test::Affine(*src, a, 0, 0, a, tx, ty);
        W = SplineCoefsFor(*src, *tgt, vek::NoProgress());
    }
};

TEST(WarpImage, IdentityCopiesThePicture) {
    Fixture f;
    f.MapBy(1, 0, 0);
    const RgbImage pic = Numbered(31, 21);
    RgbImage dest(31, 21, 0xFFFFFFu);
    // Rectangle bounds are inclusive: 0..30 by 0..20 covers the whole 31 x 21 destination, and a
    // missed pixel would stay white.
    WarpImage(*f.src, pic, *f.W, unitFrame(21), dest, {0, 0, 30, 20}, 0, NoProgress());
    EXPECT_EQ(dest.pixels, pic.pixels);
}

TEST(WarpImage, ShiftedMapAndBorderPixelsOutsideThePicture) {
    Fixture f;
    f.MapBy(1, 3, -2);  // destination pixel takes the colour 3 to the right and 2 lower in data
    const RgbImage pic = Numbered(20, 12);
    RgbImage dest(20, 12, 0xFFFFFFu);
    WarpImage(*f.src, pic, *f.W, unitFrame(12), dest, {0, 0, 19, 11}, 0, NoProgress());
    for (int py = 0; py < 12; ++py)
        for (int px = 0; px < 20; ++px) {
            // Column 18 asks for 21 and gets border column 19. Row 10 is data y 1, shifted to -1,
            // clamped to 0, which is picture row 11.
            const int col = std::min(px + 3, 19);
            const int row = std::min(py + 2, 11);  // data y down by 2 is picture row down by 2
            EXPECT_EQ(dest.at(px, py), pic.at(col, row)) << px << " " << py;
        }
}

TEST(WarpImage, OnlyTheRectangleIsPaintedWithProgressByBandsOfRows) {
    Fixture f;
    f.MapBy(1, 0, 0);
    const RgbImage pic = Numbered(5, 5);
    RgbImage dest(10, 130, 7u);
    test::RecordingProgress ui;
    WarpImage(*f.src, pic, *f.W, {0, 0, 1, 1, 0, 125}, dest, {2, 1, 4, 125}, 0, &ui);
    // Rows 50 and 100 of 1..125 begin bands with a progress point; then the bar ends.
    const std::vector<std::string> bands = {"progress 0", "progress 39", "progress 79", "progress 100",
                                            "hide progress"};
    // Percents count rows done out of 125, rounded down: 49/125 at row 50 gives 39 and 99/125 at
    // row 100 gives 79.
    EXPECT_EQ(ui.calls, bands);
    // The fill value 7 is no colour of the 5 x 5 picture, so it marks pixels left unpainted just
    // outside the rectangle.
    EXPECT_EQ(dest.at(1, 1), 7u);
    EXPECT_EQ(dest.at(5, 1), 7u);
    EXPECT_EQ(dest.at(2, 0), 7u);
    EXPECT_NE(dest.at(2, 1), 7u);
    // Far below the picture in data: its bottom row; columns 2..4 as they are.
    EXPECT_EQ(dest.at(3, 60), pic.at(3, 0));
    // Data y is 125 - py here. Row 125 gives 0, which is picture row 4; row 60 gives 65, which
    // clamps to 4, picture row 0.
    EXPECT_EQ(dest.at(3, 125), pic.at(3, 4));
    // Rectangles reaching outside the destination are clipped.
    EXPECT_NO_THROW(WarpImage(*f.src, pic, *f.W, unitFrame(126), dest, {-5, -5, 50, 500}, 0, NoProgress()));
}

struct RecordingProgress : ProgressCallback {
    std::vector<int> seen;
    // Above any percent reported, so by default nothing is cancelled.
    int cancelAt = 101;
    void Update(int percent) override { seen.push_back(percent); }
    // The empty check comes first because back() on an empty vector is undefined.
    bool IsCancelRequested() const override { return !seen.empty() && seen.back() >= cancelAt; }
};

TEST(WarpImage, ProgressAtTheEventRowsAndCancel) {
    Fixture f;
    f.MapBy(1, 0, 0);
    const RgbImage pic = Numbered(5, 5);
    RgbImage dest(10, 200, 7u);
    RecordingProgress progress;
    WarpImage(*f.src, pic, *f.W, {0, 0, 1, 1, 0, 199}, dest, {0, 0, 9, 199}, 1, &progress);
    EXPECT_EQ(progress.seen, (std::vector<int>{0, 25, 50, 75, 100}));
    RecordingProgress stop;
    stop.cancelAt = 50;
    EXPECT_THROW(WarpImage(*f.src, pic, *f.W, {0, 0, 1, 1, 0, 199}, dest, {0, 0, 9, 199}, 2, &stop),
                 CancelledException);
    // Cancelling at 50 must end the run there: neither 75 nor the closing 100 may be reported.
    EXPECT_EQ(stop.seen.back(), 50);
}

TEST(WarpImage, CurvedWarpMatchesPixelByPixelMappingForAnyThreadCount) {
    auto src = Shape({{20, 20}, {280, 30}, {270, 180}, {30, 170}, {150, 100}, {100, 60}});
    auto tgt = Shape({{25, 10}, {290, 45}, {250, 190}, {20, 160}, {170, 80}, {90, 75}});
    const std::unique_ptr<Txy> W = SplineCoefsFor(*src, *tgt, vek::NoProgress());
    const RgbImage pic = Numbered(300, 200);
    // Pixel (4, 6) is the data point (-10, 215), and one data unit spans 0.8 pixels.
    const WarpFrame frame{4, 6, 0.8, 0.8, -10, 215};
    const PixelRect rect{3, 5, 262, 186};
    RgbImage exact(270, 190, 1u);
    for (int py = rect.top; py <= rect.bottom; ++py)
        for (int px = rect.left; px <= rect.right; ++px) {
            // The frame written out: px = 8 gives x = -10 + 4 / 0.8 = -5.
            const Tcoords uv = EvalSpline(*src, W.get(), {frame.min_x + (px - 4) / 0.8, frame.max_y - (py - 6) / 0.8});
            const int col = std::clamp(static_cast<int>(std::nearbyint(uv.x)), 0, 299);
            const int row = 199 - std::clamp(static_cast<int>(std::nearbyint(uv.y)), 0, 199);
            exact.at(px, py) = pic.at(col, row);
        }
    RgbImage one(270, 190, 1u);
    WarpImage(*src, pic, *W, frame, one, rect, 1, NoProgress());
    int differ = 0;
    // Pixels outside the rectangle keep the fill value 1 in both images, so this also catches
    // painting beyond it.
    for (std::size_t k = 0; k < one.pixels.size(); ++k) differ += one.pixels[k] != exact.pixels[k];
    EXPECT_EQ(differ, 0) << "of " << 260 * 182 << " pixels";
    for (int threads : {2, 3}) {
        SetThreadCount(threads);
        RgbImage more(270, 190, 1u);
        WarpImage(*src, pic, *W, frame, more, rect, 0, NoProgress());
        // The setting outlasts the call, so it goes back to 0 before other tests run.
        SetThreadCount(0);
        EXPECT_EQ(more.pixels, one.pixels) << threads;
    }
}

}  // namespace
}  // namespace vek
