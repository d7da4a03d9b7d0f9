/*
 * Writes figures as PNG, BMP, SVG and PDF and reads them back to check size, resolution,
 * placement, pen width, captions and behaviour on failure; picture loading and caption wrapping
 * are checked as well. GridFigure holds two seven-landmark shapes, the spline between them and the
 * grid options, and hands WriteFigure a drawing callback. The tests then inspect the result by its
 * kind: bitmaps through QImage, SVG as text, PDF through the pdfinfo and pdftotext programs, which
 * must be on the search path. Plot extents are read from the options after the drawing has run.
 */
#include <gtest/gtest.h>

#include "core/MemoryCheck.h"

#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QProcess>
#include <QTemporaryDir>
#include <filesystem>
#include <fstream>

#include "../../analysis/TestShapes.h"
#include "analysis/Spline.h"
#include "core/EvekException.h"
#include "plot/DrawingPrimitives.h"
#include "plot/Frame.h"
#include "plot/SplinePlot.h"
#include "plot/WarpPlots.h"
#include "plot/qt/FigureWriter.h"
#include "plot/qt/PictureLoader.h"
#include "plot/qt/QtCanvas.h"

namespace vek {
namespace {

// A fresh folder per test.
struct Folder {
    // QTemporaryDir deletes the folder and its contents when the test's Folder goes out of scope.
    QTemporaryDir dir;
    std::string File(const std::string& name) const { return dir.filePath(QString::fromStdString(name)).toStdString(); }
    // Directory iteration has no defined order, so a comparison with a list of several names would
    // have to sort first.
    std::vector<std::string> Entries() const {
        std::vector<std::string> names;
        for (const auto& e : std::filesystem::directory_iterator(dir.path().toStdString()))
            names.push_back(e.path().filename().string());
        return names;
    }
};

// The input keeps raw pointers to the shapes and coefficients owned here, and grid() captures
// this, so the figure must outlive the drawing and stay where it is.
struct GridFigure {
    // The first shape spans 0..20 by 0..8; the grid layout tests below rely on that 20 x 8 box.
    std::unique_ptr<TSpecimen> first =
        test::Shape({{0, 0}, {10, 1}, {20, 0}, {18, 6}, {10, 8}, {2, 5}, {9, 4}});
    std::unique_ptr<TSpecimen> target =
        test::Shape({{0, 1}, {11, 1}, {21, -1}, {18, 7}, {9, 8}, {2, 6}, {10, 3}});
    std::unique_ptr<Txy> W;
    TOptionsGrid op;
    SplinePlotInput in;
    GridFigure() {
        // Needs both shapes, which the member initialisers have built before the constructor body
        // runs.
        W = SplineCoefsFor(*first, *target, vek::NoProgress());
        in.first = first.get();
        in.target = target.get();
        in.coefs = W.get();
        op.PointFill = true;
        op.PointColor = 0x2040C0;  // neither grid green nor background white
        op.radius = 4;
        op.nX = 12;
        in.plotBackColor = op.BackgroundColor;
    }
    // The callback reads the members when it is called, so a test can change op or in after
    // construction and still see the change in the figure.
    PlotDrawing grid() {
        return [this](Canvas& c, int w, int h) { return DrawSplineGrid(c, in, op, w, h); };
    }
};

// Binary mode keeps the bytes as written; a file that cannot be opened gives an empty string.
std::string slurp(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

TEST(FigureWriter, PicturesHaveTheSizeAskedWithThePlotCentredOnThePaper) {
    Folder dir;
    for (const char* name : {"grid.png", "grid.BMP"}) {
        GridFigure f;
        const std::string path = dir.File(name);
        // Differs from the plot's background, so that the paper pixel and the margin pixel checked
        // below cannot be mistaken for each other.
        const TColor paper = 0xD0E0F0;
        WriteFigure(path, 600, 500, "", f.grid(), paper);
        QImage image(QString::fromStdString(path));
        ASSERT_FALSE(image.isNull()) << name;
        EXPECT_EQ(image.width(), 600) << name;
        EXPECT_EQ(image.height(), 500) << name;
        const Ticoords ext = PlotExtent(f.op);
        // The plot keeps its proportions, so it fills the page in at least one direction and may
        // leave paper over in the other.
        EXPECT_TRUE(ext.x == 600 || ext.y == 500) << "drawn at the requested size";
        // Half of the unused width and height lies before the plot: an extent of 600 x 300 on this
        // page would give dx 0 and dy 100.
        const int dx = (600 - ext.x) / 2, dy = (500 - ext.y) / 2;
        for (int i = 1; i <= f.first->nLM(); ++i) {
            // Landmarks count from 1. Each is carried through the spline, then mapped to plot
            // pixels, and the centring offset is added; the centre of a dot of radius 4 must show
            // the pure point colour.
            const Tcoords q = EvalSpline(*f.first, f.W.get(), f.first->GetXY(i));
            const Ticoords p = MapPoint(f.op, q.x, q.y);
            EXPECT_EQ(image.pixelColor(p.x + dx, p.y + dy), ToQColor(f.op.PointColor)) << name << " landmark " << i;
        }
        // The paper around the plot, the background inside its margins.
        EXPECT_EQ(image.pixelColor(0, 0), ToQColor(dx > 0 || dy > 0 ? paper : f.op.BackgroundColor)) << name;
        // Two pixels in from the plot's corner is inside the margin, clear of the outermost pixels
        // and of the grid.
        EXPECT_EQ(image.pixelColor(dx + 2, dy + 2), QColor(Qt::white)) << name;
    }
}

// Declared ahead because the PDF cases of the next test use it before its definition.
std::string run(const QString& program, const QStringList& args);

TEST(FigureWriter, SizesAreExactlyAsAskedInEveryFormatAndResolution) {
    Folder dir;
    // The resolutions lie below, at and above 96, since the pixel size must not depend on them.
    const struct {
        const char* name;
        int dpi;
    } cases[] = {{"a.png", 96}, {"b.png", 300}, {"c.bmp", 300}, {"d.svg", 96}, {"e.svg", 300}, {"f.pdf", 96},
                 {"g.pdf", 300}, {"h.png", 24}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.name) + " at " + std::to_string(c.dpi));
        GridFigure f;
        const std::string path = dir.File(c.name);
        WriteFigure(path, 640, 480, "Spline from 0 to 1", f.grid(), 0xFFFFFF, c.dpi);
        const std::string ext = QFileInfo(QString::fromStdString(path)).suffix().toStdString();
        if (ext == "svg") {
            const std::string svg = slurp(path);
            // The same width is expected at 300 dpi: for SVG the dpi argument leaves the physical
            // size alone, unlike the PDF case below.
            EXPECT_NE(svg.find("viewBox=\"0 0 640 480\""), std::string::npos) << svg.substr(0, 400);
            // 96 pixels an inch: 640 pixels are 169.333 mm.
            EXPECT_NE(svg.find("width=\"169.33"), std::string::npos) << svg.substr(0, 400);
        } else if (ext == "pdf") {
            // 640 x 480 pixels at dpi an inch, in whole points.
            const std::string info = run("pdfinfo", {QString::fromStdString(path)});
            // A point is 1/72 inch. At 96 dpi 640 x 72 / 96 = 480 and 480 x 72 / 96 = 360; at 300
            // dpi the results are 153.6 and 115.2, rounded to 154 and 115.
            EXPECT_NE(info.find(c.dpi == 96 ? "480 x 360 pts" : "154 x 115 pts"), std::string::npos) << info;
        } else {
            const QImage image(QString::fromStdString(path));
            EXPECT_EQ(image.size(), QSize(640, 480));
            // PNG stores whole pixels per metre, so the resolution does not come back exactly: 96
            // dpi is 3779.5 per metre, kept as a whole number. The tolerance of half a dot covers
            // that.
            if (ext == "png") EXPECT_NEAR(image.dotsPerMeterX() * 0.0254, c.dpi, 0.5);
        }
    }
}

TEST(FigureWriter, PensAreANinetySixthOfAnInchAtAnyResolution) {
    Folder dir;
    // A vertical line of a 1-pixel pen across the picture.
    const PlotDrawing line = [](Canvas& c, int w, int h) {
        c.SetPen({0, 1, psSolid});
        c.MoveTo(w / 2, 0);
        c.LineTo(w / 2, h - 1);
        // Claims the whole page as the plot's extent, so that centring does not shift the line.
        return Ticoords{w, h};
    };
    // A pen of 1/96 inch is 1 pixel at 96 dpi, 3.125 at 300 and 6.25 at 600. The upper bounds
    // leave room for partly covered pixels on both edges.
    const struct {
        int dpi;
        int least, most;  // pixels across, counting antialiased ones
    } cases[] = {{96, 1, 2}, {300, 3, 5}, {600, 6, 8}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.dpi);
        const std::string path = dir.File("line" + std::to_string(c.dpi) + ".png");
        WriteFigure(path, 200, 100, "", line, 0xFFFFFF, c.dpi);
        const QImage image(QString::fromStdString(path));
        int dark = 0;
        // Row 50 is half way down the 100-pixel page. Each comparison adds 0 or 1, and 200 out of
        // 255 separates the inked pixels from white paper and the faintest edges.
        for (int x = 0; x < image.width(); ++x) dark += image.pixelColor(x, 50).lightness() < 200;
        EXPECT_GE(dark, c.least);
        EXPECT_LE(dark, c.most);
    }
}

