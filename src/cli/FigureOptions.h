#pragma once
// The figure options of vekwarp-cli: which plots to draw, into which files,
// and how. Parsed and checked before any work starts.
#include <string>
#include <vector>

#include "plot/PlotOptions.h"

class QCommandLineParser;

namespace vek {

struct PlotRequest {
    enum class Kind { Specimen, Spline, PartialWarp, PrincipalWarp } kind = Kind::Specimen;
    int a = 0;  // specimen K, spline first form A or principal warp J
    int b = 0;  // spline second form B
    std::string item;  // partial warp: "affine", "non-affine" or a position
    std::string text;  // as given, for messages
    std::string figure;  // .png, .bmp, .svg or .pdf
};

struct FigureOptions {
    std::vector<PlotRequest> plots;
    int width = 1000;
    int height = 800;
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

void AddFigureOptions(QCommandLineParser& parser);
// Fills figures from the parsed arguments; returns the usage error, or an
// empty text.
std::string ReadFigureOptions(const QCommandLineParser& parser, FigureOptions& figures);

}  // namespace vek
