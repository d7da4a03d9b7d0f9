#pragma once
// The window styles the program offers: its own named styles (a palette and
// a style sheet each, shipped as .qss resources) and Qt's built-in styles.
#include <QPalette>
#include <QString>
#include <QStringList>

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

// The palette and style sheet of a named style (empty sheet for Qt's styles).
QPalette StylePalette(const QString& name);
QString StyleSheet(const QString& name);

}  // namespace vek::ui
