#pragma once
// The four plot windows of the main window: opens them as its buttons ask,
// closes them as the workflow asks, and gives them the session, the plot
// options, the settings and the main window's services.
#include <QPointer>
#include <QString>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "PlotOptionsDialog.h"
#include "session/AnalysisOptions.h"
#include "session/Json.h"
#include "session/SessionState.h"
#include "session/SessionUi.h"

namespace vek {
class TIniFile;
struct PlotOptionsSet;
}  // namespace vek

namespace vek::ui {

class PlotWindow;
class SpecimenWindow;
class SplineWindow;
class PartialWarpsWindow;
class PrincipalWarpsWindow;
class RelativeWarpsWindow;
class StatisticsWindow;

class PlotWindows {
public:
    using Work = std::function<void(SessionState& state, SessionUi& ui)>;
    struct Services {
        std::function<void()> showReport;
        std::function<void()> showAbout;
        // The main window's "Compute distance mxs." item.
        std::function<void(bool)> setComputeDistanceEnabled;
        // The main window's long-command runner: work on its worker over a
        // copy of the session, then done(completed) on the window thread once
        // the copy is committed or dropped; done(false) when it refuses.
        std::function<void(Work work, std::function<void(bool)> done)> runInBackground;
        // The analysis options of the main window's check marks.
        std::function<AnalysisOptions()> analysisOptions;
        // Asks the main window's running command to stop.
        std::function<void()> cancel = {};
        // A note on the main window's message line.
        std::function<void(const std::string&)> showNote = {};
    };
    PlotWindows(QWidget* owner, SessionState& state, PlotOptionsSet& plotOptions, TIniFile* settings,
                Services services);
    ~PlotWindows();

    // The main window's buttons.
    void plotReference();
    void plotData();
    void thinPlateSplines();
    void principalWarps();
    // The main window's "Relative warps..." item (consensus mode with data).
    void relativeWarps();
    // The main window's "Groups..." and "Statistics..." items.
    void groups();
    void statistics();
    // The specimens' variables changed: the windows that show groups anew.
    void groupsChanged();
    // The running command's progress, for a window with a bar of its own.
    void commandProgress(int percent);
    void cancelCommand() const;
    // The spline window's "Partial warps" button.
    void partialWarps();
    // Closes the named windows when open; false when one refused (busy).
    bool close(bool specimenPlot, bool principal, bool spline);
    bool closePartial();
    // A window is open that a load closes: the specimen, spline, partial
    // warps or relative warps window, or with principal the principal warps window.
    bool anyOpen(bool principal) const;
    // Links changed: every open window draws again.
    void redrawAll();

    // The open windows as a session keeps them, in an order that opens them
    // again (the spline before its partial warps).
    std::vector<Json> sessionRecords() const;
    // Opens the window of a record with its choices and starts its
    // computation; a record of an unknown kind is passed over.
    void restore(const Json& record);
    // A command of the main window started or ended: the windows' controls
    // are off while it runs, as the main window's are.
    void setCommandRunning(bool running);
    bool commandRunning() const { return commandRunning_; }
    // Sliding, its method or the sliders changed: an open spline window recomputes.
    void splineSettingsChanged();

    SpecimenWindow* specimen() const;
    SplineWindow* spline() const;
    PartialWarpsWindow* partial() const;
    PrincipalWarpsWindow* principal() const;
    RelativeWarpsWindow* relative() const;
    StatisticsWindow* statisticsWindow() const;

    // For the windows. The session is the committed one: read it on the
    // window thread; commands change it only through runInBackground.
    QWidget* owner() const { return owner_; }
    SessionState& state() const { return state_; }
    AnalysisOptions analysisOptions() const;
    TIniFile* settings() const { return settings_; }
    TOptions& options(PlotKind kind) const;
    void showReport() const;
    void showAbout() const;
    void setComputeDistanceEnabled(bool on) const;
    // Without a runner (a window on its own) the work runs here and now, on
    // the session itself.
    void runInBackground(Work work, std::function<void(bool)> done) const;
    void showNote(const std::string& text) const;

    // The save dialog; nothing when cancelled or refused.
    std::optional<std::string> chooseSaveFile(QWidget* parent, const QString& title, const QString& filter,
                                              const QString& folder) const;

private:
    void openSpecimen(int target);

    QWidget* owner_;
    SessionState& state_;
    PlotOptionsSet& plotOptions_;
    TIniFile* settings_;
    Services services_;
    bool commandRunning_ = false;
    QPointer<SpecimenWindow> specimen_;
    QPointer<SplineWindow> spline_;
    QPointer<PartialWarpsWindow> partial_;
    QPointer<PrincipalWarpsWindow> principal_;
    QPointer<RelativeWarpsWindow> relative_;
    QPointer<StatisticsWindow> statistics_;
};

}  // namespace vek::ui
