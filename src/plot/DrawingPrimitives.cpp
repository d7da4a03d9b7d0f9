/*
 * Turns grids, outlines, curves, links, arrows and landmark dots into strokes on a Canvas. Grid
 * nodes, outlines and curves start as data points, pass through a spline map and then MapPoint to
 * become pixels; links, arrows and dots take pixels that are already mapped. Grid work is split in
 * two, so that the mapped nodes can be measured before they are drawn. Whatever pen, brush or font
 * a routine sets stays selected on the canvas afterwards, so the order of calls matters.
 */
#include "DrawingPrimitives.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "analysis/Spline.h"
#include "core/EvekException.h"
#include "core/Format.h"
#include "linalg/Threads.h"

namespace vek {

// Without coefficients or a base the map is the identity, so the same drawing code serves warped
// and unwarped plots.
Tcoords SplineMap::operator()(Tcoords p) const {
    if (!coefs || !base) return p;
    return EvalSpline(*base, coefs, p);
}

namespace {

// round(v + 0.001) + 1 positions, at least 2; v may be 0/0 for a point.
int squareCount(double v) {
    // Written as a negation so that NaN, which fails every comparison, is caught along with
    // negative values.
    if (!(v >= 0.0)) return 2;
    // The cap comes before the cast, since an infinite or huge ratio would not fit an int. The
    // 0.001 pushes exact halves up: 4.5 becomes 4.501 and gives 6 positions, where nearbyint(4.5)
    // alone would round to the even 4 and give 5.
    return std::max(static_cast<int>(std::nearbyint(std::min(v + 0.001, 1e6))) + 1, 2);
}

TPen curvePen(const TOptions& op) { return {op.CurveColor, op.CurveWidth, op.CurveStyle}; }

void clearBackgroundBrush(Canvas& c, const TOptions& op) { c.SetBrush({op.BackgroundColor, false}); }

// Pixel of a data point mapped through the spline.
Ticoords pixelOf(const TOptions& op, const SplineMap& spline, double x, double y) {
    const Tcoords q = spline({x, y});
    return MapPoint(op, q.x, q.y);
}

std::string linkRangeMessage(double landmark, int nLM, const std::string& linksFile) {
    const std::string where = linksFile.empty() ? std::string("The links") : "The links of " + linksFile;
    return Format("Range check error: %s name landmark %g, but the configuration has %d landmarks.", where, landmark,
                  nLM);
}

void polyline(Canvas& c, const std::vector<Ticoords>& pts) {
    for (std::size_t k = 0; k < pts.size(); ++k) {
        if (k == 0)
            c.MoveTo(pts[k].x, pts[k].y);
        else
            c.LineTo(pts[k].x, pts[k].y);
    }
}

}  // namespace

// In square mode nY is ignored: nX positions go along the longer side and their step is used for
// both directions. With nX = 7, dx = 30 and dy = 60 the step is 10 and nx is 4. The shorter side
// is rounded to whole cells, so the grid may end short of the rectangle or beyond it.
GridLayout LayoutGrid(const TOptionsGrid& op, double dx, double dy) {
    const int nX = std::max(op.nX, 2), nY = std::max(op.nY, 2);
    GridLayout g;
    if (!op.SquareGrid) {
        g.nx = nX, g.ny = nY;
        g.sx = dx / (nX - 1);
        g.sy = dy / (nY - 1);
    } else if (dx > dy) {
        g.nx = nX;
        g.sx = dx / (nX - 1);
        g.ny = squareCount(dy / g.sx);
        g.sy = g.sx;
    } else {
        g.ny = nX;
        g.sy = dy / (nX - 1);
        // When both sides are zero the step is zero too; the guard avoids 0/0 and yields two
        // coincident positions.
        g.nx = squareCount(g.sy > 0.0 ? dx / g.sy : 0.0);
        g.sx = g.sy;
    }
    return g;
}

DataBox GridNodes::Box() const {
    DataBox box;
    for (const Tcoords& p : points) box.Take(p);
    return box;
}

GridNodes MapGridNodes(const TOptionsGrid& op, const SplineMap& spline, double x0, double y0, double x1, double y1) {
    GridNodes nodes;
    const GridLayout g = nodes.layout = LayoutGrid(op, x1 - x0, y1 - y0);
    // Positions accumulate by repeated addition of the step.
    std::vector<double> xs(g.nx), ys(g.ny);
    double v = x0;
    for (double& x : xs) x = v, v += g.sx;
    v = y0;
    for (double& y : ys) y = v, v += g.sy;
    // Every node is mapped once and serves its x line and its y line, and
    // the frame. Columns of nodes are independent tasks: the same points on
    // any number of threads.
    nodes.points.resize(static_cast<std::size_t>(g.nx) * g.ny);
    // Node (i, j) is stored at i * ny + j. Each task writes only its own run of ny slots, so the
    // tasks need no locking, and DrawGridNodes depends on this order.
    const auto column = [&](int i) {
        for (int j = 0; j < g.ny; ++j) nodes.points[static_cast<std::size_t>(i) * g.ny + j] = spline({xs[i], ys[j]});
    };
    // The cost of a node grows with the landmark count; for an identity map n is 0 and so is the
    // work estimate.
    const int n = spline.coefs && spline.base ? spline.base->nLM() : 0;
    if (WorthThreads(static_cast<double>(g.nx) * g.ny * n * 10.0))
        ParallelFor(g.nx, column);
    else
        for (int i = 0; i < g.nx; ++i) column(i);
    return nodes;
}

void DrawGridNodes(Canvas& c, const TOptionsGrid& op, const GridNodes& nodes) {
    const GridLayout& g = nodes.layout;
    // All pixels before the first line, so that a range error draws none.
    std::vector<Ticoords> node(nodes.points.size());
    for (std::size_t k = 0; k < node.size(); ++k) node[k] = MapPoint(op, nodes.points[k].x, nodes.points[k].y);
    c.SetPen({op.GridColor, op.GridWidth, op.GridStyle});
    // One polyline through count nodes, first + k * step.
    const auto line = [&](std::size_t first, std::size_t step, int count) {
        for (int k = 0; k < count; ++k) {
            const Ticoords p = node[first + k * step];
            if (k == 0)
                c.MoveTo(p.x, p.y);
            else
                c.LineTo(p.x, p.y);
        }
    };
    const std::size_t stride = static_cast<std::size_t>(g.ny);
    for (int i = 0; i < g.nx; ++i) line(i * stride, 1, g.ny);
    for (int j = 0; j < g.ny; ++j) line(static_cast<std::size_t>(j), stride, g.nx);
}

void DrawGrid(Canvas& c, const TOptionsGrid& op, const SplineMap& spline, double x0, double y0, double x1, double y1) {
    DrawGridNodes(c, op, MapGridNodes(op, spline, x0, y0, x1, y1));
}

// Gives one path per outline, in list order; an outline without usable points still adds an empty
// path, so indices keep matching the list.
std::vector<std::vector<Tcoords>> OutlinePaths(const TSpecimen& specimen) {
    std::vector<std::vector<Tcoords>> paths;
    const TOutlineList* list = specimen.OutlineList();
    if (!list) return paths;
    for (int k = 0; k < list->Count(); ++k) {
        const TOutline& o = (*list)[k];
        std::vector<Tcoords> pts;
        if (o.kind() == TOutlineKind::OutlineXY) {
            const Tixy* p = o.points();
            // Points count from 1, and the smaller of the two counts bounds the loop.
            for (int i = 1; p && i <= std::min(o.n(), p->n()); ++i) {
                const Ticoords q = p->GetXY(i);
                pts.push_back({static_cast<double>(q.x), static_cast<double>(q.y)});
            }
        } else if (o.kind() == TOutlineKind::OutlineChain) {
            // The start point is not a vertex; every step is.
            double x = o.x1(), y = o.y1();
            for (int i = 1; i <= o.n(); ++i) {
                const Ticoords s = TOutline::ChainStep(o.geti(i));
                x += s.x, y += s.y;
                pts.push_back({x, y});
            }
        }
        paths.push_back(std::move(pts));
    }
    return paths;
}

void DrawOutlines(Canvas& c, const TOptions& op, const TSpecimen& specimen, const SplineMap& spline) {
    if (!specimen.OutlineList()) return;
    clearBackgroundBrush(c, op);
    c.SetPen(curvePen(op));
    std::vector<Ticoords> pts;
    for (const std::vector<Tcoords>& path : OutlinePaths(specimen)) {
        pts.clear();
        // The whole path is mapped before any of it is drawn, so a range error leaves no part of
        // this path, though earlier paths are already on the canvas.
        for (const Tcoords& q : path) pts.push_back(pixelOf(op, spline, q.x, q.y));
        polyline(c, pts);
    }
}

void DrawArrow(Canvas& c, int penWidth, int penStyle, TColor penColor, double longestHead, int x1, int y1, int x2,
               int y2) {
    c.SetPen({penColor, penWidth, penStyle});
    c.MoveTo(x1, y1);
    c.LineTo(x2, y2);
    const double vx = static_cast<double>(x2) - x1, vy = static_cast<double>(y1) - y2;  // y up
    const double len = std::hypot(vx, vy);
    // The head is a quarter of the shaft, up to longestHead.
    const double h = std::min(len / 4.0, longestHead);
    // At scale 1 a shaft of 12 pixels or less gets no head. This also returns for a zero-length
    // arrow, before its undefined direction is needed.
    if (!(h > 3.0 * c.DeviceScale())) return;
    constexpr double pi = std::numbers::pi;
    const double theta = vx == 0.0 ? (vy > 0.0 ? pi / 2.0 : -pi / 2.0) : std::atan2(vy, vx);
    // The barbs point back along the shaft, turned pi/7 to either side. An arrow from (0, 0) to
    // (40, 0) with longestHead 20 has h = 10 and barbs ending at (31, 4) and (31, -4).
    double phi1 = theta + pi + pi / 7.0, phi2 = theta + pi - pi / 7.0;
    if (phi1 > 2.0 * pi) phi1 -= 2.0 * pi;
    if (phi2 > 2.0 * pi) phi2 -= 2.0 * pi;
    const auto barb = [&](double phi) {
        return Ticoords{RoundPixel(x2 + std::nearbyint(h * std::cos(phi))),
                        RoundPixel(y2 - std::nearbyint(h * std::sin(phi)))};
    };
    const Ticoords b1 = barb(phi1), b2 = barb(phi2);
    c.MoveTo(b1.x, b1.y);
    c.LineTo(x2, y2);
    c.LineTo(b2.x, b2.y);
}

// DrawLabel does not choose a font, so this has to be called before labels are drawn.
void SetLabelFont(Canvas& c, const TOptions& op) { c.SetFont({"Arial", op.LabelSize, 0}); }

int DotRadius(const Canvas& c, const TOptions& op) { return RoundPixel(op.radius * c.DeviceScale()); }

void DrawDot(Canvas& c, const TOptions& op, Ticoords p, TColor colour, TColor fill) {
    c.SetPen({colour, 1, psSolid});
    // With PointFill off the brush stays as the caller, or a preceding DrawLabel, left it.
    if (op.PointFill) c.SetBrush({fill, true});
    const int r = DotRadius(c, op);
    c.Ellipse(p.x - r, p.y - r, p.x + r, p.y + r);
}

void DrawLabel(Canvas& c, const TOptions& op, Ticoords p, int number) {
    const int r = DotRadius(c, op);
    clearBackgroundBrush(c, op);
    // For a dot at (100, 50) with radius 4 the text starts at (104, 42), level with the dot's
    // right edge.
    c.TextOut(p.x + r, p.y - 2 * r, std::to_string(number));
}

void DrawLandmark(Canvas& c, const TOptions& op, Ticoords p, int number, TColor colour, TColor fill) {
    DrawDot(c, op, p, colour, fill);
    if (op.LabelPoints) DrawLabel(c, op, p, number);
}

// Joins the landmarks in a closed ring: for three, 1-2, 2-3 and 3-1.
std::unique_ptr<Tmatrix> DefaultLinks(int nLM) {
    auto links = std::make_unique<Tmatrix>("links", Tkind::Rectangular, nLM, 2);
    for (int i = 1; i <= nLM; ++i) {
        links->Putij(i, 1, i);
        links->Putij(i, 2, i == nLM ? 1 : i + 1);
    }
    return links;
}

// All links are checked before the pen is set, so a bad one throws ERangeError with nothing drawn.
void DrawLinks(Canvas& c, const TOptions& op, const Tmatrix& links, const std::vector<Ticoords>& pixels,
               const std::string& linksFile) {
    const int nLM = static_cast<int>(pixels.size());
    std::vector<std::pair<int, int>> ends;
    for (int r = 1; r <= links.nRows(); ++r) {
        int lm[2];
        for (int k = 0; k < 2; ++k) {
            const double v = std::nearbyint(links.Getij(r, k + 1));
            // The negated test also rejects NaN, and it keeps the cast below within range.
            if (!(v >= 1.0 && v <= nLM)) throw ERangeError(linkRangeMessage(v, nLM, linksFile));
            lm[k] = static_cast<int>(v);
        }
        ends.emplace_back(lm[0], lm[1]);
    }
    c.SetPen(curvePen(op));
    for (const auto& [a, b] : ends) {
        // Landmarks count from 1, pixels from 0.
        c.MoveTo(pixels[a - 1].x, pixels[a - 1].y);
        c.LineTo(pixels[b - 1].x, pixels[b - 1].y);
    }
}

void DrawCurves(Canvas& c, const TOptions& op, const TSpecimen& specimen, const SplineMap& spline) {
    const TxyList* curves = specimen.Curves();
    if (!curves || curves->Count() == 0) return;
    c.SetPen(curvePen(op));
    clearBackgroundBrush(c, op);
    std::vector<Ticoords> pts;
    for (int k = 0; k < curves->Count(); ++k) {
        const Txy& curve = (*curves)[k];
        pts.clear();
        for (int i = 1; i <= curve.n(); ++i) {
            const Tcoords q = curve.GetXY(i);
            pts.push_back(pixelOf(op, spline, q.x, q.y));
        }
        polyline(c, pts);
    }
}

void FillWith(Canvas& c, TColor colour, int left, int top, int right, int bottom) {
    c.SetBrush({colour, true});
    c.FillRect(left, top, right, bottom);
}

}  // namespace vek
