/*
 * Follows the style dialog through preview, acceptance and every way of abandoning it. Three
 * things are watched together: the style active in the whole application, the name stored in the
 * settings and whether the main window is enabled. A preview changes the first and locks the main
 * window but stores nothing; OK keeps and stores the selection, and the other exits restore the
 * earlier style. The dialog deletes itself when it ends, so the fixture holds it through a
 * QPointer and clears pending deletions before checking that it is gone.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QTest>

#include "UiTestSupport.h"
#include "app/ui/StyleDialog.h"
#include "app/ui/Styles.h"
#include "app/ui/WindowPlacement.h"

namespace {

using namespace vek::ui;
using vek::uitest::TempSettings;

const QString kDark = QStringLiteral("Midnight Graphite");
const QString kWarm = QStringLiteral("Sandstone");

// The members are public because the table in EndingTheDialog calls them from lambdas through a
// plain StyleDialogTest reference, and because that test runs SetUp and TearDown again itself.
class StyleDialogTest : public ::testing::Test {
public:
    void SetUp() override {
        // The style belongs to the application and not to the fixture, so it is reset before and
        // after each test.
        ApplyStyle(kDefaultStyleName);
        main_.setObjectName("vekWarpF");
        main_.show();
        dialog_ = new StyleDialog(&settings_.ini(), &main_);
        dialog_->show();
    }
    void TearDown() override {
        // The pointer is null when the test has already ended the dialog, and then there is
        // nothing to delete.
        if (dialog_) delete dialog_.data();
        ApplyStyle(kDefaultStyleName);
    }
    void select(const QString& name) {
        auto* combo = dialog_->findChild<QComboBox*>("AvailableStylesCombo");
        int i = combo->findText(name);
        // findText() gives -1 for an unknown name, which would clear the selection instead of
        // failing.
        ASSERT_GE(i, 0);
        combo->setCurrentIndex(i);
    }
    void click(const char* button) { QTest::mouseClick(dialog_->findChild<QPushButton*>(button), Qt::LeftButton); }
    // The dialog's deletion is deferred until events are handled, so it is carried out first;
    // before that the pointer would still be set.
    bool dialogGone() {
        vek::uitest::FlushDeletes();
        return dialog_.isNull();
    }
    std::string storedStyle() { return settings_.ini().ReadString("Style", "Name", "<none>"); }

    TempSettings settings_;
    QWidget main_;
    QPointer<StyleDialog> dialog_;
};

TEST_F(StyleDialogTest, OpensWithTheActiveStyleShownAndSelected) {
    EXPECT_EQ(dialog_->objectName(), "AvailableStylesF");
    EXPECT_EQ(dialog_->windowTitle(), "Window styles");
    EXPECT_EQ(dialog_->findChild<QLineEdit*>("CurrentStyleEdit")->text(), kDefaultStyleName);
    auto* combo = dialog_->findChild<QComboBox*>("AvailableStylesCombo");
    EXPECT_EQ(combo->currentText(), kDefaultStyleName);
    QStringList items;
    for (int i = 0; i < combo->count(); ++i) items << combo->itemText(i);
    EXPECT_EQ(items, StyleNames());
    EXPECT_EQ(combo->maxVisibleItems(), 10);
    EXPECT_TRUE(dialog_->okClose());
    EXPECT_FALSE(dialog_->isModal());
    EXPECT_TRUE(FormExists("availablestylesf"));
}

TEST_F(StyleDialogTest, PreviewAppliesWithoutKeepingAndDisablesTheMainWindow) {
    select(kDark);
    click("PreviewBtn");
    EXPECT_EQ(ActiveStyleName(), kDark);
    EXPECT_FALSE(main_.isEnabled());
    EXPECT_TRUE(dialog_->isEnabled());
    EXPECT_FALSE(dialog_->okClose());
    EXPECT_EQ(storedStyle(), "<none>");
    // A second preview must work while the main window is already locked by the first.
    select(kWarm);
    click("PreviewBtn");
    EXPECT_EQ(ActiveStyleName(), kWarm);
    EXPECT_FALSE(main_.isEnabled());
}

// Each way of leaving the dialog, after a preview or without one.
TEST_F(StyleDialogTest, EndingTheDialog) {
    struct Case {
        const char* what;
        bool preview;
        std::function<void(StyleDialogTest&)> end;
        QString style;
        std::string stored;
    } cases[] = {
        {"preview, Cancel", true, [](StyleDialogTest& t) { t.click("CancelBitBtn"); }, kDefaultStyleName, "<none>"},
        {"preview, title-bar close", true, [](StyleDialogTest& t) { t.dialog_->close(); }, kDefaultStyleName, "<none>"},
        {"preview, Escape", true, [](StyleDialogTest& t) { QTest::keyClick(t.dialog_, Qt::Key_Escape); },
         kDefaultStyleName, "<none>"},
        {"preview, OK", true, [](StyleDialogTest& t) { t.click("OKBitBtn"); }, kDark, kDark.toStdString()},
        {"OK without preview", false, [](StyleDialogTest& t) { t.click("OKBitBtn"); }, kDark, kDark.toStdString()},
        {"Cancel without preview", false, [](StyleDialogTest& t) { t.click("CancelBitBtn"); }, kDefaultStyleName,
         "<none>"},
        {"close without preview", false, [](StyleDialogTest& t) { t.dialog_->close(); }, kDefaultStyleName, "<none>"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Each row needs a new dialog, because the one before has deleted itself. The first pass
        // removes the dialog that the framework's own SetUp created.
        TearDown();
        // An earlier OK row leaves its style in the settings, which would make a later row that
        // stores nothing fail.
        settings_.ini().WriteString("Style", "Name", "<none>");
        SetUp();
        select(kDark);
        if (c.preview) click("PreviewBtn");
        c.end(*this);
        EXPECT_TRUE(dialogGone());
        EXPECT_EQ(ActiveStyleName(), c.style);
        EXPECT_TRUE(main_.isEnabled());
        EXPECT_EQ(storedStyle(), c.stored);
    }
}

TEST_F(StyleDialogTest, OkStoresTheSelectedStyleEvenWhenItIsTheCurrentOne) {
    // Nothing is selected first, so OK takes the active style that the dialog preselects.
    click("OKBitBtn");
    EXPECT_TRUE(dialogGone());
    EXPECT_EQ(storedStyle(), kDefaultStyleName.toStdString());
}

TEST_F(StyleDialogTest, EachDialogIsIndependent) {
    // Lives on the stack and is destroyed before main_, its parent, so it is not deleted twice.
    StyleDialog second(&settings_.ini(), &main_);
    select(kDark);
    click("PreviewBtn");
    // The field keeps the style found when this dialog was created and does not follow the other
    // one's preview.
    EXPECT_EQ(second.findChild<QLineEdit*>("CurrentStyleEdit")->text(), kDefaultStyleName);
    click("CancelBitBtn");
    EXPECT_TRUE(second.findChild<QPushButton*>("PreviewBtn")->isEnabled());
}

}  // namespace
