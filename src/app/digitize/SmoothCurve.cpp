#include "SmoothCurve.h"

#include <algorithm>
#include <cmath>

#include "analysis/Curves.h"

namespace vek::digitize {

namespace {

Tcoords lerp(Tcoords a, Tcoords b, double t) { return {a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t}; }

double distance(Tcoords a, Tcoords b) { return std::hypot(b.x - a.x, b.y - a.y); }

// Blends of the Barry-Goldman pyramid at t in [t1, t2].
Tcoords blend(Tcoords a, Tcoords b, double ta, double tb, double t) {
    return tb == ta ? a : lerp(a, b, (t - ta) / (tb - ta));
}

// The span from p1 to p2, with p0 and p3 beside it, at perSpan steps (p1
// itself left out: the span before ends there).
void appendSpan(std::vector<Tcoords>& out, Tcoords p0, Tcoords p1, Tcoords p2, Tcoords p3, int perSpan) {
    // Centripetal knots: the square root of the chord lengths.
    const double t0 = 0.0;
    const double t1 = t0 + std::sqrt(distance(p0, p1));
    const double t2 = t1 + std::sqrt(distance(p1, p2));
    const double t3 = t2 + std::sqrt(distance(p2, p3));
    for (int k = 1; k <= perSpan; ++k) {
        const double t = t1 + (t2 - t1) * k / perSpan;
        const Tcoords a1 = blend(p0, p1, t0, t1, t);
        const Tcoords a2 = blend(p1, p2, t1, t2, t);
        const Tcoords a3 = blend(p2, p3, t2, t3, t);
        const Tcoords b1 = blend(a1, a2, t0, t2, t);
        const Tcoords b2 = blend(a2, a3, t1, t3, t);
        out.push_back(k == perSpan ? p2 : blend(b1, b2, t1, t2, t));
    }
}

}  // namespace

std::vector<Tcoords> CatmullRomPolyline(const std::vector<Tcoords>& controls, bool closed, int perSpan) {
    std::vector<Tcoords> p;
    for (const Tcoords& c : controls)
        if (p.empty() || c.x != p.back().x || c.y != p.back().y) p.push_back(c);
    if (closed && p.size() > 1 && p.front().x == p.back().x && p.front().y == p.back().y) p.pop_back();
    const int n = static_cast<int>(p.size());
    if (n < 2) return p;
    perSpan = std::max(perSpan, 1);
    std::vector<Tcoords> out{p.front()};
    if (closed) {
        if (n == 2) {  // there and back along one chord
            out.push_back(p[1]);
            out.push_back(p[0]);
            return out;
        }
        for (int i = 0; i < n; ++i) appendSpan(out, p[(i + n - 1) % n], p[i], p[(i + 1) % n], p[(i + 2) % n], perSpan);
        return out;
    }
    // A phantom point beyond each end makes the end spans spans like the
    // others: the point two along, reflected across the perpendicular
    // bisector of the end chord, continues the curve's bend (on a circle it
    // lies on the circle); with two points, the other point mirrored.
    const auto phantom = [](Tcoords end, Tcoords next, const Tcoords* far) {
        if (!far) return Tcoords{2 * end.x - next.x, 2 * end.y - next.y};
        const double len = distance(end, next);
        const Tcoords u{(next.x - end.x) / len, (next.y - end.y) / len};
        const Tcoords m{(end.x + next.x) / 2, (end.y + next.y) / 2};
        const double d = (far->x - m.x) * u.x + (far->y - m.y) * u.y;
        return Tcoords{far->x - 2 * d * u.x, far->y - 2 * d * u.y};
    };
    const Tcoords first = phantom(p[0], p[1], n > 2 ? &p[2] : nullptr);
    const Tcoords last = phantom(p[n - 1], p[n - 2], n > 2 ? &p[n - 3] : nullptr);
    for (int i = 0; i + 1 < n; ++i) {
        const Tcoords before = i == 0 ? first : p[i - 1];
        const Tcoords after = i + 2 < n ? p[i + 2] : last;
        appendSpan(out, before, p[i], p[i + 1], after, perSpan);
    }
    return out;
}

double PolylineLength(const std::vector<Tcoords>& polyline) {
    double length = 0.0;
    for (std::size_t i = 1; i < polyline.size(); ++i) length += distance(polyline[i - 1], polyline[i]);
    return length;
}

std::vector<Tcoords> ResampleByArcLength(const std::vector<Tcoords>& polyline, int n) {
    if (polyline.empty() || n < 1) return {};
    if (n == 1 || !(PolylineLength(polyline) > 0.0))
        return std::vector<Tcoords>(static_cast<std::size_t>(n), polyline.front());
    // The program's one resampling of curves, that of curves made semilandmarks.
    Txy line(static_cast<int>(polyline.size()));
    std::copy(polyline.begin(), polyline.end(), line.data());
    const Txy out = ResampleCurve(line, n, false);
    return {out.data(), out.data() + out.n()};
}

std::vector<Tcoords> ResampleSmoothCurve(const std::vector<Tcoords>& controls, bool closed, int n) {
    return ResampleByArcLength(CatmullRomPolyline(controls, closed), n);
}

}  // namespace vek::digitize
