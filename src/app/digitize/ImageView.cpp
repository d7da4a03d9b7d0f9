/*
 * Shows one picture with zooming and panning, draws an overlay of points and curves on it, and
 * reports mouse actions through callbacks. The view is a zoom and an origin, the picture point at
 * the widget's top-left corner; zooming and panning go through setView, which limits both, while
 * fit computes its own. From zoom 1 up the picture is painted directly, below that through a
 * cached copy made from a chain of halvings. A press decides which item is dragged, moves report
 * it and the release ends it; the overlay itself is changed only through setOverlay.
 */
#include "ImageView.h"

#include <QImageReader>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>

namespace vek::digitize {

namespace {

// Halvings stop at this size; the smallest is what a fitted view of a large picture draws from.
constexpr int kSmallestLevel = 256;
constexpr double kMaxZoom = 64.0;
// How close (view pixels) a press must come to a point to take it.
constexpr double kTakeDistance = 8.0;

// Converting once on loading spares a conversion at each repaint.
QImage forDrawing(QImage image) {
    // The formats the painter copies without converting.
    const QImage::Format f = image.hasAlphaChannel() ? QImage::Format_ARGB32_Premultiplied : QImage::Format_RGB32;
    return image.format() == f ? image : image.convertToFormat(f);
}

}  // namespace

// Strong focus lets the arrow keys arrive, and mouse tracking reports moves with no button down.
// As an opaque widget it gets no background from Qt, so paintEvent has to fill the whole area
// itself.
ImageView::ImageView(QWidget* parent) : QWidget(parent) {
    setObjectName("PictureView");
    setFocusPolicy(Qt::StrongFocus);
    setMouseTracking(true);
    setAttribute(Qt::WA_OpaquePaintEvent);
    setMinimumSize(200, 150);
}

// On failure the picture shown before is dropped and the view shows the error text, or nothing
// when the caller passed no error string.
bool ImageView::openPicture(const QString& file, QString* error) {
    QImageReader reader(file);
    const QSize size = reader.size();
    // Some formats do not tell their size before decoding; the limit then stays as it is.
    // Otherwise four bytes a pixel are reckoned: 20000 x 15000 pixels give about 1144.4, plus 1,
    // cut to 1145 megabytes. The limit holds for the whole process and is only raised, before
    // read() allocates. The sum is done in doubles and capped so that it fits an int.
    if (size.isValid()) {
        // The toolkit's own limit would refuse a large photograph without saying why.
        const int megabytes = static_cast<int>(std::min(4.0 * size.width() * size.height() / (1 << 20) + 1.0, 2.0e9));
        if (megabytes > QImageReader::allocationLimit()) QImageReader::setAllocationLimit(megabytes);
    }
    QImage image = reader.read();
    if (image.isNull()) {
        if (error) *error = "Cannot read the image " + file + ": " + reader.errorString();
        clearPicture(error ? *error : QString());
        return false;
    }
    setPicture(std::move(image));
    return true;
}

void ImageView::setPicture(QImage picture) {
    levels_.clear();
    levels_.push_back(forDrawing(std::move(picture)));
    // A picture of 4000 x 3000 gets levels of 2000 x 1500, 1000 x 750, 500 x 375 and 250 x 187.
    // The max with 1 keeps a very narrow picture from shrinking to nothing.
    while (std::max(levels_.back().width(), levels_.back().height()) > kSmallestLevel) {
        const QImage& last = levels_.back();
        levels_.push_back(last.scaled(std::max(last.width() / 2, 1), std::max(last.height() / 2, 1),
                                      Qt::IgnoreAspectRatio, Qt::SmoothTransformation));
    }
    message_.clear();
    // The cached copy shows the old picture and must go, even if the new one ends up at the same
    // zoom.
    copy_ = QImage();
    copyZoom_ = 0.0;
    fit();
}

void ImageView::clearPicture(const QString& text) {
    levels_.clear();
    copy_ = QImage();
    copyZoom_ = 0.0;
    message_ = text;
    update();
}

// The smaller ratio makes the whole picture visible: 4000 x 3000 in a view of 1000 x 600 gives
// min(0.25, 0.2) = 0.2. Without a picture or an area it returns 1, which avoids dividing by zero.
double ImageView::fitZoom() const {
    const QSize s = pictureSize();
    if (s.isEmpty() || width() < 1 || height() < 1) return 1.0;
    return std::min(static_cast<double>(width()) / s.width(), static_cast<double>(height()) / s.height());
}

void ImageView::setView(double zoom, QPointF origin) {
    // Half the fitted zoom is the least, but never more than 1, so that a small picture enlarged
    // by fitting can still be shown at its actual pixels.
    const double least = std::min(fitZoom() / 2, 1.0);
    zoom_ = std::clamp(zoom, least, kMaxZoom);
    origin_ = origin;
    // The view now has a place of its own, so resizing no longer refits it. The zoom must be set
    // before clampView, which uses it.
    fitted_ = false;
    clampView();
    changed();
}

void ImageView::fit() {
    const QSize s = pictureSize();
    zoom_ = fitZoom();
    origin_ =
        s.isEmpty() ? QPointF() : QPointF(s.width() / 2.0, s.height() / 2.0) - QPointF(width(), height()) / (2 * zoom_);
    // Remembered so that resizeEvent fits the picture again, until setView is next called.
    fitted_ = true;
    changed();
}

// Keeps the middle of the view in place, but rounds the origin to whole picture pixels so that
// they line up with the view's pixels.
void ImageView::actualPixels() {
    const QPointF centre = toPicture(QPointF(width(), height()) / 2);
    setView(1.0, QPointF(std::round(centre.x() - width() / 2.0), std::round(centre.y() - height() / 2.0)));
}

// Keeps the picture point under "at" where it is. Doubling zoom 1 at (400, 300) with origin (0, 0)
// gives the origin (400, 300) - (200, 150) = (200, 150). The zoom is limited here as well as in
// setView, because an origin worked out for an unlimited zoom would shift the picture once the
// limit is reached.
void ImageView::zoomBy(double factor, QPointF at) {
    const QPointF fixed = toPicture(at);
    const double least = std::min(fitZoom() / 2, 1.0);
    const double z = std::clamp(zoom_ * factor, least, kMaxZoom);
    setView(z, fixed - at / z);
}

void ImageView::zoomByKey(double factor) { zoomBy(factor, pointerIn_ ? pointer_ : QPointF(width(), height()) / 2); }

// The delta is how far the picture moves on the screen, so the origin goes the other way: 10
// pixels to the right at zoom 0.5 take 20 picture pixels off its x.
void ImageView::panBy(QPointF delta) {
    // Whole view pixels, so that the copy at the current zoom stays on the pixel grid.
    setView(zoom_, origin_ - QPointF(std::round(delta.x()), std::round(delta.y())) / zoom_);
}

void ImageView::clampView() {
    const QSize s = pictureSize();
    if (s.isEmpty()) return;
    // The picture may leave the view up to its middle, no further.
    const QPointF half = QPointF(width(), height()) / (2 * zoom_);
    // This keeps the view's middle, origin plus half, within the picture. For a width of 1000 in a
    // view of 800 at zoom 2, half is 200 and the origin runs from -200 to 800.
    origin_.setX(std::clamp(origin_.x(), -half.x(), s.width() - half.x()));
    origin_.setY(std::clamp(origin_.y(), -half.y(), s.height() - half.y()));
}

void ImageView::changed() {
    update();
    if (onViewChanged) onViewChanged();
}

void ImageView::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    if (fitted_) fit();
}

