/*
 * Lets the user describe the specimens' variables by a table or by a pattern matched against the
 * IDs, and pick the factor that forms the groups. Editing either source makes a trial read that
 * lists the factors found and enables OK, or shows why it was refused. Accepting passes on the
 * texts, not the trial's result: a background task reads them again and stores them, and the
 * dialog closes only when that task reports completion. A table wins over a pattern in both
 * passes, so the two tests must stay alike.
 */
#include "GroupsDialog.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "PlotWindows.h"
#include "app/ui/SystemDialogs.h"
#include "core/EvekException.h"
#include "io/FileFormats.h"
#include "session/StatisticsCommand.h"

namespace vek::ui {

GroupsDialog::GroupsDialog(PlotWindows& windows, QWidget* parent) : QDialog(parent), windows_(windows) {
    setObjectName("GroupsDialog");
    setWindowTitle("Groups");
    table_ = new QLineEdit;
    table_->setObjectName("GroupsTableEdit");
    table_->setToolTip("Table of the specimens' variables: a column id or index, then factors and covariates");
    browse_ = new QPushButton("Browse...");
    browse_->setObjectName("GroupsBrowseButton");
    pattern_ = new QLineEdit;
    pattern_->setObjectName("GroupsPatternEdit");
    pattern_->setPlaceholderText("^(gor[fm])_");
    pattern_->setToolTip("Without a table: the group is the first capture group of this pattern in each ID");
    factor_ = new QComboBox;
    factor_->setObjectName("GroupsFactorBox");
    factor_->setToolTip("The factor that colours the plots, names the group means and forms the pairwise tests");
    error_ = new QLabel;
    error_->setObjectName("GroupsErrorLabel");
    error_->setWordWrap(true);
    error_->setStyleSheet("color: #B00000");

    auto* tableRow = new QHBoxLayout;
    tableRow->addWidget(table_, 1);
    tableRow->addWidget(browse_);
    auto* form = new QFormLayout;
    form->addRow("Table (CSV, TSV)", tableRow);
    form->addRow("or IDs matching", pattern_);
    form->addRow("Group factor", factor_);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
    ok_ = buttons->button(QDialogButtonBox::Ok);
    ok_->setObjectName("GroupsOkButton");
    ok_->setEnabled(false);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(error_);
    layout->addWidget(buttons);
    resize(520, sizeHint().height());

    connect(buttons, &QDialogButtonBox::accepted, this, &GroupsDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &GroupsDialog::reject);
    connect(browse_, &QPushButton::clicked, this, [this] {
        const QString name = OpenFileName(this, "Groups table", {}, QString::fromStdString(FileDialogFilter(FileUse::ReadTable)));
        // A cancelled chooser gives an empty name; the table entered before then stays.
        if (name.isEmpty()) return;
        table_->setText(name);
        // setText does not emit editingFinished, so the trial read has to be started here.
        preview();
    });
    connect(table_, &QLineEdit::editingFinished, this, [this] { preview(); });
    connect(pattern_, &QLineEdit::editingFinished, this, [this] { preview(); });
}

void GroupsDialog::preview() {
    factor_->clear();
    error_->clear();
    // OK goes off first and comes back on only at the end of the try block, so empty fields and
    // refusals both leave it off.
    ok_->setEnabled(false);
    const SessionState& s = windows_.state();
    const std::string table = table_->text().trimmed().toStdString(), pattern = pattern_->text().toStdString();
    if (table.empty() && pattern.empty()) return;
    try {
        // Caught below, so missing data shows in the label like a bad table.
        if (!s.DataList) throw EvekException("Load the data before the specimens' variables.");
        const SpecimenVariables v = !table.empty() ? ReadVariablesTable(table, *s.DataList) : VariablesFromIds(pattern, *s.DataList);
        // Covariates are left out, as they cannot form groups.
        for (const SpecimenVariables::Column& c : v.columns)
            if (c.IsFactor()) factor_->addItem(QString::fromStdString(c.name));
        if (const SpecimenVariables::Column* g = v.Group()) factor_->setCurrentText(QString::fromStdString(g->name));
        ok_->setEnabled(true);
    } catch (const EvekException& e) {
        error_->setText(QString::fromStdString(e.what()));
    }
}

void GroupsDialog::accept() {
    const std::string table = table_->text().trimmed().toStdString(), pattern = pattern_->text().toStdString();
    const std::string factor = factor_->currentText().toStdString();
    // Off while the task runs, so that a second click cannot start it again.
    ok_->setEnabled(false);
    // The task gets copies of the texts and touches no widget.
    windows_.runInBackground(
        [table, pattern, factor](SessionState& s, SessionUi& ui) {
            if (!table.empty())
                LoadVariablesTable(s, table, factor, ui);
            else
                LoadVariablesFromIds(s, pattern, factor, ui);
        },
        [this](bool completed) {
            if (!completed) {
                ok_->setEnabled(true);
                return;
            }
            windows_.groupsChanged();
            // The base class's accept closes the dialog; this class's own would start the task
            // again.
            QDialog::accept();
        });
}

}  // namespace vek::ui
