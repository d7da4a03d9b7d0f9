// The main window's sessions: saving and opening .vekwarp files, the recent
// files and sessions, the save aside and what a crash left of it.
#include <QAction>
#include <QFileInfo>
#include <QLocale>
#include <QMenu>
#include <QMessageBox>
#include <QTimer>
#include <filesystem>

#include "MainWindow.h"
#include "app/plots/PlotWindows.h"
#include "app/ui/Messages.h"
#include "app/ui/ReportWindow.h"
#include "app/ui/SystemDialogs.h"
#include "core/EvekException.h"
#include "core/SettingsStore.h"
#include "io/IniFile.h"
#include "session/LoadingWorkflow.h"
#include "session/RecentFiles.h"

namespace vek::ui {

namespace {

QString q(const std::string& s) { return QString::fromStdString(s); }

const char* kSessionFilter = "vekWarp sessions (*.vekwarp)";

// The loads of a session run with the worker's front end, but their report
// lines stay out (the session's report has them) and they close no window
// (the window thread does, once they all worked).
class ReloadUi : public SessionUi {
public:
    // Holds only a reference, so it must not outlive the worker's front end; openSession makes it
    // as a local of the worker's function. Report and CloseWindows are left to the base class:
    // forwarding them here would repeat report lines and close windows before every load has
    // worked.
    explicit ReloadUi(SessionUi& worker) : w_(worker) {}
    void SetMessage(const std::string& text) override { w_.SetMessage(text); }
    void ShowError(const std::string& message) override { w_.ShowError(message); }
    void ShowStandardError(const std::string& message) override { w_.ShowStandardError(message); }
    void StatusChanged(const LoadingStatus& status) override { w_.StatusChanged(status); }
    ProgressCallback* Progress() override { return w_.Progress(); }

private:
    SessionUi& w_;
};

}  // namespace

SessionFile MainWindow::currentSession() const {
    SessionFile s = SessionOf(state_, controls_.Options());
    s.windows = plots_->sessionRecords();
    // Lines still pending must reach the report before its text is taken, or the saved session
    // would lack them.
    report_->flushPending();
    const QByteArray rtf = report_->richText();
    // Copied by its size, not up to the first zero byte, so the text goes into the session whole.
    s.reportRtf.assign(rtf.constData(), static_cast<std::size_t>(rtf.size()));
    return s;
}

void MainWindow::saveSession(const std::string& fileName) {
    // Writing comes first: if it throws, the report still counts as unsaved and the recent list
    // stays as it was.
    WriteSessionFile(currentSession(), fileName);
    // The report is kept in the session: it is saved.
    report_->markSaved();
    RecentFiles(*ini_, "Session").Add(fileName);
    recentFilesChanged();
}

void MainWindow::saveSessionCommand() {
    run([this] {
        QString selected;
        const QString name = SaveFileName(this, "Save session", q(rememberedFolder()), kSessionFilter, &selected,
                                          "vekwarp");
        if (name.isEmpty()) return;
        const std::string file = WithFilterExtension(name, selected).toStdString();
        // Checked on the name with its extension added, the one that will be written. A refusal
        // ends the command before the folder is remembered or the file touched.
        if (const auto refusal = SavingOverLoadedFile(state_, file)) throw EvekException(*refusal);
        RememberFolderOf(*ini_, file);
        saveSession(file);
    });
}

void MainWindow::openSessionCommand() {
    // Asked before the dialog opens, so nobody picks a file that openSession would then turn down.
    if (isRunning()) return;
    const QString name = OpenFileName(this, "Open session", q(rememberedFolder()),
                                      QString(kSessionFilter) + ";;All files (*)");
    if (name.isEmpty()) return;
    RememberFolderOf(*ini_, name.toStdString());
    openSession(name.toStdString());
}

// Read first: a file that is no session changes nothing. Then the loads on
// the worker, all or none; then, one after another, the windows.
void MainWindow::openSession(const std::string& fileName) {
    // restoringSession() stays true while window steps are queued, so a second session cannot mix
    // its steps with those of the first.
    if (isRunning() || restoringSession()) return;
    SessionFile session;
    if (!RunGuarded([&] { session = ReadSessionFile(fileName); })) return;
    if ((state_.RefSpecimen || state_.DataList || plots_->anyOpen(true)) &&
        !askBeforeDiscarding("Opening the session replaces the files loaded now and closes the plot windows.\n\n"
                             "Open it?"))
        return;
    // A question of its own: the report can hold unsaved results even when nothing is loaded and
    // no window is open.
    if (report_->unsaved() && !report_->confirmReplace(q(fileName))) return;
    // Set before the command starts, so that autosave() does not write a half-restored session.
    // From the completion on, the queued steps keep restoringSession() true in its place.
    restoring_ = true;
    // Both functions hold their own copy of the session, because openSession returns while the
    // worker is still loading.
    runner_->run(
        [session](SessionState& s, SessionUi& ui) {
            ReloadUi reload(ui);
            // What did not load was said; what did goes with the rest.
            if (!LoadSessionFiles(s, session, reload)) throw CommandAbandoned();
        },
        [this, session, fileName](bool completed) {
            // Cleared before the test of completed: a cancelled or failed load must also let
            // sessions be opened and saved aside again.
            restoring_ = false;
            if (!completed) return;
            controls_.ComputereferenceChecked = session.options.computeReference;
            controls_.UsealigneddataChecked = session.options.useAlignedData;
            controls_.ComputedistancemxsChecked = session.options.distanceMatrices;
            controls_.SlidesemilandmarksChecked = session.options.slide;
            controls_.SlideMethod = session.options.slideMethod;
            controls_.CurvesassemilandmarksChecked = session.options.curvesAsSemilandmarks;
            // The control has room for one count, so the first stands for the list: {20, 30} shows
            // 20, and an empty list shows 0.
            controls_.CurvePoints = session.options.resampleCurves.empty() ? 0 : session.options.resampleCurves.front();
            controls_.NegativemissingChecked = session.options.negativeMissing;
            controls_.EstimatemissingChecked = session.options.estimateMissing;
            IniWriteBool(*ini_, "Options", "ComputeReference", session.options.computeReference);
            RecentFiles(*ini_, "Session").Add(fileName);
            recentFilesChanged();
            plots_->close(true, true, true);
            plots_->closePartial();
            plots_->groupsChanged();
            if (!session.reportRtf.empty())
                RunGuarded([&] { report_->setRichText(QByteArray::fromStdString(session.reportRtf)); });
            // The windows compute again what they showed: the report has it already.
            muteReport_ = true;
            // One step for each window, since restoring one may start a command that the next must
            // wait for. Each step is guarded by itself, so a window that fails does not keep the
            // later ones from coming back, and copies its record, as the session goes when this
            // function ends.
            for (const Json& w : session.windows)
                steps_.push_back([this, w] { RunGuarded([&] { plots_->restore(w); }); });
            // Queued last, so the report stays muted until the steps of all windows have run. What
            // it then shows came from the session file, hence it counts as saved.
            steps_.push_back([this] {
                muteReport_ = false;
                report_->markSaved();
            });
            controlsChanged();
            // Left to the event loop, so the first step starts after this completion function has
            // returned, not inside it.
            QTimer::singleShot(0, this, [this] { runSteps(); });
        });
}

void MainWindow::runSteps() {
    // Goes straight on while steps finish at once, and stops when one has started a command; the
    // rest stay queued for a later call.
    while (!steps_.empty() && !isRunning()) {
        // Taken off the queue before it runs, so a nested call of runSteps cannot run the same
        // step twice.
        const std::function<void()> step = std::move(steps_.front());
        steps_.pop_front();
        step();
    }
}

void MainWindow::commandEnded() {
    if (isRunning() || restoringSession()) return;
    autosave();
}

// Only while there is work to lose; written whole or not at all.
void MainWindow::autosave() {
    if (autosaveFile_.empty() || isRunning() || restoringSession()) return;
    // With neither a reference nor data there is nothing to recover, so an earlier save aside is
    // removed too. The error code keeps a failed removal from throwing.
    if (!state_.RefSpecimen && !state_.DataList) {
        std::error_code ec;
        std::filesystem::remove(autosaveFile_, ec);
        return;
    }
    try {
        WriteSessionFile(currentSession(), autosaveFile_);
    } catch (const std::exception& e) {
        // Not worth a box at every command: the message line says it.
        showNote(std::string("The work could not be saved aside: ") + e.what());
    }
}

// Starting a timer that already runs begins its wait anew with the new interval.
void MainWindow::setAutosaveInterval(std::chrono::milliseconds interval) { autosaveTimer_->start(interval); }

std::vector<std::string> MainWindow::leftAutosaves() const { return LeftAutosaves(iniFileName_); }

bool MainWindow::offerRecovery() {
    const std::vector<std::string> left = leftAutosaves();
    if (left.empty()) return false;
    // The list is newest first, so the front one is offered, with the time its file was last
    // written.
    const QString when = QLocale().toString(QFileInfo(q(left.front())).lastModified(), QLocale::ShortFormat);
    QMessageBox box(QMessageBox::Question, "Thin-plate spline",
                    QString("vekWarp did not close properly last time. Reopen the work it saved aside at %1?")
                        .arg(when),
                    QMessageBox::Yes | QMessageBox::No);
    box.setObjectName("RecoveryQuestion");
    box.setDefaultButton(QMessageBox::Yes);
    KeepOver(&box, this);
    const bool yes = box.exec() == QMessageBox::Yes;
    if (yes) {
        // Taken over as this program's own save aside: it goes when this one closes.
        std::error_code ec;
        std::filesystem::rename(left.front(), autosaveFile_, ec);
        // If the rename failed, the session is opened under its old name. Either way openSession
        // reads the file before it returns, so the removal below cannot take it from the loading.
        openSession(ec ? left.front() : autosaveFile_);
    }
    std::error_code ec;
    // All of them go, whatever the answer: No discards the work, and older ones are never offered.
    // A file renamed above is simply not found.
    for (const std::string& f : left) std::filesystem::remove(f, ec);
    return yes;
}

// n runs on across calls, so lists sharing a menu are numbered through: two references and one
// data file get 1, 2 and 3. The list name is kept as a pointer by the actions, so it must be a
// string literal or live as long as they do.
void MainWindow::buildRecentMenu(QMenu* menu, const char* list, const QString& suffix, int& n,
                                 const std::function<void(const std::string&)>& open) {
    for (const std::string& file : RecentFiles(*ini_, list).List()) {
        // Name and suffix are put in by one arg call, so a "%3" within a file name is not taken
        // for a place to fill.
        QAction* a = menu->addAction(QString("&%1 %2%3").arg(++n).arg(QFileInfo(q(file)).fileName(), suffix), this,
                                     [this, file, list, open] {
                                         // Looked up when the entry is chosen, not when the menu
                                         // is built, as the file may go in between.
                                         if (!std::filesystem::exists(file)) {
                                             ErrorMessage("The file " + file + " is no longer there.");
                                             RecentFiles(*ini_, list).Remove(file);
                                             recentFilesChanged();
                                             return;
                                         }
                                         open(file);
                                     });
        // The entry shows the bare file name; the full path tells apart files of the same name in
        // different folders.
        a->setStatusTip(q(file));
        a->setToolTip(q(file));
        a->setData(q(file));
    }
}

void MainWindow::recentFilesChanged() {
    int n = 0;
    recentSessionsMenu_->clear();
    buildRecentMenu(recentSessionsMenu_, "Session", {}, n, [this](const std::string& f) { openSession(f); });
    n = 0;
    recentFilesMenu_->clear();
    buildRecentMenu(recentFilesMenu_, "Reference", " (reference)", n, [this](const std::string& f) {
        // The flag is read at the click, so an entry does nothing while a reference cannot be
        // loaded, even if the menu was built earlier.
        if (controls_.RefButton) loadReference(f);
    });
    // n counts only the references here, so the separator appears only when there are some above
    // it.
    if (n > 0) recentFilesMenu_->addSeparator();
    buildRecentMenu(recentFilesMenu_, "Data", " (data)", n, [this](const std::string& f) {
        if (controls_.DataButton) loadData(f);
    });
    controlsChanged();
}

}  // namespace vek::ui
