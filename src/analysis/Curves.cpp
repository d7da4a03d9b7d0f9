/*
 * Turns digitised curves into semilandmarks and moves curves along with superimposed landmarks.
 * CurvesToSemilandmarks checks each specimen's curves, resamples them by arc length if counts are
 * given, and appends their points after the fixed landmarks. It then builds the slider triples
 * from the curve shapes of the first specimen, which the other specimens must match. CarryCurves
 * is separate: it fits a similarity between two landmark configurations and applies it to the
 * curves of the first.
 */
#include "Curves.h"

#include <cmath>
#include <optional>

#include "core/EvekException.h"
#include "core/Format.h"
#include "core/TextUtil.h"

namespace vek {

namespace {

std::string specimenText(const TSpecimen& s, int k) {
    const std::string id(Trim(s.ID()));
    return id.empty() ? Format("Specimen %d", k) : Format("Specimen %d (ID=%s)", k, id);
}

bool same(Tcoords a, Tcoords b) { return a.x == b.x && a.y == b.y; }

// The fixed landmark that p lies on exactly, if any (1-based).
std::optional<int> landmarkAt(const TSpecimen& s, Tcoords p) {
    // The comparison is exact, with no tolerance, so a curve end digitised a hair off a landmark
    // counts as a separate point. If several landmarks share the position, the lowest number wins.
    for (int i = 1; i <= s.nLM(); ++i)
        if (same(s.GetXY(i), p)) return i;
    return std::nullopt;
}

}  // namespace

// Closed means that the last point repeats the first exactly. Two equal points are not a closed
// curve, but an open one of no length.
bool IsClosedCurve(const Txy& curve) { return curve.n() >= 3 && same(curve.data()[0], curve.data()[curve.n() - 1]); }

// Places n points at equal steps of arc length along the polyline, interpolating linearly within
// segments. With points at arc lengths 0, 3 and 10, an open curve resampled to 3 takes t = 0, 5
// and 10; t = 5 falls in the second segment at f = (5 - 3) / 7.
Txy ResampleCurve(const Txy& curve, int n, bool closed) {
    const int m = curve.n();
    const Tcoords* p = curve.data();
    // Arc length at each point; a closed curve's last point is its first.
    std::vector<double> s(static_cast<std::size_t>(m), 0.0);
    for (int i = 1; i < m; ++i) s[i] = s[i - 1] + std::hypot(p[i].x - p[i - 1].x, p[i].y - p[i - 1].y);
    const double length = m > 0 ? s[m - 1] : 0.0;
    // Written as a negation so that a NaN length is refused too, as are an empty curve and one
    // whose points all coincide.
    if (!(length > 0.0)) throw EvekException("A curve of no length cannot be resampled");
    Txy out(n);
    // seg is never reset: t grows with k, so one pass over the segments serves all output points.
    int seg = 1;
    for (int k = 0; k < n; ++k) {
        // A closed curve divides its length by n, not n - 1, so the start is not repeated: length
        // 12 and n = 4 give 0, 3, 6 and 9.
        const double t = closed ? length * k / n : (n == 1 ? 0.0 : length * k / (n - 1));
        // The end point is copied rather than interpolated, because rounding could shift it and
        // landmarkAt would then miss the landmark it lies on.
        if (!closed && k == n - 1) {
            out.data()[k] = p[m - 1];
            continue;
        }
        while (seg < m - 1 && s[seg] < t) ++seg;
        const double span = s[seg] - s[seg - 1];
        // Repeated points make a segment of zero length; f = 0 then avoids dividing by zero.
        const double f = span > 0.0 ? (t - s[seg - 1]) / span : 0.0;
        out.data()[k] = {p[seg - 1].x + f * (p[seg].x - p[seg - 1].x), p[seg - 1].y + f * (p[seg].y - p[seg - 1].y)};
    }
    return out;
}

SemilandmarkForms CurvesToSemilandmarks(const TdataList& list, const std::vector<int>& resample) {
    SemilandmarkForms result;
    if (list.Count() == 0) throw EvekException("No specimens to take curves from");
    const TSpecimen& first = list[0];
    const int nCurves = first.nCurves();
    if (nCurves == 0) throw EvekException(specimenText(first, 1) + " has no curves to make semilandmarks of");
    if (resample.size() > 1 && static_cast<int>(resample.size()) != nCurves)
        throw EvekException(Format("%d resampling counts for %d curves: give one count for all curves or one per curve",
                                   static_cast<int>(resample.size()), nCurves));
    // No counts keeps the digitised points, a single count serves all curves, and otherwise curve
    // c has its own.
    const auto countFor = [&](int c) -> std::optional<int> {
        if (resample.empty()) return std::nullopt;
        return resample.size() == 1 ? resample[0] : resample[static_cast<std::size_t>(c)];
    };
    const int fixed = first.nLM();
    result.fixedLandmarks = fixed;

    // Each curve of each specimen as the points it adds, and where its ends lie.
    struct Shape {
        bool closed = false;
        std::optional<int> start, end;  // fixed landmarks the ends lie on
        // Points that become new landmarks; ends lying on fixed landmarks are left out.
        int added = 0;
    };
    std::vector<Shape> shapes(static_cast<std::size_t>(nCurves));
    result.forms = std::make_unique<TdataList>();
    result.forms->setAnyImages(list.AnyImages());
    result.forms->setLabelNames(list.LabelNames());
    for (int k = 0; k < list.Count(); ++k) {
        const TSpecimen& s = list[k];
        const std::string who = specimenText(s, k + 1);
        if (s.nDims() != 2) throw EvekException(who + " has 3-D landmarks: curves are 2-D");
        if (s.nCurves() != nCurves)
            throw EvekException(Format("%s has %d curves; specimen 1 has %d", who, s.nCurves(), nCurves));
        std::vector<Tcoords> added;
        for (int c = 0; c < nCurves; ++c) {
            const Txy& curve = (*s.Curves())[c];
            // Checked before the closure test and the resampling, which take the coordinates at
            // face value.
            for (int j = 0; j < curve.n(); ++j)
                if (IsMissingPoint(curve.data()[j]))
                    throw EvekException(Format("%s: point %d of curve %d is missing", who, j + 1, c + 1));
            const bool closed = IsClosedCurve(curve);
            const std::optional<int> n = countFor(c);
            // The minimum depends on whether this specimen's curve is closed, so it is tested for
            // each specimen.
            if (n && *n < (closed ? 3 : 2))
                throw EvekException(Format("Curve %d cannot be resampled to %d points: a%s curve needs at least %d", c + 1,
                                           *n, closed ? " closed" : "n open", closed ? 3 : 2));
            if (curve.n() < 2) throw EvekException(Format("%s: curve %d has %d point(s); a curve needs 2 or more", who, c + 1, curve.n()));
            Txy points = n ? WithContext([&] { return Format("in curve %d of %s", c + 1, who); },
                                         [&] { return ResampleCurve(curve, *n, closed); })
                           : curve;
            // The closing point would duplicate the first as a landmark. A resampled closed curve
            // already lacks it.
            if (closed && !n) points.Resize(points.n() - 1);
            Shape shape;
            shape.closed = closed;
            int from = 0, to = points.n();
            // Only open curves share their ends with fixed landmarks. An open curve of 5 points
            // with both ends on landmarks adds 3.
            if (!closed) {
                shape.start = landmarkAt(s, points.data()[0]);
                shape.end = landmarkAt(s, points.data()[points.n() - 1]);
                if (shape.start) from = 1;
                if (shape.end) to = points.n() - 1;
            }
            shape.added = std::max(0, to - from);
            Shape& expected = shapes[static_cast<std::size_t>(c)];
            // Specimen 1 sets the shape of each curve. The others must agree in closure, number of
            // points and end landmarks, since one set of sliders and one landmark numbering serve
            // them all.
            if (k == 0) {
                expected = shape;
            } else if (shape.closed != expected.closed) {
                throw EvekException(Format("%s: curve %d is %s; in specimen 1 it is %s", who, c + 1,
                                           shape.closed ? "closed" : "open", expected.closed ? "closed" : "open"));
            } else if (shape.added != expected.added) {
                throw EvekException(Format(
                    "%s: curve %d gives %d semilandmarks; in specimen 1 it gives %d (resample the curves to give every "
                    "specimen the same number)",
                    who, c + 1, shape.added, expected.added));
            } else if (shape.start != expected.start || shape.end != expected.end) {
                throw EvekException(
                    Format("%s: the ends of curve %d lie on other landmarks than in specimen 1", who, c + 1));
            }
            for (int j = from; j < to; ++j) added.push_back(points.data()[j]);
        }
        auto out = std::make_unique<TSpecimen>(fixed + static_cast<int>(added.size()), 2);
        // Fixed landmarks keep their numbers, and curve points follow from fixed + 1 in curve
        // order. The slider numbering below relies on this order.
        for (int i = 1; i <= fixed; ++i) out->PutXY(i, s.GetXY(i));
        for (std::size_t j = 0; j < added.size(); ++j) out->PutXY(fixed + 1 + static_cast<int>(j), added[j]);
        out->setID(s.ID());
        out->setComment(s.comment());
        out->setVariables(s.Variables());
        out->setImageFn(s.ImageFn());
        out->setScale(s.scale());
        out->setLabelValues(s.LabelValues());
        out->Centroids();
        out->MinMax();
        result.forms->Add(std::move(out));
    }
    // The sliders: every inner point of a curve's chain of landmarks.
    int next = fixed + 1;
    for (const Shape& shape : shapes) {
        // With 4 fixed landmarks, a first curve running from landmark 2 to 3 and adding 3 points
        // gives the chain 2, 5, 6, 7, 3 and the sliders {2, 5, 6}, {5, 6, 7} and {6, 7, 3}.
        std::vector<int> chain;
        if (shape.start) chain.push_back(*shape.start);
        for (int j = 0; j < shape.added; ++j) chain.push_back(next++);
        if (shape.end) chain.push_back(*shape.end);
        const int m = static_cast<int>(chain.size());
        if (shape.closed) {
            // A closed chain wraps round, so each of its points slides between two neighbours;
            // with fewer than 3 points these would not be distinct, and no slider is made.
            for (int j = 0; j < m && m >= 3; ++j)
                result.sliders.push_back({chain[(j + m - 1) % m], chain[j], chain[(j + 1) % m]});
        } else {
            for (int j = 1; j + 1 < m; ++j) result.sliders.push_back({chain[j - 1], chain[j], chain[j + 1]});
        }
        result.pointsPerCurve.push_back(shape.added);
        result.closed.push_back(shape.closed);
    }
    return result;
}

void CarryCurves(const TSpecimen& from, TSpecimen& to) {
    // Without curves, or without matching 2-D landmarks to fit, the target is left as it is.
    if (!from.Curves() || from.nDims() != 2 || to.nDims() != 2 || from.nLM() != to.nLM() || from.nLM() == 0) return;
    // The similarity x -> c_to + [a -b; b a](x - c_from), fitted by least squares.
    const int n = from.nLM();
    Tcoords cf{}, ct{};
    for (int i = 1; i <= n; ++i) {
        cf.x += from.GetXY(i).x / n;
        cf.y += from.GetXY(i).y / n;
        ct.x += to.GetXY(i).x / n;
        ct.y += to.GetXY(i).y / n;
    }
    double ss = 0.0, a = 0.0, b = 0.0;
    for (int i = 1; i <= n; ++i) {
        const double px = from.GetXY(i).x - cf.x, py = from.GetXY(i).y - cf.y;
        const double qx = to.GetXY(i).x - ct.x, qy = to.GetXY(i).y - ct.y;
        ss += px * px + py * py;
        // a and b hold scale times cosine and sine of the rotation once divided by ss. For p = (1,
        // 0) and q = (0, 2) they are 0 and 2, a quarter turn at double size. Reflections cannot be
        // expressed.
        a += px * qx + py * qy;
        b += px * qy - py * qx;
    }
    // Coincident source landmarks determine no rotation or scale.
    if (!(ss > 0.0)) return;
    a /= ss;
    b /= ss;
    // Works on a copy, as the source specimen is const.
    auto curves = std::make_unique<TxyList>(*from.Curves());
    for (int c = 0; c < curves->Count(); ++c)
        for (Tcoords* p = (*curves)[c].data(); p != (*curves)[c].data() + (*curves)[c].n(); ++p) {
            const double x = p->x - cf.x, y = p->y - cf.y;
            *p = {ct.x + a * x - b * y, ct.y + b * x + a * y};
        }
    // Curves already on the target are replaced, not added to.
    if (TxyList* existing = to.Curves()) {
        *existing = *curves;
        return;
    }
    for (int c = 0; c < curves->Count(); ++c) {
        Txy& added = to.CreateCurve((*curves)[c].n());
        std::copy((*curves)[c].data(), (*curves)[c].data() + (*curves)[c].n(), added.data());
    }
}

}  // namespace vek
