/*
 * Opens the file and colour dialogs without a parent widget and ties each to its owner's window
 * through the window system instead. Each function builds its dialog on the stack, sets it up,
 * calls KeepOver and only then runs exec(), so the tie exists before the dialog shows. Cancelling
 * gives an empty string or an invalid colour.
 */
#include "SystemDialogs.h"

#include <QColorDialog>
#include <QFileDialog>
#include <QWidget>
#include <QWindow>

namespace vek::ui {

void KeepOver(QWidget* dialog, const QWidget* owner) {
    if (!owner) return;
    QWindow* over = owner->window()->windowHandle();
    // An owner whose window has no native window yet leaves the dialog untied.
    if (!over) return;
    dialog->winId();  // the dialog's own window, to tie to the owner's
    if (QWindow* own = dialog->windowHandle()) own->setTransientParent(over);
}

QString OpenFileName(const QWidget* owner, const QString& title, const QString& folder, const QString& filter) {
    QFileDialog dialog(nullptr, title, folder, filter);
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    dialog.setFileMode(QFileDialog::ExistingFile);
    KeepOver(&dialog, owner);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return {};
    return dialog.selectedFiles().front();
}

QString SaveFileName(const QWidget* owner, const QString& title, const QString& folder, const QString& filter,
                     QString* selectedFilter, const QString& defaultSuffix) {
    QFileDialog dialog(nullptr, title, folder, filter);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    // Qt appends the suffix to a name typed without one.
    if (!defaultSuffix.isEmpty()) dialog.setDefaultSuffix(defaultSuffix);
    KeepOver(&dialog, owner);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return {};
    // Written only on acceptance; after a cancel the caller's string keeps its old value.
    if (selectedFilter) *selectedFilter = dialog.selectedNameFilter();
    return dialog.selectedFiles().front();
}

QColor ChooseColour(const QColor& initial, const QWidget* owner, const QString& title, bool nativeDialog) {
    QColorDialog dialog(initial);
    if (!title.isEmpty()) dialog.setWindowTitle(title);
    dialog.setOption(QColorDialog::DontUseNativeDialog, !nativeDialog);
    KeepOver(&dialog, owner);
    if (dialog.exec() != QDialog::Accepted) return {};
    return dialog.selectedColor();
}

}  // namespace vek::ui
