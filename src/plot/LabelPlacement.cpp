/*
 * Chooses pixel positions for point labels greedily, then draws them. PlaceLabels builds a Placer,
 * which enters the dots in a grid index, and runs it once: labels take free places beside their
 * dots, the most hemmed in first; those left over push one or two neighbours aside, failing that
 * go away with a leader, and at last try pushing once more. The steps share places_, boxes_,
 * leaders_ and the indexes, and an accepted position must go through put so that later tests see
 * it. Index entries are never removed, so a query yields candidates that callers check against the
 * current boxes.
 */
#include "LabelPlacement.h"

#include <algorithm>
#include <cmath>
#include <optional>
#include <unordered_map>

namespace vek {

namespace {

struct Box {
    long long l = 0, t = 0, r = 0, b = 0;  // right and bottom exclusive
};

bool overlaps(const Box& a, const Box& b) { return a.l < b.r && b.l < a.r && a.t < b.b && b.t < a.b; }
bool inside(const Box& a, const Box& area) { return a.l >= area.l && a.t >= area.t && a.r <= area.r && a.b <= area.b; }

struct Segment {
    double x0, y0, x1, y1;
};

double cross(double ax, double ay, double bx, double by) { return ax * by - ay * bx; }

// Each pair of cross products tells on which sides of one segment's line the other's ends lie;
// differing signs in both pairs mean a crossing. A zero, where an end lies on the other's line,
// counts as no crossing, so segments that merely touch or run along each other pass.
bool segmentsCross(const Segment& p, const Segment& q) {
    const double d1 = cross(p.x1 - p.x0, p.y1 - p.y0, q.x0 - p.x0, q.y0 - p.y0);
    const double d2 = cross(p.x1 - p.x0, p.y1 - p.y0, q.x1 - p.x0, q.y1 - p.y0);
    const double d3 = cross(q.x1 - q.x0, q.y1 - q.y0, p.x0 - q.x0, p.y0 - q.y0);
    const double d4 = cross(q.x1 - q.x0, q.y1 - q.y0, p.x1 - q.x0, p.y1 - q.y0);
    return ((d1 > 0) != (d2 > 0)) && ((d3 > 0) != (d4 > 0)) && d1 != 0 && d2 != 0 && d3 != 0 && d4 != 0;
}

// Whether the segment passes through the inside of the box (its pixels
// l..r-1 by t..b-1 as a closed rectangle), by clipping.
bool segmentMeetsBox(const Segment& s, const Box& b) {
    // t0..t1 is the part of the segment, as fractions of its length, that the sides cut so far
    // have left. For x from 0 to 10 and a box with l = 4, r = 7, the left side raises t0 to 0.4
    // and the right side, at pixel 6, lowers t1 to 0.6.
    double t0 = 0.0, t1 = 1.0;
    const double dx = s.x1 - s.x0, dy = s.y1 - s.y0;
    const auto clip = [&](double p, double q) {
        // Parallel to this side there is no cut point to divide for, so the sign of q alone tells
        // whether the segment lies on the inner side.
        if (p == 0.0) return q >= 0.0;
        const double t = q / p;
        if (p < 0.0) {
            if (t > t1) return false;
            t0 = std::max(t0, t);
        } else {
            if (t < t0) return false;
            t1 = std::min(t1, t);
        }
        return true;
    };
    return clip(-dx, s.x0 - static_cast<double>(b.l)) && clip(dx, static_cast<double>(b.r - 1) - s.x0) &&
           clip(-dy, s.y0 - static_cast<double>(b.t)) && clip(dy, static_cast<double>(b.b - 1) - s.y0) && t0 <= t1;
}

// Boxes and segments by the cells of a square grid they touch, so that a
// query looks at its neighbours only.
class CellIndex {
public:
    explicit CellIndex(long long cell) : cell_(std::max(cell, 1LL)) {}
    template <class F>
    void Cells(const Box& b, F f) const {
        for (long long cy = floorDiv(b.t); cy <= floorDiv(b.b - 1); ++cy)
            for (long long cx = floorDiv(b.l); cx <= floorDiv(b.r - 1); ++cx) f(key(cx, cy));
    }
    void Add(const Box& b, int id) {
        Cells(b, [&](long long k) { cells_[k].push_back(id); });
    }
    // Calls f(id) for every id in the cells the box touches, until f returns true.
    template <class F>
    bool Any(const Box& b, F f) const {
        // An id stored in several cells can reach f more than once, so f must bear repeats.
        bool found = false;
        Cells(b, [&](long long k) {
            if (found) return;
            const auto it = cells_.find(k);
            if (it == cells_.end()) return;
            for (int id : it->second)
                if (f(id)) {
                    found = true;
                    return;
                }
        });
        return found;
    }

private:
    // Rounds down for negatives too, since grown boxes may start below zero: with cells of 10, -1
    // and -10 fall in cell -1 and -11 in cell -2. Plain division would put -1 in cell 0.
    long long floorDiv(long long v) const { return v >= 0 ? v / cell_ : -((-v + cell_ - 1) / cell_); }
    // The mask keeps a negative cy from spilling its sign bits into the half that holds cx.
    static long long key(long long cx, long long cy) { return (cx << 32) ^ (cy & 0xFFFFFFFFLL); }
    long long cell_;
    std::unordered_map<long long, std::vector<int>> cells_;
};

Box boundsOf(const Segment& s) {
    return {static_cast<long long>(std::floor(std::min(s.x0, s.x1))), static_cast<long long>(std::floor(std::min(s.y0, s.y1))),
            static_cast<long long>(std::floor(std::max(s.x0, s.x1))) + 1,
            static_cast<long long>(std::floor(std::max(s.y0, s.y1))) + 1};
}

class Placer {
public:
    // dots and sizes are kept by reference and must outlive the Placer. With r = 5 and scale = 1
    // the gap is 2, sepX_ is 3 and sepY_ is 1, as lround takes 0.5 up.
    Placer(const std::vector<Ticoords>& dots, const std::vector<Ticoords>& sizes, int r, const PixelBox& area,
           double scale, const std::vector<PixelBox>& keepClear)
        : dots_(dots), sizes_(sizes), r_(std::max(r, 0)), area_{area.left, area.top, area.right, area.bottom},
          gap_(std::max(1, r_ / 2)), sepX_(std::max(1, static_cast<int>(std::lround(3.0 * scale)))),
          sepY_(std::max(0, static_cast<int>(std::lround(0.5 * scale)))), dotIndex_(cellSize(dots, sizes, r_)),
          labelIndex_(cellSize(dots, sizes, r_)), leaderIndex_(cellSize(dots, sizes, r_)) {
        for (const PixelBox& k : keepClear) clear_.push_back({k.left, k.top, k.right, k.bottom});
        // Dots without a label of their own are entered too, since they still block other labels.
        for (std::size_t i = 0; i < dots.size(); ++i) {
            dotBoxes_.push_back(dotBox(static_cast<int>(i)));
            dotIndex_.Add(dotBoxes_.back(), static_cast<int>(i));
        }
        places_.resize(dots.size());
        boxes_.resize(dots.size());
    }

