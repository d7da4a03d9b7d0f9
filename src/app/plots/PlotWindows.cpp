/*
 * Opens plot windows on request, creating each the first time it is needed and reusing it
 * afterwards, and passes session, options and main-window services on to them. The windows are
 * held in guarded pointers that turn null when a window is destroyed, so every use tests the
 * pointer first. Computations go through runInBackground, which hands them to the main window's
 * runner or, without one, runs them on the spot. Closing, redrawing and enabling walk the windows
 * that exist, and sessionRecords and restore turn them into records and back.
 */
#include "PlotWindows.h"

#include <QFileDialog>
#include <QFileInfo>
#include <QRegularExpression>

#include "PartialWarpsWindow.h"
#include "PrincipalWarpsWindow.h"
#include "RelativeWarpsWindow.h"
#include "GroupsDialog.h"
#include "StatisticsWindow.h"
#include "SpecimenWindow.h"
#include "SplineWindow.h"
#include "plot/PlotOptions.h"
#include "app/ui/Messages.h"
#include "app/ui/SystemDialogs.h"

namespace vek::ui {

// The session and the plot options are held by reference, the owner and settings as plain
// pointers, so all of them must outlive this object.
PlotWindows::PlotWindows(QWidget* owner, SessionState& state, PlotOptionsSet& plotOptions, TIniFile* settings,
                         Services services)
    : owner_(owner), state_(state), plotOptions_(plotOptions), settings_(settings), services_(std::move(services)) {}

PlotWindows::~PlotWindows() {
    // A window already destroyed reads as null here, and deleting null does nothing.
    for (QWidget* w : std::initializer_list<QWidget*>{relative_, partial_, spline_, principal_, specimen_}) delete w;
}

SpecimenWindow* PlotWindows::specimen() const { return specimen_; }
SplineWindow* PlotWindows::spline() const { return spline_; }
PartialWarpsWindow* PlotWindows::partial() const { return partial_; }
PrincipalWarpsWindow* PlotWindows::principal() const { return principal_; }
RelativeWarpsWindow* PlotWindows::relative() const { return relative_; }
StatisticsWindow* PlotWindows::statisticsWindow() const { return statistics_; }

TOptions& PlotWindows::options(PlotKind kind) const {
    switch (kind) {
        case PlotKind::Specimen: return plotOptions_.PlotSpecimensOp;
        case PlotKind::Spline: return plotOptions_.PlotSplineOp;
        case PlotKind::PartialWarps: return plotOptions_.PlotPartialWarpsOp;
        case PlotKind::PrincipalWarps: return plotOptions_.PlotPrinWarpsOp;
    }
    return plotOptions_.PlotSpecimensOp;
}

// Without the service the caller gets default-constructed options.
AnalysisOptions PlotWindows::analysisOptions() const {
    return services_.analysisOptions ? services_.analysisOptions() : AnalysisOptions();
}

// With no runner the work changes state_ directly rather than a copy, so whatever it changed
// before throwing stays changed. The caller learns of a failure twice: through done(false), then
// through the rethrown exception.
void PlotWindows::runInBackground(Work work, std::function<void(bool)> done) const {
    if (services_.runInBackground) {
        services_.runInBackground(std::move(work), std::move(done));
        return;
    }
    SessionUi ui;
    try {
        work(state_, ui);
    } catch (...) {
        done(false);
        throw;
    }
    // Outside the try block, so an exception thrown by done itself cannot lead to a second call
    // with false.
    done(true);
}

// Calling an empty std::function throws, hence the test here and in the other service calls.
void PlotWindows::showNote(const std::string& text) const {
    if (services_.showNote) services_.showNote(text);
}

void PlotWindows::showReport() const {
    if (services_.showReport) services_.showReport();
}
void PlotWindows::showAbout() const {
    if (services_.showAbout) services_.showAbout();
}
void PlotWindows::setComputeDistanceEnabled(bool on) const {
    if (services_.setComputeDistanceEnabled) services_.setComputeDistanceEnabled(on);
}

std::optional<std::string> PlotWindows::chooseSaveFile(QWidget* parent, const QString& title, const QString& filter,
                                                       const QString& folder) const {
    QString selected;
    const QString name = SaveFileName(parent, title, folder, filter, &selected);
    if (name.isEmpty()) return std::nullopt;
    // The extension of the chosen filter is settled first, so the check against loaded files sees
    // the name that will be written.
    const std::string file = WithFilterExtension(name, selected).toStdString();
    if (const auto refusal = SavingOverLoadedFile(state_, file)) {
        ErrorMessage(*refusal);
        return std::nullopt;
    }
    return file;
}

void PlotWindows::openSpecimen(int target) {
    if (!specimen_) specimen_ = new SpecimenWindow(*this);
    specimen_->show();
    specimen_->raise();
    specimen_->showSpecimen(target);
}

void PlotWindows::plotReference() { openSpecimen(0); }
void PlotWindows::plotData() { openSpecimen(1); }

// Open already, the window keeps the pair the user chose.
void PlotWindows::thinPlateSplines() {
    if (spline_ && spline_->hasContent()) {
        spline_->show();
        spline_->raise();
        spline_->activateWindow();
        return;
    }
    if (!spline_) spline_ = new SplineWindow(*this);
    // Reached only when the window is new or has nothing to show: the pair starts as reference 0
    // and target 1, set before plotSpline runs.
    state_.SplineRefNo = 0;
    state_.TargetNo = 1;
    spline_->show();
    spline_->raise();
    RunGuarded([this] { spline_->plotSpline(); });
}

// The window shows the reference's own warps: the spline's first form stays.
void PlotWindows::principalWarps() {
    if (!principal_) principal_ = new PrincipalWarpsWindow(*this);
    principal_->startOver();
    principal_->raise();
    RunGuarded([this] { principal_->warpPlot(); });
}

void PlotWindows::partialWarps() {
    if (!partial_) partial_ = new PartialWarpsWindow(*this);
    // The pointer is null while no options dialog exists.
    if (partial_->optionsDialog()) partial_->optionsDialog()->close();
    partial_->startOver();
    partial_->raise();
    RunGuarded([this] { partial_->warpSelection(); });
}

void PlotWindows::relativeWarps() {
    if (!relative_) relative_ = new RelativeWarpsWindow(*this);
    relative_->raise();
    RunGuarded([this] { relative_->compute(); });
}

void PlotWindows::groups() {
    auto* dialog = new GroupsDialog(*this, owner_);
    // The dialog is shown without blocking, so it outlives this call and frees itself on closing.
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->show();
}

void PlotWindows::statistics() {
    if (!statistics_) statistics_ = new StatisticsWindow(*this);
    statistics_->show();
    statistics_->raise();
}

void PlotWindows::groupsChanged() {
    if (relative_) relative_->redraw();
    if (spline_) spline_->groupsChanged();
    if (statistics_) statistics_->groupsChanged();
}

void PlotWindows::commandProgress(int percent) {
    if (statistics_) statistics_->progress(percent);
    // Progress may belong to another command, so this window takes it only while its own run is
    // on.
    if (relative_ && relative_->busy()) relative_->progress(percent);
}

void PlotWindows::cancelCommand() const {
    if (services_.cancel) services_.cancel();
}

// A window that does not exist counts as closed.
bool PlotWindows::closePartial() { return !partial_ || partial_->close(); }

bool PlotWindows::close(bool specimenPlot, bool principal, bool spline) {
    bool all = true;
    // close() stands left of && so that it is called even after an earlier refusal. If the
    // specimen window refuses, all is false, yet the principal window is still asked, and the
    // result stays false.
    if (specimenPlot && specimen_) all = specimen_->close() && all;
    if (principal && principal_) all = principal_->close() && all;
    if (spline && spline_) all = spline_->close() && all;
    // New data or a new reference: its relative warps no longer hold.
    if ((spline || principal) && relative_) all = relative_->close() && all;
    if ((spline || principal) && statistics_) all = statistics_->close() && all;
    return all;
}

// Tests that the window objects exist, not that they are visible, unlike sessionRecords.
bool PlotWindows::anyOpen(bool principal) const {
    return specimen_ || spline_ || partial_ || relative_ || (principal && principal_);
}

void PlotWindows::redrawAll() {
    for (PlotWindow* w : std::initializer_list<PlotWindow*>{specimen_, spline_, partial_, principal_, relative_})
        if (w) w->redraw();
}

std::vector<Json> PlotWindows::sessionRecords() const {
    std::vector<Json> records;
    // Principal comes before spline and spline before partial, the order in which the records are
    // to be restored. Hidden windows are left out, as are those returning a null record.
    for (PlotWindow* w : std::initializer_list<PlotWindow*>{specimen_, principal_, spline_, partial_, relative_})
        if (w && w->isVisible())
            if (Json r = w->sessionRecord(); !r.IsNull()) records.push_back(std::move(r));
    return records;
}

// An existing window of the kind is reused and takes over the record's choices.
void PlotWindows::restore(const Json& record) {
    const std::string kind = record.Get("kind").AsString("a window's kind");
    PlotWindow* w = nullptr;
    if (kind == SpecimenWindow::kKind) {
        if (!specimen_) specimen_ = new SpecimenWindow(*this);
        w = specimen_;
    } else if (kind == SplineWindow::kKind) {
        if (!spline_) spline_ = new SplineWindow(*this);
        w = spline_;
    } else if (kind == PartialWarpsWindow::kKind) {
        if (!partial_) partial_ = new PartialWarpsWindow(*this);
        w = partial_;
    } else if (kind == PrincipalWarpsWindow::kKind) {
        if (!principal_) principal_ = new PrincipalWarpsWindow(*this);
        w = principal_;
    } else if (kind == RelativeWarpsWindow::kKind) {
        if (!relative_) relative_ = new RelativeWarpsWindow(*this);
        w = relative_;
    }
    if (!w) return;
    // The choices are applied before the window is shown.
    w->restoreRecord(record);
    w->show();
    w->raise();
}

void PlotWindows::setCommandRunning(bool running) {
    if (running == commandRunning_) return;
    // Stored before the loop, so a window that asks commandRunning() from updateEnabled gets the
    // new value.
    commandRunning_ = running;
    for (PlotWindow* w : std::initializer_list<PlotWindow*>{specimen_, spline_, partial_, principal_, relative_})
        if (w) w->updateEnabled();
}

// A spline window that has drawn nothing yet is left alone.
void PlotWindows::splineSettingsChanged() {
    if (spline_ && spline_->hasContent()) RunGuarded([this] { spline_->plotSpline(); });
}

}  // namespace vek::ui
