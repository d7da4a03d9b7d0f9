/*
 * Lets the user try a window style on the running program before keeping it. The constructor notes
 * the active style in the read-only field, and that text is what Cancel, Escape and the title-bar
 * button go back to. Preview applies the chosen style and disables the main window; OK applies it,
 * enables that window again and writes the name to the settings. okClose_ carries the state
 * between these steps: it is false from a preview until OK or a restore.
 */
#include "StyleDialog.h"

#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStyle>
#include <QWindow>

#include "Messages.h"
#include "Styles.h"
#include "io/IniFile.h"

namespace vek::ui {

StyleDialog::StyleDialog(TIniFile* settings, QWidget* mainWindow)
    : QDialog(nullptr), settings_(settings), mainWindow_(mainWindow) {
    setObjectName(QStringLiteral("AvailableStylesF"));
    setWindowTitle(QStringLiteral("Window styles"));
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);

    currentStyleEdit_ = new QLineEdit(this);
    currentStyleEdit_->setObjectName(QStringLiteral("CurrentStyleEdit"));
    currentStyleEdit_->setReadOnly(true);
    currentStyleEdit_->setFocusPolicy(Qt::NoFocus);
    stylesCombo_ = new QComboBox(this);
    stylesCombo_->setObjectName(QStringLiteral("AvailableStylesCombo"));
    stylesCombo_->setMaxVisibleItems(10);
    stylesCombo_->setSizeAdjustPolicy(QComboBox::AdjustToContents);

    auto* currentLab = new QLabel(QStringLiteral("Current style"), this);
    currentLab->setBuddy(currentStyleEdit_);
    auto* availableLab = new QLabel(QStringLiteral("Available Styles:"), this);
    availableLab->setBuddy(stylesCombo_);

    previewBtn_ = new QPushButton(QStringLiteral("Preview"), this);
    previewBtn_->setObjectName(QStringLiteral("PreviewBtn"));
    previewBtn_->setToolTip(QStringLiteral("Preview style"));
    // Without auto-default, Enter goes to OK even while Preview has the focus.
    previewBtn_->setAutoDefault(false);
    okBtn_ = new QPushButton(style()->standardIcon(QStyle::SP_DialogOkButton), QStringLiteral("OK"), this);
    okBtn_->setObjectName(QStringLiteral("OKBitBtn"));
    okBtn_->setDefault(true);
    cancelBtn_ = new QPushButton(style()->standardIcon(QStyle::SP_DialogCancelButton), QStringLiteral("Cancel"), this);
    cancelBtn_->setObjectName(QStringLiteral("CancelBitBtn"));
    cancelBtn_->setToolTip(QStringLiteral("Restore original style"));
    cancelBtn_->setAutoDefault(false);

    auto* grid = new QGridLayout;
    grid->addWidget(currentLab, 0, 0);
    grid->addWidget(currentStyleEdit_, 0, 1);
    grid->addWidget(availableLab, 1, 0);
    grid->addWidget(stylesCombo_, 1, 1);
    grid->setColumnStretch(1, 1);
    grid->setHorizontalSpacing(10);

    auto* buttons = new QHBoxLayout;
    buttons->addWidget(previewBtn_);
    buttons->addStretch(1);
    buttons->addWidget(okBtn_);
    buttons->addWidget(cancelBtn_);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(grid);
    layout->addSpacing(6);
    layout->addLayout(buttons);
    layout->setSizeConstraint(QLayout::SetFixedSize);
    setMinimumWidth(300);

    // Comes after all controls exist, as it sets the font on the children it finds.
    SetDesignedFont(this, QStringLiteral("Tahoma"));

    // FormCreate: list the styles and select the active one.
    okClose_ = true;
    stylesCombo_->addItems(StyleNames());
    currentStyleEdit_->setText(ActiveStyleName());
    // The match ignores case. Before any style was applied the active name is empty, nothing is
    // found, and the combo stays on its first entry.
    int current = stylesCombo_->findText(ActiveStyleName(), Qt::MatchFixedString);
    if (current >= 0) stylesCombo_->setCurrentIndex(current);

    connect(previewBtn_, &QPushButton::clicked, this, Guarded([this] { previewClicked(); }));
    connect(okBtn_, &QPushButton::clicked, this, Guarded([this] { okClicked(); }));
    connect(cancelBtn_, &QPushButton::clicked, this, Guarded([this] { cancelClicked(); }));
}

void StyleDialog::showEvent(QShowEvent* event) {
    // Owned by the application, as the main window is disabled during a
    // preview; the window system still ties it to the main window, so that
    // closing the main window ends the program.
    if (mainWindow_ && mainWindow_->windowHandle() && windowHandle())
        windowHandle()->setTransientParent(mainWindow_->windowHandle());
    QDialog::showEvent(event);
}

// The style goes on first: if ApplyStyle throws, okClose_ and the main window stay as they were.
// Several previews in a row still lead back to the original, since its name in the field is not
// touched here.
void StyleDialog::previewClicked() {
    ApplyStyle(stylesCombo_->currentText());
    okClose_ = false;
    if (mainWindow_) mainWindow_->setEnabled(false);
}

void StyleDialog::okClicked() {
    ApplyStyle(stylesCombo_->currentText());
    okClose_ = true;
    if (mainWindow_) mainWindow_->setEnabled(true);
    // Stores the name as the style list spells it. A throw from ApplyStyle above leaves the
    // settings alone and the dialog open.
    if (settings_) settings_->WriteString("Style", "Name", ActiveStyleName().toStdString());
    accept();
}

// An empty field means that no style was active when the dialog opened, so there is none to apply
// again.
void StyleDialog::restoreOriginal() {
    if (!currentStyleEdit_->text().isEmpty()) ApplyStyle(currentStyleEdit_->text());
    okClose_ = true;
    if (mainWindow_) mainWindow_->setEnabled(true);
}

// Goes to QDialog::reject directly, as the restore is already done; if that throws, the dialog
// stays open.
void StyleDialog::cancelClicked() {
    restoreOriginal();
    QDialog::reject();
}

void StyleDialog::reject() {
    // A style that cannot be restored keeps the dialog open.
    if (!okClose_ && !RunGuarded([this] { restoreOriginal(); })) return;
    QDialog::reject();
}

}  // namespace vek::ui
