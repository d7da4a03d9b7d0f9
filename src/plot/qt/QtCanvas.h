#pragma once
// The drawing surface over a QPainter on any paint device: a window, a
// printer page, an SVG or PDF generator, an image.
#include <QPainter>
#include <QPolygonF>

#include "plot/Canvas.h"

namespace vek {

QColor ToQColor(TColor c);
Qt::PenStyle ToQtPenStyle(int style);
// "Arial" at size points, falling back on its metric twin Liberation Sans.
QFont ToQFont(const TFont& font);
// The font for a surface of device scale on a device of dpi pixels per
// inch: size points on a 96-per-inch screen, times scale.
QFont ToQFont(const TFont& font, double scale, double dpi);
// Width and height in pixels of text in font on a surface of device scale:
// the measure of RecordingCanvas for a drawing replayed on a QtCanvas.
Ticoords QtTextExtent(const TFont& font, double scale, const std::string& text);
QImage ToQImage(const RgbImage& picture);
RgbImage FromQImage(const QImage& image);

class QtCanvas : public Canvas {
public:
    // The painter must be active; it is not ended here.
    explicit QtCanvas(QPainter& painter);
    ~QtCanvas() override;

    void MoveTo(int x, int y) override;
    void LineTo(int x, int y) override;
    void FillRect(int left, int top, int right, int bottom) override;
    void Ellipse(int left, int top, int right, int bottom) override;
    void TextOut(int x, int y, const std::string& text) override;
    void StretchDraw(int left, int top, int right, int bottom, const RgbImage& picture) override;
    void ClipTo(int left, int top, int right, int bottom) override;
    void Unclip() override;
    Ticoords TextExtent(const std::string& text) override;
    // Draws the polyline in progress; done before every other operation.
    void Flush();

protected:
    void PenChanged() override;
    void FontChanged() override;

private:
    QPainter& p_;
    QPolygonF line_;  // pixel centres of the polyline being drawn
    QPointF at_;
    QPen pen_;
    // The painter's clip before ClipTo, given back by Unclip.
    bool clipped_ = false;
    bool hadClip_ = false;
    QRegion oldClip_;
};

}  // namespace vek
