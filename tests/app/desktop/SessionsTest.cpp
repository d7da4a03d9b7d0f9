// Sessions of the desktop: saved and opened again with the same report,
// forms, windows and options; the save aside and what a crash left of it;
// the recent files; files dropped on the main window.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QCoreApplication>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QDropEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMimeData>
#include <QPushButton>
#include <QSlider>
#include <QSpinBox>
#include <QTest>
#include <QTextEdit>
#include <QTimer>

#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <ostream>

#include "UiTestSupport.h"
#include "app/desktop/MainWindow.h"
#include "app/plots/GroupsDialog.h"
#include "app/plots/PartialWarpsWindow.h"
#include "app/plots/PlotWindows.h"
#include "app/plots/PrincipalWarpsWindow.h"
#include "app/plots/RelativeWarpsWindow.h"
#include "app/plots/SpecimenWindow.h"
#include "app/plots/SplineWindow.h"
#include "app/ui/ReportWindow.h"
#include "session/SessionFile.h"

namespace {

using vek::uitest::ModalAnswers;
using vek::uitest::PressButton;
using vek::uitest::SeenBox;
using vek::uitest::TempSettings;
using namespace vek::ui;

// Tests compare these paths as text with the names kept in the state and in session files, so
// build a path the same way for loading and for checking.
std::string example(const char* name) { return std::string(VEK_EXAMPLES) + "/" + name; }

// Searches all descendants of the widget and returns the first action whose text matches exactly,
// mnemonic sign included, as in "&Groups...". A miss is recorded as a failure and gives null.
// Callers use the result at once, so the texts here have to follow those of the menus.
QAction* item(QWidget* w, const QString& text) {
    for (QAction* a : w->findChildren<QAction*>())
        if (a->text() == text) return a;
    ADD_FAILURE() << "no item " << text.toStdString();
    return nullptr;
}

// What a session shows: the report, the files, the options, and each
// window's form and choices.
struct Shown {
    std::string report, reference, data, links, sliders, stage;
    // These flags and the method have no defaults because shown() always sets them. The window
    // fields below do have defaults, which stay when their window does not exist.
    bool computeReference, aligned, distances, slide;
    unsigned method;
    // Stays -1 both when there is no specimen window and when it is hidden.
    int specimen = -1;                                   // the form of the specimen window
    int first = -1, second = -1;                         // the spline's pair
    double factor = 0;
    bool splineVectors = false, splineLinks = false;
    int warp = -1;                                       // principal warp
    double warpScale = 0;
    int item = -1;                                       // partial warps
    // The energy string gathers label texts from up to three windows, joined with "|", so one
    // comparison covers them all.
    QString order, energy;
    QString alpha;                                       // relative warps
    int x = -1, y = -1, shape = -9;
    double magnification = 0;
    // Compares every member, the doubles exactly: a scale of 0.3 has to come back as the very same
    // value. A field added to the struct joins the comparison by itself, but shown() must fill it.
    bool operator==(const Shown&) const = default;
};

// Used for failure messages. The report and the energy texts are left out, so two lines that look
// alike can still come from unequal values; several tests compare those two separately.
std::ostream& operator<<(std::ostream& o, const Shown& s) {
    return o << s.reference << " " << s.data << " " << s.links << " " << s.sliders << " " << s.stage << " cr"
             << s.computeReference << s.aligned << s.distances << s.slide << s.method << " specimen " << s.specimen
             << " spline " << s.first << "-" << s.second << " x" << s.factor << " v" << s.splineVectors << " l"
             << s.splineLinks << " warp " << s.warp << " " << s.warpScale << " partial " << s.item << " "
             << s.order.toStdString() << " rw " << s.alpha.toStdString() << " " << s.x << " " << s.y << " " << s.shape
             << " " << s.magnification;
}

// Reads the live widgets and state, so a value counts as restored only when the window really
// shows it. The window accessors may give null, and then the matching fields keep their defaults.
Shown shown(MainWindow& w) {
    Shown s;
    s.report = w.reportWindow()->editor()->toPlainText().toStdString();
    const vek::SessionState& st = w.state();
    // While the consensus is the reference, the file name in RefFn is ignored, so a leftover name
    // cannot make two equal sessions differ.
    s.reference = st.ConsensusIsReference ? "" : st.RefFn;
    s.data = st.DataFn;
    s.links = st.links.LinksFn;
    s.sliders = st.links.SlidersFn;
    s.stage = vek::StageName(st.status.stage);
    // Taken from the controls and not from the state, which checks that the controls themselves
    // were set again.
    const vek::AnalysisOptions o = w.controls().Options();
    s.computeReference = o.computeReference;
    s.aligned = o.useAlignedData;
    s.distances = o.distanceMatrices;
    s.slide = o.slide;
    s.method = o.slideMethod;
    PlotWindows& p = w.plotWindows();
    if (SpecimenWindow* sp = p.specimen()) s.specimen = sp->isVisible() ? sp->form() : -1;
    if (SplineWindow* sw = p.spline()) {
        s.first = sw->firstSpin()->value();
        s.second = sw->secondSpin()->value();
        s.factor = sw->scaleFactor();
        s.splineVectors = item(sw, "Vector mode")->isChecked();
        s.splineLinks = item(sw, "Show links")->isChecked();
        // This assigns where the later blocks append, so the spline has to be handled before the
        // partial and relative warps. Without a spline window the text simply begins with "|".
        s.energy = sw->energyLabel()->text();
    }
    if (PrincipalWarpsWindow* pw = p.principal()) {
        s.warp = pw->warpNo();
        s.warpScale = pw->scale();
    }
    if (PartialWarpsWindow* pa = p.partial()) {
        s.item = pa->pwNo();
        s.order = pa->findChild<QLabel*>("SortLabel")->text();
        s.energy += "|" + pa->findChild<QLabel*>("EnergyLabel")->text() + "|" + pa->printCaption().c_str();
    }
    if (RelativeWarpsWindow* rw = p.relative()) {
        s.alpha = rw->alphaBox()->currentText();
        s.x = rw->xSpin()->value();
        s.y = rw->ySpin()->value();
        s.shape = rw->shownSpecimen();
        s.magnification = rw->magnificationBox()->value();
        s.energy += "|" + rw->shapeLabel()->text();
    }
    return s;
}

class SessionsTest : public ::testing::Test {
protected:
    void SetUp() override { open(); }
    // The window is destroyed here, while the settings and the prompt answers it may use are still
    // alive.
    void TearDown() override {
        window_.reset();
        vek::uitest::FlushDeletes();
    }
    // Stands for starting the program anew on the same settings file. The old window is destroyed
    // first, since assigning the new one directly would build it while the old one still existed.
    // No close event is sent, so a test that needs a proper closing calls close() itself.
    void open() {
        window_.reset();
        vek::uitest::FlushDeletes();
        window_ = std::make_unique<MainWindow>(false, settings_.path("vekWarp.ini").toStdString());
    }
    void idle() { window_->waitUntilIdle(); }
    // Runs a command that asks for a file. The answer must be in place before the command starts,
    // because the prompt reads nextFile_ while the command runs; an empty optional answers with an
    // empty name. The answer stays set for later prompts too.
    void load(std::optional<std::string> file, void (MainWindow::*command)()) {
        nextFile_ = std::move(file);
        (window_.get()->*command)();
        idle();
    }
    // Finds the button by its object name, not its label, and returns only when the work it
    // started is done.
    void click(const char* button) {
        window_->findChild<QPushButton*>(button)->click();
        idle();
    }
    PlotWindows& plots() { return window_->plotWindows(); }
    // Work of every kind in reference mode: a specimen, a spline with its
    // choices, a principal warp, a partial warp.
    void referenceWork() {
        load(example("fish-reference.vek"), &MainWindow::referenceCommand);
        load(example("fish.vek"), &MainWindow::dataCommand);
        load(example("fish-links.dxm"), &MainWindow::linksCommand);
        load(example("fish-sliders.dxm"), &MainWindow::slidersCommand);
        // The session test expects this choice to come back as slide method 4.
        item(window_.get(), "Adjacent - min BE")->trigger();
        // Each button is clicked before its window is asked for, because the accessor can give
        // null until the window exists.
        click("PlotDataButton");
        plots().specimen()->specimenSpin()->setValue(4);
        click("SplinesButton");
        SplineWindow* s = plots().spline();
        s->setScaleFactor(3);
        item(s, "Show links")->trigger();
        // Each form is changed on its own with a wait after it, so the second change starts from a
        // finished spline. The pair 2 and 7 differs from the -1 that marks a missing window.
        s->firstSpin()->setValue(2);
        idle();
        s->secondSpin()->setValue(7);
        idle();
        click("PrinWarpsButton");
        plots().principal()->warpSpin()->setValue(5);
        idle();
        plots().principal()->setScale(0.3);
        idle();
        // The partial warps are opened from the spline window, so the spline has to be there
        // first.
        s->partialWarpButton()->click();
        idle();
        item(plots().partial(), "Energy")->trigger();
        idle();
        // After these two steps pwNo() has to be 3, which the session test asserts before saving.
        plots().partial()->stepItem(+1);
        idle();
        plots().partial()->stepItem(+1);
        idle();
    }