TEST(FigureWriter, SvgOfAGridPlotHasOnePolylinePerGridLine) {
    Folder dir;
    GridFigure f;
    const std::string path = dir.File("grid.svg");
    WriteFigure(path, 600, 500, "Spline from 0 to 1", f.grid());
    const std::string svg = slurp(path);
    std::size_t polylines = 0;
    // Searching again from one past the last match finds the next element; starting at the match
    // itself would loop for ever.
    for (std::size_t at = svg.find("<polyline"); at != std::string::npos; at = svg.find("<polyline", at + 1))
        ++polylines;
    // Laid out on the first shape's 20 x 8 box, as the drawing does, so the expected number
    // follows the options instead of being written out.
    const GridLayout g = LayoutGrid(f.op, 20, 8);
    EXPECT_EQ(polylines, static_cast<std::size_t>(g.nx + g.ny));
    std::size_t ellipses = 0;
    for (std::size_t at = svg.find("<circle"); at != std::string::npos; at = svg.find("<circle", at + 1)) ++ellipses;
    EXPECT_EQ(ellipses, 7u);  // the dots
}

TEST(GridPlots, GridLinesStayInsideThePlotRectangle) {
    // A square grid on a box 20 x 8 with nX 10 has 5 rows 20/9 apart: its last
    // row lies 0.9 above the box, outside the frame of the mapped box.
    GridFigure f;
    f.op.nX = 10;
    // A wide pen makes a line that strays over the edge of the plot cover more pixels outside it.
    f.op.GridWidth = 3;
    f.op.GridStyle = 0;
    // Neither black nor the grid colour, so the three can be told apart when pixels are counted.
    const TColor around = 0x808080;
    const struct {
        const char* name;
        PlotDrawing draw;
    } cases[] = {{"spline grid",
                  [&](Canvas& c, int w, int h) {
                      f.in.plotBackColor = around;
                      return DrawSplineGrid(c, f.in, f.op, w, h);
                  }},
                 {"partial warp grid",
                  [&](Canvas& c, int w, int h) {
                      return DrawPartialWarpGrid(c, {f.first.get(), f.W.get(), {}, around, true}, f.op, w, h);
                  }},
                 {"principal warp grid", [&](Canvas& c, int w, int h) {
                      return DrawPrincipalWarpGrid(c, {f.first.get(), f.W.get(), {}, around, true}, f.op, w, h);
                  }}};
    for (const auto& t : cases) {
        // Drawn 50 pixels in from the image's corner, as a window centres it:
        // a line above or left of the plot would show on the black.
        const int at = 50;
        // The image is 600 x 500: the 500 x 400 drawing area with a 50-pixel black border on each
        // side.
        QImage image(500 + 2 * at, 400 + 2 * at, QImage::Format_RGB32);
        image.fill(Qt::black);
        Ticoords ext;
        {
            // The painter lives in its own block so that painting has ended before the pixels are
            // read.
            QPainter p(&image);
            p.translate(at, at);
            QtCanvas c(p);
            ext = t.draw(c, 500, 400);
        }
        ASSERT_GT(ext.x, 0) << t.name;
        int outside = 0, grid = 0;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x) {
                const QColor pixel = image.pixelColor(x, y);
                const bool inPlot = x >= at && x < at + ext.x && y >= at && y < at + ext.y;
                // Outside the plot only the untouched black and the surround colour are allowed;
                // inside, pixels of the exact grid colour are counted.
                if (!inPlot)
                    outside += pixel != QColor(Qt::black) && pixel != ToQColor(around);
                else
                    grid += pixel == ToQColor(f.op.GridColor);
            }
        EXPECT_EQ(outside, 0) << t.name;
        // Without this a drawing that produced no lines at all would pass the check above.
        EXPECT_GT(grid, 0) << t.name;
    }
}

