#include "WarpImage.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "Spline.h"
#include "linalg/Threads.h"

namespace vek {

namespace {

// Nearest integer (halves to even) clamped to 0..last; values beyond the
// 32-bit range or not numbers land on a border instead of failing.
int pixelIndex(double v, int last) {
    if (!(v >= 0.0)) return 0;
    if (v >= last) return last;
    return std::clamp(static_cast<int>(std::nearbyint(v)), 0, last);
}

// The spline at a point, on raw storage: nothing is checked or allocated.
struct SplineAt {
    const Tcoords* s;
    const Tcoords* w;
    int n;
    Tcoords operator()(double x, double y) const {
        double vx = w[n].x + w[n + 1].x * x + w[n + 2].x * y;
        double vy = w[n].y + w[n + 1].y * x + w[n + 2].y * y;
        for (int j = 0; j < n; ++j) {
            const double dx = s[j].x - x, dy = s[j].y - y;
            const double d = dx * dx + dy * dy;
            if (d > 0.0) {
                const double u = d * std::log(d);
                vx += w[j].x * u;
                vy += w[j].y * u;
            }
        }
        return {vx, vy};
    }
};

// fn(row) for every row of [begin, end): on this thread alone for one
// thread, else in small runs of rows that the program's threads take as
// they come free, so that a thread without its core holds up little.
template <class Fn>
void forRows(int begin, int end, int threads, const Fn& fn) {
    constexpr int kRun = 2;
    const int runs = (end - begin + kRun - 1) / kRun;
    if (threads == 1 || runs <= 1) {
        for (int r = begin; r < end; ++r) fn(r);
        return;
    }
    ParallelFor(runs, [&](int k) {
        for (int r = begin + k * kRun; r < std::min(end, begin + (k + 1) * kRun); ++r) fn(r);
    });
}

// Picture coordinates of the destination pixels on a lattice of the given
// step from (x0, y0), covering x1 and y1.
struct Lattice {
    int step, x0, y0, nx, ny;  // nodes per row and per column
    std::vector<Tcoords> node;
    std::vector<double> error;  // per cell: the interpolation error at its centre
    Tcoords at(int i, int j) const { return node[static_cast<std::size_t>(j) * nx + i]; }
    // Twice the error at the centre of the cell of pixel (px, py): the band
    // around a rounding boundary in which the pixel is mapped exactly.
    double band(int px, int py) const {
        const int i = std::min((px - x0) / step, nx - 2), j = std::min((py - y0) / step, ny - 2);
        return 2.0 * error[static_cast<std::size_t>(j) * (nx - 1) + i];
    }
    // Bilinear between the four nodes around pixel (px, py).
    Tcoords interpolate(int px, int py) const {
        const int i = (px - x0) / step, j = (py - y0) / step;
        const double fx = static_cast<double>((px - x0) - i * step) / step;
        const double fy = static_cast<double>((py - y0) - j * step) / step;
        if (fx == 0.0 && fy == 0.0) return at(i, j);
        const Tcoords a = at(i, j), b = at(std::min(i + 1, nx - 1), j);
        const Tcoords c = at(i, std::min(j + 1, ny - 1)), d = at(std::min(i + 1, nx - 1), std::min(j + 1, ny - 1));
        const double top_x = a.x + (b.x - a.x) * fx, top_y = a.y + (b.y - a.y) * fx;
        const double bot_x = c.x + (d.x - c.x) * fx, bot_y = c.y + (d.y - c.y) * fx;
        return {top_x + (bot_x - top_x) * fy, top_y + (bot_y - top_y) * fy};
    }
};

// The lattice interpolates within kTolerance picture pixels at every cell
// centre. A pixel whose interpolated position lies within twice its cell's
// error of a rounding boundary is mapped exactly, so that it rounds as the
// exact position does.
constexpr double kTolerance = 0.02;
constexpr int kCoarsestStep = 16;

bool nearHalf(double v, double band) { return std::abs(v - std::floor(v) - 0.5) < band; }

}  // namespace

void WarpImage(const TSpecimen& source, const RgbImage& picture, const Txy& W, const WarpFrame& frame, RgbImage& dest,
               const PixelRect& rect, int threads, ProgressSpan progress) {
    if (picture.width <= 0 || picture.height <= 0) return;
    const int x0 = std::max(rect.left, 0), x1 = std::min(rect.right, dest.width - 1);
    const int y0 = std::max(rect.top, 0), y1 = std::min(rect.bottom, dest.height - 1);
    if (x0 > x1 || y0 > y1) return;
    (void)EvalSpline(source, &W, Tcoords{});  // raises the errors of a short W or source before any work
    ProgressScope scope(progress, y1 - y0 + 1);
    const int n = source.nLM();
    const SplineAt spline{n > 0 ? source.xy()->data() : nullptr, W.data(), n};
    const auto exact = [&](double px, double py) {
        return spline(frame.min_x + (px - frame.xMargin) / frame.FactX,
                      frame.max_y - (py - frame.yMargin) / frame.FactY);
    };

    // The coarsest lattice that interpolates well enough; step 1 is exact.
    Lattice lat{1, x0, y0, x1 - x0 + 1, y1 - y0 + 1, {}, {}};
    for (int step = kCoarsestStep; step > 1; step /= 2) {
        Lattice l{step, x0, y0, (x1 - x0 + step - 1) / step + 1, (y1 - y0 + step - 1) / step + 1, {}, {}};
        if (l.nx * 2 > lat.nx || l.ny * 2 > lat.ny) continue;  // no gain over exact pixels
        l.node.resize(static_cast<std::size_t>(l.nx) * l.ny);
        forRows(0, l.ny, threads, [&](int j) {
            for (int i = 0; i < l.nx; ++i)
                l.node[static_cast<std::size_t>(j) * l.nx + i] = exact(x0 + i * step, y0 + j * step);
        });
        // The error at every cell centre.
        l.error.assign(static_cast<std::size_t>(l.nx - 1) * (l.ny - 1), 0.0);
        const double half = step / 2.0;
        forRows(0, l.ny - 1, threads, [&](int j) {
            for (int i = 0; i + 1 < l.nx; ++i) {
                const Tcoords e = exact(x0 + i * step + half, y0 + j * step + half);
                const Tcoords a = l.at(i, j), b = l.at(i + 1, j), c = l.at(i, j + 1), d = l.at(i + 1, j + 1);
                const double ex = std::abs(e.x - (a.x + b.x + c.x + d.x) / 4.0);
                const double ey = std::abs(e.y - (a.y + b.y + c.y + d.y) / 4.0);
                l.error[static_cast<std::size_t>(j) * (l.nx - 1) + i] = std::max(ex, ey);
            }
        });
        // (A comparison with a number that is not one fails: such a lattice is refused.)
        if (std::all_of(l.error.begin(), l.error.end(), [](double e) { return e <= kTolerance; })) {
            lat = std::move(l);
            break;
        }
    }

    const int w = picture.width, h = picture.height;
    const auto paintRow = [&](int py) {
        for (int px = x0; px <= x1; ++px) {
            Tcoords uv = lat.step == 1 ? exact(px, py) : lat.interpolate(px, py);
            if (lat.step > 1) {
                const double band = lat.band(px, py);
                if (nearHalf(uv.x, band) || nearHalf(uv.y, band)) uv = exact(px, py);
            }
            const int col = pixelIndex(uv.x, w - 1);
            // Picture rows grow downwards, data y upwards.
            const int row = h - 1 - pixelIndex(uv.y, h - 1);
            dest.at(px, py) = picture.at(col, row);
        }
    };
    // Bands of rows that end before the next multiple of 50, where the
    // pending events are handled.
    for (int first = y0; first <= y1;) {
        if (first % 50 == 0) scope.Set(first - y0);
        const int end = std::min((first / 50 + 1) * 50, y1 + 1);
        forRows(first, end, threads, paintRow);
        first = end;
    }
    scope.Set(y1 - y0 + 1);
}

}  // namespace vek
