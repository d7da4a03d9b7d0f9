// The one seam through which windows ask for files and colours, and the
// watch that keeps a modal window from hanging a test.
#include <gtest/gtest.h>
#include <gtest/gtest-spi.h>

#include <QDialog>
#include <QFileDialog>

#include "UiTestSupport.h"
#include "app/ui/SystemDialogs.h"

namespace {

using namespace vek::ui;
using vek::uitest::ModalAnswers;
using vek::uitest::PromptAnswers;

TEST(SystemDialogs, PromptsAreAnsweredInsteadOfTheDialogs) {
    PromptAnswers answers([](const FilePrompt& p) { return p.save ? QString("/x/report") : QString("/x/in.vek"); },
                          [](const ColourPrompt&) { return QColor(1, 2, 3); });
    QString filter;
    // A name without extension gets the default suffix, as from the dialog.
    EXPECT_EQ(SaveFileName(nullptr, "Save", "/x", "Text (*.txt);;Rich text (*.rtf)", &filter, "txt"), "/x/report.txt");
    EXPECT_EQ(filter, "Text (*.txt)");
    EXPECT_EQ(SaveFileName(nullptr, "Save", "/x", "Any (*)"), "/x/report");
    EXPECT_EQ(OpenFileName(nullptr, "Open file", "/y", "VEK files (*.vek)"), "/x/in.vek");
    EXPECT_EQ(ChooseColour(Qt::red, nullptr, "Text color", false), QColor(1, 2, 3));

    ASSERT_EQ(answers.filePrompts().size(), 3u);
    const FilePrompt& open = answers.filePrompts()[2];
    EXPECT_FALSE(open.save);
    EXPECT_EQ(open.title, "Open file");
    EXPECT_EQ(open.folder, "/y");
    EXPECT_EQ(open.filter, "VEK files (*.vek)");
    ASSERT_EQ(answers.colourPrompts().size(), 1u);
    EXPECT_EQ(answers.colourPrompts()[0].initial, QColor(Qt::red));
    EXPECT_EQ(answers.colourPrompts()[0].title, "Text color");
    EXPECT_FALSE(answers.colourPrompts()[0].nativeDialog);
}

TEST(SystemDialogs, ACancelledPromptGivesNothing) {
    PromptAnswers answers([](const FilePrompt&) { return QString(); });
    QString filter = "kept";
    EXPECT_TRUE(SaveFileName(nullptr, "Save", "/x", "Text (*.txt)", &filter, "txt").isEmpty());
    EXPECT_EQ(filter, "kept");
    EXPECT_TRUE(OpenFileName(nullptr, "Open", "/x", "Any (*)").isEmpty());
    EXPECT_FALSE(ChooseColour(Qt::red, nullptr).isValid());
}

// A handler that leaves its dialog open, and a dialog nobody answers: each
// fails the test and is closed, instead of waiting forever.
TEST(ModalAnswersWatch, ADialogLeftOpenFailsTheTestAndIsClosed) {
    struct Case {
        const char* what;
        std::vector<std::function<void(QWidget*)>> handlers;
        const char* failure;
    };
    Case cases[] = {
        {"answered but left open", {[](QWidget*) {}}, "still open"},
        {"no answer left", {}, "no answer for"},
    };
    for (Case& c : cases) {
        SCOPED_TRACE(c.what);
        testing::TestPartResultArray failures;
        int result = -1;
        {
            testing::ScopedFakeTestPartResultReporter reporter(
                testing::ScopedFakeTestPartResultReporter::INTERCEPT_ONLY_CURRENT_THREAD, &failures);
            ModalAnswers answers(std::move(c.handlers), std::chrono::milliseconds(200));
            QDialog dialog;
            dialog.setWindowTitle("Left open");
            dialog.setModal(true);
            result = dialog.exec();
        }
        EXPECT_EQ(result, QDialog::Rejected);
        ASSERT_EQ(failures.size(), 1);
        const std::string message = failures.GetTestPartResult(0).message();
        EXPECT_NE(message.find(c.failure), std::string::npos) << message;
        EXPECT_NE(message.find("\"Left open\""), std::string::npos) << message;
    }
}

// The real file dialog answered by typing, whatever has the focus: the
// name box with the focus is where selectFile() would not reach.
TEST(ModalAnswersWatch, TypedNamesReachTheRealFileDialogWithTheFocusInItsNameBox) {
    QTemporaryDir dir;
    QFileDialog dialog(nullptr, "Save", dir.path(), "Text (*.txt)");
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setDefaultSuffix("txt");
    ModalAnswers answers({[](QWidget* w) {
        w->findChild<QWidget*>("fileNameEdit")->setFocus();
        vek::uitest::ChooseFile("first")(w);
    }});
    ASSERT_EQ(dialog.exec(), QDialog::Accepted);
    EXPECT_EQ(answers.answered(), 1);
    ASSERT_EQ(dialog.selectedFiles().size(), 1);
    EXPECT_EQ(dialog.selectedFiles().front(), QDir(dir.path()).filePath("first.txt"));
}

}  // namespace
