#pragma once
// The window styles the program offers: its own named styles (a palette and
// a style sheet each, shipped as .qss resources) and Qt's built-in styles.
#include <QFont>
#include <QPalette>
#include <QString>
#include <QStringList>

class QWidget;

namespace vek::ui {

inline const QString kDefaultStyleName = QStringLiteral("Iceberg Classico");

// Every style that ApplyStyle accepts, sorted without regard to case.
QStringList StyleNames();
// The program's own named styles only.
QStringList NamedStyleNames();
bool StyleExists(const QString& name);
// The style last applied by ApplyStyle/TryApplyStyle (empty before).
QString ActiveStyleName();

// Applies the style to the whole program. Names compare without regard to
// case. Throws std::runtime_error for a name that is not a style.
void ApplyStyle(const QString& name);
// As ApplyStyle, but answers false instead of throwing.
bool TryApplyStyle(const QString& name);

// The style sheet that ApplyStyle gave the program's windows (empty for Qt's styles).
QString ActiveStyleSheet();
// Message boxes and the file, colour, font and print dialogs: they keep the
// platform's look (PlatformPalette, the platform's widget style, no sheet).
bool IsSystemDialog(const QWidget* w);
QPalette PlatformPalette();
QString PlatformStyleName();

// The palette and style sheet of a named style (empty sheet for Qt's styles).
QPalette StylePalette(const QString& name);
QString StyleSheet(const QString& name);

// A font of the family a window was designed with, at the program's point
// size. Families missing here resolve to installed ones of the same metrics
// where there are ("Arial" to Liberation Sans), else to a plain sans.
QFont DesignedFont(const QString& family);
// Gives that font to the window and every control in it. Controls under a
// style sheet do not inherit their window's font, so each gets its own.
void SetDesignedFont(QWidget* window, const QString& family);

}  // namespace vek::ui