    std::vector<LabelPlace> Run() {
        const int n = static_cast<int>(std::min(dots_.size(), sizes_.size()));
        places_.resize(static_cast<std::size_t>(n));
        // The most hemmed in first: fewer places free of dots and edges.
        std::vector<int> freedom(static_cast<std::size_t>(n), 0), order;
        for (int i = 0; i < n; ++i) {
            if (!hasSize(i)) continue;
            order.push_back(i);
            for (const Box& b : near(i))
                if (freeOfFixed(b) && clearlyOwn(i, b)) ++freedom[static_cast<std::size_t>(i)];
        }
        // Stable, so labels with equal freedom keep their input order.
        std::stable_sort(order.begin(), order.end(), [&](int a, int b) {
            return freedom[static_cast<std::size_t>(a)] < freedom[static_cast<std::size_t>(b)];
        });
        std::vector<int> left;
        for (int i : order)
            if (!placeNear(i)) left.push_back(i);
        // Neighbours make way, else away with a leader; then once more
        // among the leaders.
        std::vector<int> still, last;
        for (int i : left)
            if (!makeWay(i)) still.push_back(i);
        for (int i : still)
            if (!placeAway(i)) last.push_back(i);
        // A failure here is final: the label stays at shown = false.
        for (int i : last) makeWay(i);
        // places_ is a member, so it needs the explicit move; it is given away here, so Run serves
        // once per Placer.
        return std::move(places_);
    }

private:
    static long long cellSize(const std::vector<Ticoords>& dots, const std::vector<Ticoords>& sizes, int r) {
        long long c = 2LL * r + 8;
        for (std::size_t i = 0; i < sizes.size() && i < dots.size(); ++i)
            c = std::max<long long>(c, std::max(sizes[i].x, sizes[i].y));
        return c;
    }
    bool hasSize(int i) const { return sizes_[static_cast<std::size_t>(i)].x > 0 && sizes_[static_cast<std::size_t>(i)].y > 0; }
    Box dotBox(int i) const {
        const Ticoords d = dots_[static_cast<std::size_t>(i)];
        return {d.x - r_, d.y - r_, d.x + r_, d.y + r_};
    }
    Box at(int i, long long x, long long y) const {
        const Ticoords s = sizes_[static_cast<std::size_t>(i)];
        return {x, y, x + s.x, y + s.y};
    }

