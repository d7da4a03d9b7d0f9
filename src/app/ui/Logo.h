#pragma once
#include <QPixmap>

namespace vek::ui {

// The program logo: a deformed grid through a few landmarks, size x size.
QPixmap ProgramLogo(int size = 150);

}  // namespace vek::ui
