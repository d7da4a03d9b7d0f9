#include "FigureOptions.h"

#include <cmath>

#include <QCommandLineParser>

#include "core/TextUtil.h"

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

// "specimen:K", "spline:A:B", "partial-warp:A:B:ITEM" or "principal-warp:J".
bool parsePlot(const QString& text, PlotRequest& p) {
    const QStringList parts = text.split(':');
    p.text = text.toStdString();
    const QString kind = parts[0].toLower();
    if (kind == "specimen" && parts.size() == 2) {
        p.kind = PlotRequest::Kind::Specimen;
        return toInt(parts[1], p.a) && p.a >= 0;
    }
    if (kind == "spline" && parts.size() == 3) {
        p.kind = PlotRequest::Kind::Spline;
        return toInt(parts[1], p.a) && toInt(parts[2], p.b) && p.a >= 0 && p.b >= 0;
    }
    if (kind == "partial-warp" && parts.size() == 4) {
        p.kind = PlotRequest::Kind::PartialWarp;
        if (!toInt(parts[1], p.a) || !toInt(parts[2], p.b) || p.a < 0 || p.b < 0) return false;
        p.item = parts[3].toLower().toStdString();
        int k = 0;
        return p.item == "affine" || p.item == "non-affine" || (toInt(parts[3], k) && k >= 1);
    }
    if (kind == "principal-warp" && parts.size() == 2) {
        p.kind = PlotRequest::Kind::PrincipalWarp;
        return toInt(parts[1], p.a) && p.a >= 1;
    }
    return false;
}

bool isFigureFile(const std::string& file) {
    const std::string ext = UpperExtension(file);
    return ext == ".PNG" || ext == ".BMP" || ext == ".SVG" || ext == ".PDF";
}

}  // namespace

void AddFigureOptions(QCommandLineParser& parser) {
    parser.addOptions({
        {"plot",
         "A figure: specimen:K, spline:A:B, partial-warp:A:B:ITEM (ITEM affine, non-affine or a warp position "
         "1..nLM-3 in the --sort-by order) or principal-warp:J. May be repeated; each --plot is written to the "
         "next --figure.",
         "WHAT"},
        {"figure", "Figure file of a --plot: .png, .bmp, .svg or .pdf (a printed page with its caption).", "FILE"},
        {"figure-size", "Figure size in pixels (default 1000x800).", "WxH"},
        {"vectors", "Spline and warp figures as arrows at the landmarks instead of a grid."},
        {"scale-factor", "Exaggeration of spline figures, any positive number (default 1).", "F"},
        {"show-links", "Draw the links between landmarks."},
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
    });
}

std::string ReadFigureOptions(const QCommandLineParser& parser, FigureOptions& f) {
    // A second value would silently replace the first.
    for (const char* name : {"figure-size", "scale-factor", "sort-by", "warp-scale", "plot-options", "style"})
        if (parser.values(name).size() > 1) return std::string("--") + name + " is given more than once; give it once.";
    const QStringList plots = parser.values("plot");
    const QStringList figures = parser.values("figure");
    if (plots.size() != figures.size())
        return "Each --plot needs its --figure (" + std::to_string(plots.size()) + " plots, " +
               std::to_string(figures.size()) + " figures).";
    for (int i = 0; i < plots.size(); ++i) {
        PlotRequest p;
        if (!parsePlot(plots[i], p))
            return "--plot takes specimen:K, spline:A:B, partial-warp:A:B:ITEM or principal-warp:J (got " +
                   plots[i].toStdString() + ")";
        p.figure = figures[i].toStdString();
        if (!isFigureFile(p.figure)) return "--figure writes .png, .bmp, .svg or .pdf files, not " + p.figure;
        f.plots.push_back(p);
    }
    if (parser.isSet("figure-size")) {
        const QStringList wh = parser.value("figure-size").toLower().split('x');
        if (wh.size() != 2 || !toInt(wh[0], f.width) || !toInt(wh[1], f.height) || f.width < 1 || f.height < 1 ||
            f.width > kMaxFigureSide || f.height > kMaxFigureSide)
            return "--figure-size takes a width and a height in pixels from 1 to " + std::to_string(kMaxFigureSide) +
                   ", such as 1000x800";
    }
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