    // The places beside dot i, touching its dot or a gap from it.
    std::vector<Box> near(int i) const {
        const long long x = dots_[static_cast<std::size_t>(i)].x, y = dots_[static_cast<std::size_t>(i)].y;
        const long long w = sizes_[static_cast<std::size_t>(i)].x, h = sizes_[static_cast<std::size_t>(i)].y;
        const long long r = r_, g = gap_;
        // The order is the preference, as callers take the first that fits. For a dot at (100, 50)
        // with r = 4, gap 2 and a 30 by 12 label, the first box starts at (104, 42), flush with
        // the dot's edge, and the second at (106, 44), centred on the dot's height.
        const long long xy[][2] = {
            {x + r, y - 2 * r},          {x + r + g, y - h / 2},      {x - r - w, y - 2 * r},
            {x - r - g - w, y - h / 2},  {x - w / 2, y - r - g - h},  {x - w / 2, y + r + g},
            {x + r, y + r},              {x - r - w, y + r},          {x - r, y - r - g - h},
            {x + r - w, y - r - g - h},  {x - r, y + r + g},          {x + r - w, y + r + g},
        };
        std::vector<Box> out;
        for (const auto& p : xy) out.push_back(at(i, p[0], p[1]));
        return out;
    }

    // Inside the area and clear of every dot, of the boxes to keep clear
    // and of the place held for another label.
    bool freeOfFixed(const Box& b) const {
        if (!inside(b, area_)) return false;
        for (const Box& k : clear_)
            if (overlaps(b, k)) return false;
        // While makeWay holds a place for one label, the neighbours it moves must keep the full
        // spacing from it, though it is not in labelIndex_ yet.
        if (held_ && overlaps(spaced(b), *held_)) return false;
        return !dotIndex_.Any(b, [&](int d) { return overlaps(b, dotBoxes_[static_cast<std::size_t>(d)]); });
    }
    Box spaced(const Box& b) const { return {b.l - sepX_, b.t - sepY_, b.r + sepX_, b.b + sepY_}; }
    // The placed labels (not self) the box comes too near, at most limit + 1 of them.
    std::vector<int> labelsNear(const Box& b, int self, std::size_t limit) const {
        // Outdated and repeated ids from the index are sorted out here: the test uses boxes_, the
        // current position, and find drops duplicates. Stopping at limit + 1 lets makeWay, with
        // limit 2, tell two blockers from too many.
        const Box s = spaced(b);
        std::vector<int> found;
        labelIndex_.Any(s, [&](int j) {
            if (j == self || !places_[static_cast<std::size_t>(j)].shown) return false;
            if (!overlaps(s, boxes_[static_cast<std::size_t>(j)])) return false;
            if (std::find(found.begin(), found.end(), j) == found.end()) found.push_back(j);
            return found.size() > limit;
        });
        return found;
    }
    bool meetsLeader(const Box& b) const {
        const Box s = spaced(b);
        return leaderIndex_.Any(s, [&](int j) { return segmentMeetsBox(leaders_[static_cast<std::size_t>(j)], s); });
    }
    bool free(const Box& b, int self) const { return freeOfFixed(b) && labelsNear(b, self, 0).empty() && !meetsLeader(b); }

    // Also used to move a label or put it back. The old index entry stays and costs only a
    // needless test. leader is left as it was, so this alone must not move a label that has one.
    void put(int i, const Box& b) {
        LabelPlace& p = places_[static_cast<std::size_t>(i)];
        p.at = {static_cast<std::int32_t>(b.l), static_cast<std::int32_t>(b.t)};
        p.shown = true;
        boxes_[static_cast<std::size_t>(i)] = b;
        labelIndex_.Add(spaced(b), i);
    }