void ImageView::setOverlay(Overlay overlay) {
    overlay_ = std::move(overlay);
    update();
}

// Renders the surroundings along with the visible part, so that short pans only move the copy
// instead of scaling again. It is at most about twice the view in each direction, whatever the
// picture's size.
void ImageView::makeScaledCopy(const QRectF& visible) {
    const QSize s = pictureSize();
    // The view's pixels that show the visible part and half a view around it,
    // on the view's pixel grid, within the picture.
    const QRectF wanted =
        visible.adjusted(-visible.width() / 2, -visible.height() / 2, visible.width() / 2, visible.height() / 2) &
        QRectF(0, 0, s.width(), s.height());
    const QPointF a = toView(wanted.topLeft()), b = toView(wanted.bottomRight());
    const int x0 = static_cast<int>(std::floor(a.x())), y0 = static_cast<int>(std::floor(a.y()));
    const int x1 = static_cast<int>(std::ceil(b.x())), y1 = static_cast<int>(std::ceil(b.y()));
    // Taken back from the rounded pixels, not from "wanted", so that one pixel of the copy is
    // exactly one of the view.
    copyRect_ = QRectF(toPicture(QPointF(x0, y0)), toPicture(QPointF(x1, y1)));
    copyZoom_ = zoom_;
    // The smallest halving still at least as large as the copy.
    std::size_t level = 0;
    while (level + 1 < levels_.size() && std::pow(0.5, static_cast<double>(level + 1)) >= zoom_) ++level;
    const QImage& from = levels_[level];
    // Measured rather than taken as a power of two, since halving rounds odd sizes down.
    const double scaleX = static_cast<double>(from.width()) / s.width();
    const double scaleY = static_cast<double>(from.height()) / s.height();
    copy_ = QImage(std::max(x1 - x0, 1), std::max(y1 - y0, 1), QImage::Format_RGB32);
    // Rounding outwards can take the copy slightly past the picture's edge, where this background
    // stays visible.
    copy_.fill(palette().color(QPalette::Dark));
    QPainter p(&copy_);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    p.drawImage(QRectF(0, 0, copy_.width(), copy_.height()), from,
                QRectF(copyRect_.x() * scaleX, copyRect_.y() * scaleY, copyRect_.width() * scaleX,
                       copyRect_.height() * scaleY));
    ++copiesMade_;
}

