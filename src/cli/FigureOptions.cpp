/*
 * Turns the text of figure options into checked values. Number ranges carry their limits together
 * with the words that describe them, so the check and the refusal message come from the same
 * constant. A plot request is split at colons: the first part picks the kind, the next ones fill
 * its fields, and the rest are read as choices for that figure alone. Choices left out stay unset,
 * and the small lookup functions near the end then fall back to the options shared by the figures.
 */
#include "FigureOptions.h"

#include <cmath>

#include <QStringList>

#include "CliOptions.h"
#include "core/Format.h"
#include "core/TextUtil.h"
#include "plot/qt/FigureWriter.h"

namespace vek {

// The lower limit itself is refused here, so 0 fails and 0.001 passes; the infinite upper limit
// means no largest value.
const NumberRange kScaleFactorRange{0.0, INFINITY, true, false, "a positive number", "3"};
// Both ends count: 0 and 1 are accepted, 1.01 is not.
const NumberRange kWarpScaleRange{0.0, 1.0, false, false, "a number", "0.5"};
// Whole numbers only, so 300 passes and 300.5 does not.
const NumberRange kDpiRange{24, 1200, false, true, "a whole number of pixels per inch", "300"};

bool NumberRange::Holds(double v) const {
    // Infinity is refused even where max is infinite, and NaN is stopped before the comparisons.
    if (!std::isfinite(v) || (whole && v != std::floor(v))) return false;
    return (aboveMin ? v > min : v >= min) && v <= max;
}

std::string NumberRange::Takes(const std::string& examplePrefix) const {
    std::string text = what;
    // The limits are named only when both are finite: the warp scale reads "a number from 0 to 1,
    // such as scale=0.5", the scale factor just "a positive number, such as factor=3".
    if (std::isfinite(min) && std::isfinite(max)) text += " from " + Format("%g", min) + " to " + Format("%g", max);
    if (example) text += std::string(", such as ") + examplePrefix + example;
    return text;
}

// Unlike Takes, this prints both limits without testing them, so it suits bounded ranges: the dpi
// range gives "24..1200".
std::string NumberRange::Span() const { return Format("%g", min) + ".." + Format("%g", max); }

// Nothing comes back both for text that is no number and for a number out of range; callers word
// the refusal with Takes.
std::optional<double> NumberIn(const NumberRange& range, const QString& text) {
    bool ok = false;
    const double v = text.trimmed().toDouble(&ok);
    if (!ok || !range.Holds(v)) return std::nullopt;
    return v;
}

namespace {

bool toInt(const QString& s, int& v) {
    bool ok = false;
    // On failure v is overwritten with 0, so callers must test the result before using it. Empty
    // text and numbers too large for an int fail as well.
    v = s.toInt(&ok);
    return ok;
}

bool toNumber(const QString& s, double& v) {
    bool ok = false;
    v = s.toDouble(&ok);
    // Qt reads "inf" and "nan" as numbers, hence the extra test.
    return ok && std::isfinite(v);
}

// A figure's own choices after its fields: "vectors" or "grid" (not for a
// specimen), "factor=F" (spline), "scale=S" (principal warp), "links" or
// "no-links". Returns the error, or an empty text.
std::string parseModifiers(const QStringList& mods, PlotRequest& p) {
    // The kind decides which choices are allowed, so it must be set before this runs.
    const bool warpKind = p.kind != PlotRequest::Kind::Specimen && !p.IsScatter();
    for (const QString& m : mods) {
        const QString key = m.section('=', 0, 0).trimmed().toLower();
        const bool hasValue = m.contains('=');
        // Everything after the first equals sign is the value, so "factor=2=3" yields "2=3", which
        // is then refused as a number.
        const QString value = m.section('=', 1);
        if (!hasValue && (key == "vectors" || key == "grid") && warpKind) {
            // A later choice replaces an earlier one: "vectors:grid" ends as grid.
            p.vectors = key == "vectors";
        } else if (!hasValue && (key == "links" || key == "no-links") && !p.IsScatter()) {
            p.showLinks = key == "links";
        } else if (!hasValue && (key == "labels" || key == "no-labels") && p.IsScatter()) {
            p.labels = key == "labels";
        } else if (!hasValue && (key == "hulls" || key == "ellipses") && p.IsScatter()) {
            (key == "hulls" ? p.hulls : p.ellipses) = true;
        } else if (hasValue && key == "factor" &&
                   (p.kind == PlotRequest::Kind::Spline || p.kind == PlotRequest::Kind::GroupSpline)) {
            const std::optional<double> v = NumberIn(kScaleFactorRange, value);
            if (!v) return "factor= takes " + kScaleFactorRange.Takes("factor=");
            p.scaleFactor = *v;
        } else if (hasValue && key == "scale" && p.kind == PlotRequest::Kind::PrincipalWarp) {
            const std::optional<double> v = NumberIn(kWarpScaleRange, value);
            if (!v) return "scale= takes " + kWarpScaleRange.Takes("scale=");
            p.warpScale = *v;
        } else {
            // Reached by unknown words and also by known ones on the wrong kind, such as factor=2
            // on a specimen. The initial text serves partial warps, whose case below therefore
            // only breaks.
            const char* takes = "a partial warp takes vectors, grid, links or no-links";
            switch (p.kind) {
                case PlotRequest::Kind::Specimen: takes = "a specimen takes links or no-links"; break;
                case PlotRequest::Kind::Spline: takes = "a spline takes vectors, grid, factor=F, links or no-links"; break;
                case PlotRequest::Kind::PrincipalWarp:
                    takes = "a principal warp takes vectors, grid, scale=S, links or no-links";
                    break;
                case PlotRequest::Kind::RwShape: takes = "a relative-warp shape takes vectors, grid, links or no-links"; break;
                case PlotRequest::Kind::GroupSpline:
                    takes = "a group spline takes vectors, grid, factor=F, links or no-links";
                    break;
                case PlotRequest::Kind::AllometryShape:
                    takes = "an allometry shape takes vectors, grid, links or no-links";
                    break;
                case PlotRequest::Kind::RwScores:
                case PlotRequest::Kind::Allometry:
                case PlotRequest::Kind::UniformScores: takes = "a scatter takes labels or no-labels, hulls or ellipses"; break;
                case PlotRequest::Kind::PartialWarp: break;
            }
            return "unknown figure choice \"" + ArgumentBytes(m) + "\" (" + takes + ")";
        }
    }
    return {};
}

// "specimen:K", "spline:A:B", "partial-warp:A:B:ITEM", "principal-warp:J",
// "rw-scores:I:J", "rw-shape:J:S" or "uniform-scores", each followed by its
// own choices. Returns the error, or an empty text.
std::string parsePlot(const QString& text, PlotRequest& p) {
    // Splitting gives at least one part even for empty text, so reading the first is valid.
    const QStringList parts = text.split(':');
    p.text = ArgumentBytes(text);
    const QString kind = parts[0].toLower();
    const std::string usage = "--plot takes specimen:K, spline:A:B, partial-warp:A:B:ITEM, principal-warp:J, "
                              "rw-scores:I:J, rw-shape:J:S, uniform-scores, group-spline:A:B, allometry or "
                              "allometry-shape:small|large (got " +
                              p.text + ")";
    // The number of leading parts the kind uses up, its own name included. An unknown kind or too
    // few parts leaves ok false and ends in the usage text.
    int fields = 0;
    bool ok = false;
    if (kind == "specimen" && parts.size() >= 2) {
        p.kind = PlotRequest::Kind::Specimen;
        fields = 2;
        // Specimen numbers start at 0, while the warp numbers below start at 1.
        ok = toInt(parts[1], p.a) && p.a >= 0;
    } else if (kind == "spline" && parts.size() >= 3) {
        p.kind = PlotRequest::Kind::Spline;
        fields = 3;
        ok = toInt(parts[1], p.a) && toInt(parts[2], p.b) && p.a >= 0 && p.b >= 0;
    } else if (kind == "partial-warp" && parts.size() >= 4) {
        p.kind = PlotRequest::Kind::PartialWarp;
        fields = 4;
        p.item = parts[3].toLower().toStdString();
        int k = 0;
        // The item is one of two words or a whole number from 1; k serves only this test, and the
        // item is kept as text.
        ok = toInt(parts[1], p.a) && toInt(parts[2], p.b) && p.a >= 0 && p.b >= 0 &&
             (p.item == "affine" || p.item == "non-affine" || (toInt(parts[3], k) && k >= 1));
    } else if (kind == "principal-warp" && parts.size() >= 2) {
        p.kind = PlotRequest::Kind::PrincipalWarp;
        fields = 2;
        ok = toInt(parts[1], p.a) && p.a >= 1;
    } else if (kind == "rw-scores" && parts.size() >= 3) {
        p.kind = PlotRequest::Kind::RwScores;
        fields = 3;
        ok = toInt(parts[1], p.a) && toInt(parts[2], p.b) && p.a >= 1 && p.b >= 1;
    } else if (kind == "rw-shape" && parts.size() >= 3) {
        p.kind = PlotRequest::Kind::RwShape;
        fields = 3;
        // Negative values and fractions are accepted here, as long as they are finite.
        ok = toInt(parts[1], p.a) && p.a >= 1 && toNumber(parts[2], p.sd);
    } else if (kind == "uniform-scores") {
        p.kind = PlotRequest::Kind::UniformScores;
        fields = 1;
        ok = true;
    } else if (kind == "group-spline" && parts.size() >= 3) {
        p.kind = PlotRequest::Kind::GroupSpline;
        fields = 3;
        p.groupA = parts[1].toStdString();
        p.groupB = parts[2].toStdString();
        ok = !p.groupA.empty() && !p.groupB.empty();
    } else if (kind == "allometry") {
        p.kind = PlotRequest::Kind::Allometry;
        fields = 1;
        ok = true;
    } else if (kind == "allometry-shape" && parts.size() >= 2) {
        p.kind = PlotRequest::Kind::AllometryShape;
        fields = 2;
        p.item = parts[1].toLower().toStdString();
        ok = p.item == "small" || p.item == "large";
    }
    if (!ok) return usage;
    // For "spline:1:2:grid:factor=3" the first three parts are skipped, leaving "grid" and
    // "factor=3". A trailing colon leaves an empty choice, which is refused.
    const std::string error = parseModifiers(parts.mid(fields), p);
    return error.empty() ? error : "--plot " + p.text + ": " + error;
}

}  // namespace

// A choice made for one figure wins even when it is false: "grid" overrides a general setting of
// vectors.
bool VectorsFor(const FigureOptions& o, const PlotRequest& r) { return r.vectors.value_or(o.vectors); }
double ScaleFactorFor(const FigureOptions& o, const PlotRequest& r) { return r.scaleFactor.value_or(o.scaleFactor); }
double WarpScaleFor(const FigureOptions& o, const PlotRequest& r) { return r.warpScale.value_or(o.warpScale); }
bool ShowLinksFor(const FigureOptions& o, const PlotRequest& r) { return r.showLinks.value_or(o.showLinks); }

// On an error the request may already be partly filled in, so use it only when the returned text
// is empty.
std::string ParsePlotRequest(const QString& text, PlotRequest& p) { return parsePlot(text, p); }

// Accepts "800x600" or "800X600"; "800x" and "800x600x2" fail. Width and height may have been
// changed even when the result is false.
bool ParseFigureSize(const QString& text, int& width, int& height) {
    const QStringList wh = text.toLower().split('x');
    return wh.size() == 2 && toInt(wh[0], width) && toInt(wh[1], height) && width >= 1 && height >= 1 &&
           width <= kMaxFigureSide && height <= kMaxFigureSide;
}

}  // namespace vek
