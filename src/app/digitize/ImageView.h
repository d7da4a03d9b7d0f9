#pragma once
// The picture being digitized, zoomed and panned, with the landmarks, curves
// and ruler drawn over it. The view maps between its own coordinates and the
// picture's continuous pixel coordinates (pixel (i, j) covers [i, i + 1) x
// [j, j + 1), so its centre is (i + 0.5, j + 0.5)); a mouse position p is the
// pixel of the view it falls in, taken at that pixel's centre. What is drawn
// over the picture is given whole by the window (setOverlay); presses and
// drags go back to the window as picture coordinates.
//
// Large pictures stay fast: at open, halved copies are made down to a few
// hundred pixels; below 1:1 the part in view (and half a view around it) is
// drawn once into a copy at the current zoom from the nearest larger halving,
// and every paint until the zoom changes or the view leaves that copy only
// copies pixels. At 1:1 and above the picture's own pixels are drawn, square.
#include <QImage>
#include <QPointF>
#include <QString>
#include <QWidget>

#include <functional>
#include <vector>

namespace vek::digitize {

// A thing drawn over the picture that the user can take and move.
struct ViewItem {
    enum Kind { None, Landmark, Control, RulerEnd } kind = None;
    int index = -1;  // landmark (0-based), curve, or ruler end
    int sub = -1;    // control point of the curve
    bool operator==(const ViewItem&) const = default;
};

struct Overlay {
    struct Point {
        QPointF at;
        QString label;
        ViewItem item;
    };
    std::vector<Point> landmarks;
    struct Curve {
        std::vector<QPointF> line;     // the smooth curve
        std::vector<QPointF> samples;  // its resampled points
        std::vector<Point> controls;
        bool current = false;
    };
    std::vector<Curve> curves;
    bool rulerStarted = false, rulerSet = false;
    QPointF rulerA, rulerB;
    ViewItem selected;
};

class ImageView : public QWidget {
public:
    explicit ImageView(QWidget* parent = nullptr);

    // Reads the picture (false, with the reason, when it cannot be read) and fits it.
    bool openPicture(const QString& file, QString* error);
    void setPicture(QImage picture);
    // No picture; the text says why.
    void clearPicture(const QString& text);
    QSize pictureSize() const { return levels_.empty() ? QSize() : levels_.front().size(); }
    bool hasPicture() const { return !levels_.empty(); }

    // Screen pixels per picture pixel, and the picture point at the view's top-left corner.
    double zoom() const { return zoom_; }
    QPointF origin() const { return origin_; }
    void setView(double zoom, QPointF origin);
    void fit();
    void actualPixels();
    // Zooms by factor keeping the picture point under `at` (view coordinates) where it is.
    void zoomBy(double factor, QPointF at);
    // Zooms about the pointer when it is over the view, else about the centre.
    void zoomByKey(double factor);
    void panBy(QPointF delta);
    double fitZoom() const;

    QPointF toPicture(QPointF viewPoint) const { return origin_ + viewPoint / zoom_; }
    QPointF toView(QPointF picturePoint) const { return (picturePoint - origin_) * zoom_; }
    // The picture point of a mouse position.
    QPointF pictureAtMouse(QPointF mouse) const { return toPicture(mouse + QPointF(0.5, 0.5)); }

    void setOverlay(Overlay overlay);
    const Overlay& overlay() const { return overlay_; }
    // The item drawn within a few pixels of the view point, nearest first.
    ViewItem itemAt(QPointF viewPoint) const;

    // The window's side of the mouse. A press on no item: onPress places
    // what the tool places and returns it, to be dragged while the button is
    // down (None: nothing). A press on an item: onTake. Then onDrag while it
    // moves and onRelease at the end.
    std::function<ViewItem(QPointF picturePoint)> onPress;
    std::function<void(ViewItem)> onTake;
    std::function<void(ViewItem, QPointF picturePoint)> onDrag;
    std::function<void(ViewItem)> onRelease;
    std::function<void()> onViewChanged;
    std::function<void(QPointF picturePoint)> onPointer;

    // For benchmarks and tests: whether the last paint drew the copy at the
    // current zoom without making it again, and how many copies were made.
    int scaledCopiesMade() const { return copiesMade_; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    void changed();
    void clampView();
    void makeScaledCopy(const QRectF& visible);
    void drawOverlay(QPainter& p) const;

    std::vector<QImage> levels_;  // the picture, then halvings
    QString message_;
    double zoom_ = 1.0;
    QPointF origin_;
    bool fitted_ = false;  // follows the window's size until zoomed or panned
    QImage copy_;          // part of the picture at copyZoom_
    double copyZoom_ = 0.0;
    QRectF copyRect_;  // the picture rectangle it holds
    int copiesMade_ = 0;
    Overlay overlay_;
    ViewItem dragging_;
    bool panning_ = false;
    QPointF panFrom_;
    bool pointerIn_ = false;
    QPointF pointer_;
};

}  // namespace vek::digitize