void ImageView::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.fillRect(rect(), palette().color(QPalette::Dark));
    if (levels_.empty()) {
        p.setPen(palette().color(QPalette::BrightText));
        p.drawText(rect().adjusted(20, 20, -20, -20), Qt::AlignCenter | Qt::TextWordWrap, message_);
        return;
    }
    const QSize s = pictureSize();
    const QRectF picture(0, 0, s.width(), s.height());
    const QRectF visible = QRectF(toPicture(QPointF(0, 0)), toPicture(QPointF(width(), height()))) & picture;
    if (!visible.isEmpty()) {
        if (zoom_ >= 1.0) {
            // Square pixels: each picture pixel a block of the view.
            const QRectF source(std::floor(visible.left()), std::floor(visible.top()),
                                std::ceil(visible.right()) - std::floor(visible.left()),
                                std::ceil(visible.bottom()) - std::floor(visible.top()));
            p.drawImage(QRectF(toView(source.topLeft()), toView(source.bottomRight())), levels_.front(), source);
        } else {
            // A millionth of a view pixel, in picture units: it absorbs rounding errors in the
            // conversions, which could otherwise force a new copy for the same area.
            const double eps = 1e-6 / zoom_;
            // Comparing zooms exactly works because panning passes the same value on; a cleared
            // copy has zoom 0, which no view has.
            if (copyZoom_ != zoom_ || copy_.isNull() || !copyRect_.adjusted(-eps, -eps, eps, eps).contains(visible))
                makeScaledCopy(visible);
            const QPointF at = toView(copyRect_.topLeft());
            p.drawImage(QPoint(static_cast<int>(std::lround(at.x())), static_cast<int>(std::lround(at.y()))), copy_);
        }
    }
    drawOverlay(p);
}

