#pragma once
// The main window: loads the reference and the data, links and sliders, holds
// the analysis options and opens the other windows. It shows the session's
// loading status and runs the loading commands; it computes nothing itself.
// Long commands run one at a time on a worker thread over a copy of the
// session (CommandRunner); the window stays responsive, its command controls
// are disabled, and Cancel (or Esc) stops the command at its next progress
// point, leaving the session as it was before.
#include <QMainWindow>
#include <QPointer>
#include <chrono>
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "CommandRunner.h"
#include "MainControls.h"
#include "io/IniFile.h"
#include "plot/PlotOptions.h"
#include "session/RunSettings.h"
#include "session/SessionFile.h"
#include "session/SessionState.h"
#include "session/SessionUi.h"

class QAction;
class QMenu;
class QTimer;
class QActionGroup;
class QGroupBox;
class QLabel;
class QProgressBar;
class QPushButton;

namespace vek::digitize {
class DigitizeWindow;
}

namespace vek::ui {

class AboutBox;
class PlotWindows;
class ReportWindow;

class MainWindow : public QMainWindow, public SessionUi {
public:
    // settingsInProgramFolder: the "-E" of the command line.
    MainWindow(bool settingsInProgramFolder, const std::string& settingsFile = {});
    ~MainWindow() override;

    // "-E" (any case) as the first argument keeps the settings beside the program.
    static bool SettingsInProgramFolder(const QStringList& arguments);

    // The question asked when the window is closed while a command runs:
    // true cancels it and closes. Tests answer it instead of a message box.
    using CloseQuestion = std::function<bool()>;
    void setCloseQuestion(CloseQuestion question) { askCloseWhileRunning_ = std::move(question); }

    // The committed session: a running command works on a copy of it.
    const SessionState& state() const { return state_; }
    const MainControls& controls() const { return controls_; }
    PlotOptionsSet& plotOptions() { return plotOptions_; }
    ReportWindow* reportWindow() const { return report_; }
    TIniFile& settings() { return *ini_; }

    // The files of the command line: one is the data, read in consensus
    // mode; two are the reference and the data, read in reference mode.
    // The mode is switched as the Options menu switches it. One session
    // file (.vekwarp) is opened as File > Open session... opens it.
    // after(completed) follows once the files are read.
    void openFiles(const std::vector<std::string>& files, std::function<void(bool)> after = {});

    // Tools > Digitize...: the digitizing window, opened on the pictures
    // (files or folders) with the landmark file and the template's count of
    // the command line when given.
    digitize::DigitizeWindow* openDigitizer(const std::vector<std::string>& pictures = {},
                                            const std::string& landmarkFile = {}, int landmarks = 0);
    // The digitizing window's "Use as data": the landmark file as the data,
    // in consensus mode, then the sliders of its semilandmarks when given.
    void useDigitized(const std::string& data, const std::optional<std::string>& sliders);

    // Menu and button commands. Each load asks for its file first, reads
    // it on the worker, and replaces what is loaded only when that worked:
    // a cancelled dialog or a file that cannot be used changes nothing.
    void referenceCommand();
    void dataCommand();
    void linksCommand();
    void slidersCommand();
    void removeLinksCommand();
    void removeSlidersCommand();
    // The same loads of a named file (recent files, dropped files).
    void loadReference(const std::string& file);
    void loadData(const std::string& file);
    void saveReferenceCommand();
    void computeReferenceCommand();
    void useAlignedDataCommand();
    void slideCommand();
    void slideMethodCommand(unsigned method);

    // Sessions: what is loaded, the options, the open plot windows and the
    // report, in a .vekwarp file.
    void saveSessionCommand();
    void openSessionCommand();
    void saveSession(const std::string& fileName);
    // Reruns the loads, brings the windows back and restores the report;
    // the work open now stays as it is when the file cannot be read or
    // the user keeps it.
    void openSession(const std::string& fileName);
    SessionFile currentSession() const;
    // The session is being brought back (its loads and its windows' computations).
    bool restoringSession() const { return !steps_.empty() || restoring_; }

    // The session written now and then (and at every command's end) while
    // there is work, removed when the program closes: one left at the start
    // is that of a program that crashed or was killed.
    std::string autosaveFile() const { return autosaveFile_; }
    void autosave();
    void setAutosaveInterval(std::chrono::milliseconds interval);
    QTimer* autosaveTimer() const { return autosaveTimer_; }
    // Offers to reopen what a program that did not close properly left; true when reopened.
    bool offerRecovery();
    // The sessions of programs that ended without closing, newest first.
    std::vector<std::string> leftAutosaves() const;

    // A command is running on the worker thread.
    bool isRunning() const { return runner_->running(); }
    // Asks the running command to stop at its next progress point.
    void cancelCommand();
    // For tests: the next command is cancelled as it starts, before its
    // worker can reach an end that a slow machine would let it reach first.
    void cancelNextCommandAtStart() { cancelAtStart_ = true; }
    void clearCancelledMessage();
    // Handles events until no command runs, no session is being brought
    // back and the report shows every line.
    void waitUntilIdle();

