/*
 * Draws the marks that tell groups apart, a coloured marker and a legend, and computes two
 * outlines around a group's points, the convex hull and the 95% ellipse. Groups count from 0;
 * colours repeat after 8 and shapes after 6, so a pair of both returns only after 24 groups.
 * DrawLegend sizes its box with LegendSize and draws its samples with DrawGroupMarker, which keeps
 * them like the markers in the plot. The outline functions draw nothing and return points in the
 * units of their input.
 */
#include "GroupMarks.h"

#include <algorithm>
#include <cmath>

namespace vek {

namespace {

// Red sits in the low byte: rgb(0, 114, 178) is 0xB27200.
constexpr TColor rgb(int r, int g, int b) { return r | (g << 8) | (b << 16); }

// Okabe and Ito's palette, in an order whose neighbours differ in lightness.
constexpr TColor kPalette[] = {rgb(0, 114, 178),  rgb(230, 159, 0),   rgb(213, 94, 0),   rgb(0, 158, 115),
                               rgb(204, 121, 167), rgb(86, 180, 233), rgb(240, 228, 66), rgb(0, 0, 0)};
// Must match the cases of halfWidth, whose default stands for shape 5.
constexpr int kShapes = 6;

// The chi-square quantile of 2 degrees of freedom at 0.95: -2 ln 0.05.
const double kChi2_95 = -2.0 * std::log(0.05);

TColor darker(TColor c) {
    const int r = c & 0xFF, g = (c >> 8) & 0xFF, b = (c >> 16) & 0xFF;
    // Multiplied before dividing, as 45 / 100 alone would be 0 in integers. 230 becomes 103, and
    // black stays black.
    return rgb(r * 45 / 100, g * 45 / 100, b * 45 / 100);
}

// The half-width at row offset dy (from -r to r) of each shape.
double halfWidth(int shape, double dy, double r) {
    // dy grows downwards like pixel rows: with r = 4 the upward triangle has half-width 0 at dy =
    // -4, 2 at 0 and 4 at 4.
    switch (shape) {
        case 0: return std::sqrt(std::max(0.0, r * r - dy * dy));  // circle
        case 1: return std::round(r * 0.85);                        // square
        case 2: return (dy + r) / 2.0;                              // triangle, point up
        case 3: return r - std::abs(dy);                            // diamond
        case 4: return (r - dy) / 2.0;                              // triangle, point down
        default: return std::abs(dy) < r * 0.35 ? r : r * 0.35;     // plus
    }
}

}  // namespace

// The second modulo folds negative numbers into range: -1 gives 7.
TColor GroupColour(int g) { return kPalette[static_cast<std::size_t>(((g % 8) + 8) % 8)]; }

void DrawGroupMarker(Canvas& c, Ticoords p, int r, int g) {
    const int shape = ((g % kShapes) + kShapes) % kShapes;
    const TColor fill = GroupColour(g);
    r = std::max(r, 2);
    // The square is cut in height as in width: r = 4 gives rows -3 to 3 and half-width 3, so 7 by
    // 7 pixels.
    const int top = shape == 1 ? -static_cast<int>(std::lround(r * 0.85)) : -r, bottom = -top;
    c.SetBrush({fill, true});
    if (shape == 0) {
        c.SetPen({darker(fill), 1, psSolid});
        // As a landmark dot: centred on the pixel, as the other shapes are.
        c.Ellipse(p.x - r, p.y - r, p.x + r, p.y + r);
        return;
    }
    // Filled row by row, then outlined by the rows' ends.
    std::vector<Ticoords> left, right;
    for (int dy = top; dy <= bottom; ++dy) {
        const int hw = static_cast<int>(std::lround(halfWidth(shape, dy, r)));
        // The added 1 includes the pixel at p.x + hw, so a tip of half-width 0 still shows as one
        // pixel.
        c.FillRect(p.x - hw, p.y + dy, p.x + hw + 1, p.y + dy + 1);
        left.push_back({p.x - hw, p.y + dy});
        right.push_back({p.x + hw, p.y + dy});
    }
    // The plus gets no outline, and the canvas pen stays as it was.
    if (shape == 5) return;
    c.SetPen({darker(fill), 1, psSolid});
    // Down the left ends, up the right ends and back to the start, which closes the outline.
    c.MoveTo(left.front().x, left.front().y);
    for (const Ticoords& q : left) c.LineTo(q.x, q.y);
    for (auto it = right.rbegin(); it != right.rend(); ++it) c.LineTo(it->x, it->y);
    c.LineTo(left.front().x, left.front().y);
}

// Measures with the font set on the canvas, so the same font must be set here and in DrawLegend.
// With r = 4 and three names at most 30 wide and 12 high, row is 12, pad is 4 and the size is 50
// by 44.
Ticoords LegendSize(Canvas& c, const std::vector<std::string>& names, int r) {
    int w = 0, h = 0;
    for (const std::string& n : names) {
        const Ticoords t = c.TextExtent(n);
        w = std::max(w, t.x);
        h = std::max(h, t.y);
    }
    const int row = std::max(h, 2 * r + 2);
    const int pad = std::max(3, r);
    return {pad + 2 * r + pad + w + pad, pad + row * static_cast<int>(names.size()) + pad};
}

void DrawLegend(Canvas& c, const std::vector<std::string>& names, int r, int x, int y, TColor background) {
    const Ticoords size = LegendSize(c, names, r);
    c.SetBrush({background, true});
    c.SetPen({0x808080, 1, psSolid});
    c.FillRect(x, y, x + size.x, y + size.y);
    c.MoveTo(x, y);
    // One pixel less than the size, so that the border lies on the filled rectangle's last column
    // and row.
    c.LineTo(x + size.x - 1, y);
    c.LineTo(x + size.x - 1, y + size.y - 1);
    c.LineTo(x, y + size.y - 1);
    c.LineTo(x, y);
    int h = 0;
    for (const std::string& n : names) h = std::max(h, c.TextExtent(n).y);
    // row and pad must follow the same formulas as in LegendSize, or the entries no longer fit the
    // box.
    const int row = std::max(h, 2 * r + 2);
    const int pad = std::max(3, r);
    for (std::size_t g = 0; g < names.size(); ++g) {
        const int cy = y + pad + row * static_cast<int>(g) + row / 2;
        DrawGroupMarker(c, {x + pad + r, cy}, r, static_cast<int>(g));
        // The marker leaves its solid group colour in the brush, so it is made clear again before
        // the name is written.
        c.SetBrush({background, false});
        c.TextOut(x + pad + 2 * r + pad, cy - c.TextExtent(names[g]).y / 2, names[g]);
    }
}

// Builds the lower chain from left to right, then the upper one back. The result runs
// counterclockwise with y upwards and does not repeat its first point. Fewer than three distinct
// points come back sorted, and points all on one line leave just its two ends.
std::vector<Tcoords> ConvexHull(std::vector<Tcoords> p) {
    // Both chains need this order, and unique finds duplicates only when they are neighbours.
    std::sort(p.begin(), p.end(), [](const Tcoords& a, const Tcoords& b) { return a.x < b.x || (a.x == b.x && a.y < b.y); });
    p.erase(std::unique(p.begin(), p.end(), [](const Tcoords& a, const Tcoords& b) { return a.x == b.x && a.y == b.y; }),
            p.end());
    if (p.size() < 3) return p;
    const auto cross = [](const Tcoords& o, const Tcoords& a, const Tcoords& b) {
        return (a.x - o.x) * (b.y - o.y) - (a.y - o.y) * (b.x - o.x);
    };
    std::vector<Tcoords> h(2 * p.size());
    std::size_t k = 0;
    // A cross product of 0 or less means no left turn, so points on a straight edge go too: (1, 0)
    // is dropped between (0, 0) and (2, 0).
    for (std::size_t i = 0; i < p.size(); ++i) {
        while (k >= 2 && cross(h[k - 2], h[k - 1], p[i]) <= 0) --k;
        h[k++] = p[i];
    }
    // t keeps the finished lower chain from being popped. The rightmost point is already in h, so
    // this starts at the one before it.
    for (std::size_t i = p.size() - 1, t = k + 1; i > 0; --i) {
        while (k >= t && cross(h[k - 2], h[k - 1], p[i - 1]) <= 0) --k;
        h[k++] = p[i - 1];
    }
    // The upper chain ends on the starting point again; that copy is cut off.
    h.resize(k - 1);
    return h;
}

// Describes the spread of the points, not the uncertainty of their mean: for normally distributed
// points it holds about 95% of them. The result is empty for fewer than three points or when they
// have no spread in x or lie on a line, so callers must expect that.
std::vector<Tcoords> ConfidenceEllipse(const std::vector<Tcoords>& points, int segments) {
    const std::size_t n = points.size();
    if (n < 3) return {};
    double mx = 0.0, my = 0.0;
    for (const Tcoords& q : points) mx += q.x / n, my += q.y / n;
    double sxx = 0.0, syy = 0.0, sxy = 0.0;
    for (const Tcoords& q : points) {
        sxx += (q.x - mx) * (q.x - mx);
        syy += (q.y - my) * (q.y - my);
        sxy += (q.x - mx) * (q.y - my);
    }
    sxx /= static_cast<double>(n - 1), syy /= static_cast<double>(n - 1), sxy /= static_cast<double>(n - 1);
    // The Cholesky factor L of the covariance: points mean + k L (cos t, sin t).
    if (!(sxx > 0.0)) return {};
    // With sxx = 4, sxy = 2 and syy = 5 this gives l11 = 2, l21 = 1, d = 4 and l22 = 2. d is the
    // variance of y that x does not explain.
    const double l11 = std::sqrt(sxx), l21 = sxy / l11, d = syy - l21 * l21;
    if (!(d > 0.0)) return {};
    const double l22 = std::sqrt(d), k = std::sqrt(kChi2_95);
    std::vector<Tcoords> e;
    // Runs to segments inclusive, so the last point falls on the first again and a polyline
    // through them closes. segments must be above 0, as the angle is divided by it.
    for (int i = 0; i <= segments; ++i) {
        const double t = 2.0 * 3.14159265358979323846 * i / segments;
        const double u = std::cos(t), v = std::sin(t);
        e.push_back({mx + k * l11 * u, my + k * (l21 * u + l22 * v)});
    }
    return e;
}

}  // namespace vek
