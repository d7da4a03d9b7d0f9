#pragma once
// Windows code page 1252, the code page of rich-text files written here and
// of most simple ones written elsewhere.
#include <QChar>

namespace vek::ui {

QChar Cp1252ToUnicode(unsigned char byte);
// The byte for c, or -1 when code page 1252 has none.
int UnicodeToCp1252(QChar c);

}  // namespace vek::ui
