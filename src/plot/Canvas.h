#pragma once
// The drawing surface every plot draws on: a pen, a brush and a font, and
// seven operations. Rectangles are left, top, right, bottom in pixels with
// right and bottom exclusive. The same drawing goes to a window, a printed
// page, an SVG, a PDF or a picture, and to a recording in the tests.
//
// Coordinates are the surface's own pixels. Pen widths are in pixels of a
// 96-per-inch screen and fonts in points: the surface draws them
// DeviceScale() times as large, so that a 1-pixel pen is 1/96 inch on any
// device. Plots scale their own pixel sizes (dots, label offsets,
// arrowheads, margins) by the same factor.
#include <cmath>
#include <string>

#include "PlotOptions.h"
#include "analysis/WarpImage.h"
#include "core/Vectors.h"

namespace vek {

struct TPen {
    TColor color = 0;
    int width = 1;
    int style = psSolid;
    bool operator==(const TPen&) const = default;
};

struct TBrush {
    TColor color = 0xFFFFFF;
    bool solid = true;  // false: clear, nothing is filled
    bool operator==(const TBrush&) const = default;
};

struct TFont {
    std::string name = "Arial";
    int size = 10;  // points
    TColor color = 0;
    bool operator==(const TFont&) const = default;
};

class Canvas {
public:
    virtual ~Canvas() = default;

    void SetPen(const TPen& pen) {
        pen_ = pen;
        PenChanged();
    }
    void SetBrush(const TBrush& brush) {
        brush_ = brush;
        BrushChanged();
    }
    void SetFont(const TFont& font) {
        font_ = font;
        FontChanged();
    }
    const TPen& Pen() const { return pen_; }
    const TBrush& Brush() const { return brush_; }
    const TFont& Font() const { return font_; }

    // Surface pixels per pixel of a 96-per-inch screen: 1 on screen, 3.125
    // for a 300-per-inch picture.
    double DeviceScale() const { return scale_; }
    void SetDeviceScale(double scale) {
        scale_ = std::isfinite(scale) && scale > 0.0 ? scale : 1.0;
        FontChanged();
        PenChanged();
    }
    // Width and height in surface pixels of text in the current font. The
    // default is an estimate from the font size (Arial's digits are about
    // 0.56 em wide, its lines 1.15 em high); surfaces that know their fonts
    // measure.
    virtual Ticoords TextExtent(const std::string& text) {
        const double em = Font().size * 96.0 / 72.0 * scale_;
        return {static_cast<int>(std::ceil(0.56 * em * static_cast<double>(text.size()))),
                static_cast<int>(std::ceil(1.15 * em))};
    }

    virtual void MoveTo(int x, int y) = 0;
    // A line with the pen from the current position to (x, y), which becomes
    // the current position.
    virtual void LineTo(int x, int y) = 0;
    // Fills with the brush colour, whatever the brush style; no outline.
    virtual void FillRect(int left, int top, int right, int bottom) = 0;
    // Outlined with the pen, filled with the brush when it is solid.
    virtual void Ellipse(int left, int top, int right, int bottom) = 0;
    // Text in the font, top-left corner at (x, y), on the brush colour when
    // the brush is solid.
    virtual void TextOut(int x, int y, const std::string& text) = 0;
    virtual void StretchDraw(int left, int top, int right, int bottom, const RgbImage& picture) = 0;
    // Until Unclip, nothing is drawn outside the rectangle (within any clip
    // the surface already has). Surfaces without clipping draw everything.
    virtual void ClipTo(int /*left*/, int /*top*/, int /*right*/, int /*bottom*/) {}
    virtual void Unclip() {}

protected:
    virtual void PenChanged() {}
    virtual void BrushChanged() {}
    virtual void FontChanged() {}

private:
    TPen pen_;
    TBrush brush_;
    TFont font_;
    double scale_ = 1.0;
};

}  // namespace vek