// Returns what the program printed on standard output, waiting at most 30 seconds. If the program
// does not start the string is empty, and the callers' searches for text fail.
std::string run(const QString& program, const QStringList& args) {
    QProcess p;
    p.start(program, args);
    p.waitForFinished(30000);
    return p.readAllStandardOutput().toStdString();
}

TEST(FigureWriter, PdfIsOnePageWithTheCaption) {
    Folder dir;
    GridFigure f;
    const std::string path = dir.File("grid.pdf");
    WriteFigure(path, 1000, 800, "Spline from 0 to 3", f.grid());
    const std::string info = run("pdfinfo", {QString::fromStdString(path)});
    // The spaces are pdfinfo's column padding and have to match exactly.
    EXPECT_NE(info.find("Pages:           1\n"), std::string::npos) << info;
    EXPECT_NE(info.find("750 x 600 pts"), std::string::npos) << info;  // 96 pixels an inch: 3/4 point a pixel
    // The dash makes pdftotext print the text instead of writing it to a file.
    const std::string text = run("pdftotext", {QString::fromStdString(path), "-"});
    EXPECT_NE(text.find("Spline from 0 to 3"), std::string::npos) << text;
    // The plot is framed above the caption band.
    EXPECT_LE(PlotExtent(f.op).y, 800 - CaptionBandHeight());
}