    // Members are destroyed from last to first, so the settings outlive the window and the prompt
    // answers go before the names they read.
    TempSettings settings_;
    std::unique_ptr<MainWindow> window_;
    std::optional<std::string> nextFile_;
    std::optional<std::string> saveAs_;
    // The names are looked up when a prompt appears, so a test can change them at any time. A
    // prompt for saving takes saveAs_, any other takes nextFile_, and an unset name gives an empty
    // string.
    vek::uitest::PromptAnswers prompts_{[this](const vek::ui::FilePrompt& p) {
        const std::optional<std::string>& f = p.save ? saveAs_ : nextFile_;
        return f ? QString::fromStdString(*f) : QString();
    }};
};

// Saved and opened in a new program: the same report text, the same forms
// in the same windows with the same choices, the same options.
TEST_F(SessionsTest, ASessionSavedAndOpenedBringsBackTheReportTheWindowsAndTheOptions) {
    referenceWork();
    const Shown before = shown(*window_);
    // Makes sure the work took effect; otherwise two windows full of defaults would compare as
    // equal.
    ASSERT_EQ(before.first, 2);
    ASSERT_EQ(before.item, 3);
    // The report has to be unsaved here, or the check after saving would prove nothing.
    ASSERT_TRUE(window_->reportWindow()->unsaved());
    const std::string file = settings_.path("fish.vekwarp").toStdString();
    saveAs_ = file;
    item(window_.get(), "Save session...")->trigger();
    ASSERT_TRUE(std::filesystem::exists(file));
    // The report is in the session: the program closes without asking.
    EXPECT_FALSE(window_->reportWindow()->unsaved());
    window_->close();
    EXPECT_FALSE(window_->isVisible());

    open();
    window_->openSession(file);
    idle();
    const Shown after = shown(*window_);
    EXPECT_EQ(after.report, before.report);
    EXPECT_TRUE(after == before) << after << "\n" << before;
    // Compared on its own because the printed form above does not contain the energy texts.
    EXPECT_EQ(after.energy.toStdString(), before.energy.toStdString());
    EXPECT_EQ(after.method, 4u);
    // The count comes from the contents of the slider file, so this shows that the file was loaded
    // again and not just named.
    EXPECT_EQ(window_->state().links.nSliders, 8);
    EXPECT_FALSE(window_->reportWindow()->unsaved());
    // It is a recent session now.
    QMenu* recent = window_->findChild<QMenu*>("RecentSessionsMenu");
    ASSERT_NE(recent, nullptr);
    ASSERT_FALSE(recent->actions().isEmpty());
    EXPECT_EQ(recent->actions().front()->data().toString().toStdString(), file);
}

// The relative warps window with its own choices, in consensus mode.
TEST_F(SessionsTest, TheRelativeWarpsWindowComesBackWithItsChoices) {
    // Turns off the question about discarding work, so no answers are prepared in this test. The
    // setting lives in the settings file and so holds after open() as well.
    settings_.ini().WriteString("Questions", "AskBeforeDiscarding", "False");
    // No reference file is loaded; the reference is to be computed from the data that follow.
    item(window_.get(), "Compute reference")->trigger();
    idle();
    load(example("fish.vek"), &MainWindow::dataCommand);
    item(window_.get(), "&Relative warps...")->trigger();
    idle();
    RelativeWarpsWindow* rw = plots().relative();
    ASSERT_NE(rw, nullptr);
    rw->alphaBox()->setCurrentText("-1");
    rw->compute();
    idle();
    rw->ySpin()->setValue(3);
    rw->magnificationBox()->setValue(2.5);
    // The slider position is not part of Shown, so it is checked separately after opening.
    rw->slider()->setValue(120);
    const Shown before = shown(*window_);
    ASSERT_EQ(before.alpha, "-1");
    const std::string file = settings_.path("rw.vekwarp").toStdString();
    // Saves straight to the given name without a prompt, so saveAs_ can stay unset.
    window_->saveSession(file);
    open();
    window_->openSession(file);
    idle();
    const Shown after = shown(*window_);
    EXPECT_TRUE(after == before);
    EXPECT_EQ(after.energy.toStdString(), before.energy.toStdString());
    ASSERT_NE(plots().relative(), nullptr);
    EXPECT_EQ(plots().relative()->slider()->value(), 120);
    EXPECT_EQ(after.report, before.report);
}

// A session that cannot be read, or whose files are gone, leaves the work
// open as it is.
// A spline between two group means: the groups come back, and the spline
// between the same means.
TEST_F(SessionsTest, ASplineBetweenGroupMeansComesBack) {
    settings_.ini().WriteString("Questions", "AskBeforeDiscarding", "False");
    item(window_.get(), "Compute reference")->trigger();
    idle();
    load(example("fish-lakes.vek"), &MainWindow::dataCommand);
    item(window_.get(), "&Groups...")->trigger();
    GroupsDialog* d = nullptr;
    // The dialog is found among the top-level windows, and the visibility test passes over hidden
    // ones. The command has returned while the dialog is still open, so the test can fill it in
    // from here.
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* g = dynamic_cast<GroupsDialog*>(w); g && g->isVisible()) d = g;
    ASSERT_NE(d, nullptr);
    d->tableEdit()->setText(QString::fromStdString(example("fish-lakes-groups.csv")));
    // The preview comes before the factor is chosen, since setCurrentText on a list that is not
    // editable can only pick an entry already in it.
    d->preview();
    d->factorBox()->setCurrentText("lake");
    QTest::mouseClick(d->okButton(), Qt::LeftButton);
    idle();
    click("SplinesButton");
    SplineWindow* s = plots().spline();
    // Numbers 42 and 41 stand for the means of lakeB and lakeA, as the caption below confirms.
    // Going from the higher to the lower also shows whether the two ends were swapped on the way
    // back.
    s->firstSpin()->setValue(42);
    idle();
    s->secondSpin()->setValue(41);
    idle();
    const std::string caption = s->printCaption();
    ASSERT_EQ(caption, "Spline from the mean of lakeB to the mean of lakeA");
    const Shown before = shown(*window_);
    const std::string file = settings_.path("means.vekwarp").toStdString();
    window_->saveSession(file);
    open();
    window_->openSession(file);
    idle();
    const Shown after = shown(*window_);
    EXPECT_TRUE(after == before) << after << "\n" << before;
    ASSERT_NE(plots().spline(), nullptr);
    EXPECT_EQ(plots().spline()->printCaption(), caption);
    // The name in the spin box, not just the number 42, shows that the groups were restored.
    EXPECT_EQ(plots().spline()->firstSpin()->text(), "mean:lakeB");
}

