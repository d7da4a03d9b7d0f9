#pragma once
// The drawing surface over a QPainter: window, printer page, SVG, PDF or
// picture alike.
#include <QImage>
#include <QPainter>
#include <QPoint>

#include "plot/Canvas.h"

namespace vek::ui {

class PainterCanvas : public Canvas {
public:
    explicit PainterCanvas(QPainter& painter);

    void MoveTo(int x, int y) override { pos_ = QPoint(x, y); }
    void LineTo(int x, int y) override;
    void FillRect(int left, int top, int right, int bottom) override;
    void Ellipse(int left, int top, int right, int bottom) override;
    void TextOut(int x, int y, const std::string& text) override;
    void StretchDraw(int left, int top, int right, int bottom, const RgbImage& picture) override;

protected:
    void PenChanged() override;
    void FontChanged() override;

private:
    QPainter& p_;
    QPoint pos_;
};

QImage ToQImage(const RgbImage& picture);
// A picture file as the plots take it; empty when it cannot be read.
RgbImage FromQImage(const QImage& image);

}  // namespace vek::ui
