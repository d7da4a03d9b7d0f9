#pragma once
// Plot figures as files: PNG and BMP pictures and SVG drawings of the size
// asked, the plot centred on the paper; a PDF is one page laid out as the
// printed page, the plot centred above a caption band.
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "plot/Canvas.h"
#include "core/Vectors.h"

namespace vek {

enum class FigureFormat { Png, Bmp, Svg, Pdf };

// The figure formats, the one place that names them: their names and
// extensions (lower case, with the dot).
struct FigureFormatInfo {
    FigureFormat format;
    const char* name;
    const char* extension;
};
std::span<const FigureFormatInfo> FigureFormats();
// ".png, .bmp, .svg or .pdf", for messages and help.
std::string FigureExtensionsText();
// A file dialog's filter of the figure formats, the one named first (when
// given) first, then "All files (*)".
std::string FigureDialogFilter(std::string_view first = {});

// The format named by the file's extension, in any letter case.
std::optional<FigureFormat> FigureFormatOf(const std::string& fileName);

// Draws a plot on a width x height surface and returns its plot extent:
// DrawSplineGrid and the others fit, bound to their input and options.
using PlotDrawing = std::function<Ticoords(Canvas& canvas, int width, int height)>;

// Draws the plot for a width x height surface on paper of the given colour,
// and writes the file whole or not at all: an error while drawing or
// writing leaves any file of that name as it was. Pictures have width x
// height pixels, SVG drawings that view box and size (96 pixels an inch);
// a PDF is a page of width x height pixels at dpi per inch whose bottom
// CaptionBandHeight(lines) * dpi / 96 pixels hold the caption, one line per
// line of its text (used by PDF pages only). dpi sets the resolution:
// pens, dots, arrowheads, labels and margins are dpi / 96 times their
// screen size in pixels (PNG pictures carry it; a PDF page has that many
// pixels an inch, so that a figure of 3000 x 2400 pixels at 300 dpi is 10
// by 8 inches in every format). Raises EvekException for an unsupported extension,
// EInOutError when the file cannot be written, and the drawing's own
// errors.
void WriteFigure(const std::string& fileName, int width, int height, const std::string& caption,
                 const PlotDrawing& draw, TColor paper = 0xFFFFFF, int dpi = 96);

// The height of the PDF page's caption band for a page of 96 pixels per
// inch: half an inch, the height of 14-point Arial per line and 5 pixels.
int CaptionBandHeight(int lines = 1);

// The lines of a caption as a page shows them: its own lines, each broken
// between words where it would run past width pixels (a word wider than
// that stands alone on its line); measure gives a text's width.
std::vector<std::string> WrapCaption(const std::string& caption, int width,
                                     const std::function<int(const std::string&)>& measure);
// The caption's lines on a PDF page width pixels wide of scale pixels per
// pixel of a 96-per-inch screen, inside its margins.
std::vector<std::string> CaptionLines(const std::string& caption, int width, double scale = 1.0);
// From the page's left edge to the caption, in pixels at 96 an inch: a third
// of an inch, inside what printers print (most leave a quarter inch).
inline constexpr int kCaptionInset = 32;

}  // namespace vek
