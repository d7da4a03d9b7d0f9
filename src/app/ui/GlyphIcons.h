#pragma once
// Toolbar icons drawn at paint time in the current palette's text colour,
// so that they stay visible when the window style changes (dark styles).
#include <QIcon>

namespace vek::ui {

enum class Glyph {
    Open,
    Save,
    Cut,
    Copy,
    Paste,
    Undo,
    Redo,
    Bold,
    Italic,
    Underline,
    Strikethrough,
    Subscript,
    Superscript,
    Picture,
    SpecialChar,
    Bullet,
    NumberedList,
    TextColor,
    BackgroundColor,
    AlignLeft,
    AlignCenter,
    AlignRight,
    Hyperlink,
    IndentMore,
    IndentLess,
    Close,
};

QIcon GlyphIcon(Glyph glyph);

}  // namespace vek::ui
