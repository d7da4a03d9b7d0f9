/*
 * Exercises the report window from both ends: lines come in through add or the addProc sink, from
 * the window's thread or a worker, and go out as text, rich text, PDF or print. The fixture gives
 * each test its own settings folder and a window already set up, and swaps the URL opener for a
 * recorder. File prompts and message boxes are answered by helper objects that must exist before a
 * command is triggered. Worker lines are queued, so a test has to process events until
 * hasPending() is false before it reads the document.
 */
#include <gtest/gtest.h>

#include <QAction>
#include <QDate>
#include <QDir>
#include <QFile>
#include <QLocale>
#include <QMenu>
#include <QMenuBar>
#include <QPrinter>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTest>
#include <QTextBlock>
#include <QTextDocumentFragment>
#include <QTextEdit>
#include <QTextList>
#include <QToolBar>

#include <thread>

#include "../report/PdfText.h"
#include "UiTestSupport.h"
#include "app/ui/Desktop.h"
#include "app/ui/ReportWindow.h"
#include "app/ui/WindowPlacement.h"
#include "core/EvekException.h"

namespace {

using vek::ui::ReportWindow;
using vek::uitest::ChooseFile;
using vek::uitest::ModalAnswers;
using vek::uitest::PromptAnswers;
using vek::uitest::TempSettings;

// A file that cannot be opened reads as empty. That cannot be mistaken for a saved empty report,
// which holds one line break.
QByteArray fileBytes(const QString& name) {
    QFile f(name);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// A failed ASSERT leaves only this helper; the calling test is marked as failed but runs on.
void writeFile(const QString& name, const QByteArray& data) {
    QFile f(name);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(data);
}

// Looks one level deep and compares the whole text, including ampersands and the blank before the
// dots. Each menu bar entry has to own a menu. Many callers use the result without a check, so a
// renamed item has to be renamed in those tests too.
QAction* menuAction(QMainWindow& w, const QString& text) {
    for (QAction* top : w.menuBar()->actions())
        for (QAction* a : top->menu()->actions())
            if (a->text() == text) return a;
    return nullptr;
}

// Buttons are found by their tool tip, which includes the shortcut where there is one; changing a
// shortcut text therefore breaks the lookup.
QAction* toolAction(QMainWindow& w, const QString& tip) {
    for (QToolBar* bar : w.findChildren<QToolBar*>())
        for (QAction* a : bar->actions())
            if (a->toolTip() == tip) return a;
    return nullptr;
}

class ReportWindowTest : public ::testing::Test {
protected:
    void SetUp() override {
        window_ = std::make_unique<ReportWindow>(&settings_.ini());
        window_->setup("vekWarp", "4.5.6", "2025", 16);
        // Returning true reports that a viewer took the file. With false the export opens a
        // message box, which would need an answer.
        vek::ui::SetOpenUrlHandler([this](const QUrl& url) {
            opened_.push_back(url);
            return true;
        });
    }
    // The handler is global and captures this fixture, so it must not outlive the test.
    void TearDown() override { vek::ui::SetOpenUrlHandler({}); }

    QTextDocument& doc() { return *window_->editor()->document(); }
    // Paragraphs are joined by line breaks, so the open empty paragraph that add leaves at the end
    // shows up as a last empty string.
    QStringList lines() { return doc().toPlainText().split('\n'); }
    QTextBlock block(int n) { return doc().findBlockByNumber(n); }
    // An empty paragraph has no fragment to ask, so its own character format is used. Otherwise
    // the first fragment speaks for the whole paragraph, which is enough for lines written in one
    // format.
    QTextCharFormat charFormatOf(const QTextBlock& b) {
        return b.begin().atEnd() ? b.charFormat() : b.begin().fragment().charFormat();
    }
    // Triggers the menu item; its file prompt gets fileName (empty: cancel),
    // the modal windows it opens get answers.
    void triggerMenu(const QString& text, const QString& fileName,
                     std::vector<std::function<void(QWidget*)>> answers = {}) {
        QAction* a = menuAction(*window_, text);
        ASSERT_NE(a, nullptr) << text.toStdString();
        // Counted before the vector is moved from below.
        const int expected = int(answers.size());
        PromptAnswers prompt([&](const vek::ui::FilePrompt&) { return fileName; });
        ModalAnswers modal(std::move(answers));
        a->trigger();
        // Holds in both directions: with no answers given, the command must not open any box,
        // which is how several tests show that no question was asked.
        EXPECT_EQ(modal.answered(), expected);
        ASSERT_EQ(prompt.filePrompts().size(), 1u) << text.toStdString();
        lastPrompt_ = prompt.filePrompts().front();
    }

    // Has to stay above window_: members are destroyed in reverse order, and the window was given
    // a pointer to this settings store.
    TempSettings settings_;
    std::unique_ptr<ReportWindow> window_;
    std::vector<QUrl> opened_;
    vek::ui::FilePrompt lastPrompt_;
};

TEST_F(ReportWindowTest, IsTheReportListingWindow) {
    EXPECT_EQ(window_->objectName(), "vekLstF");
    EXPECT_EQ(window_->windowTitle(), "Report listing");
    EXPECT_TRUE(vek::ui::FormExists("VEKLSTF"));
    const char* items[] = {"Open TXT file ...", "Open RT file ...", "Save TXT file ...", "Save RT file ...",
                           "Clear", "Print...", "Export to PDF ...", "E&xit", "Select all", "Cut", "Copy",
                           "Paste", "Contents", "&About..."};
    for (const char* item : items) EXPECT_NE(menuAction(*window_, item), nullptr) << item;
    const char* tips[] = {"Open (Ctrl+O)", "Save (Ctrl+S)", "Cut (Ctrl+X)", "Copy (Ctrl+C)", "Paste (Ctrl+V)",
                          "Undo (Ctrl+Z)", "Redo (Ctrl+Y)", "Bold (Ctrl+B)", "Italic (Ctrl+I)",
                          "Underline (Ctrl+U)", "Strikethrough", "Subscript", "Superscript", "Insert picture",
                          "Insert special character", "Insert bullet", "Start list", "Text color",
                          "Background color", "Align text left (Ctrl+L)", "Align center (Ctrl+E)",
                          "Align text right (Ctrl+R)", "Set hyperlink", "Increase indent", "Decrease indent"};
    for (const char* tip : tips) EXPECT_NE(toolAction(*window_, tip), nullptr) << tip;
}

TEST_F(ReportWindowTest, ClientAreaBelowTheMenuBarHasTheDesignedSize) {
    window_->show();
    // Sizes and positions of the toolbars and the editor are settled by the layout, so they are
    // read only once the window is on show.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window_.get()));
    const QWidget* menu = window_->menuBar();
    EXPECT_EQ(window_->width(), 702);
    // The menu bar is part of the main window's height, so it is taken off before comparing with
    // the designed 464.
    EXPECT_EQ(window_->height() - menu->height(), 464);
    // The toolbars sit between the menu bar and the editor, which fills the rest.
    const QWidget* editor = window_->editor();
    // Adding up the heights works because each toolbar has a row to itself; two side by side would
    // be counted twice.
    int toolbars = 0;
    for (QToolBar* bar : window_->findChildren<QToolBar*>()) toolbars += bar->height();
    // QRect's bottom() is the last row inside the rectangle, hence the minus one.
    EXPECT_EQ(editor->geometry().bottom(), window_->height() - 1);
    EXPECT_EQ(editor->y(), menu->height() + toolbars);
}

// The mark @H makes a heading only at the start of a line and only with text after it, so "@H"
// alone and "x@Hy" stay as they are. A heading loses its mark and gets an empty line above it.
TEST_F(ReportWindowTest, AddAppendsLinesAndHeadings) {
    struct Case {
        std::string line;
        QStringList added;  // the new lines, before the open last one
        int heading;        // index in added of the heading line, or -1
    } cases[] = {
        {"", {""}, -1},
        {"ab", {"ab"}, -1},
        {"@H", {"@H"}, -1},
        {"@Hx", {"", "x"}, 1},
        {"@HPrincipal warps", {"", "Principal warps"}, 1},
        {"  1     0.084213", {"  1     0.084213"}, -1},
        {"x@Hy", {"x@Hy"}, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        window_->add("before");
        // The last block is the open empty one that the next line goes into, so its number is the
        // index of the first new line. After "before" there are two blocks and first is 1; "@Hx"
        // then adds two more, which gives 1 + 2 + 1 = 4.
        const int first = doc().blockCount() - 1;
        vek::AddProc sink = window_->addProc();
        sink(c.line);
        ASSERT_EQ(doc().blockCount(), first + c.added.size() + 1);
        for (int i = 0; i < c.added.size(); ++i) {
            QTextBlock b = block(first + i);
            EXPECT_EQ(b.text(), c.added[i]);
            // Empty lines are checked for their text only.
            if (b.text().isEmpty()) continue;
            QTextCharFormat f = charFormatOf(b);
            EXPECT_EQ(f.fontFamilies().toStringList().value(0), "Courier New");
            EXPECT_EQ(f.fontPointSize(), i == c.heading ? 14 : 10);
            EXPECT_EQ(f.fontWeight() == QFont::Bold, i == c.heading);
        }
        EXPECT_EQ(block(doc().blockCount() - 1).text(), "");
    }
}

// The header goes below what is already there. It takes three lines, and after the rule the open
// line follows, so with one line of earlier text the rule is at index 3 and the open line at 4.
TEST_F(ReportWindowTest, HeaderNamesProgramVersionDateAndEndsWithARule) {
    window_->add("earlier text");
    window_->initialize();
    QStringList l = lines();
    ASSERT_GE(l.size(), 5);
    EXPECT_EQ(l[0], "earlier text");
    EXPECT_TRUE(l[1].startsWith("vekWarp")) << l[1].toStdString();
    EXPECT_TRUE(l[1].contains("2025"));
    EXPECT_TRUE(l[1].contains(ReportWindow::AuthorText()));
    QString date = QLocale().toString(QDate::currentDate(), QLocale::ShortFormat);
    // The time follows the blank and is not compared, as it changes from run to run.
    EXPECT_TRUE(l[2].startsWith("Program version: 4.5.6, Date/time: " + date + " ")) << l[2].toStdString();
    EXPECT_EQ(l[3], QString(74, '-'));
    EXPECT_EQ(l[4], "");
}

TEST_F(ReportWindowTest, ClearWritesASecondHeaderBelowTheText) {
    window_->initialize();
    window_->add("result line");
    menuAction(*window_, "Clear")->trigger();
    QStringList l = lines();
    EXPECT_EQ(l.count(QString(74, '-')), 2);
    EXPECT_EQ(l.indexOf("result line"), 3);
    EXPECT_GT(l.lastIndexOf(QString(74, '-')), 3);
}

TEST_F(ReportWindowTest, LinesFromAnotherThreadArriveInOrderInSlices) {
    const vek::AddProc sink = window_->addProc();
    std::thread worker([&] {
        // Every 500th line is a heading, so the mark has to survive the queue as well. That makes
        // six headings, from 0 to 2500.
        for (int i = 0; i < 3000; ++i) sink(i % 500 == 0 ? "@Hpart " + std::to_string(i) : std::to_string(i));
    });
    // The join processes no events, so the lines are still waiting when the worker has ended.
    worker.join();
    // Nothing is shown until the window's thread gets to it.
    EXPECT_TRUE(window_->hasPending());
    while (window_->hasPending()) QCoreApplication::processEvents();
    const QStringList l = lines();
    int next = 0;
    for (const QString& line : l) {
        const QString want = next % 500 == 0 ? QString("part %1").arg(next) : QString::number(next);
        // The expected number moves on only when its line is found, so a missing or misplaced line
        // stops the count short of 3000. The empty lines above headings match nothing and are
        // passed over.
        if (line == want) ++next;
    }
    EXPECT_EQ(next, 3000);
    EXPECT_EQ(l.size(), 3000 + 6 * 1 + 1);  // six headings add an empty line each; the document's first block
}

// Order has to hold across threads: 300 worker lines are waiting when the window's own thread adds
// something, and 100 more follow. The window's lines must land exactly between the two groups,
// whichever way they were added.
TEST_F(ReportWindowTest, LinesFromTheWindowThreadWaitBehindQueuedWorkerLines) {
    struct Case {
        const char* what;
        std::function<void(ReportWindow&)> addOnWindowThread;
        QStringList shown;  // patterns of the lines that adds, in order
    } cases[] = {
        {"add", [](ReportWindow& w) { w.add("window line"); }, {"window line"}},
        {"addProc", [](ReportWindow& w) { w.addProc()("window line"); }, {"window line"}},
        {"heading", [](ReportWindow& w) { w.add(QString("@Hwindow heading")); }, {"", "window heading"}},
        {"header", [](ReportWindow& w) { w.initialize(); },
         {"vekWarp, Copyright \\(C\\) 2025 .*", "Program version: 4\\.5\\.6, Date/time: .*", "-{74}"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ReportWindow w(&settings_.ini());
        w.setup("vekWarp", "4.5.6", "2025", 16);
        const vek::AddProc sink = w.addProc();
        // The thread is joined at once, so each call returns with its lines handed over but no
        // events processed.
        auto work = [&](int from, int to) {
            std::thread([&] {
                for (int i = from; i < to; ++i) sink("worker " + std::to_string(i));
            }).join();
        };
        work(0, 300);
        ASSERT_TRUE(w.hasPending());
        c.addOnWindowThread(w);
        // Queued behind, not shown by draining the backlog at once: the
        // slices keep the window repainting.
        EXPECT_TRUE(w.hasPending());
        work(300, 400);
        while (w.hasPending()) QCoreApplication::processEvents();

        const QStringList l = w.editor()->toPlainText().split('\n');
        // A heading, for example, shows two lines, so the document has 400 + 2 + 1 = 403, the last
        // being the open one.
        ASSERT_EQ(l.size(), 400 + c.shown.size() + 1);
        for (int i = 0; i < 300; ++i) ASSERT_EQ(l[i].toStdString(), "worker " + std::to_string(i));
        for (int j = 0; j < c.shown.size(); ++j) {
            // The patterns must match whole lines. They are expressions because the header holds a
            // date and time that cannot be written down beforehand.
            const QRegularExpression re(QRegularExpression::anchoredPattern(c.shown[j]));
            EXPECT_TRUE(re.match(l[300 + j]).hasMatch()) << l[300 + j].toStdString();
        }
        for (int i = 300; i < 400; ++i) ASSERT_EQ(l[c.shown.size() + i].toStdString(), "worker " + std::to_string(i));
        EXPECT_EQ(l.back(), "");

        // With nothing waiting, the window's own lines show at once again.
        w.add("at once");
        EXPECT_FALSE(w.hasPending());
        // The last block is the open empty line, so the text is in the one before it.
        EXPECT_EQ(w.editor()->document()->lastBlock().previous().text().toStdString(), "at once");
    }
}

// Saving ends each paragraph with a line break, the open last one included, so a report ends in
// two breaks and an empty document in one. Loading drops a single final break again, which is why
// text and file stay the same over repeated rounds. Text is written as UTF-8.
TEST_F(ReportWindowTest, PlainTextSaveAndReopen) {
    struct Case {
        const char* what;
        std::function<void(ReportWindow&)> fill;
        QByteArray saved;
    } cases[] = {
        {"empty document", [](ReportWindow&) {}, "\n"},
        {"report lines", [](ReportWindow& w) {
             w.add("first");
             w.add("@HHeading");
             w.add("  1  0.5");
         }, "first\n\nHeading\n  1  0.5\n\n"},
        {"typed text without final break", [](ReportWindow& w) { w.editor()->setPlainText("a\n\nb"); }, "a\n\nb\n"},
        {"non-ASCII", [](ReportWindow& w) { w.add("\xce\xb1 = 5 \xc2\xb0"); }, "\xce\xb1 = 5 \xc2\xb0\n\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ReportWindow w(&settings_.ini());
        c.fill(w);
        QString before = w.editor()->toPlainText();
        QString name = settings_.path("report.txt");
        w.saveText(name);
        EXPECT_EQ(fileBytes(name), c.saved);
        ReportWindow other(&settings_.ini());
        other.add("to be replaced");
        // loadText replaces unsaved lines without asking; the question belongs to the menu
        // command.
        other.loadText(name);
        EXPECT_EQ(other.editor()->toPlainText(), before);
        other.saveText(name);
        EXPECT_EQ(fileBytes(name), c.saved);  // stable over further rounds
    }
}

// Windows line ends count as one break, and a final break adds no empty line. The byte e9 followed
// by a blank is not valid UTF-8, so that file is read in the Windows code page instead, where 80
// is the euro sign.
TEST_F(ReportWindowTest, OpensTextFilesFromOtherSystems) {
    struct Case {
        QByteArray file;
        QString text;
    } cases[] = {
        {"a\r\nb\r\n", "a\nb"},
        {"no final break", "no final break"},
        {"caf\xe9 \x80", QString::fromUtf8("caf\u00e9 \u20ac")},  // code page 1252
        {"", ""},
    };
    for (const Case& c : cases) {
        QString name = settings_.path("in.txt");
        writeFile(name, c.file);
        window_->loadText(name);
        EXPECT_EQ(window_->editor()->toPlainText(), c.text) << c.file.toStdString();
        // This holds for the empty file too, where charFormatOf falls back on the format of the
        // empty paragraph.
        EXPECT_EQ(charFormatOf(doc().begin()).fontFamilies().toStringList().value(0), "Courier New");
    }
}

TEST_F(ReportWindowTest, RichTextSaveAndReopenKeepsHeadingsAndFormatting) {
    window_->initialize();
    window_->add("@HPrincipal warps");
    window_->add("  1    0.084213");
    QTextCursor c(&doc());
    c.movePosition(QTextCursor::End);
    // Starts from the format of ordinary lines, so that only colour and slant set the note apart.
    QTextCharFormat red = ReportWindow::LineFormat();
    red.setForeground(QColor(200, 0, 0));
    red.setFontItalic(true);
    // The note goes into the open last line, so it is the last block after loading.
    c.insertText("note", red);
    const QString before = doc().toPlainText();

    QString name = settings_.path("report.rtf");
    window_->saveRichText(name);
    ReportWindow other(&settings_.ini());
    other.loadRichText(name);
    QTextDocument& back = *other.editor()->document();
    EXPECT_EQ(back.toPlainText(), before);
    QTextBlock heading = back.findBlockByNumber(4);  // after the header and an empty line
    EXPECT_EQ(heading.text(), "Principal warps");
    EXPECT_EQ(charFormatOf(heading).fontPointSize(), 14);
    EXPECT_EQ(charFormatOf(heading).fontWeight(), QFont::Bold);
    QTextBlock line = heading.next();
    EXPECT_EQ(charFormatOf(line).fontPointSize(), 10);
    EXPECT_EQ(charFormatOf(line).fontFamilies().toStringList().value(0), "Courier New");
    QTextCharFormat note = charFormatOf(back.lastBlock());
    EXPECT_TRUE(note.fontItalic());
    EXPECT_EQ(note.foreground().color(), QColor(200, 0, 0));
}

// The content decides, not the file name: text without the rich text signature is refused even in
// a file called .rtf. The exception has to come before the document is touched. Saving into a
// folder that does not exist throws as well.
TEST_F(ReportWindowTest, NotRichTextIsRefusedAndTheReportStays) {
    window_->add("kept");
    QString name = settings_.path("fake.rtf");
    writeFile(name, "just text");
    EXPECT_THROW(window_->loadRichText(name), vek::EvekException);
    EXPECT_EQ(lines().front(), "kept");
    EXPECT_THROW(window_->saveText(settings_.path("no/such/folder/x.txt")), std::runtime_error);
}

TEST_F(ReportWindowTest, MenuCommandsAskForTheirFiles) {
    window_->add("menu line");
    // the default extension is added to a name given without one
    triggerMenu("Save TXT file ...", settings_.path("typed"));
    EXPECT_TRUE(lastPrompt_.save);
    EXPECT_EQ(lastPrompt_.defaultSuffix, "txt");
    // The second break comes from the open line after "menu line".
    EXPECT_EQ(fileBytes(settings_.path("typed.txt")), "menu line\n\n");
    triggerMenu("Save RT file ...", settings_.path("typed"));
    EXPECT_EQ(lastPrompt_.defaultSuffix, "rtf");
    EXPECT_TRUE(fileBytes(settings_.path("typed.rtf")).startsWith("{\\rtf1"));
    // the next prompt starts in the folder of the last file
    writeFile(settings_.path("other.txt"), "from file\n");
    // The report was saved just above, so opening a file asks nothing; triggerMenu would fail on
    // an unexpected box.
    triggerMenu("Open TXT file ...", settings_.path("other.txt"));
    EXPECT_FALSE(lastPrompt_.save);
    EXPECT_EQ(QDir(lastPrompt_.folder), QDir(settings_.path("")));
    EXPECT_EQ(doc().toPlainText(), "from file");
    triggerMenu("Open RT file ...", settings_.path("typed.rtf"));
    // Rich text brings the open last line back as a paragraph of its own, so the text ends with a
    // break, unlike "from file" above.
    EXPECT_EQ(doc().toPlainText(), "menu line\n");

    // cancelling leaves the document as it was and writes nothing
    triggerMenu("Open TXT file ...", "");
    triggerMenu("Export to PDF ...", "");
    EXPECT_EQ(doc().toPlainText(), "menu line\n");
    EXPECT_TRUE(opened_.empty());
    EXPECT_TRUE(QDir(settings_.path("")).entryList({"*.pdf"}, QDir::Files).isEmpty());
}

// The real dialogs, answered as a user does: a name typed into the name box.
TEST_F(ReportWindowTest, RealFileDialogsTakeTheTypedName) {
    window_->add("typed line");
    {
        // No PromptAnswers object is set here, so the command opens its own file dialog, and that
        // dialog is the one modal window to be answered.
        ModalAnswers answers({ChooseFile(settings_.path("typed"))});
        menuAction(*window_, "Save TXT file ...")->trigger();
        EXPECT_EQ(answers.answered(), 1);
    }
    EXPECT_EQ(fileBytes(settings_.path("typed.txt")), "typed line\n\n");
    {
        // the second dialog finds the name box with the focus, as a user does
        ModalAnswers answers({ChooseFile(settings_.path("typed"))});
        menuAction(*window_, "Save RT file ...")->trigger();
        EXPECT_EQ(answers.answered(), 1);
    }
    EXPECT_TRUE(fileBytes(settings_.path("typed.rtf")).startsWith("{\\rtf1"));
    // Emptied so that the text found after opening can only have come from the file.
    window_->editor()->clear();
    {
        ModalAnswers answers({ChooseFile(settings_.path("typed.txt"))});
        menuAction(*window_, "Open TXT file ...")->trigger();
        EXPECT_EQ(answers.answered(), 1);
    }
    EXPECT_EQ(doc().toPlainText(), "typed line\n");
    {
        // With no name given the dialog is still answered, but the document stays as it is.
        ModalAnswers answers({ChooseFile("")});
        menuAction(*window_, "Open RT file ...")->trigger();
        EXPECT_EQ(answers.answered(), 1);
    }
    EXPECT_EQ(doc().toPlainText(), "typed line\n");
}

using vek::pdftest::PdfPages;
using vek::pdftest::PdfPageObjects;

TEST_F(ReportWindowTest, ExportToPdfWritesNumberedPagesAndOpensTheFile) {
    window_->initialize();
    const int n = 300;
    for (int i = 1; i <= n; ++i) window_->add(QString("line %1").arg(i, 4, 10, QChar('0')).toStdString());
    QString name = settings_.path("report");
    triggerMenu("Export to PDF ...", name);
    name += ".pdf";
    ASSERT_EQ(opened_.size(), 1u);
    EXPECT_EQ(opened_[0], QUrl::fromLocalFile(name));
    QByteArray pdf = fileBytes(name);
    ASSERT_TRUE(pdf.startsWith("%PDF-"));
    const int pages = PdfPageObjects(name);
    EXPECT_GT(pages, 1);

    QStringList texts = PdfPages(name);
    // The checks so far need only the file itself; reading the text of the pages takes the
    // external pdftotext program.
    if (texts.isEmpty()) GTEST_SKIP() << "pdftotext not found";
    ASSERT_EQ(texts.size(), pages);
    static const QRegularExpression lineRe("line (\\d{4})");
    int expected = 1;
    std::vector<int> perPage;
    for (int p = 0; p < pages; ++p) {
        SCOPED_TRACE(p + 1);
        const QString& t = texts[p];
        EXPECT_TRUE(t.contains("vekWarp ver. " VEK_VERSION));
        EXPECT_TRUE(t.contains(QLocale().toString(QDate::currentDate(), QLocale::LongFormat)));
        // The page number is the last thing on the page. The word boundary keeps page 13 from
        // passing as page 3.
        EXPECT_TRUE(QRegularExpression(QString("\\b%1\\s*$").arg(p + 1)).match(t).hasMatch()) << t.right(80).toStdString();
        int count = 0;
        for (auto it = lineRe.globalMatch(t); it.hasNext();) {
            // The counter runs on across the pages, so a line lost or printed twice at a page
            // break throws off the numbers after it.
            EXPECT_EQ(it.next().captured(1).toInt(), expected++);  // every line once, in order
            ++count;
        }
        perPage.push_back(count);
    }
    EXPECT_EQ(expected, n + 1);
    // full pages hold the same number of lines: nothing is lost or repeated at page breaks
    for (int p = 1; p + 1 < pages; ++p) EXPECT_EQ(perPage[p], perPage[1]);
    EXPECT_GE(perPage[1], 40);
    EXPECT_LE(perPage[1], 90);
}

TEST_F(ReportWindowTest, ExportToPdfWithoutAViewerSaysWhereTheFileWent) {
    window_->initialize();
    // Replaces the fixture's recorder by one that still records but reports failure. The PDF has
    // to be written all the same, and the message box has to name its path.
    vek::ui::SetOpenUrlHandler([this](const QUrl& url) {
        opened_.push_back(url);
        return false;  // no program for PDF files
    });
    const QString name = settings_.path("report.pdf");
    vek::uitest::SeenBox seen;
    triggerMenu("Export to PDF ...", name, {vek::uitest::RecordBox(seen)});
    ASSERT_EQ(opened_.size(), 1u);
    EXPECT_TRUE(fileBytes(name).startsWith("%PDF-"));
    EXPECT_TRUE(seen.text.contains(QDir::toNativeSeparators(name))) << seen.text.toStdString();
    EXPECT_TRUE(seen.text.contains("No PDF viewer")) << seen.text.toStdString();
    EXPECT_EQ(seen.buttonCount, 1);
}

// A report with results not saved anywhere is not replaced without a
// question; the replacement is one edit, which undo takes back.
TEST_F(ReportWindowTest, OpeningAFileAsksBeforeReplacingResultsAndUndoBringsThemBack) {
    window_->initialize();
    window_->markSaved();
    EXPECT_FALSE(window_->unsaved());  // a header holds no results
    for (int i = 1; i <= 1100; ++i) window_->add(QString("result line %1").arg(i));
    window_->add("@HA heading");
    EXPECT_TRUE(window_->unsaved());
    const QString results = doc().toPlainText();
    const QString txt = settings_.path("other.txt");
    writeFile(txt, "another report\n");
    const QString rtf = settings_.path("other.rtf");
    {
        ReportWindow other(&settings_.ini());
        other.add("@Hrich text");
        // Saved from a window of its own, so the unsaved state of window_ is not affected.
        other.saveRichText(rtf);
    }
    for (const QString& menu : {QString("Open TXT file ..."), QString("Open RT file ...")}) {
        SCOPED_TRACE(menu.toStdString());
        const QString file = menu.contains("TXT") ? txt : rtf;
        vek::uitest::SeenBox asked;
        triggerMenu(menu, file, {vek::uitest::PressButton(QMessageBox::No, &asked)});
        EXPECT_TRUE(asked.text.startsWith("The report holds results that are not saved anywhere.")) << asked.text.toStdString();
        EXPECT_EQ(doc().toPlainText(), results);  // No keeps them
        triggerMenu(menu, file, {vek::uitest::PressButton(QMessageBox::Yes)});
        // The rich text file was made from a heading, so it has an empty line above and the open
        // line below.
        EXPECT_EQ(doc().toPlainText(), menu.contains("TXT") ? QString("another report") : QString("\nrich text\n"));
        EXPECT_FALSE(window_->unsaved());  // what it shows is in a file
        window_->editor()->undo();
        EXPECT_EQ(doc().toPlainText(), results);
        // The heading is a heading again.
        const QTextBlock heading = doc().findBlockByNumber(lines().indexOf("A heading"));
        EXPECT_EQ(charFormatOf(heading).fontPointSize(), ReportWindow::HeadingFormat().fontPointSize());
        EXPECT_TRUE(window_->unsaved());
    }
    // Saved, the next file replaces it without a question.
    window_->saveText(settings_.path("saved.txt"));
    EXPECT_FALSE(window_->unsaved());
    // Called without answers, so a question at this point would fail the count in triggerMenu.
    triggerMenu("Open TXT file ...", txt);
    EXPECT_EQ(doc().toPlainText(), "another report");
}

// Without a program for PDF files the desktop's opener fails only on its
// standard error: the export asks the desktop first and says where the file went.
TEST_F(ReportWindowTest, ExportToPdfKnowsWhenNoViewerIsInstalled) {
    if (QStandardPaths::findExecutable("xdg-mime").isEmpty()) GTEST_SKIP() << "xdg-mime not found";
    // Takes the fixture's recorder away, so that the window's own way of opening files is tested.
    vek::ui::SetOpenUrlHandler({});
    // A desktop without any program registered.
    const QByteArray dataDirs = qgetenv("XDG_DATA_DIRS"), dataHome = qgetenv("XDG_DATA_HOME"),
                     session = qgetenv("XDG_CURRENT_DESKTOP");
    // Both variables point to a folder that was never made, so no program registered there can be
    // found.
    qputenv("XDG_DATA_DIRS", settings_.path("none").toUtf8());
    qputenv("XDG_DATA_HOME", settings_.path("none").toUtf8());
    qunsetenv("XDG_CURRENT_DESKTOP");
    // The destructor puts the environment back however the test is left, including by a failed
    // ASSERT. A variable that was not set reads as empty; the two data variables are then put back
    // as empty, which the XDG base directory specification treats like not set, and the session
    // variable is left out.
    struct Restore {
        QByteArray dirs, home, session;
        ~Restore() {
            qputenv("XDG_DATA_DIRS", dirs);
            qputenv("XDG_DATA_HOME", home);
            if (!session.isEmpty()) qputenv("XDG_CURRENT_DESKTOP", session);
        }
    } restore{dataDirs, dataHome, session};
    window_->initialize();
    const QString name = settings_.path("report.pdf");
    vek::uitest::SeenBox seen;
    triggerMenu("Export to PDF ...", name, {vek::uitest::RecordBox(seen)});
    EXPECT_TRUE(fileBytes(name).startsWith("%PDF-"));
    EXPECT_TRUE(seen.text.contains("No PDF viewer")) << seen.text.toStdString();
    vek::ui::SetOpenUrlHandler([this](const QUrl& url) {
        opened_.push_back(url);
        return true;
    });
}

// exportPdf returns the number of pages, which is compared with the page objects in the file.
// Printing the same document has to break into the same number.
TEST_F(ReportWindowTest, ShortReportIsOnePageAndPrinterPagesMatchThePdf) {
    window_->initialize();
    window_->add("one line");
    EXPECT_EQ(window_->exportPdf(settings_.path("short.pdf")), 1);
    EXPECT_EQ(PdfPageObjects(settings_.path("short.pdf")), 1);

    // Each heading takes two lines, so this adds 300 lines in the larger type.
    for (int i = 0; i < 150; ++i) window_->add("@Hheading " + std::to_string(i));
    const int pdfPages = window_->exportPdf(settings_.path("long.pdf"));
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(settings_.path("printed.pdf"));
    // The page counts can only be compared on equal paper, so the size is set instead of being
    // left to the printer's default.
    printer.setPageSize(QPageSize(QPageSize::A4));
    window_->printOn(printer);
    EXPECT_GT(pdfPages, 5);
    EXPECT_EQ(PdfPageObjects(settings_.path("printed.pdf")), pdfPages);
}

// The last four stored numbers are left, top, right and bottom, not a width and height: 30 + 640 =
// 670 and 40 + 480 = 520. A new window on the same settings reads them back when it is
// constructed.
TEST_F(ReportWindowTest, ClosingHidesAndSavesThePlacement) {
    window_->setGeometry(30, 40, 640, 480);
    window_->show();
    EXPECT_TRUE(window_->close());
    EXPECT_FALSE(window_->isVisible());
    EXPECT_TRUE(vek::ui::FormExists("vekLstF"));
    EXPECT_EQ(settings_.ini().ReadString("WinPos", "vekLstF", ""), "0 1 -1 -1 -1 -1 30 40 670 520");

    ReportWindow again(&settings_.ini());
    EXPECT_EQ(again.geometry(), QRect(30, 40, 640, 480));
}

TEST_F(ReportWindowTest, ExitOnlyHides) {
    window_->show();
    menuAction(*window_, "E&xit")->trigger();
    EXPECT_FALSE(window_->isVisible());
    // The window object outlives the exit command and goes on taking lines.
    window_->add("still usable");
    EXPECT_TRUE(lines().contains("still usable"));
}

TEST_F(ReportWindowTest, FormatButtonsApplyToTheSelection) {
    struct Case {
        const char* tip;
        std::function<bool(const QTextCharFormat&)> holds;
    } cases[] = {
        {"Bold (Ctrl+B)", [](auto& f) { return f.fontWeight() == QFont::Bold; }},
        {"Italic (Ctrl+I)", [](auto& f) { return f.fontItalic(); }},
        {"Underline (Ctrl+U)", [](auto& f) { return f.fontUnderline(); }},
        {"Strikethrough", [](auto& f) { return f.fontStrikeOut(); }},
        {"Subscript", [](auto& f) { return f.verticalAlignment() == QTextCharFormat::AlignSubScript; }},
        {"Superscript", [](auto& f) { return f.verticalAlignment() == QTextCharFormat::AlignSuperScript; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.tip);
        window_->editor()->clear();
        window_->add("alpha beta gamma");
        QTextCursor sel(&doc());
        // In "alpha beta gamma" the positions 6 to 10 enclose "beta".
        sel.setPosition(6);
        sel.setPosition(10, QTextCursor::KeepAnchor);
        window_->editor()->setTextCursor(sel);
        toolAction(*window_, c.tip)->trigger();
        auto at = [&](int pos) {
            QTextCursor x(&doc());
            x.setPosition(pos);
            // A cursor reports the format of the character before it, so 8 tests a letter within
            // "beta", 3 one in "alpha" and 14 one in "gamma".
            return x.charFormat();
        };
        EXPECT_TRUE(c.holds(at(8)));
        EXPECT_FALSE(c.holds(at(3)));
        EXPECT_FALSE(c.holds(at(14)));
        // The button has to show the state of the selection, as the next press switches the format
        // off again.
        EXPECT_TRUE(toolAction(*window_, c.tip)->isChecked());
        toolAction(*window_, c.tip)->trigger();  // again: off
        EXPECT_FALSE(c.holds(at(8)));
    }
}

TEST_F(ReportWindowTest, ParagraphButtonsChangeTheCurrentParagraph) {
    window_->add("first");
    window_->add("second");
    QTextCursor c(&doc());
    // A cursor within "first" and no selection: the buttons act on the paragraph that holds the
    // cursor.
    c.setPosition(2);
    window_->editor()->setTextCursor(c);
    auto first = [&] { return doc().begin(); };

    toolAction(*window_, "Align center (Ctrl+E)")->trigger();
    EXPECT_TRUE(first().blockFormat().alignment() & Qt::AlignHCenter);
    toolAction(*window_, "Align text right (Ctrl+R)")->trigger();
    EXPECT_TRUE(first().blockFormat().alignment() & Qt::AlignRight);
    toolAction(*window_, "Align text left (Ctrl+L)")->trigger();
    EXPECT_TRUE(first().blockFormat().alignment() & Qt::AlignLeft);

    toolAction(*window_, "Increase indent")->trigger();
    toolAction(*window_, "Increase indent")->trigger();
    EXPECT_EQ(first().blockFormat().indent(), 2);
    toolAction(*window_, "Decrease indent")->trigger();
    toolAction(*window_, "Decrease indent")->trigger();
    // One step more than was added, since the indent must stop at 0 and not go negative.
    toolAction(*window_, "Decrease indent")->trigger();
    EXPECT_EQ(first().blockFormat().indent(), 0);

    toolAction(*window_, "Insert bullet")->trigger();
    ASSERT_NE(first().textList(), nullptr);
    EXPECT_EQ(first().textList()->format().style(), QTextListFormat::ListDisc);
    EXPECT_EQ(first().next().textList(), nullptr);
    // Pressed on a bullet list, this turns it into a numbered one; pressed again on a numbered
    // list, it takes the paragraph out of the list and leaves its text alone.
    toolAction(*window_, "Start list")->trigger();
    ASSERT_NE(first().textList(), nullptr);
    EXPECT_EQ(first().textList()->format().style(), QTextListFormat::ListDecimal);
    toolAction(*window_, "Start list")->trigger();
    EXPECT_EQ(first().textList(), nullptr);
    EXPECT_EQ(first().text(), "first");
}

// The click is a real mouse event at a spot computed from the text layout, so the window is sized
// and shown first.
TEST_F(ReportWindowTest, AClickOnAHyperlinkOpensItsAddress) {
    window_->resize(600, 400);
    window_->show();
    window_->add("see");
    QTextCursor c(&doc());
    c.movePosition(QTextCursor::End);
    QTextCharFormat link = ReportWindow::LineFormat();
    link.setAnchor(true);
    link.setAnchorHref("https://example.org/vek");
    c.insertText("the web page", link);
    QTextCursor inLink(&doc());
    // The link text starts the last line, so four characters on is the start of "web", well inside
    // the link.
    inLink.setPosition(doc().lastBlock().position() + 4);
    QPoint at = window_->editor()->cursorRect(inLink).center();
    // cursorRect gives viewport coordinates, so the click goes to the viewport and not to the
    // editor.
    QTest::mouseClick(window_->editor()->viewport(), Qt::LeftButton, {}, at);
    ASSERT_EQ(opened_.size(), 1u);
    EXPECT_EQ(opened_[0], QUrl("https://example.org/vek"));

    QTextCursor plain(&doc());
    plain.setPosition(1);
    QTest::mouseClick(window_->editor()->viewport(), Qt::LeftButton, {}, window_->editor()->cursorRect(plain).center());
    // Position 1 lies in "see", which is plain text, so the count must stay at one.
    EXPECT_EQ(opened_.size(), 1u);
}

}  // namespace
