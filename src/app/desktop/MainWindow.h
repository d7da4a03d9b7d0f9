#pragma once
// The main window: loads the reference and the data, links and sliders, holds
// the analysis options and opens the other windows. It shows the workspace's
// record of its controls and runs the loading workflow; it computes nothing
// itself. Long commands run one at a time on a worker thread, the only code
// that touches the workspace while it runs; the window stays responsive, its
// command controls are disabled, and Cancel (or Esc) stops the command at its
// next progress point with the workspace as it was before.
#include <QMainWindow>
#include <atomic>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <thread>

#include "app/LoadingWorkflow.h"
#include "app/Settings.h"
#include "app/Workspace.h"

class QAction;
class QActionGroup;
class QGroupBox;
class QLabel;
class QProgressBar;
class QPushButton;

namespace vek::ui {

class AboutBox;
class PlotWindows;
class ReportWindow;

class MainWindow : public QMainWindow, public WorkflowUi {
public:
    // settingsInProgramFolder: the "-E" of the command line.
    MainWindow(bool settingsInProgramFolder, const std::string& settingsFile = {});
    ~MainWindow() override;

    // "-E" (any case) as the first argument keeps the settings beside the program.
    static bool SettingsInProgramFolder(const QStringList& arguments);

    // The file dialogs: tests put in the file names instead. The answer is
    // empty when the user cancels.
    using FileChooser = std::function<std::optional<std::string>(const QString& title, const QString& filter)>;
    void setFileChooser(FileChooser chooser) { chooseFile_ = std::move(chooser); }
    void setSaveChooser(FileChooser chooser) { chooseSaveFile_ = std::move(chooser); }

    // The question asked when the window is closed while a command runs:
    // true cancels it and closes. Tests answer it instead of a message box.
    using CloseQuestion = std::function<bool()>;
    void setCloseQuestion(CloseQuestion question) { askCloseWhileRunning_ = std::move(question); }

    // Read it only while no command runs.
    Workspace& workspace() { return ws_; }
    ReportWindow* reportWindow() const { return report_; }
    TIniFile& settings() { return *ini_; }

    // Menu and button commands.
    void referenceCommand();
    void dataCommand();
    void linksCommand();
    void slidersCommand();
    void saveReferenceCommand();
    void computeReferenceCommand();

    // A command is running on the worker thread.
    bool isRunning() const { return running_; }
    // Asks the running command to stop at its next progress point.
    void cancelCommand();
    // Handles events until no command runs and the report shows every line.
    void waitUntilIdle();

    // WorkflowUi
    void CloseWindows(bool specimenPlot, bool principalWarps, bool spline) override;
    void ShowError(const std::string& message) override;
    void ShowStandardError(const std::string& message) override;
    void ControlsChanged() override;
    void SetMessage(const std::string& text) override;
    void SetBusy(bool busy) override;
    void SplineSettingsChanged() override;

    PlotWindows& plotWindows() { return *plots_; }
    ProgressCallback* Progress() override;

protected:
    void closeEvent(QCloseEvent* event) override;
    bool event(QEvent* event) override;

private:
    void buildControls();
    void buildMenus();
    void applyStoredStyle();
    void writeProgramSettings();
    // Quick commands, on the window thread; none while a command runs.
    void run(const std::function<void()>& command);
    // Long commands, on the worker thread.
    // Long commands, on the worker thread; after(completed) follows on this thread.
    void runInBackground(std::function<void()> command, std::function<void(bool)> after = {});
    void finishCommand(bool completed, std::exception_ptr error);
    std::optional<std::string> askOpen(const QString& title, const QString& filter);

    // What the window shows of the workspace, copied on the thread that changed it.
    struct ControlsView;
    void showControls(const ControlsView& view);
    void showProgress(int percent);
    class CommandProgress;

    Workspace ws_;
    std::unique_ptr<TIniFile> ini_;
    LoadingWorkflow flow_{ws_, *this};
    ReportWindow* report_ = nullptr;
    AboutBox* about_ = nullptr;
    std::unique_ptr<PlotWindows> plots_;
    FileChooser chooseFile_;
    FileChooser chooseSaveFile_;
    CloseQuestion askCloseWhileRunning_;
    bool running_ = false;
    bool closeAfterCancel_ = false;
    std::unique_ptr<CommandProgress> progress_;
    std::function<void(bool)> afterCommand_;
    std::thread worker_;
    std::atomic<bool> workerDone_{true};
    std::atomic<bool> splineSettingsChanged_{false};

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
    QActionGroup* slideMethods_ = nullptr;
};

}  // namespace vek::ui
