#include "FigureOptions.h"

#include <cmath>

#include <QCommandLineParser>

#include "core/TextUtil.h"
#include "plot/qt/FigureWriter.h"

namespace vek {

namespace {

// Large enough for print work, small enough that a picture fits in memory.
constexpr int kMaxFigureSide = 16384;

bool toInt(const QString& s, int& v) {
    bool ok = false;
    v = s.toInt(&ok);
    return ok;
}

bool toNumber(const QString& s, double& v) {
    bool ok = false;
    v = s.toDouble(&ok);
    return ok && std::isfinite(v);
}

// A figure's own choices after its fields: "vectors" or "grid" (not for a
// specimen), "factor=F" (spline), "scale=S" (principal warp), "links" or
// "no-links". Returns the error, or an empty text.
std::string parseModifiers(const QStringList& mods, PlotRequest& p) {
    const bool warpKind = p.kind != PlotRequest::Kind::Specimen && !p.IsScatter();
    for (const QString& m : mods) {
        const QString key = m.section('=', 0, 0).trimmed().toLower();
        const bool hasValue = m.contains('=');
        const QString value = m.section('=', 1);
        double v = 0.0;
        if (!hasValue && (key == "vectors" || key == "grid") && warpKind) {
            p.vectors = key == "vectors";
        } else if (!hasValue && (key == "links" || key == "no-links") && !p.IsScatter()) {
            p.showLinks = key == "links";
        } else if (!hasValue && (key == "labels" || key == "no-labels") && p.IsScatter()) {
            p.labels = key == "labels";
        } else if (hasValue && key == "factor" && p.kind == PlotRequest::Kind::Spline) {
            if (!toNumber(value, v) || v <= 0) return "factor= takes a positive number, such as factor=3";
            p.scaleFactor = v;
        } else if (hasValue && key == "scale" && p.kind == PlotRequest::Kind::PrincipalWarp) {
            if (!toNumber(value, v) || v < 0 || v > 1) return "scale= takes a number from 0 to 1, such as scale=0.5";
            p.warpScale = v;
        } else {
            const char* takes = "a partial warp takes vectors, grid, links or no-links";
            switch (p.kind) {
                case PlotRequest::Kind::Specimen: takes = "a specimen takes links or no-links"; break;
                case PlotRequest::Kind::Spline: takes = "a spline takes vectors, grid, factor=F, links or no-links"; break;
                case PlotRequest::Kind::PrincipalWarp:
                    takes = "a principal warp takes vectors, grid, scale=S, links or no-links";
                    break;
                case PlotRequest::Kind::RwShape: takes = "a relative-warp shape takes vectors, grid, links or no-links"; break;
                case PlotRequest::Kind::RwScores:
                case PlotRequest::Kind::UniformScores: takes = "a scatter takes labels or no-labels"; break;
                case PlotRequest::Kind::PartialWarp: break;
            }
            return "unknown figure choice \"" + m.toStdString() + "\" (" + takes + ")";
        }
    }
    return {};
}

// "specimen:K", "spline:A:B", "partial-warp:A:B:ITEM", "principal-warp:J",
// "rw-scores:I:J", "rw-shape:J:S" or "uniform-scores", each followed by its
// own choices. Returns the error, or an empty text.
std::string parsePlot(const QString& text, PlotRequest& p) {
    const QStringList parts = text.split(':');
    p.text = text.toStdString();
    const QString kind = parts[0].toLower();
    const std::string usage = "--plot takes specimen:K, spline:A:B, partial-warp:A:B:ITEM, principal-warp:J, "
                              "rw-scores:I:J, rw-shape:J:S or uniform-scores (got " +
                              p.text + ")";
    int fields = 0;
    bool ok = false;
    if (kind == "specimen" && parts.size() >= 2) {
        p.kind = PlotRequest::Kind::Specimen;
        fields = 2;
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
        ok = toInt(parts[1], p.a) && p.a >= 1 && toNumber(parts[2], p.sd);
    } else if (kind == "uniform-scores") {
        p.kind = PlotRequest::Kind::UniformScores;
        fields = 1;
        ok = true;
    }
    if (!ok) return usage;
    const std::string error = parseModifiers(parts.mid(fields), p);
    return error.empty() ? error : "--plot " + p.text + ": " + error;
}

bool isFigureFile(const std::string& file) { return FigureFormatOf(file).has_value(); }

}  // namespace

bool VectorsFor(const FigureOptions& o, const PlotRequest& r) { return r.vectors.value_or(o.vectors); }
double ScaleFactorFor(const FigureOptions& o, const PlotRequest& r) { return r.scaleFactor.value_or(o.scaleFactor); }
double WarpScaleFor(const FigureOptions& o, const PlotRequest& r) { return r.warpScale.value_or(o.warpScale); }
bool ShowLinksFor(const FigureOptions& o, const PlotRequest& r) { return r.showLinks.value_or(o.showLinks); }

std::vector<QCommandLineOption> FigureCommandLineOptions() {
    return {
        {"plot",
         "A figure: specimen:K, spline:A:B, partial-warp:A:B:ITEM (ITEM affine, non-affine or a warp position "
         "1..nLM-3 in the --sort-by order), principal-warp:J, and with --relative-warps rw-scores:I:J (scatter of "
         "relative warp I against J), rw-shape:J:S (the grid from the consensus to the shape at S standard "
         "deviations along relative warp J; S may be negative) or uniform-scores (u1 against u2; alpha other than "
         "0). May be repeated; each --plot is written to the next --figure. A figure's own choices follow its "
         "fields and override --vectors, --scale-factor, --warp-scale and --show-links for that figure only: "
         ":vectors or :grid, :factor=F (spline), :scale=S (principal warp), :links or :no-links, and for the "
         "scatters :labels or :no-labels (specimen IDs beside the dots; default: the specimen plot options' "
         "LabelPoints); e.g. spline:0:3:vectors:factor=3.",
         "WHAT"},
        {"figure", QString::fromStdString("Figure file of a --plot: " + FigureExtensionsText() + " (a printed page with its caption)."), "FILE"},
        {"figure-size",
         "Figure size in pixels (default 1000x800): pictures and SVG drawings of exactly that size, the plot centred; "
         "a PDF page of that many pixels at 96 per inch over a band with the caption.",
         "WxH"},
        {"dpi",
         "Resolution of figures, 24..1200 pixels per inch (default 96, the screen's): pens, dots, labels and margins "
         "are N/96 times their screen size in pixels.",
         "N"},
        {"vectors", "Spline and warp figures as arrows at the landmarks instead of a grid (unless a --plot says :grid)."},
        {"scale-factor", "Exaggeration of spline figures, any positive number (default 1; a --plot's :factor=F overrides it).", "F"},
        {"show-links", "Draw the links between landmarks in every figure that draws landmarks (unless a --plot says :no-links)."},
        {"sort-by", "Order of the partial warps: eigenvalue (default), energy or magnitude.", "ORDER"},
        {"warp-scale", "Amplitude of principal-warp figures, 0..1 (default 0.5).", "S"},
        {"style", "Plot options to start from: screen (default, the desktop's defaults) or paper (solid grey lines, "
                  "filled dots, a fine light grid, print-sized labels and margins).", "STYLE"},
        {"plot-options",
         "INI file of plot options, applied after --style key by key: sections [PlotSpecimensOp], [PlotSplineOp], "
         "[PlotPrinWarpsOp], [PlotPartialWarpsOp] with the desktop program's keys (see the README's \"Plot options\"; "
         "examples/paper.ini is the paper style). Colours as #RRGGBB or stored (decimal, red in the low byte). An "
         "unknown section or key, a wrong value or a value out of range stops the run before any work.",
         "FILE"},
    };
}

void AddFigureOptions(QCommandLineParser& parser) {
    for (const QCommandLineOption& o : FigureCommandLineOptions()) parser.addOption(o);
}

std::string ReadFigureOptions(const QCommandLineParser& parser, FigureOptions& f) {
    // A second value would silently replace the first.
    for (const char* name : {"figure-size", "dpi", "scale-factor", "sort-by", "warp-scale", "plot-options", "style"})
        if (parser.values(name).size() > 1) return std::string("--") + name + " is given more than once; give it once.";
    const QStringList plots = parser.values("plot");
    const QStringList figures = parser.values("figure");
    if (plots.size() != figures.size())
        return "Each --plot needs its --figure (" + std::to_string(plots.size()) + " plots, " +
               std::to_string(figures.size()) + " figures).";
    for (int i = 0; i < plots.size(); ++i) {
        PlotRequest p;
        if (const std::string error = parsePlot(plots[i], p); !error.empty()) return error;
        p.figure = figures[i].toStdString();
        if (!isFigureFile(p.figure)) return "--figure writes " + FigureExtensionsText() + " files, not " + p.figure;
        f.plots.push_back(p);
    }
    if (parser.isSet("figure-size")) {
        const QStringList wh = parser.value("figure-size").toLower().split('x');
        if (wh.size() != 2 || !toInt(wh[0], f.width) || !toInt(wh[1], f.height) || f.width < 1 || f.height < 1 ||
            f.width > kMaxFigureSide || f.height > kMaxFigureSide)
            return "--figure-size takes a width and a height in pixels from 1 to " + std::to_string(kMaxFigureSide) +
                   ", such as 1000x800";
    }
    if (parser.isSet("dpi") && (!toInt(parser.value("dpi"), f.dpi) || f.dpi < 24 || f.dpi > 1200))
        return "--dpi takes a whole number of pixels per inch from 24 to 1200, such as 300";
    f.vectors = parser.isSet("vectors");
    f.showLinks = parser.isSet("show-links");
    if (parser.isSet("scale-factor") && (!toNumber(parser.value("scale-factor"), f.scaleFactor) || f.scaleFactor <= 0))
        return "--scale-factor takes a positive number, such as 3";
    if (parser.isSet("warp-scale") &&
        (!toNumber(parser.value("warp-scale"), f.warpScale) || f.warpScale < 0 || f.warpScale > 1))
        return "--warp-scale takes a number from 0 to 1, such as 0.5";
    if (parser.isSet("sort-by")) {
        const QString s = parser.value("sort-by").toLower();
        if (s == "eigenvalue") f.sortBy = FigureOptions::SortBy::Eigenvalue;
        else if (s == "energy") f.sortBy = FigureOptions::SortBy::Energy;
        else if (s == "magnitude") f.sortBy = FigureOptions::SortBy::Magnitude;
        else return "--sort-by takes eigenvalue, energy or magnitude";
    }
    if (parser.isSet("style")) {
        const QString s = parser.value("style").toLower();
        if (s == "screen") f.style = FigureOptions::Style::Screen;
        else if (s == "paper") f.style = FigureOptions::Style::Paper;
        else return "--style takes screen or paper (got " + parser.value("style").toStdString() + ")";
    }
    f.plotOptions = parser.value("plot-options").toStdString();
    return {};
}

}  // namespace vek
