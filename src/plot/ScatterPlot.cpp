/*
 * Draws a scatter plot with axes, optional groups, lines and labels. The data range is found
 * first, from points, lines and ellipses alike; then scale and text sizes are settled together
 * over three passes, because the number of ticks depends on the axis length and the axis length on
 * the room the numbers take. The scale ends up in the options, from which all later mapping to
 * pixels reads it, so nothing may be drawn before the last pass. Painting then runs from back to
 * front, ending with labels and legend.
 */
#include "ScatterPlot.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "DrawingPrimitives.h"
#include "ExtentAndLandmarks.h"
#include "Frame.h"
#include "GroupMarks.h"
#include "LabelPlacement.h"
#include "core/Format.h"

namespace vek {

namespace {

constexpr TColor kAxisColor = 0x000000;
constexpr TColor kZeroLineColor = 0xB0B0B0;

// Rounds the raw step up to 1, 2, 5 or 10 times a power of ten. A span of 7 with 6 ticks gives raw
// 1.17 and power 1, so the step is 2. The span must be above zero for the logarithm.
double niceStep(double span, int maxTicks) {
    const double raw = span / std::max(maxTicks, 1);
    const double p = std::pow(10.0, std::floor(std::log10(raw)));
    for (double m : {1.0, 2.0, 5.0, 10.0})
        if (m * p >= raw) return m * p;
    return 10.0 * p;
}

// Decimals that tell ticks of this step apart.
int decimalsFor(const std::vector<double>& ticks) {
    if (ticks.size() < 2) return 2;
    const double step = ticks[1] - ticks[0];
    // A step of 0.2 has logarithm -0.7, floored to -1, so one decimal; a step of 20 would give -1
    // and is clamped to none. The small addend keeps a step such as 0.001 from falling to the next
    // power through rounding error.
    return std::clamp(static_cast<int>(-std::floor(std::log10(step) + 1e-9)), 0, 12);
}

std::string tickText(double v, int decimals) {
    if (std::abs(v) < 1e-300) v = 0.0;  // no "-0"
    std::string s = Format("%.*f", decimals, v);
    // A small negative value can still round to "-0.00"; a text of only zeros loses its sign.
    if (s.size() > 1 && s[0] == '-' && s.find_first_not_of("-0.") == std::string::npos) s.erase(0, 1);
    return s;
}

// The axis range: the data with a twentieth of their span on each side.
void padded(double lo, double hi, double& a, double& b) {
    double span = hi - lo;
    // A single value still needs a range: for 5 the span becomes 1, so the axis runs from 4.95 to
    // 5.05.
    if (!(span > 0.0)) span = std::max(std::abs(lo), 1.0) * 0.2;
    a = lo - 0.05 * span;
    b = hi + 0.05 * span;
    if (!(b > a)) a = lo - 1.0, b = hi + 1.0;
}

// Tick positions in data units, their texts, and text sizes in pixels. The half widths tell how
// far the first and last x numbers reach past their ticks.
struct Layout {
    std::vector<double> xt, yt;
    std::vector<std::string> xs, ys;
    Ticoords title{0, 0};
    Ticoords xTitle{0, 0}, yTitle{0, 0};
    int tickW = 0, tickH = 0, firstXHalf = 0, lastXHalf = 0, labelW = 0, labelH = 0;
};

Layout layout(Canvas& c, const ScatterPlotInput& in, const TOptions& op, double x0, double x1, double y0, double y1,
              int xTicks, int yTicks) {
    Layout l;
    l.xt = AxisTicks(x0, x1, xTicks);
    l.yt = AxisTicks(y0, y1, yTicks);
    const int dx = decimalsFor(l.xt), dy = decimalsFor(l.yt);
    // The font has to be set before any text is measured below.
    SetLabelFont(c, op);
    for (double v : l.xt) l.xs.push_back(tickText(v, dx));
    for (double v : l.yt) l.ys.push_back(tickText(v, dy));
    for (const std::string& s : l.xs) l.tickH = std::max(l.tickH, c.TextExtent(s).y);
    for (const std::string& s : l.ys) {
        const Ticoords t = c.TextExtent(s);
        l.tickW = std::max(l.tickW, t.x);
        l.tickH = std::max(l.tickH, t.y);
    }
    if (!l.xs.empty()) {
        l.firstXHalf = c.TextExtent(l.xs.front()).x / 2 + 1;
        l.lastXHalf = c.TextExtent(l.xs.back()).x / 2 + 1;
    }
    l.xTitle = c.TextExtent(in.xTitle);
    l.yTitle = c.TextExtent(in.yTitle);
    if (op.LabelPoints)
        for (const std::string& s : in.labels) {
            const Ticoords t = c.TextExtent(s);
            l.labelW = std::max(l.labelW, t.x);
            l.labelH = std::max(l.labelH, t.y);
        }
    return l;
}

}  // namespace

std::vector<double> AxisTicks(double lo, double hi, int maxTicks) {
    std::vector<double> ticks;
    // An empty, reversed or non-finite range has no ticks; the tests also keep the loop below from
    // running without end.
    if (!(hi > lo) || !std::isfinite(lo) || !std::isfinite(hi)) return ticks;
    double step = niceStep(hi - lo, std::max(maxTicks, 2));
    // At least two ticks, so that the axis has a scale: smaller steps of the
    // same ladder (5, 2, 1 times a power of ten) until there are.
    for (int tries = 0; tries < 8; ++tries) {
        ticks.clear();
        // Each tick is a whole multiple of the step, not a running sum, so errors do not add up.
        // The tolerance keeps a tick that falls on either end of the range.
        for (double k = std::ceil(lo / step - 1e-9); k * step <= hi + 1e-9 * step; k += 1.0) ticks.push_back(k * step);
        if (ticks.size() >= 2) break;
        // Splits the step into its leading digit and power of ten to go one rung down: 5 becomes
        // 2, 2 becomes 1, 1 becomes 0.5. For 1.1 to 3.9 with two ticks, step 2 finds only the tick
        // 2; step 1 then finds 2 and 3.
        const double p = std::pow(10.0, std::floor(std::log10(step) + 1e-9));
        const double m = std::round(step / p);
        step = m >= 5.0 ? 2.0 * p : (m >= 2.0 ? p : 0.5 * p);
    }
    return ticks;
}

namespace {

// Each group's points.
std::vector<std::vector<Tcoords>> groupPoints(const ScatterPlotInput& in) {
    std::vector<std::vector<Tcoords>> g(in.groupNames.size());
    for (std::size_t i = 0; i < in.points.size(); ++i) {
        const int k = in.group[i];
        // A point whose group number is outside the list of names belongs to no hull or ellipse.
        if (k >= 0 && k < static_cast<int>(g.size())) g[static_cast<std::size_t>(k)].push_back(in.points[i]);
    }
    return g;
}

}  // namespace

// The options are changed: they leave with the scale of the last pass. With groups, the input
// needs a group number for each point. Returns the extent of the painted plot.
Ticoords DrawScatter(Canvas& c, const ScatterPlotInput& in, TOptions& op, int width, int height) {
    DataBox data;
    for (const Tcoords& p : in.points) data.Take(p);
    for (const ScatterLine& line : in.lines)
        for (const Tcoords& p : line.points) data.Take(p);
    const bool groups = in.HasGroups();
    std::vector<std::vector<Tcoords>> ellipses;
    if (groups && in.ellipses)
        for (const std::vector<Tcoords>& g : groupPoints(in)) {
            // Ellipses are computed before the scale because they can reach beyond their points
            // and must fit inside the axes too.
            ellipses.push_back(ConfidenceEllipse(g));
            for (const Tcoords& p : ellipses.back()) data.Take(p);
        }
    double x0, x1, y0, y1;
    // Without data both ends are 0, which gives an axis from -0.01 to 0.01 instead of an empty
    // range.
    padded(data.empty ? 0.0 : data.x0, data.empty ? 0.0 : data.x1, x0, x1);
    padded(data.empty ? 0.0 : data.y0, data.empty ? 0.0 : data.y1, y0, y1);
    const double s = c.DeviceScale();
    const double tick = 4.0 * s, gap = 3.0 * s;
    const double r = DotRadius(c, op);
    const int lineWidth = 2;

    // Framed three times: then with as many ticks as the axes' lengths hold,
    // and with room for titles wider than the axes.
    int xTicks = 6, yTicks = 6;
    double titleLeft = 0.0, titleRight = 0.0;
    Layout l;
    // Labels stay inside the axes: the y range grows by half a label above
    // the highest dot and below the lowest (in data units, from the first
    // pass's scale, so that the later passes frame the same range), so that
    // one beside it fits.
    double grow = 0.0, grown = 0.0;
    for (int pass = 0; pass < 3; ++pass) {
        // grown is the growth this pass really frames with, while grow may change further down.
        // After the loop grown therefore matches the final scale.
        grown = grow;
        l = layout(c, in, op, x0, x1, y0 - grown, y1 + grown, xTicks, yTicks);
        // Half the label height rounded up, plus one pixel: a height of 12 gives 7.
        const int inner = op.LabelPoints && !in.labels.empty() ? (l.labelH + 1) / 2 + 1 : 0;
        plotparts::Extent e(c);
        e.Take(Tcoords{x0, y0 - grown});
        e.Take(Tcoords{x1, y1 + grown});
        e.room.Grow(r + 0.5 * s);
        if (!in.lines.empty()) e.Pen(lineWidth);
        e.room.Grow({tick + gap + l.tickW, l.yTitle.y + gap + 0.5 * l.tickH, static_cast<double>(l.lastXHalf),
                     tick + gap + l.tickH + gap + l.xTitle.y});
        e.room.Grow({std::max<double>(l.firstXHalf, titleLeft), 0.0, titleRight, 0.0});
        // The legend right of everything else.
        if (groups) {
            SetLabelFont(c, op);
            e.room.right += 2.0 * gap + LegendSize(c, in.groupNames, static_cast<int>(r)).x;
        }
        e.Fit(op, width, height, in.ownScales);
        // Turns pixels into data units once only: 7 pixels at 3.5 pixels a unit add 2 units at
        // each end.
        if (pass == 0 && op.FactY > 0.0) grow = inner / op.FactY;
        const PixelBox b = DataRect(op);
        const int w = b.right - b.left;
        xTicks = std::clamp(w / std::max(1, 5 * (l.tickW + 1) / 2 + l.firstXHalf), 2, 10);
        // Allows three text heights for each number: an axis of 300 pixels with numbers 12 high
        // holds 8 ticks. The limits 2 and 10 apply to very small and very large plots.
        yTicks = std::clamp((b.bottom - b.top) / std::max(1, 3 * l.tickH), 2, 10);
        // The x title is centred under the axis, so half its excess width sticks out on each side:
        // 260 pixels over an axis of 200 need 30, plus 2 to spare.
        titleLeft = std::max(0.0, (l.xTitle.x - w) / 2.0 + 2.0);
        titleRight = std::max({titleLeft, l.yTitle.x - l.tickW / 2.0 - w + 2.0, 0.0});
    }
    const Ticoords ext = plotparts::FillPlotArea(c, op, in.plotBackColor, 1, width, height);
    FillWith(c, op.BackgroundColor, 0, 0, ext.x, ext.y);
    // Takes over the growth of the last pass, so that the lower edge used for mapping below is the
    // one that was framed.
    y0 -= grown;
    y1 += grown;
    const PixelBox b = DataRect(op);

    // Zero lines, then the axes box.
    c.SetPen({kZeroLineColor, 1, psDot});
    if (x0 < 0.0 && x1 > 0.0) {
        const Ticoords p = MapPoint(op, 0.0, y0);
        c.MoveTo(p.x, b.top);
        c.LineTo(p.x, b.bottom);
    }
    if (y0 < 0.0 && y1 > 0.0) {
        const Ticoords p = MapPoint(op, x0, 0.0);
        c.MoveTo(b.left, p.y);
        c.LineTo(b.right, p.y);
    }
    c.SetPen({kAxisColor, 1, psSolid});
    c.MoveTo(b.left, b.top);
    c.LineTo(b.right, b.top);
    c.LineTo(b.right, b.bottom);
    c.LineTo(b.left, b.bottom);
    c.LineTo(b.left, b.top);

    // Ticks and their numbers, on a clear brush.
    SetLabelFont(c, op);
    c.SetBrush({op.BackgroundColor, false});
    const int t = RoundPixel(tick), g = RoundPixel(gap);
    // A number that would touch the one before it is left out; its tick stays.
    int lastRight = std::numeric_limits<int>::min();
    for (std::size_t i = 0; i < l.xt.size(); ++i) {
        const int x = MapPoint(op, l.xt[i], y0).x;
        c.MoveTo(x, b.bottom);
        c.LineTo(x, b.bottom + t);
        const Ticoords te = c.TextExtent(l.xs[i]);
        // With the last number ending at 100 and a gap of 3, one starting at 102 is left out and
        // one starting at 103 is drawn.
        if (x - te.x / 2 < lastRight + g) continue;
        c.TextOut(x - te.x / 2, b.bottom + t + g, l.xs[i]);
        lastRight = x - te.x / 2 + te.x;
    }
    int lastTop = std::numeric_limits<int>::max();
    for (std::size_t i = 0; i < l.yt.size(); ++i) {
        const int y = MapPoint(op, x0, l.yt[i]).y;
        c.MoveTo(b.left, y);
        c.LineTo(b.left - t, y);
        const Ticoords te = c.TextExtent(l.ys[i]);
        // Ticks run upwards, so pixel rows decrease: a number is left out when its bottom edge
        // would lie below the top of the last one drawn.
        if (y - te.y / 2 + te.y > lastTop) continue;
        c.TextOut(b.left - t - g - te.x, y - te.y / 2, l.ys[i]);
        lastTop = y - te.y / 2;
    }
    // Titles: x below the numbers, centred; y above the axis.
    const int xTitleLeft = (b.left + b.right - l.xTitle.x) / 2;
    c.TextOut(xTitleLeft, b.bottom + t + g + l.tickH + g, in.xTitle);
    c.TextOut(std::max(0, b.left - l.tickW / 2), b.top - g - l.yTitle.y - l.tickH / 2, in.yTitle);

    // The groups' hulls and ellipses under the points.
    const auto polyline = [&](const std::vector<Tcoords>& line, bool closed) {
        // A single point or an empty outline, as a small group may give, draws nothing.
        if (line.size() < 2) return;
        const Ticoords first = MapPoint(op, line[0].x, line[0].y);
        c.MoveTo(first.x, first.y);
        for (std::size_t i = 1; i < line.size(); ++i) {
            const Ticoords q = MapPoint(op, line[i].x, line[i].y);
            c.LineTo(q.x, q.y);
        }
        if (closed) c.LineTo(first.x, first.y);
    };
    if (groups) {
        c.SetBrush({op.BackgroundColor, false});
        const std::vector<std::vector<Tcoords>> members = groupPoints(in);
        for (std::size_t g = 0; g < members.size(); ++g) {
            c.SetPen({GroupColour(static_cast<int>(g)), 1, psSolid});
            if (in.hulls) polyline(ConvexHull(members[g]), true);
            // Both lists come from groupPoints in the same order, so one index serves the hull and
            // the ellipse of a group.
            if (in.ellipses && g < ellipses.size()) {
                c.SetPen({GroupColour(static_cast<int>(g)), 1, psDash});
                polyline(ellipses[g], false);
            }
        }
    }
    for (const ScatterLine& line : in.lines) {
        c.SetPen({groups && line.group >= 0 ? GroupColour(line.group) : kAxisColor, lineWidth, psSolid});
        polyline(line.points, false);
    }

    // The points, then their names over everything.
    std::vector<Ticoords> pixels;
    // Mapped once, so that dots and labels use the same pixel positions.
    for (const Tcoords& p : in.points) pixels.push_back(MapPoint(op, p.x, p.y));
    const int ri = static_cast<int>(r);
    for (std::size_t i = 0; i < pixels.size(); ++i) {
        // A negative group number marks a point without a group, drawn as a plain dot in the point
        // colour.
        if (groups && in.group[i] >= 0)
            DrawGroupMarker(c, pixels[i], ri, in.group[i]);
        else
            DrawDot(c, op, pixels[i], op.PointColor, op.PointColor);
    }
    SetLabelFont(c, op);
    const Ticoords legend = groups ? LegendSize(c, in.groupNames, ri) : Ticoords{0, 0};
    // The legend ends at the right margin: an extent of 800, a margin of 10 and a legend 90 wide
    // start it at 700.
    const int legendX = ext.x - RoundPixel(op.xMargin * s) - legend.x;
    if (op.LabelPoints) {
        std::vector<Ticoords> sizes;
        // Stops at the shorter list, so points beyond the last label get no name.
        for (std::size_t i = 0; i < pixels.size() && i < in.labels.size(); ++i) sizes.push_back(c.TextExtent(in.labels[i]));
        // Inside the axes box, off its lines.
        const int pen = std::max(1, RoundPixel(s));
        const PixelBox area{b.left + pen + 1, b.top + pen + 1, b.right - pen, b.bottom - pen};
        DrawPlacedLabels(c, PlaceLabels(pixels, sizes, ri, area, s), in.labels, op.BackgroundColor);
        SetLabelFont(c, op);
    }
    if (groups) DrawLegend(c, in.groupNames, ri, legendX, b.top, op.BackgroundColor);
    return ext;
}

}  // namespace vek
