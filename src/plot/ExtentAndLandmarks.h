#pragma once
// What the plots share beyond the drawing primitives, internal to
// src/plot: the extent their frames fit (the data box and the room around
// it), and the landmarks drawn as a whole (pixels, dots, labels, links, the
// source arrows).
//
// Every plot fits its frame to the extent of all it draws (grid nodes,
// dots and labels, arrows with their heads, curves, outlines) on purpose:
// a frame fitted to the landmarks alone cuts off grid rows beyond them,
// labels, arrowheads and half dots at the edges. Sizes given in pixels
// become room inside the margins; the margins stay blank.
#include <vector>

#include "DrawingPrimitives.h"
#include "PlotCommon.h"

namespace vek::plotparts {

// The bounding box of specimen's landmarks and curves, recomputed (as MinMax).
void Bounds(const TSpecimen& specimen, double& xmin, double& ymin, double& xmax, double& ymax);

// The grid's rectangle: the landmarks' box grown by GridExtend times its
// width and height on every side.
void GridRect(const TOptionsGrid& op, const TSpecimen& specimen, double& x0, double& y0, double& x1, double& y1);

// What a plot will draw, gathered before it frames: the data box and the
// room in surface pixels beyond it.
class Extent {
public:
    explicit Extent(Canvas& c) : c_(c) {}
    DataBox box;
    FrameRoom room;
    void Take(Tcoords p) { box.Take(p); }
    void Take(const std::vector<Tcoords>& points) {
        for (const Tcoords& p : points) box.Take(p);
    }
    // The landmarks of specimen mapped through the spline.
    void Landmarks(const TSpecimen& specimen, const SplineMap& spline);
    // Its curves and outlines mapped through the spline, with the curve pen.
    void Curves(const TOptions& op, const TSpecimen& specimen, const SplineMap& spline);
    // Room for dots of op.radius and, when labels are on, for the labels of
    // landmarks 1..nLM; sets the label font to measure them.
    void Dots(const TOptions& op, int nLM);
    void SmallDots(const TOptions& op);
    // Half a pen of width.
    void Pen(int width);
    // Heads of arrows of at most longestHead pixels, with a pen of width.
    void Arrows(int penWidth, double longestHead);
    // Frames op for the extent on a width x height surface; ownScales: each
    // axis fills its side (see FitFrame).
    void Fit(TOptions& op, int width, int height, bool ownScales = false) const;

private:
    Canvas& c_;
};

// Fills left..W x top..H with the back colour; returns the extent.
Ticoords FillPlotArea(Canvas& c, const TOptions& op, TColor plotBackColor, int origin, int width, int height);

// The grid nodes drawn inside the plot rectangle (0, 0) to ext: the frame
// holds them all, the clip is only a guard.
void GridInPlot(Canvas& c, const TOptionsGrid& op, const GridNodes& nodes, Ticoords ext);

// Specimen's landmarks mapped through the spline, once for the frame and
// the drawing.
std::vector<Tcoords> Mapped(const TSpecimen& specimen, const SplineMap& spline);
// Pixels of points, and of specimen's landmarks mapped through the spline.
std::vector<Ticoords> Pixels(const TOptions& op, const std::vector<Tcoords>& points);
std::vector<Ticoords> Pixels(const TOptions& op, const TSpecimen& specimen, const SplineMap& spline);

// Dots of colour colourOf(i) (1-based), filled with fillOf(i) when
// PointFill is on. With labels on and fill off, the first dot keeps the
// brush it finds and the others are clear, as when each label followed
// its dot.
template <class ColourOf, class FillOf>
void Dots(Canvas& c, const TOptions& op, const std::vector<Ticoords>& pixels, ColourOf colourOf, FillOf fillOf) {
    for (std::size_t k = 0; k < pixels.size(); ++k) {
        const int i = static_cast<int>(k) + 1;
        DrawDot(c, op, pixels[k], colourOf(i), fillOf(i));
        if (k == 0 && op.LabelPoints) c.SetBrush({op.BackgroundColor, false});
    }
}
template <class ColourOf>
void Dots(Canvas& c, const TOptions& op, const std::vector<Ticoords>& pixels, ColourOf colourOf) {
    Dots(c, op, pixels, colourOf, colourOf);
}

// The landmarks' numbers, when labels are on; drawn last, over everything.
// Each goes beside its dot (right of it and above where nothing is in the
// way) inside the plot rectangle ext less its margins, clear of the other
// numbers, of every dot and of keepClear (see LabelPlacement.h).
void Labels(Canvas& c, const TOptions& op, const std::vector<Ticoords>& pixels, Ticoords ext,
            const std::vector<PixelBox>& keepClear = {});

void Links(Canvas& c, const TOptions& op, const PlotLinks& links, const std::vector<Ticoords>& pixels);

// With ShowSource, the first form's landmarks undeformed as small outlined
// dots, with grid pen arrows to where the spline takes them (mapped).
void Source(Canvas& c, const TOptionsGrid& op, const TSpecimen& first, const std::vector<Tcoords>& mapped,
            double longestHead);
// The room and the points Source draws.
void SourceExtent(Extent& e, const TOptionsGrid& op, const TSpecimen& first, double longestHead);
// The rectangles of the dots Source draws (none without ShowSource).
std::vector<PixelBox> SourceDots(const Canvas& c, const TOptionsGrid& op, const TSpecimen& first);

}  // namespace vek::plotparts