TEST_F(SessionsTest, ASessionThatCannotBeOpenedChangesNothing) {
    referenceWork();
    const std::string file = settings_.path("fish.vekwarp").toStdString();
    window_->saveSession(file);
    // Added after saving, so the report differs from the one in the session and would visibly lose
    // this line if it were replaced.
    window_->reportWindow()->add("a line not in the session");
    const Shown before = shown(*window_);
    // A well-formed session whose data file does not exist: it can be read, and fails only when
    // its files are needed.
    const std::string moved = settings_.path("moved.vekwarp").toStdString();
    {
        vek::SessionFile s = vek::ReadSessionFile(file);
        s.data = settings_.path("gone.vek").toStdString();
        vek::WriteSessionFile(s, moved);
    }
    // Valid JSON with a number where the options object belongs, so it is refused while being
    // read. The temporary stream closes at the end of the statement, which puts the text on disk
    // before the session is opened.
    std::ofstream(settings_.path("bad.vekwarp").toStdString()) << "{\"vekwarp session\": 1,\n \"options\": 3}";
    // Both rounds compare with the same earlier picture, so the second also shows that the first
    // left nothing behind.
    for (const bool readable : {true, false}) {
        SCOPED_TRACE(readable ? "a file gone" : "not a session");
        SeenBox seen;
        {
            // A session read is asked about first (the work and the report's
            // new line would go), then it says why it cannot be opened.
            ModalAnswers answers(readable ? std::vector<std::function<void(QWidget*)>>{PressButton(QMessageBox::Yes),
                                                                                      PressButton(QMessageBox::Yes),
                                                                                      vek::uitest::RecordBox(seen)}
                                          : std::vector<std::function<void(QWidget*)>>{vek::uitest::RecordBox(seen)});
            window_->openSession(readable ? moved : settings_.path("bad.vekwarp").toStdString());
            idle();
            // Three boxes for the readable session, two questions and the message; one for the
            // other, which is refused before any question is asked.
            EXPECT_EQ(answers.answered(), readable ? 3 : 1);
        }
        EXPECT_NE(seen.text.indexOf(readable ? "gone.vek" : "options must be an object"), -1) << seen.text.toStdString();
        EXPECT_TRUE(shown(*window_) == before);
        EXPECT_EQ(shown(*window_).report, before.report);
    }
}

