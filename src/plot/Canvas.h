#pragma once
// The drawing surface every plot draws on: a pen, a brush and a font, and
// seven operations. Rectangles are left, top, right, bottom in pixels with
// right and bottom exclusive. The same drawing goes to a window, a printed
// page, an SVG, a PDF or a picture, and to a recording in the tests.
#include <string>

#include "PlotOptions.h"
#include "analysis/WarpImage.h"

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
};

}  // namespace vek
