/*
 * Builds the About dialog in code and fills it from the settings. The constructor first creates
 * the labels and layouts, then calls readSettings() for the texts, and only then sizes and places
 * the window. readSettings() can be called again later to refresh both the labels and the values
 * behind the getters.
 */
#include "AboutBox.h"

#include <QFrame>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QVBoxLayout>

#include "Logo.h"
#include "WindowPlacement.h"
#include "io/IniFile.h"

namespace vek::ui {

QString AboutBox::CopyrightNotice(const QString& year) {
    QString notice = QStringLiteral("Copyright \u00a9 ");
    if (!year.isEmpty()) notice += year + ' ';
    return notice + QStringLiteral("the vekWarp authors");
}

// Keeps the settings pointer for later readSettings() calls, so the settings have to live as long
// as those can happen.
AboutBox::AboutBox(TIniFile* settings, QWidget* parent) : QDialog(parent), settings_(settings) {
    setObjectName(QStringLiteral("AboutF"));
    setWindowTitle(QStringLiteral("About"));
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);

    auto* panel = new QFrame(this);
    panel->setObjectName(QStringLiteral("aboutPanel"));
    panel->setFrameShape(QFrame::StyledPanel);
    panel->setFrameShadow(QFrame::Raised);

    logo_ = new QLabel(panel);
    logo_->setObjectName(QStringLiteral("ProgramLogo"));
    logo_->setFixedSize(150, 150);
    // Stretches whatever pixmap setLogo() brings to the fixed 150 x 150 square.
    logo_->setScaledContents(true);
    logo_->setPixmap(ProgramLogo(150));

    auto label = [panel](const char* name) {
        auto* l = new QLabel(panel);
        l->setObjectName(QString::fromLatin1(name));
        l->setTextInteractionFlags(Qt::TextSelectableByMouse);
        return l;
    };
    progName_ = label("ProgNameLab");
    QFont big = progName_->font();
    big.setBold(true);
    big.setPointSizeF(big.pointSizeF() * 1.7);
    progName_->setFont(big);
    versionLab_ = label("VersionLab");
    bitsLab_ = label("BitsLab");
    copyrightLab_ = label("CopyrightLab");
    QLabel* author = label("AuthorLab");
    author->setText(QStringLiteral("Thin-plate splines and geometric\nmorphometrics of 2-D landmark data"));
    QLabel* affiliation = label("AffiliationLab");
    affiliation->setText(QStringLiteral("Written by the vekWarp developers"));

    auto* texts = new QVBoxLayout;
    texts->addWidget(progName_);
    texts->addWidget(versionLab_);
    texts->addWidget(bitsLab_);
    texts->addSpacing(8);
    texts->addWidget(copyrightLab_);
    // Takes up the spare height, which pushes the two lines below to the bottom of the panel.
    texts->addStretch(1);
    texts->addWidget(author);
    texts->addWidget(affiliation);

    auto* inside = new QHBoxLayout(panel);
    inside->setContentsMargins(12, 12, 12, 12);
    inside->setSpacing(16);
    inside->addWidget(logo_, 0, Qt::AlignTop);
    // texts was made without a parent; this call hands it over to the panel's layout.
    inside->addLayout(texts, 1);

    auto* ok = new QPushButton(QStringLiteral("OK"), this);
    ok->setObjectName(QStringLiteral("OKButton"));
    QFont bold = ok->font();
    bold.setBold(true);
    ok->setFont(bold);
    ok->setDefault(true);
    ok->setMinimumWidth(90);
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(11, 11, 11, 11);
    layout->addWidget(panel);
    layout->addWidget(ok, 0, Qt::AlignHCenter);
    // Ties the window to its size hint, so the user cannot resize it and it follows longer texts.
    layout->setSizeConstraint(QLayout::SetFixedSize);

    readSettings();
    // Needs the texts in place, and centring needs the resulting size. On a free area of 1920 x
    // 1080 at the origin, a 400 x 300 box moves to (760, 390). The stored position is restored
    // last so that it can replace the centred one.
    adjustSize();
    if (QScreen* screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());
    RestoreWinPos(this, settings_, "AboutF");
}

void AboutBox::readSettings() {
    // Without settings each value is empty, and the labels show just their fixed parts.
    auto read = [this](const char* key) {
        return settings_ ? QString::fromStdString(settings_->ReadString("Prog", key, "")) : QString();
    };
    progName_->setText(read("ProgName"));
    version_ = read("ProgVersion");
    versionLab_->setText(QStringLiteral("Version: ") + version_);
    copyYear_ = read("CopyYear");
    bits_ = read("bits");
    bitsLab_->setText(bits_);
    copyrightLab_->setText(CopyrightNotice(copyYear_));
}

void AboutBox::setLogo(const QPixmap& logo) { logo_->setPixmap(logo); }

}  // namespace vek::ui