void ImageView::drawOverlay(QPainter& p) const {
    p.setRenderHint(QPainter::Antialiasing);
    const QColor halo(0, 0, 0, 170);
    // The dark line is 2.5 wider, so 1.25 pixels of it show on each side and the colour stands out
    // on light and dark pictures alike.
    const auto haloed = [&](const QPainterPath& path, const QColor& colour, double width) {
        p.strokePath(path, QPen(halo, width + 2.5, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        p.strokePath(path, QPen(colour, width, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    };
    // Positions are converted but sizes are in view pixels, so marks stay equally large at each
    // zoom. Landmarks come last and lie on top.
    for (const Overlay::Curve& c : overlay_.curves) {
        QPainterPath line;
        for (std::size_t k = 0; k < c.line.size(); ++k) {
            const QPointF v = toView(c.line[k]);
            if (k == 0)
                line.moveTo(v);
            else
                line.lineTo(v);
        }
        haloed(line, c.current ? QColor(80, 230, 255) : QColor(60, 170, 230), c.current ? 2.0 : 1.5);
        p.setPen(QPen(halo, 1));
        p.setBrush(QColor(255, 160, 40));
        for (const QPointF& s : c.samples) p.drawEllipse(toView(s), 2.5, 2.5);
        for (const Overlay::Point& k : c.controls) {
            const bool selected = k.item == overlay_.selected;
            p.setPen(QPen(halo, 1));
            p.setBrush(selected ? QColor(255, 60, 60) : QColor(240, 240, 240));
            const double r = selected ? 4.5 : 3.5;
            p.drawRect(QRectF(toView(k.at) - QPointF(r, r), QSizeF(2 * r, 2 * r)));
        }
    }
    if (overlay_.rulerStarted || overlay_.rulerSet) {
        QPainterPath ruler;
        ruler.moveTo(toView(overlay_.rulerA));
        // Until the second end is set, the line runs from the first end to itself.
        ruler.lineTo(toView(overlay_.rulerSet ? overlay_.rulerB : overlay_.rulerA));
        haloed(ruler, QColor(255, 90, 220), 2.0);
        p.setPen(QPen(halo, 1));
        for (int end = 0; end < (overlay_.rulerSet ? 2 : 1); ++end) {
            const bool selected = overlay_.selected == ViewItem{ViewItem::RulerEnd, end, -1};
            p.setBrush(selected ? QColor(255, 60, 60) : QColor(255, 90, 220));
            p.drawEllipse(toView(end == 0 ? overlay_.rulerA : overlay_.rulerB), 4.0, 4.0);
        }
    }
    QFont font = p.font();
    font.setBold(true);
    p.setFont(font);
    for (const Overlay::Point& l : overlay_.landmarks) {
        const bool selected = l.item == overlay_.selected;
        const QPointF v = toView(l.at);
        const double r = selected ? 7.0 : 5.0;
        QPainterPath circle;
        circle.addEllipse(v, r, r);
        haloed(circle, selected ? QColor(255, 60, 60) : QColor(255, 230, 40), 2.0);
        // A cross at the exact point, for placing it to a pixel.
        QPainterPath cross;
        cross.moveTo(v - QPointF(2, 0));
        cross.lineTo(v + QPointF(2, 0));
        cross.moveTo(v - QPointF(0, 2));
        cross.lineTo(v + QPointF(0, 2));
        p.strokePath(cross, QPen(selected ? QColor(255, 60, 60) : QColor(255, 230, 40), 1));
        const QPointF at = v + QPointF(r + 2, -r - 2);
        QPainterPath text;
        text.addText(at, font, l.label);
        p.strokePath(text, QPen(halo, 3));
        p.fillPath(text, selected ? QColor(255, 120, 120) : QColor(255, 240, 120));
    }
}

// Finds the nearest item within reach. Distances are in view pixels, so at zoom 0.1 the reach of 8
// covers 80 picture pixels.
ViewItem ImageView::itemAt(QPointF viewPoint) const {
    ViewItem best;
    double nearest = kTakeDistance;
    const auto consider = [&](QPointF at, ViewItem item) {
        const QPointF d = toView(at) - viewPoint;
        const double distance = std::hypot(d.x(), d.y());
        // With equal distances the later candidate wins: a control point over a landmark, a ruler
        // end over both.
        if (distance <= nearest) {
            nearest = distance;
            best = item;
        }
    };
    for (const Overlay::Point& l : overlay_.landmarks) consider(l.at, l.item);
    for (const Overlay::Curve& c : overlay_.curves)
        for (const Overlay::Point& k : c.controls) consider(k.at, k.item);
    if (overlay_.rulerStarted || overlay_.rulerSet) consider(overlay_.rulerA, {ViewItem::RulerEnd, 0, -1});
    if (overlay_.rulerSet) consider(overlay_.rulerB, {ViewItem::RulerEnd, 1, -1});
    return best;
}

void ImageView::mousePressEvent(QMouseEvent* event) {
    setFocus(Qt::MouseFocusReason);
    const QPointF pos = event->position();
    if (event->button() == Qt::MiddleButton) {
        panning_ = true;
        panFrom_ = pos;
        setCursor(Qt::ClosedHandCursor);
        return;
    }
    if (event->button() != Qt::LeftButton || levels_.empty()) return;
    // Half a pixel is added to measure from the middle of the pixel pressed, not its corner.
    const ViewItem hit = itemAt(pos + QPointF(0.5, 0.5));
    if (hit.kind != ViewItem::None) {
        dragging_ = hit;
        if (onTake) onTake(hit);
    } else {
        // The callback returns the item to drag from here on, so a point made by this press can be
        // moved before the button is released.
        dragging_ = onPress ? onPress(pictureAtMouse(pos)) : ViewItem{};
    }
}

void ImageView::mouseMoveEvent(QMouseEvent* event) {
    const QPointF pos = event->position();
    pointerIn_ = true;
    pointer_ = pos;
    if (panning_) {
        const QPointF delta(std::round(pos.x() - panFrom_.x()), std::round(pos.y() - panFrom_.y()));
        if (!delta.isNull()) {
            panBy(delta);
            // Only the whole pixels used are added, so slow moves are not lost: after 0.4 the
            // delta is 0, and at 0.8 it becomes 1.
            panFrom_ += delta;
        }
    } else if (dragging_.kind != ViewItem::None && (event->buttons() & Qt::LeftButton)) {
        if (onDrag) onDrag(dragging_, pictureAtMouse(pos));
    }
    // Called after any pan or drag above, so the position reported fits the new view.
    if (onPointer && !levels_.empty()) onPointer(pictureAtMouse(pos));
}

void ImageView::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() == Qt::MiddleButton && panning_) {
        panning_ = false;
        unsetCursor();
        return;
    }
    if (event->button() != Qt::LeftButton) return;
    const ViewItem done = dragging_;
    // Cleared before the callback, so that no drag is under way while onRelease runs.
    dragging_ = {};
    if (done.kind != ViewItem::None && onRelease) onRelease(done);
}

void ImageView::wheelEvent(QWheelEvent* event) {
    // A usual wheel notch is 120 units. Finer devices send parts of it: four steps of 30 multiply
    // to the same 1.25 as one notch.
    const double notches = event->angleDelta().y() / 120.0;
    if (notches != 0.0 && !levels_.empty()) zoomBy(std::pow(1.25, notches), event->position());
    event->accept();
}

void ImageView::keyPressEvent(QKeyEvent* event) {
    // Arrows pan an eighth of the view (with Shift, half of it).
    const double step = (event->modifiers() & Qt::ShiftModifier) ? 0.5 : 0.125;
    const QPointF by(width() * step, height() * step);
    switch (event->key()) {
        // Left moves the picture to the right and so shows more of its left side; in a view 800
        // wide it moves 100 pixels, with Shift 400.
        case Qt::Key_Left: panBy({by.x(), 0}); break;
        case Qt::Key_Right: panBy({-by.x(), 0}); break;
        case Qt::Key_Up: panBy({0, by.y()}); break;
        case Qt::Key_Down: panBy({0, -by.y()}); break;
        // Other keys go to the base class, which leaves them for the parent widget; the early
        // return skips accept().
        default: QWidget::keyPressEvent(event); return;
    }
    event->accept();
}

void ImageView::leaveEvent(QEvent* event) {
    // From now on zoomByKey zooms about the middle of the view, not the pointer's last position.
    pointerIn_ = false;
    QWidget::leaveEvent(event);
}

}  // namespace vek::digitize
