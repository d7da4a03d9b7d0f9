#pragma once
// Helpers of the window tests: temporary settings files, answers to the
// file and colour prompts, and answering the modal dialogs that the windows
// open.
#include <QMessageBox>
#include <QTemporaryDir>
#include <QTimer>

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/ui/SystemDialogs.h"
#include "io/IniFile.h"

namespace vek::uitest {

// A settings file in its own temporary folder.
class TempSettings {
public:
    TempSettings();
    vek::TIniFile& ini() { return *ini_; }
    QString path(const QString& name) const { return dir_.filePath(name); }
    std::string contents() const;

private:
    QTemporaryDir dir_;
    std::unique_ptr<vek::TIniFile> ini_;
};

// While it lives, every file prompt of the windows is answered by answer
// instead of a dialog (an empty name cancels), and colour prompts by colour
// (an invalid colour cancels; none given: every colour prompt cancels).
class PromptAnswers {
public:
    using FileAnswer = std::function<QString(const vek::ui::FilePrompt&)>;
    using ColourAnswer = std::function<QColor(const vek::ui::ColourPrompt&)>;
    explicit PromptAnswers(FileAnswer file, ColourAnswer colour = {});
    ~PromptAnswers();
    PromptAnswers(const PromptAnswers&) = delete;
    PromptAnswers& operator=(const PromptAnswers&) = delete;
    // The file prompts answered, in order.
    const std::vector<vek::ui::FilePrompt>& filePrompts() const { return files_; }
    const std::vector<vek::ui::ColourPrompt>& colourPrompts() const { return colours_; }

private:
    std::vector<vek::ui::FilePrompt> files_;
    std::vector<vek::ui::ColourPrompt> colours_;
};

// While it lives, answers each modal window that opens with the next
// handler (in order). Handlers must close the window they get. A modal
// window still open `grace` after it was answered (with nothing opened over
// it), or one that comes when no handler is left, fails the test and is
// closed, so that no test can wait for it forever.
class ModalAnswers {
public:
    explicit ModalAnswers(std::vector<std::function<void(QWidget*)>> handlers,
                          std::chrono::milliseconds grace = std::chrono::seconds(5));
    ~ModalAnswers();
    ModalAnswers(const ModalAnswers&) = delete;
    ModalAnswers& operator=(const ModalAnswers&) = delete;
    int answered() const { return answered_; }

private:
    void look();

    std::vector<std::function<void(QWidget*)>> handlers_;
    std::chrono::milliseconds grace_;
    int answered_ = 0;
    QTimer timer_;
};

// What a message box showed, then closed with its OK button.
struct SeenBox {
    QString title, text;
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    int buttonCount = 0;
};
std::function<void(QWidget*)> RecordBox(SeenBox& seen);
// Presses that button of a message box (and notes what the box showed);
// with tick, ticks its check box ("Do not ask again") first.
std::function<void(QWidget*)> PressButton(QMessageBox::StandardButton button, SeenBox* seen = nullptr,
                                          bool tick = false);

// Answers a real file dialog as a user does: types the name into its file
// name box and presses its OK button (the dialog then checks the name as it
// does for a user); an empty name cancels.
std::function<void(QWidget*)> ChooseFile(const QString& fileName);

// Handles events until done() holds; false when it still does not after
// timeout (a generous bound: a fault, not a slow machine).
bool WaitUntil(const std::function<bool()>& done, std::chrono::milliseconds timeout = std::chrono::seconds(20));

// Deletes the widgets whose deletion is pending.
void FlushDeletes();

}  // namespace vek::uitest