// Saved aside after each command; closed properly, nothing is left; killed,
// the next start offers it back.
TEST_F(SessionsTest, WorkSavedAsideComesBackAfterACrash) {
    const std::string aside = window_->autosaveFile();
    EXPECT_EQ(aside, vek::AutosaveFileName(settings_.path("vekWarp.ini").toStdString()));
    EXPECT_FALSE(std::filesystem::exists(aside));  // nothing to lose yet
    referenceWork();
    ASSERT_TRUE(std::filesystem::exists(aside));
    const vek::SessionFile saved = vek::ReadSessionFile(aside);
    EXPECT_EQ(saved.data, example("fish.vek"));
    // The specimen, spline, principal warps and partial warps windows.
    EXPECT_EQ(saved.windows.size(), 4u);
    // Every few minutes as well: the timer's own signal writes it.
    std::filesystem::remove(aside);
    // An interval of 0 fires at the next pass of the event loop. The file was removed just before,
    // so finding it again means the timer wrote it.
    window_->autosaveTimer()->start(0);
    ASSERT_TRUE(vek::uitest::WaitUntil([&] { return std::filesystem::exists(aside); }));
    const Shown before = shown(*window_);

    // A program that ended without closing: its save aside under its own number.
    const pid_t child = ::fork();
    if (child == 0) ::_exit(0);
    ::waitpid(child, nullptr, 0);
    const std::string left = settings_.path(QString("vekWarp-autosave-%1.vekwarp").arg(child)).toStdString();
    // Copied before closing, because closing properly removes the original.
    std::filesystem::copy_file(aside, left);
    {
        ModalAnswers answers({PressButton(QMessageBox::Discard)});
        window_->close();
    }
    EXPECT_FALSE(std::filesystem::exists(aside));  // closed properly

    open();
    // Exactly one file is listed: the copy under the ended child's number.
    ASSERT_EQ(window_->leftAutosaves(), std::vector<std::string>{left});
    SeenBox asked;
    {
        ModalAnswers answers({PressButton(QMessageBox::Yes, &asked)});
        EXPECT_TRUE(window_->offerRecovery());
    }
    idle();
    EXPECT_TRUE(asked.text.startsWith("vekWarp did not close properly last time.")) << asked.text.toStdString();
    EXPECT_TRUE(shown(*window_) == before) << shown(*window_) << "\n" << before;
    // Once recovered the file is gone, so the same work is not offered a second time.
    EXPECT_FALSE(std::filesystem::exists(left));
    EXPECT_TRUE(window_->leftAutosaves().empty());
}

