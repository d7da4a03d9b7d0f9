#pragma once
// The Groups... dialog: the specimens' variables from a table (CSV or TSV)
// or from a pattern of their IDs, and the factor that forms the groups. The
// table is read as soon as it is chosen, so that its factors can be chosen
// before anything changes; OK stores them in the session as a command.
#include <QDialog>

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;

namespace vek::ui {

class PlotWindows;

class GroupsDialog : public QDialog {
public:
    GroupsDialog(PlotWindows& windows, QWidget* parent);

    QLineEdit* tableEdit() const { return table_; }
    QLineEdit* patternEdit() const { return pattern_; }
    QComboBox* factorBox() const { return factor_; }
    QLabel* errorLabel() const { return error_; }
    QPushButton* browseButton() const { return browse_; }
    QPushButton* okButton() const { return ok_; }

    // Reads the table, or the pattern when no table is given, and lists
    // its factors; a refusal shows in the error label.
    void preview();
    void accept() override;

private:
    PlotWindows& windows_;
    QLineEdit* table_ = nullptr;
    QLineEdit* pattern_ = nullptr;
    QComboBox* factor_ = nullptr;
    QLabel* error_ = nullptr;
    QPushButton* browse_ = nullptr;
    QPushButton* ok_ = nullptr;
};

}  // namespace vek::ui
