#pragma once
#include <QPixmap>

class QPainter;

namespace vek::ui {

// The program logo: a deformed grid through a few landmarks, size x size.
QPixmap ProgramLogo(int size = 150);
// The same drawing on any device (the icon files: PNG and SVG), in a
// size x size square at the origin.
void PaintLogo(QPainter& painter, double size);

}  // namespace vek::ui
