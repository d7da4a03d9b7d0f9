/*
 * Carries out the drawing calls on a QPainter it does not own. Successive LineTo calls only gather
 * points; the polyline is drawn in one piece by Flush, which the other drawing calls and each
 * change of pen, font or clip run first, so that things appear in the order asked. The painter's
 * pen is set anew before each use, while its font stays as FontChanged left it. Free functions
 * beside the class turn colours, fonts and pictures into the toolkit's types and back.
 */
#include "QtCanvas.h"

#include <QFontMetrics>
#include <cmath>

namespace vek {

// TColor holds red in its lowest byte, then green, then blue: 0x0000FF is pure red and 0xFF0000
// pure blue.
QColor ToQColor(TColor c) { return QColor(c & 0xFF, (c >> 8) & 0xFF, (c >> 16) & 0xFF); }

Qt::PenStyle ToQtPenStyle(int style) {
    switch (style) {
        case psDash: return Qt::DashLine;
        case psDot: return Qt::DotLine;
        case psDashDot: return Qt::DashDotLine;
        case psDashDotDot: return Qt::DashDotDotLine;
        default: return Qt::SolidLine;
    }
}

QFont ToQFont(const TFont& font) {
    QFont f;
    f.setFamilies({QString::fromStdString(font.name), QStringLiteral("Liberation Sans")});
    // Qt takes only point sizes above zero.
    f.setPointSize(std::max(font.size, 1));
    return f;
}

QFont ToQFont(const TFont& font, double scale, double dpi) {
    QFont f = ToQFont(font);
    // Qt turns points into pixels with the device's own dpi, so dividing by it cancels that out.
    // Size 12 at scale 2 on a 192 dpi device becomes 12 * 2 * 96 / 192 = 12 points, which is 32
    // pixels there, twice the 16 of a 96 dpi screen.
    f.setPointSizeF(std::max(font.size, 1) * scale * 96.0 / (dpi > 0 ? dpi : 96.0));
    return f;
}

namespace {
// A device of 96 pixels per inch to measure text on.
const QImage& probe96() {
    // Made once, at the first call. 3780 dots a metre are 96 an inch.
    static const QImage probe = [] {
        QImage image(1, 1, QImage::Format_RGB32);
        image.setDotsPerMeterX(3780);
        image.setDotsPerMeterY(3780);
        return image;
    }();
    return probe;
}

Ticoords extentOf(const QFontMetricsF& fm, const QString& s) {
    // Rounded up, so that a box of whole pixels holds the text: a width of 41.2 gives 42.
    return {static_cast<int>(std::ceil(fm.horizontalAdvance(s))), static_cast<int>(std::ceil(fm.height()))};
}
}  // namespace

Ticoords QtTextExtent(const TFont& font, double scale, const std::string& text) {
    const QFontMetricsF fm(ToQFont(font, scale, 96.0), &probe96());
    return extentOf(fm, QString::fromStdString(text));
}

QImage ToQImage(const RgbImage& picture) {
    QImage image(picture.width, picture.height, QImage::Format_RGB32);
    for (int y = 0; y < picture.height; ++y) {
        auto* row = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < picture.width; ++x) {
            // The picture has red in the low byte and QRgb has it in the third, so the bytes
            // change places: 0x0000FF becomes 0xFFFF0000.
            const std::uint32_t c = picture.at(x, y);
            row[x] = qRgb(c & 0xFF, (c >> 8) & 0xFF, (c >> 16) & 0xFF);
        }
    }
    return image;
}

RgbImage FromQImage(const QImage& image) {
    // One conversion first, so that the loop meets a single pixel layout whatever the image's
    // format; transparency is not kept.
    const QImage rgb = image.convertToFormat(QImage::Format_RGB32);
    RgbImage picture(rgb.width(), rgb.height());
    for (int y = 0; y < rgb.height(); ++y) {
        const auto* row = reinterpret_cast<const QRgb*>(rgb.constScanLine(y));
        for (int x = 0; x < rgb.width(); ++x)
            picture.at(x, y) = static_cast<std::uint32_t>(qRed(row[x]) | (qGreen(row[x]) << 8) | (qBlue(row[x]) << 16));
    }
    return picture;
}

namespace {
// Integer pixel coordinates name pixels; lines run through their centres.
QPointF centre(int x, int y) { return {x + 0.5, y + 0.5}; }
}  // namespace

// Both handlers are run by hand to bring pen_ and the painter's font in line with the canvas
// before anything is drawn.
QtCanvas::QtCanvas(QPainter& painter) : p_(painter) {
    p_.setRenderHints(QPainter::Antialiasing | QPainter::TextAntialiasing);
    PenChanged();
    FontChanged();
}

// The last polyline may still be waiting here, so the painter must stay active until the canvas is
// gone.
QtCanvas::~QtCanvas() {
    Flush();
    Unclip();
}

