#pragma once
// The figure options of vekwarp-cli: which plots to draw, into which files,
// and how. Parsed and checked before any work starts.
#include <optional>
#include <string>
#include <vector>

#include <QString>

#include "plot/PlotOptions.h"

namespace vek {

// A number an option or a figure choice takes: its range, how the usage
// error names it, and an example. Declared once for both.
struct NumberRange {
    double min;
    double max;
    bool aboveMin = false;  // min itself is refused
    bool whole = false;     // whole numbers only
    const char* what = "a number";
    const char* example = nullptr;

    bool Holds(double v) const;
    // "a number from 0 to 1, such as 0.5", "a positive number, such as 3"
    // (the example after examplePrefix, e.g. "scale=").
    std::string Takes(const std::string& examplePrefix = {}) const;
    // "0..1", for help texts.
    std::string Span() const;
};

// Parses text as a finite number within range.
std::optional<double> NumberIn(const NumberRange& range, const QString& text);

extern const NumberRange kScaleFactorRange;  // --scale-factor and a spline's :factor=
extern const NumberRange kWarpScaleRange;    // --warp-scale and a principal warp's :scale=
extern const NumberRange kDpiRange;
inline constexpr int kMaxFigureSide = 16384;  // large enough for print work, small enough to fit in memory

struct PlotRequest {
    enum class Kind {
        Specimen,
        Spline,
        PartialWarp,
        PrincipalWarp,
        RwScores,
        RwShape,
        UniformScores,
        GroupSpline,     // group-spline:A:B, between two group means
        Allometry,       // regression score against log centroid size
        AllometryShape,  // allometry-shape:small or :large
    } kind = Kind::Specimen;
    int a = 0;  // specimen K, spline first form A, principal warp J, relative warp I or J
    int b = 0;  // spline second form B, relative warp J of rw-scores
    double sd = 0.0;  // rw-shape: standard deviations along the relative warp
    std::string item;  // partial warp: "affine", "non-affine" or a position; allometry shape: "small" or "large"
    std::string groupA, groupB;  // group spline: the two groups
    std::string text;  // as given, for messages
    std::string figure;  // .png, .bmp, .svg or .pdf
    // This figure's own choices (":vectors", ":grid", ":factor=F",
    // ":scale=S", ":links", ":no-links"); unset, the run's options hold.
    std::optional<bool> vectors;
    std::optional<double> scaleFactor;
    std::optional<double> warpScale;
    std::optional<bool> showLinks;
    std::optional<bool> labels;  // scatters: ":labels" or ":no-labels"
    bool hulls = false;     // scatters: ":hulls", each group's convex hull
    bool ellipses = false;  // scatters: ":ellipses", each group's 95 % ellipse

    bool IsRelativeWarps() const { return kind == Kind::RwScores || kind == Kind::RwShape || kind == Kind::UniformScores; }
    bool IsScatter() const { return kind == Kind::RwScores || kind == Kind::UniformScores || kind == Kind::Allometry; }
    bool NeedsGroups() const { return kind == Kind::GroupSpline; }
    bool NeedsConsensus() const {
        return kind == Kind::GroupSpline || kind == Kind::Allometry || kind == Kind::AllometryShape;
    }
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

// Parses a --plot value with its own choices into p; returns the usage
// error, or an empty text.
std::string ParsePlotRequest(const QString& text, PlotRequest& p);
// A figure-size value "WxH" (each side 1..kMaxFigureSide).
bool ParseFigureSize(const QString& text, int& width, int& height);

}  // namespace vek
