/*
 * Paints toolbar icons from lines, shapes and letters instead of stored images. GlyphIcon wraps a
 * small icon engine in a QIcon, and Qt calls that engine whenever it needs the icon at some size
 * and mode. Both of the engine's drawing routes end in draw(), which works in a box of 16 by 16
 * units that the painter has been scaled to fit. The foreground colour is looked up in the
 * application palette at each paint, so a change of style needs no new icons.
 */
#include "GlyphIcons.h"

#include <QApplication>
#include <QIconEngine>
#include <QPainter>
#include <QPainterPath>
#include <QPalette>

namespace vek::ui {

namespace {

// Centres s in box with the current pen, so moving the box moves the letter. The font size is in
// box units as well: 13 units on an icon 32 pixels wide come out 26 pixels high. The font stays
// set on the painter.
void text(QPainter& p, const QString& s, bool bold, bool italic, QRectF box = QRectF(0, 0, 16, 16), double px = 13) {
    QFont f(QStringLiteral("Liberation Serif"));
    f.setStyleHint(QFont::Serif);
    f.setPixelSize(qRound(px));  // in the 16-unit box; the painter scales it
    f.setBold(bold);
    f.setItalic(italic);
    p.setFont(f);
    p.drawText(box, Qt::AlignCenter, s);
}

// Draws one horizontal line per pair of start and end x, each gap units below the last. The
// defaults put four lines at y 3, 6, 9 and 12.
void lines(QPainter& p, std::initializer_list<std::pair<double, double>> spans, double top = 3, double gap = 3) {
    double y = top;
    for (auto [x0, x1] : spans) {
        p.drawLine(QPointF(x0, y), QPointF(x1, y));
        y += gap;
    }
}

// Draws the undo arrow, or its mirror image for redo.
void arrow(QPainter& p, bool redo) {
    p.save();
    if (redo) {
        // The shift and the flip together map x to 16 - x, so the tip at 1.5 moves to 14.5 and the
        // shape stays inside the box.
        p.translate(16, 0);
        p.scale(-1, 1);
    }
    QPainterPath path;
    path.moveTo(4, 6);
    path.cubicTo(8, 2.5, 14, 4, 13.5, 9);
    path.cubicTo(13, 12, 10, 13, 7, 13);
    p.drawPath(path);
    QPolygonF head({QPointF(1.5, 6), QPointF(6, 2.5), QPointF(6, 9)});
    // The brush is set only after the curve has been drawn, since a filled brush would also fill
    // the open path.
    p.setBrush(p.pen().color());
    p.drawPolygon(head);
    p.restore();
}

// Leaves its pen, brush and font on the painter, so the caller has to save and restore around it.
// Coordinates are in the 16-unit box, with y growing downwards.
void draw(QPainter& p, Glyph g, const QColor& fg) {
    QPen pen(fg, 1.3, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
    p.setPen(pen);
    p.setBrush(Qt::NoBrush);
    // There is no default case: a Glyph value without a branch here gives an empty icon.
    switch (g) {
        case Glyph::Close:
            p.setPen(QPen(fg, 2, Qt::SolidLine, Qt::RoundCap));
            p.drawLine(QPointF(3.5, 3.5), QPointF(12.5, 12.5));
            p.drawLine(QPointF(12.5, 3.5), QPointF(3.5, 12.5));
            break;
        case Glyph::Open:
            p.drawPolygon(QPolygonF({QPointF(1.5, 3.5), QPointF(6, 3.5), QPointF(7.5, 5), QPointF(14.5, 5),
                                     QPointF(14.5, 13.5), QPointF(1.5, 13.5)}));
            p.drawLine(QPointF(1.5, 7), QPointF(14.5, 7));
            break;
        case Glyph::Save:
            p.drawPolygon(QPolygonF({QPointF(2, 2), QPointF(12, 2), QPointF(14, 4), QPointF(14, 14), QPointF(2, 14)}));
            p.drawRect(QRectF(5, 2, 6, 4));
            p.drawRect(QRectF(4.5, 9, 7, 5));
            break;
        case Glyph::Cut:
            p.drawEllipse(QPointF(4.5, 12), 2.3, 2.3);
            p.drawEllipse(QPointF(11.5, 12), 2.3, 2.3);
            p.drawLine(QPointF(6, 10.2), QPointF(12, 1.5));
            p.drawLine(QPointF(10, 10.2), QPointF(4, 1.5));
            break;
        case Glyph::Copy:
            p.drawRect(QRectF(2, 2, 8, 9.5));
            // Filling the front sheet with the button colour hides the part of the rear sheet that
            // it covers, from (6, 5) to (10, 11.5).
            p.setBrush(QApplication::palette().color(QPalette::Button));
            p.drawRect(QRectF(6, 5, 8, 9.5));
            break;
        case Glyph::Paste:
            p.drawRect(QRectF(2.5, 3, 9, 11.5));
            p.drawRect(QRectF(5, 1.5, 4, 3));
            p.setBrush(QApplication::palette().color(QPalette::Button));
            p.drawRect(QRectF(8, 7, 6, 7.5));
            break;
        case Glyph::Undo: arrow(p, false); break;
        case Glyph::Redo: arrow(p, true); break;
        case Glyph::Bold: text(p, QStringLiteral("B"), true, false); break;
        case Glyph::Italic: text(p, QStringLiteral("I"), false, true); break;
        case Glyph::Underline:
            // The box is raised by 1.5 units to make room for the line at 14.5.
            text(p, QStringLiteral("U"), false, false, QRectF(0, -1.5, 16, 16));
            p.drawLine(QPointF(3.5, 14.5), QPointF(12.5, 14.5));
            break;
        case Glyph::Strikethrough:
            text(p, QStringLiteral("S"), false, false);
            p.drawLine(QPointF(2, 8.5), QPointF(14, 8.5));
            break;
        case Glyph::Subscript:
            text(p, QStringLiteral("x"), false, false, QRectF(0, -1, 11, 14));
            text(p, QStringLiteral("2"), false, false, QRectF(9, 7, 7, 9), 8);
            break;
        case Glyph::Superscript:
            text(p, QStringLiteral("x"), false, false, QRectF(0, 2, 11, 14));
            text(p, QStringLiteral("2"), false, false, QRectF(9, 0, 7, 9), 8);
            break;
        case Glyph::Picture:
            p.drawRect(QRectF(1.5, 2.5, 13, 11));
            p.drawPolyline(
                QPolygonF({QPointF(2, 12.5), QPointF(6, 7), QPointF(9, 10.5), QPointF(11, 8.5), QPointF(14, 12)}));
            p.drawEllipse(QPointF(11, 5.5), 1.3, 1.3);
            break;
        case Glyph::SpecialChar: text(p, QString(QChar(0x03A9)), false, false); break;
        case Glyph::Bullet:
            p.setBrush(fg);
            for (double y : {3.5, 8.0, 12.5}) p.drawEllipse(QPointF(3, y), 1.1, 1.1);
            // Start 3.5 and gap 4.5 give y 3.5, 8 and 12.5, the centres of the dots above.
            lines(p, {{6.5, 14.5}, {6.5, 14.5}, {6.5, 14.5}}, 3.5, 4.5);
            break;
        case Glyph::NumberedList:
            text(p, QStringLiteral("1"), false, false, QRectF(0, -1, 6, 9), 7);
            text(p, QStringLiteral("2"), false, false, QRectF(0, 7.5, 6, 9), 7);
            // The lines fall at y 3.5 and 12, which are the middles of the two digit boxes: -1 +
            // 4.5 and 7.5 + 4.5.
            lines(p, {{6.5, 14.5}, {6.5, 14.5}}, 3.5, 8.5);
            break;
        case Glyph::TextColor:
            text(p, QStringLiteral("A"), true, false, QRectF(0, -2, 16, 15));
            // The red bar stands for a text colour and is the same in every style; only the letter
            // follows the palette.
            p.fillRect(QRectF(2, 12.5, 12, 2.5), QColor(0xd0, 0x20, 0x20));
            break;
        case Glyph::BackgroundColor:
            p.fillRect(QRectF(1.5, 1.5, 13, 13), QColor(0xff, 0xe0, 0x40));
            // The yellow ground does not follow the palette, so the letter is set to black; a
            // light text colour from a dark style would be hard to read on it.
            p.setPen(QPen(Qt::black, 1.3));
            text(p, QStringLiteral("A"), true, false);
            break;
        case Glyph::AlignLeft: lines(p, {{2, 14}, {2, 10}, {2, 14}, {2, 9}}); break;
        case Glyph::AlignCenter: lines(p, {{2, 14}, {4, 12}, {2, 14}, {5, 11}}); break;
        case Glyph::AlignRight: lines(p, {{2, 14}, {6, 14}, {2, 14}, {7, 14}}); break;
        case Glyph::Hyperlink:
            p.save();
            // Moving the origin to the centre first makes the links turn about the middle of the
            // icon. The negative angle tilts them up to the right, and they overlap by one unit,
            // from -0.5 to 0.5.
            p.translate(8, 8);
            p.rotate(-45);
            p.drawRoundedRect(QRectF(-7, -2.5, 7.5, 5), 2.5, 2.5);
            p.drawRoundedRect(QRectF(-0.5, -2.5, 7.5, 5), 2.5, 2.5);
            p.restore();
            break;
        case Glyph::IndentMore:
        case Glyph::IndentLess: {
            // The two middle lines start at x 8 and leave the left side free for the triangle,
            // whose tip points right for more indent and left for less.
            lines(p, {{2, 14}, {8, 14}, {8, 14}, {2, 14}});
            p.setBrush(fg);
            bool more = g == Glyph::IndentMore;
            QPolygonF tri = more ? QPolygonF({QPointF(2, 5.5), QPointF(5.5, 7.5), QPointF(2, 9.5)})
                                 : QPolygonF({QPointF(5.5, 5.5), QPointF(2, 7.5), QPointF(5.5, 9.5)});
            p.drawPolygon(tri);
            break;
        }
    }
}

// Keeps only which glyph to draw and no rendered image, so there is nothing to refresh when the
// size or palette changes.
class GlyphEngine : public QIconEngine {
public:
    explicit GlyphEngine(Glyph g) : glyph_(g) {}
    void paint(QPainter* painter, const QRect& rect, QIcon::Mode mode, QIcon::State) override {
        QPalette pal = QApplication::palette();
        // Disabled icons take the palette's disabled text colour; the other modes all look alike,
        // and the on/off state is ignored.
        QColor fg = pal.color(mode == QIcon::Disabled ? QPalette::Disabled : QPalette::Active, QPalette::ButtonText);
        painter->save();
        painter->setRenderHint(QPainter::Antialiasing);
        painter->setRenderHint(QPainter::TextAntialiasing);
        painter->translate(rect.topLeft());
        // Maps the 16-unit box onto rect: a width of 24 gives a factor of 1.5. Width and height
        // scale separately, so a rect that is not square stretches the glyph.
        painter->scale(rect.width() / 16.0, rect.height() / 16.0);
        draw(*painter, glyph_, fg);
        painter->restore();
    }
    QPixmap pixmap(const QSize& size, QIcon::Mode mode, QIcon::State state) override {
        QPixmap pm(size);
        // A new pixmap has undefined content, so it is cleared before the glyph is painted on it.
        pm.fill(Qt::transparent);
        QPainter p(&pm);
        paint(&p, QRect(QPoint(0, 0), size), mode, state);
        return pm;
    }
    QIconEngine* clone() const override { return new GlyphEngine(glyph_); }

private:
    Glyph glyph_;
};

}  // namespace

// The QIcon takes ownership of the engine and deletes it.
QIcon GlyphIcon(Glyph glyph) { return QIcon(new GlyphEngine(glyph)); }

}  // namespace vek::ui
