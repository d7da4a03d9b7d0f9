/*
 * Checks how errors reach the user: directly through ErrorMessage, through the RunGuarded and
 * Guarded wrappers, from an event handler with no guard, and through the notice hook of the core
 * library. A ModalAnswers object has to exist before the box opens, since it closes the modal box
 * and fills the SeenBox that the test then inspects. The busy cursor, which nests like a stack, is
 * tested here too.
 */
#include <gtest/gtest.h>

#include <QPushButton>
#include <QTest>

#include <stdexcept>

#include "UiTestSupport.h"
#include "app/ui/Messages.h"
#include "core/EvekException.h"
#include "core/Hooks.h"

namespace {

using vek::uitest::ModalAnswers;
using vek::uitest::RecordBox;
using vek::uitest::SeenBox;

TEST(ErrorMessage, ModalErrorBoxWithTheTextAndOneOkButton) {
    SeenBox seen;
    ModalAnswers answers({RecordBox(seen)});
    EXPECT_EQ(vek::ui::ErrorMessage(std::string("Number of landmarks in data\nnot the same as in reference")),
              QMessageBox::Ok);
    EXPECT_EQ(answers.answered(), 1);
    EXPECT_EQ(seen.title, "Error");
    EXPECT_EQ(seen.text, "Number of landmarks in data\nnot the same as in reference");
    EXPECT_EQ(seen.icon, QMessageBox::Critical);
    EXPECT_EQ(seen.buttonCount, 1);
}

// The type thrown picks the title: the program's own exceptions show "Error", others "Thin-plate
// spline". A thrown int carries no message, so a fixed text stands in for it.
TEST(RunGuarded, EachKindOfExceptionGoesToItsDisplay) {
    struct Case {
        const char* what;
        std::function<void()> body;
        // What RunGuarded returns: true when the body ran to its end, false when an exception was
        // caught.
        bool completes;
        QString title;  // empty: no box
        QString text;
    } cases[] = {
        {"nothing thrown", [] {}, true, "", ""},
        {"EvekException", [] { throw vek::EvekException("Unknown file extension: .TXT"); }, false, "Error",
         "Unknown file extension: .TXT"},
        {"conversion error", [] { throw vek::EConvertError("'x' is not a valid integer value"); }, false, "Error",
         "'x' is not a valid integer value"},
        {"standard exception", [] { throw std::runtime_error("disk full"); }, false, "Thin-plate spline", "disk full"},
        {"anything else", [] { throw 42; }, false, "Thin-plate spline", "Unknown exception"},
    };
    for (const Case& c : cases) {
        SeenBox seen;
        ModalAnswers answers({RecordBox(seen)});
        EXPECT_EQ(vek::ui::RunGuarded(c.body), c.completes) << c.what;
        // With nothing thrown the prepared answer has to stay unused.
        EXPECT_EQ(answers.answered(), c.title.isEmpty() ? 0 : 1) << c.what;
        EXPECT_EQ(seen.title, c.title) << c.what;
        EXPECT_EQ(seen.text, c.text) << c.what;
    }
}

TEST(Guarded, AHandlerThatThrowsShowsTheErrorAndTheWindowGoesOn) {
    QPushButton button("Reference");
    int calls = 0;
    // Qt does not support exceptions that pass through a signal emission, so the wrapper has to
    // catch them inside the slot.
    QObject::connect(&button, &QPushButton::clicked, &button, vek::ui::Guarded([&] {
        ++calls;
        if (calls == 1) throw vek::EvekException("Error in file,\nCURVES given before LM");
    }));
    button.show();
    SeenBox seen;
    {
        // The answers end with this block, so the second click runs without them; it throws
        // nothing and needs no box.
        ModalAnswers answers({RecordBox(seen)});
        QTest::mouseClick(&button, Qt::LeftButton);
    }
    EXPECT_EQ(seen.text, "Error in file,\nCURVES given before LM");
    QTest::mouseClick(&button, Qt::LeftButton);
    EXPECT_EQ(calls, 2);
}

// An event handler that throws without a guard of its own.
class ThrowingWidget : public QWidget {
protected:
    // Nothing between this handler and Qt's event delivery catches the exception, so the test
    // depends on the application object doing so.
    void mousePressEvent(QMouseEvent*) override { throw std::runtime_error("unexpected failure"); }
};

TEST(GuardedApplication, ShowsExceptionsThatLeaveAnEventHandler) {
    ThrowingWidget w;
    w.resize(50, 50);
    w.show();
    SeenBox seen;
    ModalAnswers answers({RecordBox(seen)});
    QTest::mouseClick(&w, Qt::LeftButton);
    EXPECT_EQ(seen.title, "Thin-plate spline");
    EXPECT_EQ(seen.text, "unexpected failure");
}

TEST(BusyCursor, NestsAndRestoresTheCursorBelow) {
    QGuiApplication::setOverrideCursor(Qt::CrossCursor);
    vek::ui::PushBusyCursor();
    vek::ui::PushBusyCursor();
    EXPECT_EQ(vek::ui::BusyCursorDepth(), 2);
    EXPECT_EQ(QGuiApplication::overrideCursor()->shape(), Qt::WaitCursor);
    vek::ui::PopBusyCursor();
    EXPECT_EQ(QGuiApplication::overrideCursor()->shape(), Qt::WaitCursor);
    vek::ui::PopBusyCursor();
    EXPECT_EQ(QGuiApplication::overrideCursor()->shape(), Qt::CrossCursor);
    // The depth is already zero here, while Qt's own stack still holds the cross cursor.
    vek::ui::PopBusyCursor();  // one pop too many leaves others' cursors alone
    ASSERT_NE(QGuiApplication::overrideCursor(), nullptr);
    EXPECT_EQ(QGuiApplication::overrideCursor()->shape(), Qt::CrossCursor);
    // Takes off the cross cursor set at the start, leaving the stack empty for later tests.
    QGuiApplication::restoreOverrideCursor();
    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
}

TEST(UiHooks, CoreLibrariesReachTheNoticeBox) {
    vek::ui::InstallUiHooks();
    SeenBox seen;
    ModalAnswers answers({RecordBox(seen)});
    vek::ShowNotice("Error in input file, \"=\" not found");
    EXPECT_EQ(seen.text, "Error in input file, \"=\" not found");
    EXPECT_EQ(seen.icon, QMessageBox::Critical);  // the readers' notices are errors
    // The hook is global, so it is cleared to keep later notices from opening a box.
    vek::SetNoticeHook({});
}

}  // namespace
