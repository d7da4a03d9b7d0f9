#pragma once
// The standard dialogs (messages, files, colours, printing) keep the
// platform's look under every window style. They get no parent widget,
// through which a window's style sheet would reach them; the window system
// keeps each over the window it belongs to and centres it there.
//
// Every file name and colour a window asks the user for goes through the
// prompts below: one seam, through which tests (and preview tools) answer
// instead of the real dialogs.
#include <QColor>
#include <QString>
#include <QStringList>

#include <functional>

class QWidget;

namespace vek::ui {

// Ties a parentless dialog to the window of owner (none: centred on the screen).
void KeepOver(QWidget* dialog, const QWidget* owner);

// What a window asks for a file name with.
struct FilePrompt {
    bool save = false;
    QString title, folder, filter;
    QString defaultSuffix;  // added to a name given without one, as the dialog does
    bool chooseFolder = false;  // a folder, not a file
    bool several = false;       // one or more existing files
};
// The answer: an empty name when the user cancels; filter is the name filter
// chosen in the dialog.
struct FileAnswer {
    QString name;
    QString filter;
    QStringList names{};  // several files: all of them (none given: name alone)
};
struct ColourPrompt {
    QColor initial;
    QString title;
    bool nativeDialog = true;
};

// Answers every prompt instead of the dialogs while set; an empty function
// brings the dialogs back. The answerers run on the window thread.
using FileAnswerer = std::function<FileAnswer(const FilePrompt&)>;
using ColourAnswerer = std::function<QColor(const ColourPrompt&)>;  // invalid: cancelled
void SetFileAnswerer(FileAnswerer answerer);
void SetColourAnswerer(ColourAnswerer answerer);

// As QFileDialog's static functions; empty when the user cancels.
QString OpenFileName(const QWidget* owner, const QString& title, const QString& folder, const QString& filter);
QString SaveFileName(const QWidget* owner, const QString& title, const QString& folder, const QString& filter,
                     QString* selectedFilter = nullptr, const QString& defaultSuffix = {});
// Existing files, one or more; none when the user cancels.
QStringList OpenFileNames(const QWidget* owner, const QString& title, const QString& folder, const QString& filter);
// An existing folder; empty when the user cancels.
QString ExistingFolder(const QWidget* owner, const QString& title, const QString& folder);
// A name given without extension takes the first extension of the chosen
// filter ("DXM files (*.DXM *.dxm)" gives ".dxm"); other names stay.
QString WithFilterExtension(const QString& name, const QString& selectedFilter);

// An invalid colour when the user cancels.
QColor ChooseColour(const QColor& initial, const QWidget* owner, const QString& title = {}, bool nativeDialog = true);

}  // namespace vek::ui