TEST(FigureWriter, FailuresLeaveNoFigureAndKeepAnOldOne) {
    Folder dir;
    GridFigure f;
    const std::string old = dir.File("old.png");
    std::ofstream(old) << "previous";
    // One link from landmark 1 to landmark 99 of a figure with seven, so the error is raised while
    // the figure is being drawn, when output may already have begun.
    Tmatrix links("links", Tkind::Rectangular, 1, 2);
    links.Putij(1, 1, 1), links.Putij(1, 2, 99);
    // The input points at the local matrix, which therefore has to outlive the WriteFigure calls.
    f.in.links = {true, &links, "links.dxm"};
    for (const std::string& name : {old, dir.File("new.svg"), dir.File("new.pdf")})
        EXPECT_THROW(WriteFigure(name, 400, 300, "c", f.grid()), ERangeError) << name;
    EXPECT_EQ(slurp(old), "previous");
    EXPECT_THROW(WriteFigure(dir.File("grid.jpg"), 400, 300, "c", f.grid()), EvekException);
    // With the bad link out of the way, the missing folder is what makes this call fail.
    f.in.links.show = false;
    EXPECT_THROW(WriteFigure(dir.File("no-such-folder/grid.png"), 400, 300, "c", f.grid()), EInOutError);
    // No partial or temporary file may remain beside the old one.
    EXPECT_EQ(dir.Entries(), std::vector<std::string>{"old.png"});
}

TEST(FigureWriter, FormatsByExtensionInAnyCase) {
    struct Case {
        const char* name;
        std::optional<FigureFormat> format;
    };
    // Only the part after the last dot counts: p.png.txt is not a PNG, and a bare pdf has no
    // extension.
    for (const Case& c : {Case{"a.png", FigureFormat::Png}, {"A.PnG", FigureFormat::Png}, {"x/y.bmp", FigureFormat::Bmp},
                          {"p.SVG", FigureFormat::Svg}, {"p.pdf", FigureFormat::Pdf}, {"p.jpg", std::nullopt},
                          {"pdf", std::nullopt}, {"p.png.txt", std::nullopt}})
        EXPECT_EQ(FigureFormatOf(c.name), c.format) << c.name;
}