TEST_F(SessionsTest, RecentFilesLoadAgainAsTheyWereLoaded) {
    load(example("fish-reference.vek"), &MainWindow::referenceCommand);
    load(example("fish.vek"), &MainWindow::dataCommand);
    QMenu* recent = window_->findChild<QMenu*>("RecentFilesMenu");
    ASSERT_NE(recent, nullptr);
    QStringList texts;
    for (QAction* a : recent->actions())
        if (!a->isSeparator()) texts << a->text();
    EXPECT_EQ(texts, (QStringList{"&1 fish-reference.vek (reference)", "&2 fish.vek (data)"}));
    // A new program: the recent data load as data, without a dialog.
    open();
    // The earlier pointer belonged to the window that open() destroyed, so the menu has to be
    // looked up again.
    recent = window_->findChild<QMenu*>("RecentFilesMenu");
    // The reference stands first in the menu and the data last, so front() leads to stage R1 and
    // back() to R2.
    recent->actions().front()->trigger();
    idle();
    EXPECT_EQ(window_->state().status.stage, vek::Stage::R1);
    recent = window_->findChild<QMenu*>("RecentFilesMenu");
    recent->actions().back()->trigger();
    idle();
    EXPECT_EQ(window_->state().status.stage, vek::Stage::R2);
    EXPECT_EQ(window_->state().nSpec, 30);
}

