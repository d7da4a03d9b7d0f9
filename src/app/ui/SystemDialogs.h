#pragma once
// The standard dialogs (messages, files, colours, printing) keep the
// platform's look under every window style. They get no parent widget,
// through which a window's style sheet would reach them; the window system
// keeps each over the window it belongs to and centres it there.
#include <QColor>
#include <QString>

class QWidget;

namespace vek::ui {

// Ties a parentless dialog to the window of owner (none: centred on the screen).
void KeepOver(QWidget* dialog, const QWidget* owner);

// As QFileDialog's static functions; empty when the user cancels.
QString OpenFileName(const QWidget* owner, const QString& title, const QString& folder, const QString& filter);
QString SaveFileName(const QWidget* owner, const QString& title, const QString& folder, const QString& filter,
                     QString* selectedFilter = nullptr, const QString& defaultSuffix = {});
// An invalid colour when the user cancels.
QColor ChooseColour(const QColor& initial, const QWidget* owner, const QString& title = {}, bool nativeDialog = true);

}  // namespace vek::ui
