/*
 * Gathers the data box of what a plot will draw and the pixels needed beyond it, then turns
 * landmarks into pixels and draws their labels, links and source arrows. The order matters: the
 * Extent methods fill box and room, Fit writes the frame into the options, and only then do
 * Pixels, Source, SourceDots and FillPlotArea find the right places, since they read that frame.
 * Landmark numbers start at 1 while the vectors start at 0, so element k belongs to landmark k +
 * 1.
 */
#include "ExtentAndLandmarks.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "LabelPlacement.h"
#include "linalg/Threads.h"

namespace vek::plotparts {

// The first point seeds all four bounds, so the starting zeros never count as data: points with x
// from 5 to 9 give 5 and 9, not 0 and 9.
void Bounds(const TSpecimen& specimen, double& xmin, double& ymin, double& xmax, double& ymax) {
    xmin = ymin = xmax = ymax = 0.0;
    bool first = true;
    const auto take = [&](Tcoords p) {
        if (first || p.x < xmin) xmin = p.x;
        if (first || p.x > xmax) xmax = p.x;
        if (first || p.y < ymin) ymin = p.y;
        if (first || p.y > ymax) ymax = p.y;
        first = false;
    };
    for (int i = 1; i <= specimen.nLM(); ++i) take(specimen.GetXY(i));
    // Without landmarks the box stays all zero, even if the specimen has curves.
    if (specimen.nLM() == 0) return;
    for (int k = 0; k < specimen.nCurves(); ++k) {
        const Txy& curve = (*specimen.Curves())[k];
        for (int i = 1; i <= curve.n(); ++i) take(curve.GetXY(i));
    }
}

// Curves count too, as the box comes from Bounds. With x from 0 to 10 and GridExtend 0.1 the
// rectangle runs from -1 to 11. A GridExtend that is not finite counts as 0.
void GridRect(const TOptionsGrid& op, const TSpecimen& specimen, double& x0, double& y0, double& x1, double& y1) {
    Bounds(specimen, x0, y0, x1, y1);
    const double e = std::isfinite(op.GridExtend) ? op.GridExtend : 0.0;
    const double dx = (x1 - x0) * e, dy = (y1 - y0) * e;
    x0 -= dx, x1 += dx, y0 -= dy, y1 += dy;
}

void Extent::Landmarks(const TSpecimen& specimen, const SplineMap& spline) {
    for (int i = 1; i <= specimen.nLM(); ++i) box.Take(spline(specimen.GetXY(i)));
}

// Half the curve pen is added to the room only if some point was taken, so a specimen without
// curves or outlines costs the plot no pixels.
void Extent::Curves(const TOptions& op, const TSpecimen& specimen, const SplineMap& spline) {
    bool any = false;
    if (const TxyList* curves = specimen.Curves())
        for (int k = 0; k < curves->Count(); ++k) {
            const Txy& curve = (*curves)[k];
            for (int i = 1; i <= curve.n(); ++i) box.Take(spline(curve.GetXY(i))), any = true;
        }
    for (const std::vector<Tcoords>& path : OutlinePaths(specimen))
        for (const Tcoords& p : path) box.Take(spline(p)), any = true;
    if (any) Pen(op.CurveWidth);
}

void Extent::Dots(const TOptions& op, int nLM) {
    const double s = c_.DeviceScale();
    const double r = DotRadius(c_, op);
    // A dot's outline pen is centred on its edge, so half of it lies beyond the radius.
    room.Grow(r + 0.5 * s);
    if (!op.LabelPoints || nLM < 1) return;
    // Labels stand right of and above their dots where they can, else above
    // or below them (see LabelPlacement.h): room for a label above the
    // highest dot and below the lowest. Every digit of Arial is as wide as
    // the others, so the largest number is the widest.
    SetLabelFont(c_, op);
    const Ticoords t = c_.TextExtent(std::to_string(nLM));
    const double gap = std::max(1.0, std::floor(r / 2.0));
    // With r = 4 and a label 14 wide and 10 high, gap is 2 and the room is 16 above, 18 to the
    // right and 16 below. The 0 on the left takes nothing away, since Grow keeps the larger value
    // on each side.
    room.Grow({0.0, r + gap + t.y, r + t.x, std::max(t.y - 2.0 * r, r + gap + t.y)});
}

void Extent::SmallDots(const TOptions& op) {
    room.Grow(std::max(1.0, DotRadius(c_, op) / 2.0) + 0.5 * c_.DeviceScale());
}

// A width below 1 counts as 1. Grow takes maxima, so several pens do not add up: the widest one
// decides.
void Extent::Pen(int width) { room.Grow(std::max(width, 1) * c_.DeviceScale() / 2.0); }

void Extent::Arrows(int penWidth, double longestHead) {
    // A barb end lies within 2 sin(pi/14) (about 0.45) of a head's length
    // from the shaft, which is at least four heads long; half a pixel for
    // the rounding of its end.
    Pen(penWidth);
    // DrawArrow leaves off heads this short, so the shaft's pen is then room enough. A 20 pixel
    // head with a pen of 1 at scale 1 needs 9 + 0.5 + 0.5 = 10 pixels.
    if (longestHead > 3.0 * c_.DeviceScale())
        room.Grow(0.45 * longestHead + 0.5 + std::max(penWidth, 1) * c_.DeviceScale() / 2.0);
}

// Call it after everything has been gathered. The extra pixel goes to a copy of room, so fitting
// again does not widen it.
void Extent::Fit(TOptions& op, int width, int height, bool ownScales) const {
    // One more pixel for antialiased edges.
    FrameRoom r = room;
    r.left += 1.0, r.top += 1.0, r.right += 1.0, r.bottom += 1.0;
    FitFrame(op, box, r, c_.DeviceScale(), width, height, ownScales);
}

// Needs a framed op: the returned extent follows from the frame, not from width and height, and
// can be smaller than the surface when both axes share one factor.
Ticoords FillPlotArea(Canvas& c, const TOptions& op, TColor plotBackColor, int origin, int width, int height) {
    FillWith(c, plotBackColor, origin, origin, width, height);
    return PlotExtent(op);
}

void GridInPlot(Canvas& c, const TOptionsGrid& op, const GridNodes& nodes, Ticoords ext) {
    c.ClipTo(0, 0, ext.x, ext.y);
    DrawGridNodes(c, op, nodes);
    // Without this, what is drawn after the grid would be clipped as well.
    c.Unclip();
}

std::vector<Tcoords> Mapped(const TSpecimen& specimen, const SplineMap& spline) {
    std::vector<Tcoords> out(static_cast<std::size_t>(specimen.nLM()));
    const int n = specimen.nLM();
    // For the identity map this is 0, and with it the work estimate below.
    const int base = spline.coefs && spline.base ? spline.base->nLM() : 0;
    // Blocks of landmarks are independent tasks.
    constexpr int kBlock = 64;
    // Rounded up: 130 landmarks make 3 blocks, the last holding 2.
    const int blocks = (n + kBlock - 1) / kBlock;
    // Each block writes only its own elements of out, which has its full size beforehand, so the
    // blocks need no lock and may finish in any order.
    const auto block = [&](int b) {
        for (int i = b * kBlock; i < std::min(n, (b + 1) * kBlock); ++i) out[i] = spline(specimen.GetXY(i + 1));
    };
    if (WorthThreads(static_cast<double>(n) * base * 10.0))
        ParallelFor(blocks, block);
    else
        for (int b = 0; b < blocks; ++b) block(b);
    return out;
}

std::vector<Ticoords> Pixels(const TOptions& op, const std::vector<Tcoords>& points) {
    std::vector<Ticoords> pixels;
    pixels.reserve(points.size());
    for (const Tcoords& q : points) pixels.push_back(MapPoint(op, q.x, q.y));
    return pixels;
}

// Maps the landmarks anew on each call. Where Mapped has already run for the frame, pass its
// result to the other overload.
std::vector<Ticoords> Pixels(const TOptions& op, const TSpecimen& specimen, const SplineMap& spline) {
    return Pixels(op, Mapped(specimen, spline));
}

void Labels(Canvas& c, const TOptions& op, const std::vector<Ticoords>& pixels, Ticoords ext,
            const std::vector<PixelBox>& keepClear) {
    if (!op.LabelPoints) return;
    // Set before measuring, as the sizes depend on the font.
    SetLabelFont(c, op);
    std::vector<std::string> numbers;
    std::vector<Ticoords> sizes;
    for (std::size_t k = 0; k < pixels.size(); ++k) {
        numbers.push_back(std::to_string(k + 1));
        sizes.push_back(c.TextExtent(numbers.back()));
    }
    const double s = c.DeviceScale();
    const int mx = static_cast<int>(std::ceil(op.xMargin * s)), my = static_cast<int>(std::ceil(op.yMargin * s));
    // Margins are rounded up as in FitFrame, so the area matches the frame: a margin of 5 at scale
    // 1.5 takes 8 pixels.
    const PixelBox area{mx, my, ext.x - mx, ext.y - my};
    DrawPlacedLabels(c, PlaceLabels(pixels, sizes, DotRadius(c, op), area, s, keepClear), numbers, op.BackgroundColor);
}

void Links(Canvas& c, const TOptions& op, const PlotLinks& links, const std::vector<Ticoords>& pixels) {
    if (!links.show) return;
    // An empty table counts as none: the landmarks are then joined in order and closed into a
    // ring.
    if (links.links && links.links->nRows() > 0) {
        DrawLinks(c, op, *links.links, pixels, links.fileName);
    } else {
        const auto closing = DefaultLinks(static_cast<int>(pixels.size()));
        DrawLinks(c, op, *closing, pixels, links.fileName);
    }
}

void Source(Canvas& c, const TOptionsGrid& op, const TSpecimen& first, const std::vector<Tcoords>& mapped,
            double longestHead) {
    if (!op.ShowSource) return;
    // Halves round to even, so a dot radius of 5 gives 2. SourceDots repeats this formula and the
    // mapping; change both together, or the labels avoid the wrong rectangles.
    const int r = std::max(1, RoundPixel(DotRadius(c, op) / 2.0));
    for (int i = 1; i <= first.nLM() && i <= static_cast<int>(mapped.size()); ++i) {
        const Tcoords a = first.GetXY(i), b = mapped[i - 1];
        const Ticoords p = MapPoint(op, a.x, a.y), q = MapPoint(op, b.x, b.y);
        DrawArrow(c, op.GridWidth, op.GridStyle, op.GridColor, longestHead, p.x, p.y, q.x, q.y);
        // Set on every pass because the arrow uses the grid pen. The dot comes after its arrow and
        // so lies over the arrow's tail.
        c.SetPen({op.PointColor, 1, psSolid});
        c.SetBrush({op.BackgroundColor, false});
        c.Ellipse(p.x - r, p.y - r, p.x + r, p.y + r);
    }
}

// Returned in the form that Labels takes as keepClear.
std::vector<PixelBox> SourceDots(const Canvas& c, const TOptionsGrid& op, const TSpecimen& first) {
    std::vector<PixelBox> out;
    if (!op.ShowSource) return out;
    const int r = std::max(1, RoundPixel(DotRadius(c, op) / 2.0));
    for (int i = 1; i <= first.nLM(); ++i) {
        const Tcoords a = first.GetXY(i);
        const Ticoords p = MapPoint(op, a.x, a.y);
        out.push_back({p.x - r, p.y - r, p.x + r, p.y + r});
    }
    return out;
}

void SourceExtent(Extent& e, const TOptionsGrid& op, const TSpecimen& first, double longestHead) {
    if (!op.ShowSource) return;
    // Takes only the undeformed landmarks, the arrows' tails. The mapped tips must be added to the
    // extent by the caller.
    e.Landmarks(first, {});
    e.SmallDots(op);
    e.Arrows(op.GridWidth, longestHead);
}

}  // namespace vek::plotparts
