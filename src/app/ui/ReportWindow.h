#pragma once
#include <optional>
#include <functional>
// "Report listing": the editable rich-text document that every result of
// the program is written to, with its file, print and PDF commands.
#include <QMainWindow>
#include <QTextCharFormat>

#include <deque>
#include <mutex>
#include <string>

#include "core/Hooks.h"

class QAction;
class QPrinter;
class QTextEdit;

namespace vek {
class TIniFile;
}

namespace vek::ui {

class ReportWindow : public QMainWindow {
    Q_OBJECT
public:
    // Restores its placement from "WinPos"/"vekLstF". Closing it only hides
    // it and saves the placement.
    explicit ReportWindow(TIniFile* settings, QWidget* parent = nullptr);

    void setup(const QString& programName, const QString& version, const QString& copyYear, int helpTopic);
    // Says why a file may not be saved over (it is a loaded input), or
    // nothing; the save dialogs then refuse it with that message.
    void setSaveGuard(std::function<std::optional<std::string>(const std::string&)> guard) {
        saveGuard_ = std::move(guard);
    }
    // Appends the header: copyright line, version and date/time, a rule.
    void initialize();
    // Appends one line; "@H" followed by text appends an empty line and the
    // text as a heading. Callable from any thread. Lines from another
    // thread are queued and shown by the window's thread in short slices,
    // so that it keeps repainting; while any wait, lines from the window's
    // thread queue up behind them, so that all show in the order added.
    void add(const std::string& line);
    void add(const QString& line);
    void add(const char* line) { add(std::string(line)); }
    // add() bound to this window, as a report sink.
    AddProc addProc();
    // Shows the queued lines now; true while some are still waiting.
    void flushPending();
    bool hasPending();

    QTextEdit* editor() const { return editor_; }
    int helpTopic() const { return helpTopic_; }
    QString programName() const { return programName_; }
    QString version() const { return version_; }
    QString copyYear() const { return copyYear_; }

    // The file operations behind the menu commands, without dialogs. Errors
    // are thrown: std::runtime_error for input/output, EvekException for
    // a file that is not rich text. A load replaces the report as one edit
    // that undo takes back.
    void loadText(const QString& fileName);
    void loadRichText(const QString& fileName);
    // The report as rich text, and replaced by rich text (as a load).
    QByteArray richText() const;
    void setRichText(const QByteArray& rtf);

    // The report holds lines not saved anywhere (a file or a session) since
    // it was last saved, loaded or marked.
    bool unsaved() const;
    void markSaved();
    // Asked before a load replaces a report that is not saved: true to go
    // on. Tests answer it with ModalAnswers.
    bool confirmReplace(const QString& fileName);
    // Each marks the report saved.
    void saveText(const QString& fileName);
    void saveRichText(const QString& fileName);
    // Returns the number of pages written.
    int exportPdf(const QString& fileName);
    void printOn(QPrinter& printer) const;

    // Menu commands (with their dialogs).
    void openTxtFile();
    void openRtFile();
    void saveTxtFile();
    void saveRtFile();
    void openAnyFile();
    void saveAnyFile();
    void clearReport();
    void printReport();
    void exportToPdf();
    void showAbout();

    static QString AuthorText();
    static QTextCharFormat LineFormat();
    static QTextCharFormat HeadingFormat();

protected:
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    struct Line {
        QString text;
        bool heading = false;  // shown after an empty line, in the heading format
    };
    // Shows the line at once when nothing waits before it and this is the
    // window's thread, else queues it.
    void post(Line line);
    void showLine(const Line& line);
    void showQueuedSlice();

    std::mutex queueMutex_;
    std::deque<Line> queued_;
    bool slicePosted_ = false;
    void buildMenus();
    void buildToolBars();
    void append(const QString& text, const QTextCharFormat& format);
    void replaceWith(const QTextDocument& source);
    QString askOpen(const QString& filter);
    QString askSave(const QString& filter, const QString& suffix);
    void mergeFormat(const QTextCharFormat& format);
    void toggleList(int style);
    void changeIndent(int delta);
    void insertPicture();
    void setHyperlink();
    void chooseColour(bool background);
    void syncFormatActions();

    TIniFile* settings_;
    QTextEdit* editor_;
    QString programName_, version_, copyYear_;
    int helpTopic_ = 0;
    QString lastFolder_;
    QAction* boldAct_ = nullptr;
    QAction* italicAct_ = nullptr;
    QAction* underlineAct_ = nullptr;
    QAction* strikeAct_ = nullptr;
    QAction* subAct_ = nullptr;
    QAction* superAct_ = nullptr;
    QAction* alignLeftAct_ = nullptr;
    QAction* alignCenterAct_ = nullptr;
    QAction* alignRightAct_ = nullptr;
    std::function<std::optional<std::string>(const std::string&)> saveGuard_;
};

}  // namespace vek::ui
