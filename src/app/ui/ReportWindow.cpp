/*
 * Shows program output as an editable rich text report that can be loaded, saved, printed and
 * exported to PDF. Result lines come in through add and post, from any thread: post shows a line
 * at once or puts it in a queue guarded by a mutex, which the window thread empties in short
 * slices. Loading builds a separate document first and swaps its content in as a single edit, so
 * undo can bring the old report back. The document's modified flag records whether results are
 * unsaved; saving, exporting and loading clear it.
 */
#include "ReportWindow.h"

#include <QActionGroup>
#include <QApplication>
#include <QCloseEvent>
#include <QColorDialog>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QImageReader>
#include <QInputDialog>
#include <QLocale>
#include <QMenu>
#include <QMenuBar>
#include <QMouseEvent>
#include <QPrintDialog>
#include <QPrinter>
#include <QStringDecoder>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocumentFragment>
#include <QTextDocument>
#include <QTextEdit>
#include <QTextList>
#include <QToolBar>
#include <QToolButton>

#include <QElapsedTimer>
#include <QThread>

#include <stdexcept>

#include "AboutBox.h"
#include "Desktop.h"
#include "GlyphIcons.h"
#include "HelpWindow.h"
#include "Messages.h"
#include "SystemDialogs.h"
#include "WindowPlacement.h"
#include "app/report/Cp1252.h"
#include "io/FileWriter.h"
#include "app/report/ReportPdf.h"
#include "app/report/RtfReader.h"
#include "app/report/RtfWriter.h"

