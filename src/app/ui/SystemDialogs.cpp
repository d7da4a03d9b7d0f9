/*
 * Asks the user for files, folders and colours through Qt's standard dialogs. The file and folder
 * functions fill a prompt and pass it to askFile, while ChooseColour runs its own dialog. The
 * dialogs are built without a parent, which keeps the windows' style sheets away from them, and
 * KeepOver ties them to the owner at window-system level instead. If an answerer is installed, it
 * replies in place of the dialog and nothing is shown.
 */
#include "SystemDialogs.h"

#include <QColorDialog>
#include <QFileDialog>
#include <QFileInfo>
#include <QRegularExpression>
#include <QWidget>
#include <QWindow>

namespace vek::ui {

namespace {

// Empty until SetFileAnswerer fills it; while it is empty, askFile shows the real dialog.
FileAnswerer& fileAnswerer() {
    static FileAnswerer answerer;
    return answerer;
}

ColourAnswerer& colourAnswerer() {
    static ColourAnswerer answerer;
    return answerer;
}

// The dialog itself, or the answerer in its place.
FileAnswer askFile(const QWidget* owner, const FilePrompt& prompt) {
    if (const FileAnswerer& answer = fileAnswerer()) {
        FileAnswer a = answer(prompt);
        // Does for an answerer what setDefaultSuffix does in the dialog: "report" with suffix
        // "txt" becomes "report.txt", while "report.log" stays.
        if (!a.name.isEmpty() && !prompt.defaultSuffix.isEmpty() && QFileInfo(a.name).suffix().isEmpty())
            a.name += "." + prompt.defaultSuffix;
        return a;
    }
    QFileDialog dialog(nullptr, prompt.title, prompt.folder, prompt.filter);
    dialog.setAcceptMode(prompt.save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
    // The first flag that holds decides: save goes before chooseFolder, and that before several.
    dialog.setFileMode(prompt.save     ? QFileDialog::AnyFile
                       : prompt.chooseFolder ? QFileDialog::Directory
                       : prompt.several ? QFileDialog::ExistingFiles
                                        : QFileDialog::ExistingFile);
    if (prompt.chooseFolder) dialog.setOption(QFileDialog::ShowDirsOnly);
    if (!prompt.defaultSuffix.isEmpty()) dialog.setDefaultSuffix(prompt.defaultSuffix);
    KeepOver(&dialog, owner);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return {};
    return {dialog.selectedFiles().front(), dialog.selectedNameFilter(), dialog.selectedFiles()};
}

}  // namespace

void KeepOver(QWidget* dialog, const QWidget* owner) {
    if (!owner) return;
    QWindow* over = owner->window()->windowHandle();
    if (!over) return;
    // A widget not yet shown has no window handle; winId() forces the native window into being.
    dialog->winId();  // the dialog's own window, to tie to the owner's
    if (QWindow* own = dialog->windowHandle()) own->setTransientParent(over);
}

void SetFileAnswerer(FileAnswerer answerer) { fileAnswerer() = std::move(answerer); }
void SetColourAnswerer(ColourAnswerer answerer) { colourAnswerer() = std::move(answerer); }

QString OpenFileName(const QWidget* owner, const QString& title, const QString& folder, const QString& filter) {
    return askFile(owner, {false, title, folder, filter, {}}).name;
}

QString SaveFileName(const QWidget* owner, const QString& title, const QString& folder, const QString& filter,
                     QString* selectedFilter, const QString& defaultSuffix) {
    const FileAnswer a = askFile(owner, {true, title, folder, filter, defaultSuffix});
    // On cancel *selectedFilter keeps the value the caller gave it.
    if (a.name.isEmpty()) return {};
    if (selectedFilter) *selectedFilter = a.filter;
    return a.name;
}

QStringList OpenFileNames(const QWidget* owner, const QString& title, const QString& folder, const QString& filter) {
    FilePrompt prompt{false, title, folder, filter, {}};
    prompt.several = true;
    const FileAnswer a = askFile(owner, prompt);
    if (a.name.isEmpty()) return {};
    // An answerer may fill in the single name alone, which then becomes a list of one.
    return a.names.isEmpty() ? QStringList{a.name} : a.names;
}

QString ExistingFolder(const QWidget* owner, const QString& title, const QString& folder) {
    FilePrompt prompt{false, title, folder, {}, {}};
    prompt.chooseFolder = true;
    return askFile(owner, prompt).name;
}

// Takes the first extension of the filter: "plot" with "Text (*.TXT *.log)" gives "plot.txt". A
// name that has a suffix is kept, and "*.*" adds nothing.
QString WithFilterExtension(const QString& name, const QString& selectedFilter) {
    if (name.isEmpty() || !QFileInfo(name).suffix().isEmpty()) return name;
    const int star = selectedFilter.indexOf("*.");
    if (star < 0) return name;
    const QString ext = selectedFilter.mid(star + 2).section(QRegularExpression("[ )]"), 0, 0).toLower();
    return ext.isEmpty() || ext == "*" ? name : name + "." + ext;
}

// Cancelling yields an invalid QColor, so callers must test isValid() before using the result.
QColor ChooseColour(const QColor& initial, const QWidget* owner, const QString& title, bool nativeDialog) {
    if (const ColourAnswerer& answer = colourAnswerer()) return answer({initial, title, nativeDialog});
    QColorDialog dialog(initial);
    if (!title.isEmpty()) dialog.setWindowTitle(title);
    dialog.setOption(QColorDialog::DontUseNativeDialog, !nativeDialog);
    KeepOver(&dialog, owner);
    if (dialog.exec() != QDialog::Accepted) return {};
    return dialog.selectedColor();
}

}  // namespace vek::ui
