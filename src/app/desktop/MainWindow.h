#pragma once
// The main window: loads the reference and the data, links and sliders, holds
// the analysis options and opens the other windows. It shows the workspace's
// record of its controls and runs the loading workflow; it computes nothing
// itself.
#include <QMainWindow>
#include <functional>
#include <memory>
#include <optional>
#include <string>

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

    // WorkflowUi
    void CloseWindows(bool specimenPlot, bool principalWarps, bool spline) override;
    void ShowError(const std::string& message) override;
    void ShowStandardError(const std::string& message) override;
    void ControlsChanged() override;
    void SetProgress(int percent) override;
    void HideProgress() override;
    void SetMessage(const std::string& text) override;
    void SetBusy(bool busy) override;
    void ProcessEvents() override;
    void SplineSettingsChanged() override;

    PlotWindows& plotWindows() { return *plots_; }

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void buildControls();
    void buildMenus();
    void applyStoredStyle();
    void writeProgramSettings();
    // Runs one command at a time: events handled in the middle of a long
    // computation cannot start a second one.
    void run(const std::function<void()>& command);
    std::optional<std::string> askOpen(const QString& title, const QString& filter);

    Workspace ws_;
    std::unique_ptr<TIniFile> ini_;
    LoadingWorkflow flow_{ws_, *this};
    ReportWindow* report_ = nullptr;
    AboutBox* about_ = nullptr;
    std::unique_ptr<PlotWindows> plots_;
    FileChooser chooseFile_;
    FileChooser chooseSaveFile_;
    bool running_ = false;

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
