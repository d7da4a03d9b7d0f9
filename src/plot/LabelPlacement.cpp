#include "LabelPlacement.h"

#include <algorithm>
#include <limits>

namespace vek {

namespace {

struct Box {
    long long l, t, r, b;  // right and bottom exclusive
};

long long overlap(const Box& a, const Box& b) {
    const long long w = std::min(a.r, b.r) - std::max(a.l, b.l), h = std::min(a.b, b.b) - std::max(a.t, b.t);
    return w > 0 && h > 0 ? w * h : 0;
}

}  // namespace

std::vector<Ticoords> PlaceLabels(const std::vector<Ticoords>& dots, const std::vector<Ticoords>& sizes, int r,
                                  int left, int top, int right, int bottom) {
    std::vector<Box> dotBoxes;
    for (const Ticoords& d : dots) dotBoxes.push_back({d.x - r, d.y - r, d.x + r, d.y + r});
    std::vector<Box> placed;
    std::vector<Ticoords> corners;
    const int g = std::max(1, r / 2);
    for (std::size_t i = 0; i < dots.size() && i < sizes.size(); ++i) {
        const int x = dots[i].x, y = dots[i].y, w = sizes[i].x, h = sizes[i].y;
        // Near places first, then the same ones farther out.
        std::vector<Ticoords> candidates;
        for (int ring = 0; ring < 3; ++ring) {
            const int o = ring * (r + h / 2);
            candidates.insert(candidates.end(), {{x + r + o, y - 2 * r - o},
                                                 {x + r + g + o, y - h / 2},
                                                 {x - r - w - o, y - 2 * r - o},
                                                 {x - r - g - w - o, y - h / 2},
                                                 {x - w / 2, y - r - g - h - o},
                                                 {x - w / 2, y + r + g + o},
                                                 {x + r + o, y + r + o},
                                                 {x - r - w - o, y + r + o}});
        }
        long long best = std::numeric_limits<long long>::max();
        Ticoords chosen = candidates.front();
        for (const Ticoords& c : candidates) {
            const Box b{c.x, c.y, c.x + w, c.y + h};
            long long cost = 0;
            // Outside the box only when no place inside is left.
            const long long inside = overlap(b, {left, top, right, bottom});
            cost += (static_cast<long long>(w) * h - inside) * 1000000;
            for (const Box& p : placed) cost += overlap(b, p);
            for (const Box& d : dotBoxes) cost += overlap(b, d);
            if (cost < best) {
                best = cost;
                chosen = c;
                if (cost == 0) break;
            }
        }
        corners.push_back(chosen);
        placed.push_back({chosen.x, chosen.y, chosen.x + w, chosen.y + h});
    }
    return corners;
}

}  // namespace vek
