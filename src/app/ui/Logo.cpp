/*
 * Draws the logo in three layers: a rounded tile, a grid bent by warp, and red dots on top. All
 * measures are fractions of the size, so one routine serves every scale, with lower limits that
 * keep lines and dots visible in small icons. Grid and dots go through the same map, so the dots
 * shift with the grid.
 */
#include "Logo.h"

#include <QPainter>
#include <QPainterPath>

#include <cmath>

namespace vek::ui {

namespace {
// A smooth bend of the unit square, standing in for a thin-plate spline.
QPointF warp(double x, double y) {
    // The factor x * (1 - x) is zero at x = 0 and x = 1, so the left and right edges stay
    // straight; the shift is at most 0.08.
    double dx = 0.10 * std::sin(3.1 * y + 0.4) * x * (1 - x) * 3.2;
    // A bump centred on (0.62, 0.38) that lifts that point by the full 0.16, to y = 0.22, and
    // fades with distance.
    double dy = 0.16 * std::exp(-((x - 0.62) * (x - 0.62) + (y - 0.38) * (y - 0.38)) / 0.06);
    return {x + dx, y - dy};
}
}  // namespace

QPixmap ProgramLogo(int size) {
    QPixmap pm(size, size);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    PaintLogo(p, size);
    return pm;
}

void PaintLogo(QPainter& p, double size) {
    p.setRenderHint(QPainter::Antialiasing);
    const double s = size;
    QRectF tile(s * 0.02, s * 0.02, s * 0.96, s * 0.96);
    QLinearGradient bg(tile.topLeft(), tile.bottomRight());
    bg.setColorAt(0, QColor(0xf4, 0xf9, 0xfd));
    bg.setColorAt(1, QColor(0xcf, 0xe2, 0xf2));
    p.setPen(QPen(QColor(0x3a, 0x78, 0xb0), s * 0.02));
    p.setBrush(bg);
    p.drawRoundedRect(tile, s * 0.12, s * 0.12);

    // At size 150 the margin is 21 and the grid 108 wide.
    const double m = s * 0.14, w = s - 2 * m;
    auto map = [&](double x, double y) {
        QPointF q = warp(x, y);
        return QPointF(m + q.x() * w, m + q.y() * w);
    };
    p.setBrush(Qt::NoBrush);
    p.setPen(QPen(QColor(0x2a, 0x5d, 0x8c), std::max(1.0, s * 0.011)));
    // Small icons get fewer lines, so that the grid still reads as one.
    const int lines = s < 40 ? 4 : 7, steps = 40;
    for (int i = 0; i <= lines; ++i) {
        double t = double(i) / lines;
        QPainterPath h, v;
        for (int k = 0; k <= steps; ++k) {
            double u = double(k) / steps;
            k ? h.lineTo(map(u, t)) : h.moveTo(map(u, t));
            k ? v.lineTo(map(t, u)) : v.moveTo(map(t, u));
        }
        p.drawPath(h);
        p.drawPath(v);
    }
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0xd0, 0x3a, 0x2f));
    const QPointF marks[] = {{0.14, 0.28}, {0.62, 0.38}, {0.86, 0.71}, {0.29, 0.86}, {0.5, 0.57}};
    const double dot = std::max(s * 0.035, 1.3);
    for (const QPointF& mk : marks) p.drawEllipse(map(mk.x(), mk.y()), dot, dot);
}

}  // namespace vek::ui
