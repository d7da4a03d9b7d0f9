#pragma once
// Helpers of the window tests: temporary settings files and answering the
// modal dialogs that the windows open.
#include <QMessageBox>
#include <QTemporaryDir>
#include <QTimer>

#include <functional>
#include <memory>
#include <string>
#include <vector>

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

// While it lives, answers each modal window that opens with the next
// handler (in order). Handlers must close the window they get.
class ModalAnswers {
public:
    explicit ModalAnswers(std::vector<std::function<void(QWidget*)>> handlers);
    ~ModalAnswers();
    int answered() const { return answered_; }

private:
    std::vector<std::function<void(QWidget*)>> handlers_;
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

// Selects the file in a file dialog and accepts it; an empty name cancels.
std::function<void(QWidget*)> ChooseFile(const QString& fileName);

// Deletes the widgets whose deletion is pending.
void FlushDeletes();

}  // namespace vek::uitest