void QtCanvas::Flush() {
    if (line_.size() >= 2) {
        // Ellipse and TextOut leave their own pens in the painter.
        p_.setPen(pen_);
        p_.drawPolyline(line_);
    }
    // at_ is kept, so a LineTo after this goes on from the same point.
    line_.clear();
}

void QtCanvas::PenChanged() {
    // pen_ still holds the old pen here, so the waiting lines are drawn in it.
    Flush();
    const TPen& pen = Pen();
    pen_ = QPen(ToQColor(pen.color), std::max(pen.width, 1) * DeviceScale(), ToQtPenStyle(pen.style));
    // Round caps would lengthen each dash by half the pen's width at both ends and close the gaps
    // of wide pens.
    pen_.setCapStyle(pen.style == psSolid ? Qt::RoundCap : Qt::FlatCap);
    pen_.setJoinStyle(Qt::RoundJoin);
}

void QtCanvas::FontChanged() {
    Flush();
    p_.setFont(ToQFont(Font(), DeviceScale(), p_.device() ? p_.device()->logicalDpiY() : 96.0));
}

Ticoords QtCanvas::TextExtent(const std::string& text) {
    const QFontMetricsF fm(p_.font(), p_.device());
    return extentOf(fm, QString::fromStdString(text));
}

void QtCanvas::ClipTo(int left, int top, int right, int bottom) {
    Flush();
    // Only the first ClipTo saves the painter's clip; a second one before Unclip would otherwise
    // save the canvas's own.
    if (!clipped_) {
        hadClip_ = p_.hasClipping();
        oldClip_ = hadClip_ ? p_.clipRegion() : QRegion();
        clipped_ = true;
    }
    // right and bottom lie just outside, while QRect's corner points lie inside: 10 to 20 lets
    // pixels 10 to 19 through.
    p_.setClipRect(QRect(QPoint(left, top), QPoint(right - 1, bottom - 1)),
                   hadClip_ ? Qt::IntersectClip : Qt::ReplaceClip);
}

void QtCanvas::Unclip() {
    Flush();
    if (!clipped_) return;
    if (hadClip_)
        p_.setClipRegion(oldClip_);
    else
        p_.setClipping(false);
    clipped_ = false;
}

void QtCanvas::MoveTo(int x, int y) {
    Flush();
    at_ = centre(x, y);
}

void QtCanvas::LineTo(int x, int y) {
    // The start point goes in only for the first segment; later ones join on, so corners are
    // rounded and dashes run on across them.
    if (line_.isEmpty()) line_ << at_;
    at_ = centre(x, y);
    line_ << at_;
}

void QtCanvas::FillRect(int left, int top, int right, int bottom) {
    Flush();
    if (right > left && bottom > top)
        p_.fillRect(QRect(left, top, right - left, bottom - top), ToQColor(Brush().color));
}

void QtCanvas::Ellipse(int left, int top, int right, int bottom) {
    Flush();
    p_.setPen(QPen(ToQColor(Pen().color), std::max(Pen().width, 1) * DeviceScale(), ToQtPenStyle(Pen().style)));
    p_.setBrush(Brush().solid ? QBrush(ToQColor(Brush().color)) : QBrush(Qt::NoBrush));
    // The rectangle's corners as pixel centres: a dot of radius r around px
    // is centred on the centre of pixel px.
    p_.drawEllipse(QRectF(left + 0.5, top + 0.5, right - left, bottom - top));
    p_.setBrush(Qt::NoBrush);
}

void QtCanvas::TextOut(int x, int y, const std::string& text) {
    Flush();
    const QString s = QString::fromStdString(text);
    const QFontMetricsF fm(p_.font(), p_.device());
    const QRectF box(x, y, fm.horizontalAdvance(s), fm.height());
    // A brush that is not solid leaves what is behind the text visible.
    if (Brush().solid) p_.fillRect(box, ToQColor(Brush().color));
    p_.setPen(ToQColor(Font().color));
    // y is the top of the text, but drawText wants the baseline, which lies the ascent lower.
    p_.drawText(QPointF(x, y + fm.ascent()), s);
}

void QtCanvas::StretchDraw(int left, int top, int right, int bottom, const RgbImage& picture) {
    Flush();
    if (picture.width <= 0 || picture.height <= 0 || right <= left || bottom <= top) return;
    p_.save();
    // Smoothed only when the size changes, so that a picture drawn at its own size keeps its exact
    // pixels; save and restore confine the hint to this call.
    p_.setRenderHint(QPainter::SmoothPixmapTransform, right - left != picture.width || bottom - top != picture.height);
    p_.drawImage(QRect(left, top, right - left, bottom - top), ToQImage(picture));
    p_.restore();
}

}  // namespace vek
