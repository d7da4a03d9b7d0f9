#pragma once
// The figure options of vekwarp-cli: which plots to draw, into which files,
// and how. Parsed and checked before any work starts.
#include <optional>
#include <string>
#include <vector>

#include <QCommandLineOption>

#include "plot/PlotOptions.h"

class QCommandLineParser;

namespace vek {

struct PlotRequest {
    enum class Kind { Specimen, Spline, PartialWarp, PrincipalWarp, RwScores, RwShape, UniformScores } kind = Kind::Specimen;
    int a = 0;  // specimen K, spline first form A, principal warp J, relative warp I or J
    int b = 0;  // spline second form B, relative warp J of rw-scores
    double sd = 0.0;  // rw-shape: standard deviations along the relative warp
    std::string item;  // partial warp: "affine", "non-affine" or a position
    std::string text;  // as given, for messages
    std::string figure;  // .png, .bmp, .svg or .pdf
    // This figure's own choices (":vectors", ":grid", ":factor=F",
    // ":scale=S", ":links", ":no-links"); unset, the run's options hold.
    std::optional<bool> vectors;
    std::optional<double> scaleFactor;
    std::optional<double> warpScale;
    std::optional<bool> showLinks;
    std::optional<bool> labels;  // scatters: ":labels" or ":no-labels"

    bool IsRelativeWarps() const { return kind == Kind::RwScores || kind == Kind::RwShape || kind == Kind::UniformScores; }
    bool IsScatter() const { return kind == Kind::RwScores || kind == Kind::UniformScores; }
};

struct FigureOptions {
    std::vector<PlotRequest> plots;
    int width = 1000;
    int height = 800;
    int dpi = 96;  // pixels per inch: pens, dots and labels are dpi / 96 times their screen size
    bool vectors = false;
    bool showLinks = false;
    double scaleFactor = 1.0;
    enum class SortBy { Eigenvalue, Energy, Magnitude } sortBy = SortBy::Eigenvalue;
    double warpScale = 0.5;
    // The records start from the style; the --plot-options file then
    // overrides them key by key.
    enum class Style { Screen, Paper } style = Style::Screen;
    std::string plotOptions;  // INI file whose plot sections override the style
    PlotOptionsSet plotSet;   // the style and the file, filled by LoadCliPlotOptions
};

// The choices that hold for one figure: its own, else the run's.
bool VectorsFor(const FigureOptions& options, const PlotRequest& request);
double ScaleFactorFor(const FigureOptions& options, const PlotRequest& request);
double WarpScaleFor(const FigureOptions& options, const PlotRequest& request);
bool ShowLinksFor(const FigureOptions& options, const PlotRequest& request);

std::vector<QCommandLineOption> FigureCommandLineOptions();
void AddFigureOptions(QCommandLineParser& parser);
// Fills figures from the parsed arguments; returns the usage error, or an
// empty text.
std::string ReadFigureOptions(const QCommandLineParser& parser, FigureOptions& figures);

}  // namespace vek