    // Distance from dot d's centre to the box.
    double reach(int d, const Box& b) const {
        const Ticoords p = dots_[static_cast<std::size_t>(d)];
        const double dx = std::max({static_cast<double>(b.l - p.x), static_cast<double>(p.x - (b.r - 1)), 0.0});
        const double dy = std::max({static_cast<double>(b.t - p.y), static_cast<double>(p.y - (b.b - 1)), 0.0});
        return std::hypot(dx, dy);
    }
    // No other dot about as near the box as its own (within the gap) and
    // nearer its middle: a reader takes a label for that dot's.
    bool clearlyOwn(int i, const Box& b) const {
        // With a gap of 2 and its own dot 4 pixels away, a box is refused if another dot is under
        // 6 pixels from it and no farther from its middle than the own dot; a tie refuses it too.
        const double own = reach(i, b) + gap_;
        const auto middle = [&](int d) {
            const Ticoords p = dots_[static_cast<std::size_t>(d)];
            return std::hypot(p.x - (b.l + b.r) / 2.0, p.y - (b.t + b.b) / 2.0);
        };
        const double ownMiddle = middle(i);
        const long long m = static_cast<long long>(std::ceil(own)) + r_ + 1;
        return !dotIndex_.Any({b.l - m, b.t - m, b.r + m, b.b + m},
                              [&](int d) { return d != i && reach(d, b) < own && middle(d) <= ownMiddle; });
    }

    // A place beside dot i for its label.
    bool fits(const Box& b, int i) const { return free(b, i) && clearlyOwn(i, b); }

    bool placeNear(int i) {
        for (const Box& b : near(i))
            if (fits(b, i)) {
                put(i, b);
                return true;
            }
        return false;
    }

    // A place beside dot i that one or two labels beside their dots hold:
    // they move to other places beside theirs (or, one alone, away with a
    // leader), clear of i's, and i takes it.
    bool makeWay(int i) {
        for (const Box& b : near(i)) {
            if (!freeOfFixed(b) || meetsLeader(b) || !clearlyOwn(i, b)) continue;
            const std::vector<int> blockers = labelsNear(b, i, 2);
            if (blockers.empty() || blockers.size() > 2) continue;
            // A label with a leader stays put, because nothing here takes its line back out of
            // leaders_ and leaderIndex_.
            if (std::any_of(blockers.begin(), blockers.end(),
                            [&](int j) { return places_[static_cast<std::size_t>(j)].leader; }))
                continue;
            // From here freeOfFixed and leaderClear keep the moved labels and a new leader off b.
            // It has to be reset before the next place is tried, or it would block that one.
            held_ = b;
            std::vector<std::pair<int, Box>> moved;
            bool ok = true;
            for (int j : blockers) {
                const Box old = boxes_[static_cast<std::size_t>(j)];
                places_[static_cast<std::size_t>(j)].shown = false;  // its old place does not count
                bool found = false;
                for (const Box& nb : near(j))
                    if (fits(nb, j)) {
                        put(j, nb);
                        found = true;
                        break;
                    }
                // For a lone blocker only: with two, a later failure would have to undo the
                // leader, and the rollback restores boxes alone.
                if (!found && blockers.size() == 1) found = placeAway(j);
                if (!found) {
                    put(j, old);
                    ok = false;
                    break;
                }
                moved.emplace_back(j, old);
            }
            held_.reset();
            if (ok) {
                put(i, b);
                return true;
            }
            // Together with put(j, old) above, this brings back the positions held before b was
            // tried.
            for (const auto& [j, old] : moved) put(j, old);
        }
        return false;
    }

    // The nearest free place a leader can reach, at most four label heights out.
    bool placeAway(int i) {
        const Ticoords d = dots_[static_cast<std::size_t>(i)];
        const long long w = sizes_[static_cast<std::size_t>(i)].x, h = sizes_[static_cast<std::size_t>(i)].y;
        struct Candidate {
            double length;
            Box box;
        };
        std::vector<Candidate> candidates;
        constexpr int kAngles = 24;
        constexpr double kPi = 3.14159265358979323846;
        for (int ring = 1; ring <= 4; ++ring)
            for (int a = 0; a < kAngles; ++a) {
                // Rings a label's height apart around the places beside the dot.
                const double phi = 2.0 * kPi * a / kAngles, out = static_cast<double>(ring * h);
                // For a dot at (100, 50) with r = 4, gap 2, a 30 by 12 label, ring 1 and angle 0,
                // the centre is (133, 50) and the box starts at x = 118, 18 pixels from the dot's
                // centre. The minus in cy is there because y grows downwards.
                const double cx = d.x + std::cos(phi) * (w / 2.0 + r_ + gap_ + out);
                const double cy = d.y - std::sin(phi) * (h / 2.0 + r_ + gap_ + out);
                const Box b = at(i, std::lround(cx - w / 2.0), std::lround(cy - h / 2.0));
                const double nx = std::clamp<double>(d.x, b.l, b.r - 1), ny = std::clamp<double>(d.y, b.t, b.b - 1);
                candidates.push_back({std::hypot(nx - d.x, ny - d.y), b});
            }
        // The shortest leader is tried first whatever its ring; ties keep the order of ring, then
        // angle.
        std::stable_sort(candidates.begin(), candidates.end(),
                         [](const Candidate& a, const Candidate& b) { return a.length < b.length; });
        for (const Candidate& c : candidates) {
            // free rather than fits: the leader shows whose label it is, so clearlyOwn is not
            // asked.
            if (!free(c.box, i)) continue;
            const double tx = std::clamp<double>(d.x, c.box.l, c.box.r - 1), ty = std::clamp<double>(d.y, c.box.t, c.box.b - 1);
            const double len = std::hypot(tx - d.x, ty - d.y);
            // Leaves more than a pixel of line outside the dot and keeps len from being zero in
            // the divisions below.
            if (!(len > r_ + 1.0)) continue;
            // The line starts on the dot's rim: in the case above it runs from (104, 50) to (118,
            // 50).
            const Segment s{d.x + (tx - d.x) * r_ / len, d.y + (ty - d.y) * r_ / len, tx, ty};
            if (!leaderClear(s, i)) continue;
            put(i, c.box);
            LabelPlace& p = places_[static_cast<std::size_t>(i)];
            p.leader = true;
            p.from = {static_cast<std::int32_t>(std::lround(s.x0)), static_cast<std::int32_t>(std::lround(s.y0))};
            p.to = {static_cast<std::int32_t>(std::lround(s.x1)), static_cast<std::int32_t>(std::lround(s.y1))};
            // Pushed before it is indexed, as its id is its position in leaders_.
            leaders_.push_back(s);
            leaderIndex_.Add(boundsOf(s), static_cast<int>(leaders_.size()) - 1);
            return true;
        }
        return false;
    }