namespace vek::ui {

namespace {

const QString kTxtFilter = QStringLiteral("TXT files (*.txt)");
const QString kRtFilter = QStringLiteral("RT files (*.rtf)");
const QString kPdfFilter = QStringLiteral("PDF files (*.pdf)");
const QString kLineFont = QStringLiteral("Courier New");

QFont lineFont() {
    QFont f(kLineFont);
    // If the named font is not installed, the hint makes Qt look for another typewriter face, so
    // that columns padded with blanks still line up.
    f.setStyleHint(QFont::TypeWriter);
    f.setPointSize(10);
    return f;
}

// Reads the file as raw bytes, leaving the decoding to the caller. A file that cannot be opened
// throws, and the commands wrapped in Guarded turn that into a message box.
QByteArray readAll(const QString& fileName) {
    QFile f(fileName);
    if (!f.open(QIODevice::ReadOnly))
        throw std::runtime_error("Cannot open file \"" + fileName.toStdString() + "\"");
    return f.readAll();
}

// Like every output of the program: whole or not at all, never replacing a
// device or a FIFO.
void writeAll(const QString& fileName, const QByteArray& data) {
    // The size goes along with the pointer, so a zero byte inside the data does not cut it short.
    WriteFileAtomically(fileName.toStdString(), std::string_view(data.constData(), static_cast<std::size_t>(data.size())));
}

// Text files written by this program are UTF-8; older ones may be in the
// Windows code page.
QString decodeText(const QByteArray& data) {
    // The whole file is tried as UTF-8 first, and one invalid sequence sends all of it through the
    // code page instead. A lone byte 0xE9 before a plain letter, for example, is an error in UTF-8
    // but "é" in the code page. The partly decoded text is thrown away before the second pass.
    QStringDecoder utf8(QStringDecoder::Utf8);
    QString s = utf8.decode(data);
    if (!utf8.hasError()) return s;
    s.clear();
    for (char b : data) s += Cp1252ToUnicode(static_cast<unsigned char>(b));
    return s;
}

const struct {
    QChar ch;
    const char* name;
} kSpecialChars[] = {
    {QChar(0x00B1), "plus-minus"}, {QChar(0x00D7), "multiplication"}, {QChar(0x00F7), "division"},
    {QChar(0x00B0), "degree"},     {QChar(0x00B5), "micro"},          {QChar(0x00B2), "superscript two"},
    {QChar(0x00B3), "superscript three"}, {QChar(0x2248), "almost equal"}, {QChar(0x2260), "not equal"},
    {QChar(0x2264), "less or equal"}, {QChar(0x2265), "greater or equal"}, {QChar(0x221A), "square root"},
    {QChar(0x2211), "sum"},        {QChar(0x03B1), "alpha"},          {QChar(0x03B2), "beta"},
    {QChar(0x03BB), "lambda"},     {QChar(0x03C0), "pi"},             {QChar(0x03C3), "sigma"},
    {QChar(0x2192), "arrow"},      {QChar(0x2022), "bullet"},         {QChar(0x00A9), "copyright"},
    {QChar(0x00A7), "section"},    {QChar(0x2013), "en dash"},        {QChar(0x2014), "em dash"},
};

}  // namespace

QString ReportWindow::AuthorText() { return QStringLiteral("the vekWarp authors"); }

// FontPropertiesAll sets every font property explicitly, not just those that differ from a
// default, so a line written in this format takes no italics or underline from its surroundings.
QTextCharFormat ReportWindow::LineFormat() {
    QTextCharFormat f;
    f.setFont(lineFont(), QTextCharFormat::FontPropertiesAll);
    f.setFontWeight(QFont::Normal);
    return f;
}

QTextCharFormat ReportWindow::HeadingFormat() {
    QTextCharFormat f = LineFormat();
    f.setFontPointSize(14);
    f.setFontWeight(QFont::Bold);
    return f;
}

// The editor has to exist before the menus and toolbars are built, because both connect their
// commands to it. The default size is set before the stored placement is restored, so that the
// stored one has the last word.
ReportWindow::ReportWindow(TIniFile* settings, QWidget* parent) : QMainWindow(parent), settings_(settings) {
    setObjectName(QStringLiteral("vekLstF"));
    setWindowTitle(QStringLiteral("Report listing"));
    setWindowFlag(Qt::Window);

    editor_ = new QTextEdit(this);
    editor_->setObjectName(QStringLiteral("reportEditor"));
    editor_->setAcceptRichText(true);
    editor_->setFont(lineFont());
    editor_->document()->setDefaultFont(lineFont());
    editor_->setCurrentCharFormat(LineFormat());
    // Paper stays white with black ink in every window style.
    editor_->setStyleSheet(QStringLiteral(
        "QTextEdit#reportEditor { background-color: #ffffff; color: #000000;"
        " selection-background-color: #3a78b0; selection-color: #ffffff; }"));
    // Mouse events of a text edit arrive at its viewport, so the filter for links is installed
    // there. Without mouse tracking, moves would be reported only while a button is held, and the
    // cursor could not change when hovering over a link.
    editor_->viewport()->installEventFilter(this);
    editor_->viewport()->setMouseTracking(true);
    setCentralWidget(editor_);

    buildMenus();
    buildToolBars();
    // Connected only after buildToolBars: syncFormatActions tests boldAct_ alone and then uses the
    // other format and alignment actions as well.
    connect(editor_, &QTextEdit::currentCharFormatChanged, this, [this] { syncFormatActions(); });
    connect(editor_, &QTextEdit::cursorPositionChanged, this, [this] { syncFormatActions(); });

    // The designed client area lies below the menu bar: the toolbars and the editor.
    resize(702, 464 + menuBar()->sizeHint().height());
    RestoreWinPos(this, settings_, "vekLstF");
}

void ReportWindow::buildMenus() {
    QMenu* file = menuBar()->addMenu(QStringLiteral("&File"));
    file->addAction(QStringLiteral("Open TXT file ..."), this, Guarded([this] { openTxtFile(); }));
    file->addAction(QStringLiteral("Open RT file ..."), this, Guarded([this] { openRtFile(); }));
    file->addSeparator();
    file->addAction(QStringLiteral("Save TXT file ..."), this, Guarded([this] { saveTxtFile(); }));
    file->addAction(QStringLiteral("Save RT file ..."), this, Guarded([this] { saveRtFile(); }));
    file->addSeparator();
    file->addAction(QStringLiteral("Clear"), this, Guarded([this] { clearReport(); }));
    file->addSeparator();
    file->addAction(QStringLiteral("Print..."), this, Guarded([this] { printReport(); }));
    file->addAction(QStringLiteral("Export to PDF ..."), this, Guarded([this] { exportToPdf(); }));
    file->addSeparator();
    file->addAction(QStringLiteral("E&xit"), this, &QWidget::close);

    QMenu* edit = menuBar()->addMenu(QStringLiteral("&Edit"));
    // The edit commands go straight to the editor's own slots, so its selection and undo handling
    // apply without further code here.
    edit->addAction(QStringLiteral("Select all"), editor_, &QTextEdit::selectAll);
    edit->addAction(QStringLiteral("Cut"), editor_, &QTextEdit::cut);
    edit->addAction(QStringLiteral("Copy"), editor_, &QTextEdit::copy);
    edit->addAction(QStringLiteral("Paste"), editor_, &QTextEdit::paste);

    QMenu* help = menuBar()->addMenu(QStringLiteral("&Help"));
    help->addAction(QStringLiteral("Contents"), this, [] { ShowHelpContents(); });
    help->addAction(QStringLiteral("&About..."), this, Guarded([this] { showAbout(); }));

    // This action sits in no menu; adding it to the window is what makes its shortcut work. The
    // topic is read when the key is pressed, so a later call of setup still takes effect.
    auto* f1 = new QAction(this);
    f1->setShortcut(QKeySequence::HelpContents);
    connect(f1, &QAction::triggered, this, [this] { ShowHelpTopic(helpTopic_); });
    addAction(f1);
}

void ReportWindow::buildToolBars() {
    // Makes one toolbar button whose tip doubles as the action's text. The slot is stored by value
    // inside Guarded, so it outlives this function, and an exception from it ends in a message
    // box.
    auto action = [this](QToolBar* bar, Glyph glyph, const char* tip, const QKeySequence& key, auto slot) {
        QAction* a = bar->addAction(GlyphIcon(glyph), QString::fromUtf8(tip));
        a->setToolTip(QString::fromUtf8(tip));
        if (!key.isEmpty()) a->setShortcut(key);
        connect(a, &QAction::triggered, this, Guarded(slot));
        return a;
    };
    // Like action, but checkable. The slots hang on triggered, which Qt emits for a user's click
    // or shortcut but not for setChecked; syncFormatActions can therefore update the buttons
    // without applying a format again. When a slot runs, isChecked already gives the new state.
    auto toggle = [&](QToolBar* bar, Glyph glyph, const char* tip, const QKeySequence& key, auto slot) {
        QAction* a = action(bar, glyph, tip, key, slot);
        a->setCheckable(true);
        return a;
    };

    QToolBar* edit = addToolBar(QStringLiteral("Edit"));
    edit->setObjectName(QStringLiteral("editToolBar"));
    edit->setMovable(false);
    edit->setIconSize(QSize(16, 16));
    action(edit, Glyph::Open, "Open (Ctrl+O)", QKeySequence(QStringLiteral("Ctrl+O")), [this] { openAnyFile(); });
    action(edit, Glyph::Save, "Save (Ctrl+S)", QKeySequence(QStringLiteral("Ctrl+S")), [this] { saveAnyFile(); });
    edit->addSeparator();
    // Cut, copy, paste, undo and redo are given no shortcut: the text editor handles these keys
    // itself, and the tips merely mention them.
    action(edit, Glyph::Cut, "Cut (Ctrl+X)", {}, [this] { editor_->cut(); });
    action(edit, Glyph::Copy, "Copy (Ctrl+C)", {}, [this] { editor_->copy(); });
    action(edit, Glyph::Paste, "Paste (Ctrl+V)", {}, [this] { editor_->paste(); });
    edit->addSeparator();
    QAction* undo = action(edit, Glyph::Undo, "Undo (Ctrl+Z)", {}, [this] { editor_->undo(); });
    QAction* redo = action(edit, Glyph::Redo, "Redo (Ctrl+Y)", {}, [this] { editor_->redo(); });
    // undoAvailable and redoAvailable report changes, so the buttons need a starting state of
    // their own: a new editor has nothing to undo or redo.
    undo->setEnabled(false);
    redo->setEnabled(false);
    connect(editor_, &QTextEdit::undoAvailable, undo, &QAction::setEnabled);
    connect(editor_, &QTextEdit::redoAvailable, redo, &QAction::setEnabled);

    addToolBarBreak();
    QToolBar* fmt = addToolBar(QStringLiteral("Format"));
    fmt->setObjectName(QStringLiteral("formatToolBar"));
    fmt->setMovable(false);
    fmt->setIconSize(QSize(16, 16));
    // Each of these handlers fills in a single property, and mergeFormat leaves the rest of the
    // text's format alone. Bold on italic text thus gives bold italic.
    boldAct_ = toggle(fmt, Glyph::Bold, "Bold (Ctrl+B)", QKeySequence(QStringLiteral("Ctrl+B")), [this] {
        QTextCharFormat f;
        f.setFontWeight(boldAct_->isChecked() ? QFont::Bold : QFont::Normal);
        mergeFormat(f);
    });
    italicAct_ = toggle(fmt, Glyph::Italic, "Italic (Ctrl+I)", QKeySequence(QStringLiteral("Ctrl+I")), [this] {
        QTextCharFormat f;
        f.setFontItalic(italicAct_->isChecked());
        mergeFormat(f);
    });
    underlineAct_ = toggle(fmt, Glyph::Underline, "Underline (Ctrl+U)", QKeySequence(QStringLiteral("Ctrl+U")), [this] {
        QTextCharFormat f;
        f.setFontUnderline(underlineAct_->isChecked());
        mergeFormat(f);
    });
    strikeAct_ = toggle(fmt, Glyph::Strikethrough, "Strikethrough", {}, [this] {
        QTextCharFormat f;
        f.setFontStrikeOut(strikeAct_->isChecked());
        mergeFormat(f);
    });
    // Subscript and superscript are two values of the same property, so switching one on replaces
    // the other. Switching either off returns to the normal baseline.
    subAct_ = toggle(fmt, Glyph::Subscript, "Subscript", {}, [this] {
        QTextCharFormat f;
        f.setVerticalAlignment(subAct_->isChecked() ? QTextCharFormat::AlignSubScript : QTextCharFormat::AlignNormal);
        mergeFormat(f);
    });
    superAct_ = toggle(fmt, Glyph::Superscript, "Superscript", {}, [this] {
        QTextCharFormat f;
        f.setVerticalAlignment(superAct_->isChecked() ? QTextCharFormat::AlignSuperScript
                                                      : QTextCharFormat::AlignNormal);
        mergeFormat(f);
    });
    fmt->addSeparator();
    action(fmt, Glyph::Picture, "Insert picture", {}, [this] { insertPicture(); });

    auto* specialMenu = new QMenu(this);
    for (const auto& sc : kSpecialChars) {
        QAction* a = specialMenu->addAction(QString(sc.ch) + QStringLiteral("   ") + QString::fromLatin1(sc.name));
        // The character is copied for the lambda, which runs long after the loop has ended.
        QChar ch = sc.ch;
        connect(a, &QAction::triggered, this, [this, ch] { editor_->insertPlainText(QString(ch)); });
    }
    QAction* special = fmt->addAction(GlyphIcon(Glyph::SpecialChar), QStringLiteral("Insert special character"));
    special->setMenu(specialMenu);
    // The action has no handler of its own, only a menu. InstantPopup makes a plain click open
    // that menu.
    if (auto* b = qobject_cast<QToolButton*>(fmt->widgetForAction(special))) b->setPopupMode(QToolButton::InstantPopup);

    action(fmt, Glyph::Bullet, "Insert bullet", {}, [this] { toggleList(QTextListFormat::ListDisc); });
    action(fmt, Glyph::NumberedList, "Start list", {}, [this] { toggleList(QTextListFormat::ListDecimal); });
    fmt->addSeparator();
    action(fmt, Glyph::TextColor, "Text color", {}, [this] { chooseColour(false); });
    action(fmt, Glyph::BackgroundColor, "Background color", {}, [this] { chooseColour(true); });
    fmt->addSeparator();
    // An action group is exclusive by default, so checking one alignment unchecks the other two;
    // syncFormatActions relies on this. AlignAbsolute keeps left and right literal, where Qt would
    // otherwise mirror them in right-to-left paragraphs.
    auto* align = new QActionGroup(this);
    alignLeftAct_ = toggle(fmt, Glyph::AlignLeft, "Align text left (Ctrl+L)", QKeySequence(QStringLiteral("Ctrl+L")),
                           [this] { editor_->setAlignment(Qt::AlignLeft | Qt::AlignAbsolute); });
    alignCenterAct_ = toggle(fmt, Glyph::AlignCenter, "Align center (Ctrl+E)", QKeySequence(QStringLiteral("Ctrl+E")),
                             [this] { editor_->setAlignment(Qt::AlignHCenter); });
    alignRightAct_ = toggle(fmt, Glyph::AlignRight, "Align text right (Ctrl+R)", QKeySequence(QStringLiteral("Ctrl+R")),
                            [this] { editor_->setAlignment(Qt::AlignRight | Qt::AlignAbsolute); });
    for (QAction* a : {alignLeftAct_, alignCenterAct_, alignRightAct_}) align->addAction(a);
    fmt->addSeparator();
    action(fmt, Glyph::Hyperlink, "Set hyperlink", {}, [this] { setHyperlink(); });
    action(fmt, Glyph::IndentMore, "Increase indent", {}, [this] { changeIndent(+1); });
    action(fmt, Glyph::IndentLess, "Decrease indent", {}, [this] { changeIndent(-1); });
    syncFormatActions();
}

// Only stores the values. Name, version and year are used by initialize when it writes the header
// lines, so setup has to come before it.
void ReportWindow::setup(const QString& programName, const QString& version, const QString& copyYear, int helpTopic) {
    programName_ = programName;
    version_ = version;
    helpTopic_ = helpTopic;
    copyYear_ = copyYear;
}

// Writes at the end of the document with a cursor of its own, wherever the user's cursor stands.
// The block inserted afterwards is the empty paragraph that the next line fills; it starts in
// LineFormat, so a heading's size and weight do not carry over. Empty text gives a blank line.
void ReportWindow::append(const QString& text, const QTextCharFormat& format) {
    QTextCursor c(editor_->document());
    c.movePosition(QTextCursor::End);
    if (!text.isEmpty()) c.insertText(text, format);
    c.insertBlock(QTextBlockFormat(), LineFormat());
}

void ReportWindow::initialize() {
    QLocale loc;
    // A long time format such as "HH:mm:ss t" leaves a blank at its end once the t is removed;
    // trimmed() takes it off the finished text below.
    QString timeFormat = loc.timeFormat(QLocale::LongFormat);
    timeFormat.remove(QLatin1Char('t'));  // the zone name is not part of a time
    QDateTime now = QDateTime::currentDateTime();
    post({programName_ + QStringLiteral(", Copyright (C) ") + copyYear_ + ' ' + AuthorText()});
    post({QStringLiteral("Program version: ") + version_ + QStringLiteral(", ") + QStringLiteral("Date/time: %1 %2")
              .arg(loc.toString(now.date(), QLocale::ShortFormat), now.time().toString(timeFormat).trimmed())});
    editor_->document()->setDefaultFont(lineFont());
    editor_->setCurrentCharFormat(LineFormat());
    post({QString(74, QLatin1Char('-'))});
}

// A line starting with "@H" is a heading and loses the two marker characters: "@HResults" becomes
// the heading "Results". A bare "@H" has no text to show and, being shorter than three characters,
// is posted as an ordinary line.
void ReportWindow::add(const QString& s) {
    if (s.size() >= 3 && s.startsWith(QLatin1String("@H")))
        post({s.mid(2), true});
    else
        post({s});
}

void ReportWindow::add(const std::string& line) { add(QString::fromStdString(line)); }

// The returned function holds a plain pointer to this window, which must therefore outlive it. It
// may be called on a worker thread, since post sorts out the threads.
AddProc ReportWindow::addProc() {
    return [this](const std::string& line) { add(line); };
}

// Shows the line directly only on the window's own thread with an empty queue. If lines are still
// waiting, even a line from the window thread joins the queue behind them, or it would overtake
// results that were reported earlier.
void ReportWindow::post(Line line) {
    {
        std::lock_guard<std::mutex> lock(queueMutex_);
        if (!queued_.empty() || QThread::currentThread() != thread()) {
            queued_.push_back(std::move(line));
            // One slice call at a time is enough: while slicePosted_ is set, the call under way
            // will find this line too. The flag shares the queue's mutex.
            if (!slicePosted_) {
                slicePosted_ = true;
                QMetaObject::invokeMethod(this, [this] { showQueuedSlice(); }, Qt::QueuedConnection);
            }
            return;
        }
    }
    // Reached on the window thread with the mutex already released, so worker threads need not
    // wait while the document is edited.
    showLine(line);
}

// Must run on the window thread, as it edits the document. A heading takes two paragraphs, an
// empty one to set it off and then its text.
void ReportWindow::showLine(const Line& line) {
    if (line.heading) {
        append(QString(), LineFormat());
        append(line.text, HeadingFormat());
    } else {
        append(line.text, LineFormat());
    }
}

// Moves up to 64 lines out under the lock and shows them after releasing it, until the queue is
// empty or the time is used up. With 200 lines waiting, the batches are 64, 64, 64 and 8 if time
// allows. The clock is checked after a batch, so at least one is shown in each call with lines
// waiting.
void ReportWindow::showQueuedSlice() {
    // About a frame's worth of lines at a time; the rest after the next repaint.
    constexpr qint64 kSliceMs = 15;
    QElapsedTimer clock;
    clock.start();
    for (;;) {
        std::deque<Line> batch;
        {
            std::lock_guard<std::mutex> lock(queueMutex_);
            const std::size_t take = std::min<std::size_t>(queued_.size(), 64);
            if (take == 0) {
                // Cleared under the same lock that found the queue empty. A line queued a moment
                // later then sees the flag down and posts a new call; with a gap between the two
                // steps it could be left unshown.
                slicePosted_ = false;
                return;
            }
            batch.assign(std::make_move_iterator(queued_.begin()), std::make_move_iterator(queued_.begin() + take));
            queued_.erase(queued_.begin(), queued_.begin() + take);
        }
        for (const Line& line : batch) showLine(line);
        if (clock.elapsed() >= kSliceMs) break;
    }
    // Time is up, though lines may remain. Queuing the next call lets the event loop handle input
    // and painting in between. slicePosted_ stays set, so post does not start a second chain of
    // calls.
    QMetaObject::invokeMethod(this, [this] { showQueuedSlice(); }, Qt::QueuedConnection);
}

// Shows everything waiting now, without the time limit of a slice, and so belongs on the window
// thread. It swaps the queue out repeatedly because workers may add lines while a batch is being
// shown. A slice call already posted is left to run: on an empty queue it just clears
// slicePosted_.
void ReportWindow::flushPending() {
    for (;;) {
        std::deque<Line> batch;
        {
            std::lock_guard<std::mutex> lock(queueMutex_);
            batch.swap(queued_);
        }
        if (batch.empty()) return;
        for (const Line& line : batch) showLine(line);
    }
}

// Tells only the state at this moment; a worker may add a line as soon as the lock is released.
bool ReportWindow::hasPending() {
    std::lock_guard<std::mutex> lock(queueMutex_);
    return !queued_.empty();
}

// --- files ---------------------------------------------------------------

// One edit over the whole document, which undo takes back, rather than a
// new document (which would leave undo nothing to go back to).
void ReportWindow::replaceWith(const QTextDocument& source) {
    QTextDocument* doc = editor_->document();
    // The pictures are resources of the source: the report needs its own copies.
    for (QTextBlock b = source.begin(); b.isValid(); b = b.next())
        for (auto it = b.begin(); !it.atEnd(); ++it) {
            const QTextCharFormat f = it.fragment().charFormat();
            if (!f.isImageFormat()) continue;
            const QUrl name(f.toImageFormat().name());
            const QVariant image = source.resource(QTextDocument::ImageResource, name);
            if (image.isValid()) doc->addResource(QTextDocument::ImageResource, name, image);
        }
    QTextCursor c(doc);
    // Removing the old text and inserting the new are grouped, so a single undo takes back both.
    c.beginEditBlock();
    c.select(QTextCursor::Document);
    c.removeSelectedText();
    // The first paragraph of an inserted fragment flows into the paragraph already there. That one
    // is given the source's formats beforehand, or the first line could lose its alignment or
    // indent.
    c.setBlockFormat(source.begin().blockFormat());
    c.setBlockCharFormat(source.begin().charFormat());
    c.insertFragment(QTextDocumentFragment(&source));
    c.endEditBlock();
    editor_->moveCursor(QTextCursor::Start);
    editor_->setCurrentCharFormat(LineFormat());
    markSaved();
}

// The text goes into a document of its own first, so a file that cannot be read throws before the
// report is touched.
void ReportWindow::loadText(const QString& fileName) {
    QString text = decodeText(readAll(fileName));
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    // The last line's break is the end of the text, not an empty line more.
    if (text.endsWith('\n')) text.chop(1);
    QTextDocument source;
    source.setDefaultFont(lineFont());
    QTextCursor c(&source);
    c.setBlockFormat(QTextBlockFormat());
    c.setBlockCharFormat(LineFormat());
    c.insertText(text, LineFormat());
    replaceWith(source);
}

void ReportWindow::loadRichText(const QString& fileName) { setRichText(readAll(fileName)); }

QByteArray ReportWindow::richText() const { return WriteRtf(*editor_->document()); }

// As in loadText, the parsing fills a separate document, and the report changes only after ReadRtf
// has returned.
void ReportWindow::setRichText(const QByteArray& rtf) {
    QTextDocument source;
    source.setDefaultFont(lineFont());
    ReadRtf(rtf, source);
    replaceWith(source);
}

bool ReportWindow::unsaved() const { return editor_->document()->isModified(); }

void ReportWindow::markSaved() { editor_->document()->setModified(false); }

// Returns true without asking when nothing is unsaved. No is the default button, so pressing Enter
// by habit keeps the report. The promise about undo holds because replaceWith makes a single edit
// of it.
bool ReportWindow::confirmReplace(const QString& fileName) {
    if (!unsaved()) return true;
    QMessageBox box(QMessageBox::Question, QStringLiteral("Report listing"),
                    QStringLiteral("The report holds results that are not saved anywhere.\nReplace it with %1?\n\n"
                                   "(Undo brings it back.)")
                        .arg(QFileInfo(fileName).fileName()),
                    QMessageBox::Yes | QMessageBox::No);
    box.setDefaultButton(QMessageBox::No);
    KeepOver(&box, this);
    return box.exec() == QMessageBox::Yes;
}

// The report is marked saved only after the write; if that throws, it still counts as unsaved. The
// added break ends the last line and is taken off again by loadText. saveRichText follows the same
// order.
void ReportWindow::saveText(const QString& fileName) {
    writeAll(fileName, (editor_->document()->toPlainText() + '\n').toUtf8());
    markSaved();
}

void ReportWindow::saveRichText(const QString& fileName) {
    writeAll(fileName, WriteRtf(*editor_->document()));
    markSaved();
}

// An export counts as saving too, so confirmReplace asks nothing afterwards until the report
// changes again. Returns the number of pages.
int ReportWindow::exportPdf(const QString& fileName) {
    const int pages = ExportPdf(*editor_->document(), fileName, ReportPageDecor());
    markSaved();
    return pages;
}

// Passes on a page range only if the user chose one; otherwise both ends are 0. Unlike an export,
// printing leaves the modified flag as it is.
void ReportWindow::printOn(QPrinter& printer) const {
    int from = printer.printRange() == QPrinter::PageRange ? printer.fromPage() : 0;
    int to = printer.printRange() == QPrinter::PageRange ? printer.toPage() : 0;
    RenderPaged(*editor_->document(), printer, ReportPageDecor(), from, to);
}

// Returns an empty name when the user cancels. The folder is remembered for the next dialog, and
// open, save and picture dialogs share it.
QString ReportWindow::askOpen(const QString& filter) {
    QString name = OpenFileName(this, QStringLiteral("Open"), lastFolder_, filter);
    if (!name.isEmpty()) lastFolder_ = QFileInfo(name).absolutePath();
    return name;
}

QString ReportWindow::askSave(const QString& filter, const QString& suffix) {
    QString name = SaveFileName(this, QStringLiteral("Save listing file"), lastFolder_, filter, nullptr, suffix);
    if (name.isEmpty()) return {};
    lastFolder_ = QFileInfo(name).absolutePath();
    // The guard, if set, can refuse the chosen name before anything is written. Its message is
    // shown and an empty name returned, which callers treat like a cancelled dialog.
    if (saveGuard_) {
        if (const auto refusal = saveGuard_(name.toStdString())) {
            ErrorMessage(*refusal);
            return {};
        }
    }
    return name;
}

void ReportWindow::openTxtFile() {
    QString name = askOpen(kTxtFilter);
    // The name is asked for first because the question in confirmReplace mentions the file.
    if (!name.isEmpty() && confirmReplace(name)) loadText(name);
}

void ReportWindow::openRtFile() {
    QString name = askOpen(kRtFilter);
    if (!name.isEmpty() && confirmReplace(name)) loadRichText(name);
}

void ReportWindow::saveTxtFile() {
    QString name = askSave(kTxtFilter, QStringLiteral("txt"));
    if (!name.isEmpty()) saveText(name);
}

void ReportWindow::saveRtFile() {
    QString name = askSave(kRtFilter, QStringLiteral("rtf"));
    if (!name.isEmpty()) saveRichText(name);
}

void ReportWindow::openAnyFile() {
    QString name = askOpen(kRtFilter + QStringLiteral(";;") + kTxtFilter);
    if (name.isEmpty() || !confirmReplace(name)) return;
    // The ending of the name decides, not the filter picked in the dialog: "list.RTF" is read as
    // rich text, and a name with another ending as plain text. saveAnyFile chooses by the same
    // rule.
    if (name.endsWith(QLatin1String(".rtf"), Qt::CaseInsensitive))
        loadRichText(name);
    else
        loadText(name);
}

void ReportWindow::saveAnyFile() {
    QString name = askSave(kTxtFilter + QStringLiteral(";;") + kRtFilter, QStringLiteral("txt"));
    if (name.isEmpty()) return;
    if (name.endsWith(QLatin1String(".rtf"), Qt::CaseInsensitive))
        saveRichText(name);
    else
        saveText(name);
}

void ReportWindow::clearReport() { initialize(); }

void ReportWindow::printReport() {
    QPrinter printer(QPrinter::HighResolution);
    QPrintDialog dlg(&printer);
    KeepOver(&dlg, this);
    dlg.setOption(QAbstractPrintDialog::PrintPageRange, true);
    if (dlg.exec() != QDialog::Accepted) return;
    // The busy cursor goes on only after the dialog is closed. A failure has to pop it before the
    // exception travels on, or the wait cursor would stay over the error box and afterwards.
    PushBusyCursor();
    try {
        printOn(printer);
    } catch (...) {
        PopBusyCursor();
        throw;
    }
    PopBusyCursor();
}

void ReportWindow::exportToPdf() {
    QString name = askSave(kPdfFilter, QStringLiteral("pdf"));
    if (name.isEmpty()) return;
    PushBusyCursor();
    try {
        exportPdf(name);
    } catch (...) {
        PopBusyCursor();
        throw;
    }
    // Popped before the viewer is started, so that neither the launch nor the notice box runs
    // under the wait cursor.
    PopBusyCursor();
    const QString path = QFileInfo(name).absoluteFilePath();
    // Without a viewer the file is still there: say where.
    if (!OpenWithSystem(QUrl::fromLocalFile(path)))
        ShowNoticeBox(QStringLiteral("The report was exported to\n%1\n\nNo PDF viewer could be started to show it.")
                          .arg(QDir::toNativeSeparators(path)));
}

void ReportWindow::showAbout() {
    QWidget* about = FindForm(QStringLiteral("AboutF"));
    if (!about) {
        auto* box = new AboutBox(settings_);
        // Closing the box must only hide it, so that it still exists when About is chosen again.
        box->setAttribute(Qt::WA_DeleteOnClose, false);
        about = box;
    }
    about->show();
    about->raise();
    about->activateWindow();
}

// --- formatting ------------------------------------------------------------

void ReportWindow::mergeFormat(const QTextCharFormat& format) {
    QTextCursor c = editor_->textCursor();
    if (!c.hasSelection()) c.select(QTextCursor::WordUnderCursor);
    c.mergeCharFormat(format);
    editor_->mergeCurrentCharFormat(format);
}

void ReportWindow::toggleList(int style) {
    QTextCursor c = editor_->textCursor();
    c.beginEditBlock();
    // Choosing the style that the paragraph's list already has means leaving the list; another
    // style, or no list yet, leads to a new list below.
    if (QTextList* list = c.currentList(); list && list->format().style() == style) {
        // the same command again ends the list for these paragraphs
        QTextBlock b = c.block();
        list->remove(b);
        // Read after the removal, so that the format no longer ties the paragraph to the list.
        // Indent 0 then puts it back at the margin.
        QTextBlockFormat bf = b.blockFormat();
        bf.setIndent(0);
        c.setBlockFormat(bf);
    } else {
        QTextListFormat lf;
        lf.setStyle(static_cast<QTextListFormat::Style>(style));
        // The list goes one level deeper than the paragraph stood: indent 0 gives level 1, and
        // indent 2 gives level 3.
        lf.setIndent(std::max(1, c.blockFormat().indent() + 1));
        c.createList(lf);
    }
    c.endEditBlock();
}

// In a list the level belongs to the list's format, so all its items move together, and it does
// not drop below 1. An ordinary paragraph moves by itself and stops at 0: decreasing at 0 changes
// nothing.
void ReportWindow::changeIndent(int delta) {
    QTextCursor c = editor_->textCursor();
    c.beginEditBlock();
    if (QTextList* list = c.currentList()) {
        QTextListFormat lf = list->format();
        lf.setIndent(std::max(1, lf.indent() + delta));
        list->setFormat(lf);
    } else {
        QTextBlockFormat bf = c.blockFormat();
        bf.setIndent(std::max(0, bf.indent() + delta));
        c.setBlockFormat(bf);
    }
    c.endEditBlock();
}

void ReportWindow::insertPicture() {
    QString filter = QStringLiteral("Pictures (");
    for (const QByteArray& fmt : QImageReader::supportedImageFormats()) filter += QStringLiteral("*.") + fmt + ' ';
    filter += ')';
    QString name = askOpen(filter);
    if (name.isEmpty()) return;
    QImage img(name);
    if (img.isNull()) throw std::runtime_error("Cannot read picture \"" + name.toStdString() + "\"");
    QUrl url = QUrl::fromLocalFile(name);
    // The picture is stored in the document under its URL, and the image format below refers to it
    // by the same name. replaceWith and the insertion both depend on that match.
    editor_->document()->addResource(QTextDocument::ImageResource, url, img);
    QTextImageFormat f;
    f.setName(url.toString());
    const double maxWidth = 600;
    // Only the displayed size shrinks, the stored picture keeps its pixels. At 1200 x 800 the
    // scale is 0.5, which shows 600 x 400; a picture up to 600 wide keeps its size.
    double scale = img.width() > maxWidth ? maxWidth / img.width() : 1.0;
    f.setWidth(img.width() * scale);
    f.setHeight(img.height() * scale);
    editor_->textCursor().insertImage(f);
}

void ReportWindow::setHyperlink() {
    QTextCursor c = editor_->textCursor();
    bool ok = false;
    // The dialog starts with the address at the cursor, so an existing link can be edited.
    // Cancelling changes nothing, whereas confirming an empty address switches the anchor and
    // underline off.
    QString href = QInputDialog::getText(this, QStringLiteral("Set hyperlink"), QStringLiteral("Address:"),
                                         QLineEdit::Normal, c.charFormat().anchorHref(), &ok);
    if (!ok) return;
    QTextCharFormat f;
    f.setAnchor(!href.isEmpty());
    f.setAnchorHref(href);
    f.setFontUnderline(!href.isEmpty());
    if (href.isEmpty())
        f.clearForeground();
    else
        f.setForeground(QColor(0x1f, 0x5f, 0xa8));
    // With nothing selected there is no text to turn into a link, so the address itself is
    // inserted, in the surrounding font with the link properties laid over it. The current format
    // is then reset, or text typed next would continue the link.
    if (!c.hasSelection() && !href.isEmpty()) {
        QTextCharFormat inserted = c.charFormat();
        inserted.merge(f);
        c.insertText(href, inserted);
        editor_->setCurrentCharFormat(LineFormat());
        return;
    }
    c.mergeCharFormat(f);
}

void ReportWindow::chooseColour(bool background) {
    QTextCharFormat current = editor_->currentCharFormat();
    QColor start = background ? current.background().color() : current.foreground().color();
    QColor col = ChooseColour(start.isValid() ? start : QColor(Qt::black), this,
                              background ? QStringLiteral("Background color") : QStringLiteral("Text color"));
    // An invalid colour means that none was chosen, and the text stays as it is.
    if (!col.isValid()) return;
    QTextCharFormat f;
    if (background)
        f.setBackground(col);
    else
        f.setForeground(col);
    mergeFormat(f);
}

// Makes the buttons show the format at the cursor. Weights from DemiBold upwards count as bold,
// since loaded or pasted text may use weights other than the two set here.
void ReportWindow::syncFormatActions() {
    if (!boldAct_) return;
    QTextCharFormat f = editor_->currentCharFormat();
    boldAct_->setChecked(f.fontWeight() >= QFont::DemiBold);
    italicAct_->setChecked(f.fontItalic());
    underlineAct_->setChecked(f.fontUnderline());
    strikeAct_->setChecked(f.fontStrikeOut());
    subAct_->setChecked(f.verticalAlignment() == QTextCharFormat::AlignSubScript);
    superAct_->setChecked(f.verticalAlignment() == QTextCharFormat::AlignSuperScript);
    Qt::Alignment a = editor_->alignment();
    // Checking one action is enough, as the exclusive group clears the others. An alignment that
    // is neither centred nor right, such as justified, shows as left.
    if (a & Qt::AlignHCenter)
        alignCenterAct_->setChecked(true);
    else if (a & Qt::AlignRight)
        alignRightAct_->setChecked(true);
    else
        alignLeftAct_->setChecked(true);
}

// --- window ----------------------------------------------------------------

void ReportWindow::closeEvent(QCloseEvent* event) {
    SaveWinPos(this, settings_, "vekLstF");
    event->accept();  // no delete-on-close: the window is only hidden
}

// Adds links to the editable text: a hand cursor over them and opening on a click. The event
// positions are in viewport coordinates, as anchorAt expects. Events are passed on to the base
// class, so editing and selecting go on as usual.
bool ReportWindow::eventFilter(QObject* watched, QEvent* event) {
    if (watched == editor_->viewport()) {
        if (event->type() == QEvent::MouseMove) {
            auto* me = static_cast<QMouseEvent*>(event);
            bool link = !editor_->anchorAt(me->position().toPoint()).isEmpty();
            editor_->viewport()->setCursor(link ? Qt::PointingHandCursor : Qt::IBeamCursor);
        } else if (event->type() == QEvent::MouseButtonRelease) {
            auto* me = static_cast<QMouseEvent*>(event);
            QString href = editor_->anchorAt(me->position().toPoint());
            // A release that ends a drag leaves text selected, and selecting part of a link must
            // not open it.
            if (me->button() == Qt::LeftButton && !href.isEmpty() && !editor_->textCursor().hasSelection())
                OpenWithSystem(QUrl(href));
        }
    }
    return QMainWindow::eventFilter(watched, event);
}

}  // namespace vek::ui