// A landmark file dropped on the main window loads as the reference while
// there is none, then as the data; a session opens.
TEST_F(SessionsTest, FilesDroppedOnTheMainWindowLoad) {
    window_->show();
    // Follows the order of a real drag: the drop is sent only if the enter event was accepted, and
    // the result tells whether it was. Both events merely point to the mime data, so it must
    // outlive them.
    const auto drop = [this](const std::string& file) {
        QMimeData mime;
        mime.setUrls({QUrl::fromLocalFile(QString::fromStdString(file))});
        QDragEnterEvent enter(QPoint(10, 10), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(window_.get(), &enter);
        if (!enter.isAccepted()) return false;
        QDropEvent dropped(QPointF(10, 10), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(window_.get(), &dropped);
        // Lets anything the drop handler has queued begin before waiting for it to finish.
        QCoreApplication::processEvents();
        idle();
        return true;
    };
    // The file is never created here; it has to be turned away at the enter event already.
    EXPECT_FALSE(drop(settings_.path("notes.odt").toStdString()));  // not a landmark file
    EXPECT_TRUE(drop(example("fish-reference.vek")));
    EXPECT_EQ(window_->state().status.stage, vek::Stage::R1);
    EXPECT_TRUE(drop(example("fish.vek")));
    EXPECT_EQ(window_->state().status.stage, vek::Stage::R2);
    const std::string file = settings_.path("dropped.vekwarp").toStdString();
    window_->saveSession(file);
    open();
    // The window made by open() is a new one and has to be shown again.
    window_->show();
    EXPECT_TRUE(drop(file));
    EXPECT_EQ(window_->state().status.stage, vek::Stage::R2);
    EXPECT_EQ(window_->state().DataFn, example("fish.vek"));
}

}  // namespace