TEST(PictureLoader, RelativeNamesBesideTheLandmarkFileFirstAndFailuresNameTheFile) {
    Folder dir;
    std::filesystem::create_directories(dir.File("data"));
    QImage img(3, 2, QImage::Format_RGB32);
    img.fill(QColor(255, 0, 0));
    img.setPixelColor(2, 1, QColor(0, 0, 255));
    ASSERT_TRUE(img.save(QString::fromStdString(dir.File("data/fish.png"))));
    std::ofstream(dir.File("data/broken.png")) << "not a picture";
    // This file is never created; only its folder serves to find the pictures.
    const std::string landmarks = dir.File("data/fish.vek");

    RgbImage pic;
    std::string error;
    ASSERT_TRUE(LoadPicture("fish.png", landmarks, pic, error)) << error;
    EXPECT_EQ(pic.width, 3);
    EXPECT_EQ(pic.at(0, 0), 0x0000FFu);  // red in the low byte
    // Blue sits in the third byte, and the pixel at column 2, row 1 confirms the order of the x
    // and y arguments.
    EXPECT_EQ(pic.at(2, 1), 0xFF0000u);
    ASSERT_TRUE(LoadPicture(dir.File("data/fish.png"), "", pic, error)) << error;

    for (const char* name : {"missing.png", "broken.png"}) {
        // A one-pixel picture with a recognisable value shows whether a failed load touched its
        // output.
        RgbImage kept(1, 1, 7u);
        EXPECT_FALSE(LoadPicture(name, landmarks, kept, error));
        EXPECT_NE(error.find(name), std::string::npos) << error;
        EXPECT_EQ(kept.pixels, std::vector<std::uint32_t>{7u});
    }

    // A picture too large for the machine is refused with a reason, not dropped.
    QImage large(1000, 800, QImage::Format_RGB32);
    large.fill(QColor(0, 128, 0));
    ASSERT_TRUE(large.save(QString::fromStdString(dir.File("data/large.png"))));
    // The 800,000 pixels are costed at 8 bytes each, 6.4 MB, against this limit of 1 MB.
    SetUsableMemoryForTesting(std::uint64_t(1'000'000));
    RgbImage kept(1, 1, 7u);
    const bool loaded = LoadPicture("large.png", landmarks, kept, error);
    // The limit is process-wide, so it is lifted before the checks and does not reach later tests.
    SetUsableMemoryForTesting(std::nullopt);
    EXPECT_FALSE(loaded);
    EXPECT_NE(error.find("of 1000 x 800 pixels needs 6.4 MB; this process may use 1.0 MB in all; use a smaller picture."),
              std::string::npos)
        << error;
    EXPECT_EQ(kept.pixels, std::vector<std::uint32_t>{7u});
}

TEST(FigureWriter, CaptionsBreakBetweenWordsWhereTheyWouldRunPastThePage) {
    // A character a pixel: lines of at most 12.
    const auto width = [](const std::string& s) { return static_cast<int>(s.size()); };
    // "Spline from" has 11 characters and adding " 0" would make 13, so it breaks there; "and a
    // second" has exactly 12 and stays whole. A newline always breaks, an overlong word is kept in
    // one piece, and an empty caption is one empty line.
    const struct {
        const char* caption;
        std::vector<std::string> lines;
    } cases[] = {
        {"", {""}},
        {"Spline from 0 to 1", {"Spline from", "0 to 1"}},
        {"short\nand a second line", {"short", "and a second", "line"}},
        {"a wordlongerthantheline b", {"a", "wordlongerthantheline", "b"}},
        {"exactly 12 c", {"exactly 12 c"}},
    };
    for (const auto& c : cases) EXPECT_EQ(WrapCaption(c.caption, 12, width), c.lines) << c.caption;
    // A page's own font: a long caption takes more lines on a narrower page, each inside the insets.
    const std::string caption = "The two forms differ by 4.4 degrees in orientation and 7.2 % in size: exaggerated 3 "
                                "times, the figure magnifies that rotation and scaling too.";
    const std::vector<std::string> wide = CaptionLines(caption, 1000), narrow = CaptionLines(caption, 500);
    EXPECT_EQ(wide.size(), 2u);
    EXPECT_GT(narrow.size(), wide.size());
    // Measured in the caption's font at scale 1, with the inset taken off both sides.
    for (const std::string& line : narrow) EXPECT_LE(QtTextExtent({"Arial", 14, 0}, 1.0, line).x, 500 - 2 * kCaptionInset);
}

}  // namespace
}  // namespace vek
