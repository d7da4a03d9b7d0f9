#pragma once
// "Window styles": choose, preview and keep the program's window style.
#include <QDialog>
#include <QPointer>

class QComboBox;
class QLineEdit;
class QPushButton;

namespace vek {
class TIniFile;
}

namespace vek::ui {

class StyleDialog : public QDialog {
    Q_OBJECT
public:
    // Owned by the application (no parent) and deleted when closed, so that
    // disabling the main window during a preview leaves the dialog usable.
    StyleDialog(TIniFile* settings, QWidget* mainWindow);

    // False only while a previewed style has been neither kept nor undone.
    bool okClose() const { return okClose_; }

    // Escape and the title-bar button end here: after a preview they act as
    // Cancel; otherwise nothing changes.
    void reject() override;

protected:
    void showEvent(QShowEvent* event) override;

private:
    void previewClicked();
    void okClicked();
    void cancelClicked();
    void restoreOriginal();

    TIniFile* settings_;
    QPointer<QWidget> mainWindow_;
    bool okClose_ = true;
    QLineEdit* currentStyleEdit_;
    QComboBox* stylesCombo_;
    QPushButton* previewBtn_;
    QPushButton* okBtn_;
    QPushButton* cancelBtn_;
};

}  // namespace vek::ui