    // Through no placed label, no dot but its own, no leader.
    bool leaderClear(const Segment& s, int self) const {
        // A gap from the other dots, a label's spacing from the labels.
        const Box bounds = boundsOf(s);
        // The largest growth used in the tests below, so that the query window reaches boxes that
        // meet the segment only once grown.
        const long long m = std::max<long long>({gap_, sepX_, sepY_}) + 1;
        const Box around{bounds.l - m, bounds.t - m, bounds.r + m, bounds.b + m};
        const auto grown = [&](const Box& b) { return Box{b.l - gap_, b.t - gap_, b.r + gap_, b.b + gap_}; };
        if (dotIndex_.Any(around, [&](int j) { return j != self && segmentMeetsBox(s, grown(dotBoxes_[static_cast<std::size_t>(j)])); }))
            return false;
        if (labelIndex_.Any(around, [&](int j) {
                return j != self && places_[static_cast<std::size_t>(j)].shown &&
                       segmentMeetsBox(s, spaced(boxes_[static_cast<std::size_t>(j)]));
            }))
            return false;
        for (const Box& k : clear_)
            if (segmentMeetsBox(s, k)) return false;
        if (held_ && segmentMeetsBox(s, *held_)) return false;
        return !leaderIndex_.Any(around, [&](int j) { return segmentsCross(s, leaders_[static_cast<std::size_t>(j)]); });
    }

    const std::vector<Ticoords>& dots_;
    const std::vector<Ticoords>& sizes_;
    // Declared before gap_ and the indexes, whose initialisers read it.
    int r_;
    Box area_;
    int gap_, sepX_, sepY_;
    std::vector<Box> clear_, dotBoxes_, boxes_;
    std::optional<Box> held_;
    CellIndex dotIndex_, labelIndex_, leaderIndex_;
    std::vector<Segment> leaders_;
    std::vector<LabelPlace> places_;
};

}  // namespace

std::vector<LabelPlace> PlaceLabels(const std::vector<Ticoords>& dots, const std::vector<Ticoords>& sizes, int r,
                                    const PixelBox& area, double scale, const std::vector<PixelBox>& keepClear) {
    return Placer(dots, sizes, r, area, scale, keepClear).Run();
}

// places and texts pair by index, and the tail of the longer list is ignored. The canvas keeps the
// pen and brush set here; its font is only read.
void DrawPlacedLabels(Canvas& c, const std::vector<LabelPlace>& places, const std::vector<std::string>& texts,
                      TColor background) {
    // In the labels' colour: a grid or a group's line may be grey.
    c.SetPen({c.Font().color, 1, psSolid});
    for (const LabelPlace& p : places)
        if (p.shown && p.leader) {
            c.MoveTo(p.from.x, p.from.y);
            c.LineTo(p.to.x, p.to.y);
        }
    c.SetBrush({background, false});
    for (std::size_t i = 0; i < places.size() && i < texts.size(); ++i)
        if (places[i].shown) c.TextOut(places[i].at.x, places[i].at.y, texts[i]);
}

}  // namespace vek
