#pragma once
// Reads rich text (RTF) into a QTextDocument: what WriteRtf writes, and the
// simple documents of common word processors (character and paragraph
// formatting, code pages and Unicode escapes, lists, hyperlink fields,
// PNG and JPEG pictures). Tables become tab-separated lines; anything else
// that cannot be shown (styles, headers, drawing objects) is skipped.
#include <QByteArray>

class QTextDocument;

namespace vek::ui {

// Replaces the content of doc. Throws EvekException "Not a rich text file"
// when data does not start with "{\rtf".
void ReadRtf(const QByteArray& data, QTextDocument& doc);

}  // namespace vek::ui