    // The question asked before a command drops open windows or computed
    // results: true to go on. It is not asked again once the user said so.
    bool askBeforeDiscarding(const QString& text);
    // A note on the message line (a window closed because its content went).
    void showNote(const std::string& text);

    // SessionUi, for the commands on this thread and, through the runner,
    // for those on the worker.
    void Report(const std::string& line) override;
    void CloseWindows(bool specimenPlot, bool principalWarps, bool spline) override;
    void ShowError(const std::string& message) override;
    void ShowStandardError(const std::string& message) override;
    void StatusChanged(const LoadingStatus& status) override;
    void SetMessage(const std::string& text) override;

    // Sliding, its method or the sliders changed: an open spline window computes again.
    void splineSettingsChanged();
    // Shows the session's status and the check marks again.
    void controlsChanged();
    PlotWindows& plotWindows() { return *plots_; }

protected:
    void closeEvent(QCloseEvent* event) override;
    bool event(QEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    void buildControls();
    void buildMenus();
    void applyStoredStyle();
    void writeProgramSettings();
    // Quick commands, on the window thread; none while a command runs.
    void run(const std::function<void()>& command);
    void runningChanged(bool running);
    // The file dialog; the folder of a chosen file is remembered.
    std::optional<std::string> askOpen(const QString& title, const QString& filter);
    std::string rememberedFolder() const;
    // What a load would drop, asked about first: false when the user keeps it.
    bool mayReplaceReference();
    bool mayReplaceData();
    void loadForms(const std::string& file, bool asReference);
    void recentFilesChanged();
    void buildRecentMenu(QMenu* menu, const char* list, const QString& suffix, int& n,
                         const std::function<void(const std::string&)>& open);
    // After every command: the session is saved aside.
    void commandEnded();
    // The steps of bringing a session back, one at a time, each after the
    // command of the one before has ended.
    void runSteps();
    std::deque<std::function<void()>> steps_;
    bool restoring_ = false;
    bool muteReport_ = false;
    // A question of the close: the report holds results not saved anywhere.
    bool mayCloseWithReport();

    void showControls(const LoadingStatus& status);
    void showProgress(int percent);

    std::string iniFileName_;
    std::unique_ptr<TIniFile> ini_;
    std::unique_ptr<ScopedRunSettings> runSettings_;
    SessionState state_;
    MainControls controls_;
    PlotOptionsSet plotOptions_;
    std::unique_ptr<CommandRunner> runner_;
    bool cancelAtStart_ = false;
    ReportWindow* report_ = nullptr;
    AboutBox* about_ = nullptr;
    std::unique_ptr<PlotWindows> plots_;
    CloseQuestion askCloseWhileRunning_;
    bool closeAfterCancel_ = false;
    std::string autosaveFile_;
    QTimer* autosaveTimer_ = nullptr;

    QPushButton* refButton_ = nullptr;
    QPushButton* dataButton_ = nullptr;
    QPushButton* plotRefButton_ = nullptr;
    QPushButton* prinWarpsButton_ = nullptr;
    QPushButton* plotDataButton_ = nullptr;
    QPushButton* splinesButton_ = nullptr;
    QLabel* refLab_ = nullptr;
    QLabel* refLab2_ = nullptr;
    QLabel* otherLab_ = nullptr;
    QLabel* dataLab_ = nullptr;
    QLabel* dataLab2_ = nullptr;
    QLabel* msgLabel_ = nullptr;
    QProgressBar* gauge_ = nullptr;
    QPushButton* cancelButton_ = nullptr;
    QString message_;  // the message line without a menu hint
    QAction* loadLinksMenu_ = nullptr;

    QAction* refMenu_ = nullptr;
    QAction* dataMenu_ = nullptr;
    QAction* saveReferenceMenu_ = nullptr;
    QAction* openSlidersMenu_ = nullptr;
    QAction* computeReferenceMenu_ = nullptr;
    QAction* computeDistanceMenu_ = nullptr;
    QAction* useAlignedMenu_ = nullptr;
    QAction* slideMenu_ = nullptr;
    QAction* relativeWarpsMenu_ = nullptr;
    QAction* removeLinksMenu_ = nullptr;
    QAction* removeSlidersMenu_ = nullptr;
    QAction* saveSessionMenu_ = nullptr;
    QAction* openSessionMenu_ = nullptr;
    QMenu* recentSessionsMenu_ = nullptr;
    QMenu* recentFilesMenu_ = nullptr;
    QAction* groupsMenu_ = nullptr;
    QAction* statisticsMenu_ = nullptr;
    QActionGroup* slideMethods_ = nullptr;
    QPointer<digitize::DigitizeWindow> digitizer_;
};

}  // namespace vek::ui
