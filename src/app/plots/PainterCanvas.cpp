/*
 * Draws the plot canvas's lines, filled boxes, ellipses, text and pictures through a borrowed
 * QPainter, and converts pictures between RgbImage and QImage. The painter is the shared state:
 * the pen and font handlers load it, and the drawing methods use what it then holds. Methods that
 * need another pen or brush for a moment put the painter back before they return, while render
 * hints stay as the last call left them.
 */
#include "PainterCanvas.h"

#include <QFontMetrics>

#include "PlotOptionsDialog.h"

namespace vek::ui {

namespace {

Qt::PenStyle QtStyle(int style) {
    switch (style) {
        case psDash: return Qt::DashLine;
        case psDot: return Qt::DotLine;
        case psDashDot: return Qt::DashDotLine;
        case psDashDotDot: return Qt::DashDotDotLine;
        default: return Qt::SolidLine;
    }
}

}  // namespace

PainterCanvas::PainterCanvas(QPainter& painter) : p_(painter) {
    // A painter arrives with its own pen and font, so both are loaded once before anything is
    // drawn.
    PenChanged();
    FontChanged();
}

void PainterCanvas::PenChanged() {
    // Square caps and mitred joins: lines end on their pixels, as on screen.
    QPen pen(ToQColor(Pen().color), Pen().width, QtStyle(Pen().style), Qt::SquareCap, Qt::MiterJoin);
    if (Pen().width <= 1) pen.setWidth(0);  // cosmetic: one device pixel
    p_.setPen(pen);
}

void PainterCanvas::FontChanged() {
    QFont font(QString::fromStdString(Font().name));
    // QFont refuses point sizes of zero or less, hence the floor of 1.
    font.setPointSize(std::max(1, Font().size));
    p_.setFont(font);
}

void PainterCanvas::LineTo(int x, int y) {
    // Ellipse leaves antialiasing on, so each line has to turn it off again.
    p_.setRenderHint(QPainter::Antialiasing, false);
    p_.drawLine(pos_, QPoint(x, y));
    // The end becomes the next start: one MoveTo and a run of LineTo calls draw a polyline.
    pos_ = QPoint(x, y);
}

void PainterCanvas::FillRect(int left, int top, int right, int bottom) {
    // Right and bottom are exclusive: left 10 and right 20 fill the columns 10 to 19.
    p_.fillRect(QRect(left, top, right - left, bottom - top), ToQColor(Brush().color));
}

void PainterCanvas::Ellipse(int left, int top, int right, int bottom) {
    p_.setRenderHint(QPainter::Antialiasing, true);
    p_.setBrush(Brush().solid ? QBrush(ToQColor(Brush().color)) : QBrush(Qt::NoBrush));
    // The outline runs inside the rectangle, right and bottom exclusive.
    p_.drawEllipse(QRectF(left + 0.5, top + 0.5, right - left - 1, bottom - top - 1));
    p_.setBrush(Qt::NoBrush);
}

void PainterCanvas::TextOut(int x, int y, const std::string& text) {
    const QString s = QString::fromStdString(text);
    const QFontMetrics fm(p_.font(), p_.device());
    if (Brush().solid) p_.fillRect(QRect(x, y, fm.horizontalAdvance(s), fm.height()), ToQColor(Brush().color));
    // Text takes its colour from the pen, so the line pen is kept here and put back at the end.
    const QPen pen = p_.pen();
    p_.setRenderHint(QPainter::TextAntialiasing, true);
    p_.setPen(ToQColor(Font().color));
    // drawText wants the baseline; adding the ascent makes y the top of the text, in line with the
    // filled box.
    p_.drawText(QPoint(x, y + fm.ascent()), s);
    p_.setPen(pen);
}

void PainterCanvas::StretchDraw(int left, int top, int right, int bottom, const RgbImage& picture) {
    p_.setRenderHint(QPainter::SmoothPixmapTransform, true);
    p_.drawImage(QRect(left, top, right - left, bottom - top), ToQImage(picture));
}

QImage ToQImage(const RgbImage& picture) {
    QImage image(picture.width, picture.height, QImage::Format_RGB32);
    for (int y = 0; y < picture.height; ++y) {
        auto* row = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < picture.width; ++x) {
            const std::uint32_t c = picture.at(x, y);
            // RgbImage holds red in the lowest byte and QRgb holds it above green and blue, so
            // 0x0000FF becomes qRgb(255, 0, 0).
            row[x] = qRgb(c & 0xFF, (c >> 8) & 0xFF, (c >> 16) & 0xFF);
        }
    }
    return image;
}

RgbImage FromQImage(const QImage& source) {
    if (source.isNull()) return {};
    // After this conversion a row can be read as QRgb values whatever format the source had.
    const QImage image = source.convertToFormat(QImage::Format_RGB32);
    RgbImage picture(image.width(), image.height());
    for (int y = 0; y < image.height(); ++y) {
        const auto* row = reinterpret_cast<const QRgb*>(image.constScanLine(y));
        for (int x = 0; x < image.width(); ++x)
            picture.at(x, y) = qRed(row[x]) | (qGreen(row[x]) << 8) | (qBlue(row[x]) << 16);
    }
    return picture;
}

}  // namespace vek::ui
