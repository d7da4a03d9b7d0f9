#pragma once
// Writes a QTextDocument as rich text (RTF 1.x): fonts, sizes, bold, italic,
// underline, strikethrough, sub- and superscript, text and background
// colours, paragraph alignment, indents and spacing, bullet and numbered
// lists, hyperlinks and pictures (PNG). ReadRtf reads all of it back.
#include <QByteArray>

class QTextDocument;

namespace vek::ui {

QByteArray WriteRtf(const QTextDocument& doc);

}  // namespace vek::ui
