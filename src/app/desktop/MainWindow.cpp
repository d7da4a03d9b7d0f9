/*
 * Builds the main window and carries commands from buttons, menus, keys and dropped files to the
 * session. Quick commands go through run() on the window's own thread; landmark files are read
 * through the command runner, which works with a copy of the options taken at the start and hands
 * its result to a completion step. A new command is refused while one runs. showControls() turns
 * the session's stage, its files and the running state into labels, check marks and enabled items.
 * The constructor's order matters: settings, controls, report, runner, then plot windows, because
 * later parts use the earlier ones.
 */
#include "MainWindow.h"

#include <filesystem>
#include <utility>
#include <QActionGroup>
#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QMimeData>
#include <QTimer>
#include <QCoreApplication>
#include <QFileDialog>
#include <QFrame>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLocale>
#include <QMenuBar>
#include <QProgressBar>
#include <QResizeEvent>
#include <QPushButton>
#include <QShortcut>
#include <QStatusTipEvent>
#include <QStyle>
#include <QVBoxLayout>

#include "app/digitize/DigitizeWindow.h"
#include "app/plots/PlotWindows.h"
#include "app/ui/AboutBox.h"
#include "app/ui/Desktop.h"
#include "app/ui/GlyphIcons.h"
#include "app/ui/HelpWindow.h"
#include "app/ui/Logo.h"
#include "app/ui/Messages.h"
#include "app/ui/ReportWindow.h"
#include "app/ui/StyleDialog.h"
#include "app/ui/Styles.h"
#include "app/ui/SystemDialogs.h"
#include "app/ui/UiResources.h"
#include "app/ui/WindowPlacement.h"
#include "core/EvekException.h"
#include "core/Format.h"
#include "io/FileFormats.h"
#include "io/IniText.h"
#include "session/LinksSliders.h"
#include "session/LoadingWorkflow.h"
#include "session/RecentFiles.h"

namespace vek::ui {

namespace {

const char* kProgramName = "vekWarp";
const char* kProgBits = "64 bits";
const char* kCopyYear = "2026";
QString filterFor(FileUse use, std::string_view first = {}, bool allFiles = false) {
    return QString::fromStdString(FileDialogFilter(use, first, allFiles));
}

// The text is also the mark by which the notice is recognised: clearCancelledMessage() compares
// the session's message with it, so both places must use this one constant.
const char* kCancelledMessage = "Cancelled: the workspace is as it was before the command";

QString q(const std::string& s) { return QString::fromStdString(s); }

// The hint serves twice, as the tooltip and as the status tip that event() shows in the message
// line. The button gets no parent here; the layout it is added to gives it one.
QPushButton* button(const char* name, const QString& text, const QString& hint) {
    auto* b = new QPushButton(text);
    b->setObjectName(name);
    b->setToolTip(hint);
    b->setStatusTip(hint);
    return b;
}

// A file name label: a name wider than the label is shortened in the middle,
// where the ends that tell files apart stay readable, and never widens the window.
class FileNameLabel : public QLabel {
public:
    // File names must come in through this method and not through setText(): the label's own text
    // may be the shortened form, and the next resize builds it again from full_.
    void setFullText(const QString& text) {
        full_ = text;
        elide();
    }
    // The hint reports the set minimum width, 60 from fileNameLabel(), instead of the width of the
    // text. With the text's width, a long name would push the window wider.
    QSize minimumSizeHint() const override { return {minimumWidth(), QLabel::minimumSizeHint().height()}; }
    QSize sizeHint() const override { return minimumSizeHint(); }

protected:
    void resizeEvent(QResizeEvent* e) override {
        QLabel::resizeEvent(e);
        elide();
    }
    // The first shortening happens here. Until now elide() has put in the full text, because
    // isVisible() was false and the width meant nothing yet.
    void showEvent(QShowEvent* e) override {
        QLabel::showEvent(e);
        elide();
    }

private:
    // Until it is shown, the label has no width of its own to fit.
    void elide() {
        setText(isVisible() ? fontMetrics().elidedText(full_, Qt::ElideMiddle, contentsRect().width()) : full_);
    }
    QString full_;
};

FileNameLabel* fileNameLabel(const char* name) {
    auto* l = new FileNameLabel;
    l->setObjectName(name);
    l->setMinimumWidth(60);
    return l;
}

// Yes is the default button, so Enter cancels the command and closes. Closing the box in another
// way counts as No, since only an explicit Yes returns true.
bool askCancelAndClose(const QWidget* owner) {
    QMessageBox box(QMessageBox::Question, "Thin-plate spline", "A command is running. Cancel it and close the program?",
                    QMessageBox::Yes | QMessageBox::No);
    box.setDefaultButton(QMessageBox::Yes);
    KeepOver(&box, owner);
    return box.exec() == QMessageBox::Yes;
}

QLabel* label(const char* name) {
    auto* l = new QLabel;
    l->setObjectName(name);
    l->setMinimumWidth(60);
    return l;
}

}  // namespace

// The steps depend on each other. The settings file comes first because the style, the thread
// count and the plot options are read from it. The controls and menus must exist before the
// loading workflow starts, since it reports back to this window, and the runner must exist before
// the plot windows, whose services call it.
MainWindow::MainWindow(bool settingsInProgramFolder, const std::string& settingsFile) {
    EnsureUiResources();
    setObjectName("vekWarpF");
    setWindowTitle("Thin-plate spline");
    iniFileName_ = settingsFile.empty()
                       ? SettingsFileName(settingsInProgramFolder, QCoreApplication::applicationFilePath().toStdString())
                       : settingsFile;
    ini_ = std::make_unique<TIniFile>(iniFileName_);
    // A settings file that cannot be read or written must not keep the
    // program from starting: it runs on what could be read, and says so once
    // its window is up.
    ini_->KeepInMemoryWhenUnusable([this](const std::string& reason) {
        // The zero timer puts the notice off until the event loop runs, when the constructor is
        // done. The reason is captured by value because the string passed in may be gone by then.
        QTimer::singleShot(0, this, [reason] {
            ShowNoticeBox(QString::fromStdString(reason + "\nThe settings cannot be saved: the program starts with "
                                                          "the defaults for what it could not read and keeps every "
                                                          "change until it ends."));
        });
    });
    // The program's run: numbers in the user's convention, the stored thread
    // count, notices in a message box.
    // A notice of a command's worker goes in one box with the error it leads to.
    runSettings_ = std::make_unique<ScopedRunSettings>(RunSettings{
        QLocale().decimalPoint().at(0).toLatin1(), StoredThreadCount(*ini_), [this](const std::string& text) {
            // runner_ is still null while the constructor works, so an early notice goes straight
            // to the message box hook. Later the runner is asked first, and the hook gets just
            // those notices for which it returns false.
            if (!runner_ || !runner_->noticeFromWorker(text)) UiNoticeHook()(text);
        }});
    // Keeps the text of a failed read until the end of the constructor, where the error is shown
    // with the window's parts in place.
    std::string optionsError;
    try {
        // Read once: the settings file class reads its file again for every key.
        std::error_code ec;
        // The error code overload does not throw: a missing file or one that cannot be examined
        // gives false, and the plots start with default options.
        plotOptions_ = std::filesystem::is_regular_file(iniFileName_, ec)
                           ? PlotOptionsSet(IniText::FromFile(iniFileName_))
                           : PlotOptionsSet();
    } catch (const std::exception& e) {
        // A value that is not a number: the plots start from the defaults.
        plotOptions_ = PlotOptionsSet();
        optionsError = e.what();
    }
    setWindowTitle(QString("vekWarp ver. %1 %2").arg(VEK_VERSION, kProgBits));
    writeProgramSettings();
    applyStoredStyle();

    // Controls and menus are both needed before the first showControls(), which uses their
    // pointers without a null check.
    buildControls();
    buildMenus();
    SetDesignedFont(this, "Arial");
    PlaceOnFirstShow(this);

    report_ = new ReportWindow(ini_.get(), this);
    report_->setup(kProgramName, VEK_VERSION, kCopyYear, 16);
    report_->setSaveGuard([this](const std::string& file) { return SavingOverLoadedFile(state_, file); });
    report_->initialize();
    report_->markSaved();  // a header alone holds no results
    about_ = new AboutBox(ini_.get(), nullptr);
    about_->setLogo(ProgramLogo(150));
    // Made after the report, because a command's lines arrive in Report(), which writes to report_
    // without a null check.
    runner_ = std::make_unique<CommandRunner>(this, state_, *this);
    runner_->onProgress = [this](int percent) { showProgress(percent); };
    runner_->onRunningChanged = [this](bool running) { runningChanged(running); };
    // A cancel asked for in advance is carried out as soon as the command starts. The flag is
    // cleared before the cancel, so it stops one command and not the one after it.
    runner_->onStarting = [this] {
        clearCancelledMessage();
        if (cancelAtStart_) {
            cancelAtStart_ = false;
            runner_->cancel();
        }
    };
    plots_ = std::make_unique<PlotWindows>(
        this, state_, plotOptions_, ini_.get(),
        PlotWindows::Services{[this] {
                                  report_->show();
                                  report_->raise();
                              },
                              [this] {
                                  about_->readSettings();
                                  about_->show();
                                  about_->raise();
                              },
                              [this](bool on) { computeDistanceMenu_->setEnabled(on); },
                              [this](CommandRunner::Work work, std::function<void(bool)> done) {
                                  // When the runner refuses the work, done(false) is called here,
                                  // so the plot windows get an answer in that case too. For this
                                  // reason done is passed as a copy and only the work is moved.
                                  if (!runner_->run(std::move(work), done)) done(false);
                              },
                              [this] { return controls_.Options(); }, [this] { cancelCommand(); },
                              [this](const std::string& note) { showNote(note); }});
    // These four connections wait until plots_ exists. Each goes through run(), which refuses the
    // click while a command is running and refreshes the controls afterwards.
    connect(plotRefButton_, &QPushButton::clicked, this, [this] { run([this] { plots_->plotReference(); }); });
    connect(plotDataButton_, &QPushButton::clicked, this, [this] { run([this] { plots_->plotData(); }); });
    connect(splinesButton_, &QPushButton::clicked, this, [this] { run([this] { plots_->thinPlateSplines(); }); });
    connect(prinWarpsButton_, &QPushButton::clicked, this, [this] { run([this] { plots_->principalWarps(); }); });

    // Has to be read before Start() below, because Options() hands the stored mode to the workflow
    // that sets up the first stage.
    controls_.ComputereferenceChecked = IniReadBool(*ini_, "Options", "ComputeReference", false);
    LoadingWorkflow(state_, controls_.Options(), *this).Start();
    setAcceptDrops(true);
    // The autosave file's name is derived from the settings file's name, so runs with different
    // settings files pass different names to AutosaveFileName(). closeEvent() removes the file
    // after an orderly end.
    autosaveFile_ = AutosaveFileName(iniFileName_);
    autosaveTimer_ = new QTimer(this);
    autosaveTimer_->setObjectName("AutosaveTimer");
    autosaveTimer_->setInterval(std::chrono::minutes(3));
    connect(autosaveTimer_, &QTimer::timeout, this, [this] { autosave(); });
    autosaveTimer_->start();
    // Comes before controlsChanged(), which tests the recent menus for emptiness to decide whether
    // they can be opened.
    recentFilesChanged();
    controlsChanged();
    if (!optionsError.empty()) ShowError(optionsError);
}

// Element 0 of the arguments is the program itself, so the switch counts only as the first real
// argument: "-E" or "-e" in that place is found, while one after a file name is not.
bool MainWindow::SettingsInProgramFolder(const QStringList& arguments) {
    return arguments.size() > 1 && arguments[1].compare("-E", Qt::CaseInsensitive) == 0;
}

// The order of the three steps matters. The runner ends first, while the plot windows it may need
// still exist; the plot windows go next, since their services use about_; about_ is deleted last.
MainWindow::~MainWindow() {
    // A command still running ends at its next progress point; meanwhile it
    // may need this thread to close a plot window.
    runner_.reset();
    plots_.reset();
    delete about_;
}

void MainWindow::writeProgramSettings() {
    ini_->WriteString("Prog", "ProgName", kProgramName);
    ini_->WriteString("Prog", "ProgVersion", VEK_VERSION);
    ini_->WriteString("Prog", "CopyYear", kCopyYear);
    ini_->WriteString("Prog", "Bits", kProgBits);
}

// Falls back in two steps: a stored name that is empty or cannot be applied leads to the default
// style, and an error is shown only when that one fails as well.
void MainWindow::applyStoredStyle() {
    const QString stored = q(ini_->ReadString("Style", "Name", ""));
    if (!stored.isEmpty() && TryApplyStyle(stored)) return;
    if (!TryApplyStyle(kDefaultStyleName)) ErrorMessage(QString("Cannot apply the window style ") + kDefaultStyleName);
}

// Sizes are measured in the middle of the method, so the order counts: the widgets are placed
// under the central widget, then get their font, and only then are text widths and size hints
// taken. A font set after the measuring would leave labels and buttons with the wrong widths.
void MainWindow::buildControls() {
    // In the window from the start, so that the sizes measured below are
    // those of the window's style and font.
    auto* central = new QWidget;
    setCentralWidget(central);
    auto* outer = new QVBoxLayout(central);

    auto* refBox = new QGroupBox("Reference", central);
    refBox->setObjectName("GroupBox1");
    auto* refGrid = new QGridLayout(refBox);
    refButton_ = button("RefButton", "Reference", "Select file for reference (tangent) configuration");
    plotRefButton_ = button("PlotRefButton", "Plot reference", "View plot of reference");
    prinWarpsButton_ = button("PrinWarpsButton", "Principal warps", "View plots of principal warps");
    refLab_ = fileNameLabel("Ref_lab");
    refLab2_ = label("Ref_lab2");
    otherLab_ = label("OtherLab");
    refGrid->addWidget(refButton_, 0, 0);
    refGrid->addWidget(refLab_, 0, 1, 1, 2);
    refGrid->addWidget(plotRefButton_, 0, 3);
    refGrid->addWidget(refLab2_, 1, 1);
    refGrid->addWidget(otherLab_, 1, 2);
    refGrid->addWidget(prinWarpsButton_, 1, 3);
    refGrid->setColumnStretch(1, 1);
    refGrid->setColumnStretch(2, 1);

    auto* dataBox = new QGroupBox("Data", central);
    dataBox->setObjectName("GroupBox2");
    auto* dataGrid = new QGridLayout(dataBox);
    dataButton_ = button("DataButton", "Data", "Select file with configurations of each specimen");
    plotDataButton_ = button("PlotDataButton", "Plot data", "View plots of data");
    splinesButton_ = button("SplinesButton", "Thin-plate splines", "View plots of thin-plate splines and partial warps");
    dataLab_ = fileNameLabel("Data_lab");
    dataLab2_ = label("Data_lab2");
    dataGrid->addWidget(dataButton_, 0, 0);
    dataGrid->addWidget(dataLab_, 0, 1);
    dataGrid->addWidget(plotDataButton_, 0, 2);
    dataGrid->addWidget(dataLab2_, 1, 1);
    dataGrid->addWidget(splinesButton_, 1, 2);
    dataGrid->setColumnStretch(1, 1);

    SetDesignedFont(central, "Arial");
    // Long texts must not be cut off, and long file names must not widen the window.
    const QFontMetrics fm(refLab2_->font());
    // Each label gets the width of a long sample text plus 6 pixels. It is a minimum, so the label
    // does not shrink when its text is short, and the window does not jump as notes change.
    refLab2_->setMinimumWidth(fm.horizontalAdvance("GPA reference will be used") + 6);
    otherLab_->setMinimumWidth(fm.horizontalAdvance("9999 links, 9999 sliders") + 6);
    dataLab2_->setMinimumWidth(fm.horizontalAdvance("99999 specimens, 9999 landmarks") + 6);
    // With the Ignored policy the layout takes no account of the name's length and gives these
    // labels the space that is left, down to their minimum width.
    for (QLabel* l : {refLab_, dataLab_}) l->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);

    // The right-hand buttons share one width in both boxes.
    const int wide = std::max({plotRefButton_->sizeHint().width(), prinWarpsButton_->sizeHint().width(),
                               plotDataButton_->sizeHint().width(), splinesButton_->sizeHint().width()});
    // The widest hint wins: with hints of 90, 110, 80 and 130 pixels all four buttons become 130
    // wide, so the columns line up although the two boxes have separate grids.
    for (QPushButton* b : {plotRefButton_, prinWarpsButton_, plotDataButton_, splinesButton_}) b->setFixedWidth(wide);
    const int narrow = std::max(refButton_->sizeHint().width(), dataButton_->sizeHint().width());
    refButton_->setFixedWidth(narrow);
    dataButton_->setFixedWidth(narrow);

    auto* msgPanel = new QFrame;
    msgPanel->setObjectName("MsgPanel");
    msgPanel->setFrameShape(QFrame::Panel);
    msgPanel->setFrameShadow(QFrame::Sunken);
    auto* msgRow = new QHBoxLayout(msgPanel);
    msgRow->setContentsMargins(4, 2, 4, 2);
    msgLabel_ = label("MsgLabel");
    gauge_ = new QProgressBar;
    gauge_->setObjectName("Gauge");
    // The range equals the percent scale, so showProgress() can pass its value on unchanged: 37
    // fills 37 percent of the bar.
    gauge_->setRange(0, 100);
    // The percent in figures: the first steps of a long command (the bending
    // energy matrix of a large reference) fill only a sliver of the bar.
    gauge_->setTextVisible(true);
    gauge_->setFormat("%p %");
    gauge_->setAlignment(Qt::AlignCenter);
    gauge_->setMaximumWidth(140);
    gauge_->setStyleSheet("QProgressBar::chunk { background: #32cd32; }");
    // The bar stays hidden when a command starts and appears with its first progress report in
    // showProgress(). A command that reports none shows just the Cancel button.
    gauge_->hide();
    cancelButton_ = button("CancelButton", "Cancel", "Stop the running command (Esc)");
    cancelButton_->setAutoDefault(false);
    cancelButton_->hide();
    // A command that starts or ends never changes the window's size: the
    // message line is as tall as the progress bar and Cancel that appear in
    // it, and a long message is cut rather than widening the window.
    msgLabel_->setMinimumHeight(std::max(gauge_->sizeHint().height(), cancelButton_->sizeHint().height()));
    msgLabel_->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    msgRow->addWidget(msgLabel_, 1);
    msgRow->addWidget(gauge_);
    msgRow->addWidget(cancelButton_);
    auto* closeButton = button("CloseButton", "Close", "Exit program");
    // Drawn in the button text colour: the platform's icon is dark on dark styles.
    closeButton->setIcon(GlyphIcon(Glyph::Close));

    auto* bottom = new QHBoxLayout;
    bottom->addWidget(msgPanel, 1);
    bottom->addWidget(closeButton);

    outer->addWidget(refBox);
    outer->addWidget(dataBox);
    outer->addLayout(bottom);
    // A fixed border, as designed: the window keeps the size its controls need.
    layout()->setSizeConstraint(QLayout::SetFixedSize);

    connect(refButton_, &QPushButton::clicked, this, [this] { referenceCommand(); });
    connect(dataButton_, &QPushButton::clicked, this, [this] { dataCommand(); });
    connect(closeButton, &QPushButton::clicked, this, &QWidget::close);
    connect(cancelButton_, &QPushButton::clicked, this, [this] { cancelCommand(); });
    // Escape can stay active all the time, because cancelCommand() returns at once when nothing is
    // running.
    auto* escape = new QShortcut(QKeySequence(Qt::Key_Escape), this);
    connect(escape, &QShortcut::activated, this, [this] { cancelCommand(); });
}

// The items' handlers use runner_ and plots_, which do not exist yet when the menus are built.
// That works because a handler reads the members when its item is chosen, not when it is
// connected. The pointers kept here are those that showControls() updates later.
void MainWindow::buildMenus() {
    QMenu* file = menuBar()->addMenu("&File");
    refMenu_ = file->addAction("Load &reference...", this, [this] { referenceCommand(); });
    refMenu_->setStatusTip("Load configuration for reference");
    // Control keys beside the menus' Alt letters; a disabled item ignores its key.
    refMenu_->setShortcut(QKeySequence::Open);
    dataMenu_ = file->addAction("Load &data...", this, [this] { dataCommand(); });
    dataMenu_->setStatusTip("Load configurations for specimens");
    dataMenu_->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_D));
    loadLinksMenu_ = file->addAction("Load links ...", this, [this] { linksCommand(); });
    openSlidersMenu_ = file->addAction("Open sliders file ...", this, [this] { slidersCommand(); });
    openSlidersMenu_->setCheckable(true);
    // A cancelled dialog keeps the links and sliders: these put them away.
    removeLinksMenu_ = file->addAction("Remove links", this, [this] { removeLinksCommand(); });
    removeLinksMenu_->setStatusTip("The plots draw no links from a file");
    removeSlidersMenu_ = file->addAction("Remove sliders", this, [this] { removeSlidersCommand(); });
    removeSlidersMenu_->setStatusTip("No semilandmarks slide");
    saveReferenceMenu_ = file->addAction("Save reference...", this, [this] { saveReferenceCommand(); });
    saveReferenceMenu_->setShortcut(QKeySequence::Save);
    recentFilesMenu_ = file->addMenu("Recent files");
    recentFilesMenu_->setObjectName("RecentFilesMenu");
    file->addSeparator();
    openSessionMenu_ = file->addAction("Open session...", this, [this] { openSessionCommand(); });
    openSessionMenu_->setStatusTip("Reopen saved work: its files, options, plot windows and report");
    openSessionMenu_->setShortcut(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_O));
    saveSessionMenu_ = file->addAction("Save session...", this, [this] { saveSessionCommand(); });
    saveSessionMenu_->setStatusTip("Save the work: its files, options, plot windows and report");
    saveSessionMenu_->setShortcut(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_S));
    recentSessionsMenu_ = file->addMenu("Recent sessions");
    recentSessionsMenu_->setObjectName("RecentSessionsMenu");
    file->addSeparator();
    QAction* viewReport = file->addAction("&View report...", this, [this] {
        report_->show();
        report_->raise();
    });
    viewReport->setStatusTip("View listing window");
    file->addSeparator();
    QAction* exitAct = file->addAction("E&xit", this, &QWidget::close);
    exitAct->setStatusTip("Quit the VEK program");
    exitAct->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Q));

    QMenu* options = menuBar()->addMenu("&Options");
    computeReferenceMenu_ = options->addAction("Compute reference", this, [this] { computeReferenceCommand(); });
    computeReferenceMenu_->setCheckable(true);
    computeDistanceMenu_ = options->addAction("Compute distance mxs.");
    computeDistanceMenu_->setCheckable(true);
    connect(computeDistanceMenu_, &QAction::toggled, this,
            [this](bool on) {
                // The spline window owns this item's enabled state; a running command took the options already.
                if (isRunning()) {
                    // Setting the mark back would emit toggled again and come straight back into
                    // this handler. The blocker keeps the item silent until the return, so
                    // controls_ stays as it was.
                    QSignalBlocker keep(computeDistanceMenu_);
                    computeDistanceMenu_->setChecked(!on);
                    return;
                }
                controls_.ComputedistancemxsChecked = on;
            });
    useAlignedMenu_ = options->addAction("Use aligned data", this, [this] { useAlignedDataCommand(); });
    useAlignedMenu_->setCheckable(true);
    slideMenu_ = options->addAction("Slide semilandmarks", this, [this] { slideCommand(); });
    slideMenu_->setCheckable(true);
    QMenu* methods = options->addMenu("Slide method");
    methods->setObjectName("SlidemethodMenu");
    slideMethods_ = new QActionGroup(this);
    for (unsigned m = 1; m <= 4; ++m) {
        QAction* a = methods->addAction(SlideMethodName(m), this, [this, m] { slideMethodCommand(m); });
        a->setCheckable(true);
        // The method's number travels with the item: showControls() compares it with SlideMethod
        // to find the one to check. With the starting value 2, the second item is marked.
        a->setData(m);
        slideMethods_->addAction(a);
    }
    // How the next reference or data file is read.
    const auto readingSwitch = [&](const char* caption, bool MainControls::*field) {
        QAction* a = options->addAction(caption);
        a->setCheckable(true);
        // The pointer to member lets one helper serve several switches. The handler copies it,
        // because the handler lives on after buildMenus() has returned. showControls() does not
        // touch these items: the mark is changed by the click, and the field follows it.
        connect(a, &QAction::toggled, this, [this, field](bool on) { controls_.*field = on; });
        return a;
    };
    options->addSeparator();
    readingSwitch("Curves as semilandmarks", &MainControls::CurvesassemilandmarksChecked);
    QMenu* curvePoints = options->addMenu("Points per curve");
    curvePoints->setObjectName("CurvepointsMenu");
    QActionGroup* pointChoices = new QActionGroup(this);
    for (int n : {0, 10, 15, 20, 30, 50}) {
        QAction* a = curvePoints->addAction(n == 0 ? QString("As digitized") : QString("%1 points").arg(n), this,
                                            [this, n] { controls_.CurvePoints = n; });
        a->setCheckable(true);
        // Zero is checked at the start because CurvePoints starts at 0. The action group is
        // exclusive by default, so choosing "20 points" takes the mark off "As digitized" without
        // further code.
        a->setChecked(n == 0);
        pointChoices->addAction(a);
    }
    readingSwitch("Negative coordinates are missing", &MainControls::NegativemissingChecked);
    readingSwitch("Estimate missing landmarks", &MainControls::EstimatemissingChecked);
    options->addSeparator();
    options->addAction("Windows style options", this, [this] {
        auto* dialog = new StyleDialog(ini_.get(), this);
        // No pointer to the dialog is kept: it deletes itself when closed, and closeEvent() finds
        // one that is still open by its type.
        dialog->setAttribute(Qt::WA_DeleteOnClose);
        dialog->show();
    });

    QMenu* analyses = menuBar()->addMenu("&Analyses");
    relativeWarpsMenu_ = analyses->addAction("&Relative warps...", this, [this] { run([this] { plots_->relativeWarps(); }); });
    relativeWarpsMenu_->setStatusTip("Relative warps and shape PCA of the specimens about the GPA consensus");
    relativeWarpsMenu_->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_R));
    analyses->addSeparator();
    groupsMenu_ = analyses->addAction("&Groups...", this, [this] { run([this] { plots_->groups(); }); });
    groupsMenu_->setStatusTip("The specimens' groups and variables, from a table or from their IDs");
    statisticsMenu_ = analyses->addAction("&Statistics...", this, [this] { run([this] { plots_->statistics(); }); });
    statisticsMenu_->setStatusTip("Procrustes ANOVA and regression, pairwise tests of the groups, group means");

    QMenu* tools = menuBar()->addMenu("&Tools");
    QAction* digitize = tools->addAction("&Digitize...", this, [this] { openDigitizer(); });
    digitize->setObjectName("DigitizeMenu");
    digitize->setStatusTip("Place landmarks and curves on photographs and write them to a TPS file");

    QMenu* help = menuBar()->addMenu("&Help");
    QAction* contents = help->addAction("&Contents", this, [] { ShowHelpTopic(HelpTopic::Contents); });
    contents->setStatusTip("Show contents of help file");
    // F1 opens the page of this window.
    auto* topic = new QAction(this);
    topic->setShortcut(QKeySequence::HelpContents);
    connect(topic, &QAction::triggered, this, [] { ShowHelpTopic(HelpTopic::MainWindow); });
    // The action is in no menu, so it must be added to the window itself; a shortcut works only
    // through a widget that holds its action.
    addAction(topic);
    help->addSeparator();
    QAction* about = help->addAction("&About...", this, [this] {
        about_->readSettings();
        about_->show();
        about_->raise();
    });
    about->setStatusTip("Show copyright information");
}

// The frame for commands on the window's own thread. Errors are left to RunGuarded(), so a command
// may throw. The refresh afterwards also puts back a check mark that the menu toggled by itself
// when the command then changed nothing.
void MainWindow::run(const std::function<void()>& command) {
    if (isRunning()) return;
    clearCancelledMessage();
    RunGuarded(command);
    controlsChanged();
    commandEnded();
}

// Called with true when a command starts and with false when it ends; the busy cursor is pushed
// and popped in that pair. On the way out the order is: cancel notice, controls, a postponed
// close, and last the next session step.
void MainWindow::runningChanged(bool running) {
    if (running) {
        PushBusyCursor();
        gauge_->setValue(0);
        cancelButton_->setEnabled(true);
        cancelButton_->show();
        controlsChanged();
        return;
    }
    PopBusyCursor();
    gauge_->hide();
    cancelButton_->hide();
    // A cancelled command left the session as it was: so say the labels, and the message line.
    if (runner_->lastCancelled()) {
        // Set before controlsChanged() below, which copies the status message to the message line.
        // Set afterwards, the notice would not be seen until the next refresh.
        state_.status.message = kCancelledMessage;
        // A session being brought back stops where it is.
        if (!steps_.empty()) {
            // Dropping the remaining steps has to end the muting too. Otherwise Report() would go
            // on discarding the lines of later commands.
            steps_.clear();
            muteReport_ = false;
        }
    }
    controlsChanged();
    // Takes up the close that closeEvent() put off when it cancelled the command. The return skips
    // the next session step, which should not start in a window that is closing.
    if (closeAfterCancel_) {
        close();
        return;
    }
    // After the command's own end (its window's part): the next step, and the save aside.
    QTimer::singleShot(0, this, [this] {
        runSteps();
        commandEnded();
    });
}

// The cancel notice speaks of the last command only: the next one clears it.
void MainWindow::clearCancelledMessage() {
    // A message other than the cancel notice is left alone, so a note from the session survives
    // the start of the next command.
    if (state_.status.message != kCancelledMessage) return;
    state_.status.message.clear();
    SetMessage({});
}

// This only asks the command to stop; the controls come back when runningChanged(false) arrives.
// The button is disabled so that it is not pressed twice, and the next start enables it again.
void MainWindow::cancelCommand() {
    if (!isRunning()) return;
    runner_->cancel();
    cancelButton_->setEnabled(false);
    msgLabel_->setText("Cancelling ...");
}

// Keeps handling events instead of blocking the thread, because the next session step is started
// by a zero timer and would not run otherwise. Each pass handles events for at most about 20
// milliseconds before the three conditions are tested again.
void MainWindow::waitUntilIdle() {
    while (isRunning() || restoringSession() || report_->hasPending())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
}

// A report that comes in after the command has ended is dropped; it would bring back the bar that
// runningChanged() has hidden.
void MainWindow::showProgress(int percent) {
    if (!isRunning()) return;
    gauge_->setValue(percent);
    gauge_->show();
    plots_->commandProgress(percent);
}

std::string MainWindow::rememberedFolder() const { return RememberedFolder(*ini_); }

// An empty name means the dialog was cancelled and gives no value. The folder is remembered as
// soon as a file is chosen, whether or not it can be read later.
std::optional<std::string> MainWindow::askOpen(const QString& title, const QString& filter) {
    const QString name = OpenFileName(this, title, q(rememberedFolder()), filter);
    if (name.isEmpty()) return std::nullopt;
    RememberFolderOf(*ini_, name.toStdString());
    return name.toStdString();
}

// What a new reference drops: the data and every plot window.
bool MainWindow::mayReplaceReference() {
    if (!state_.DataList && !plots_->anyOpen(true)) return true;
    return askBeforeDiscarding(
        "Loading a new reference unloads the data and closes the plot windows (the report keeps their results).\n\n"
        "Load it?");
}

// What new data drop: the windows that show them (in consensus mode also
// those of the reference made from them).
bool MainWindow::mayReplaceData() {
    const bool consensus = controls_.ComputereferenceChecked;
    if (!plots_->anyOpen(consensus)) return true;
    return askBeforeDiscarding(
        "Loading new data closes the plot windows of the data loaded now (the report keeps their results).\n\n"
        "Load them?");
}

// The file dialog comes first, on this thread; the command then runs on the
// worker. A cancelled dialog runs nothing; the command itself replaces what
// is loaded only when the file was read.
void MainWindow::referenceCommand() {
    if (isRunning()) return;
    if (const std::optional<std::string> file = askOpen("Open file", filterFor(FileUse::ReadForms, {}, true)))
        loadReference(*file);
}

void MainWindow::loadReference(const std::string& file) { loadForms(file, true); }

// On the worker; a file read goes to the recent files.
void MainWindow::loadForms(const std::string& file, bool asReference) {
    // The question is asked before anything starts, so a No leaves the session untouched. Which
    // question it is depends on the kind of file, since a new reference drops more than new data
    // do.
    if (isRunning() || !(asReference ? mayReplaceReference() : mayReplaceData())) return;
    // Shared by the work and the completion step: the work writes whether the file was read, and
    // the completion step reads it afterwards. A local variable would be gone by then, as this
    // method returns while the work goes on.
    auto loaded = std::make_shared<bool>(false);
    runner_->run(
        [file, loaded, asReference, options = controls_.Options()](SessionState& s, SessionUi& ui) {
            LoadingWorkflow flow(s, options, ui);
            *loaded = asReference ? flow.ReferenceCommand(file) : flow.DataCommand(file);
        },
        [this, file, loaded, asReference](bool completed) {
            // Both tests are needed: a command can complete without having read its file, and such
            // a file does not belong in the recent list.
            if (!completed || !*loaded) return;
            RecentFiles(*ini_, asReference ? "Reference" : "Data").Add(file);
            recentFilesChanged();
        });
}

// Accepts one or two files. A single session file is opened as a session; a single landmark file
// is data whose consensus becomes the reference; of two files the first is the reference and the
// second the data. The after step belongs to the loading of landmark files, so a refused call or a
// session file does not reach it.
void MainWindow::openFiles(const std::vector<std::string>& files, std::function<void(bool)> after) {
    if (files.empty() || files.size() > 2 || isRunning()) return;
    if (files.size() == 1 && IsSessionFile(files.front())) {
        openSession(files.front());
        return;
    }
    const bool consensus = files.size() == 1;
    if (controls_.ComputereferenceChecked != consensus) {
        // Nothing is loaded yet: the switch drops nothing.
        controls_.ComputereferenceChecked = consensus;
        IniWriteBool(*ini_, "Options", "ComputeReference", consensus);
        LoadingWorkflow(state_, controls_.Options(), *this).ComputeReferenceChanged();
        controlsChanged();
    }
    std::optional<std::string> reference;
    if (!consensus) reference = files.front();
    // With one file, front and back are the same and it is the data; with two, back is the second.
    // The folder remembered below is therefore that of the data.
    const std::string data = files.back();
    RememberFolderOf(*ini_, data);
    // The first value stands for the reference, the second for the data. They are separate because
    // the reference may have been read when the data fail, and then it alone goes to the recent
    // files.
    auto loaded = std::make_shared<std::pair<bool, bool>>(false, false);
    runner_->run(
        [reference, data, loaded, options = controls_.Options()](SessionState& s, SessionUi& ui) {
            LoadingWorkflow flow(s, options, ui);
            // Without its reference the data cannot be read in reference mode.
            if (reference && !(loaded->first = flow.ReferenceCommand(reference))) return;
            loaded->second = flow.DataCommand(data);
        },
        [this, reference, data, loaded, after = std::move(after)](bool completed) {
            if (completed) {
                // Reading the optional reference needs no test of its own: loaded->first becomes
                // true only on the path where a reference was given.
                if (loaded->first) RecentFiles(*ini_, "Reference").Add(*reference);
                if (loaded->second) RecentFiles(*ini_, "Data").Add(data);
                recentFilesChanged();
            }
            if (after) after(completed);
        });
}

digitize::DigitizeWindow* MainWindow::openDigitizer(const std::vector<std::string>& pictures,
                                                   const std::string& landmarkFile, int landmarks) {
    // One digitizing window is made on the first call and used again afterwards, so its work is
    // still there when it is raised a second time. It gets a callback through which it hands its
    // finished files to useDigitized().
    if (!digitizer_) {
        digitizer_ = new digitize::DigitizeWindow(
            ini_.get(), {[this](const std::string& data, const std::optional<std::string>& sliders) {
                useDigitized(data, sliders);
            }},
            this);
        // Makes it a window of its own with its own frame, also when it has this window as its
        // parent.
        digitizer_->setWindowFlag(Qt::Window);
    }
    // Called without pictures or a landmark file, as the menu item does, this leaves the window's
    // present contents alone and just brings it to the front.
    if (!pictures.empty() || !landmarkFile.empty()) digitizer_->open(pictures, landmarkFile, landmarks);
    digitizer_->show();
    digitizer_->raise();
    digitizer_->activateWindow();
    return digitizer_;
}

void MainWindow::useDigitized(const std::string& data, const std::optional<std::string>& sliders) {
    if (isRunning()) return;
    show();
    raise();
    activateWindow();
    // The sliders once the data are in: they are checked against its landmarks.
    openFiles({data}, [this, sliders](bool completed) {
        // Three cases end here: the loading was cancelled, there are no sliders, or the data could
        // not be read. In the last case completed may be true, which is why DataList is tested
        // too.
        if (!completed || !sliders || !state_.DataList) return;
        run([this, sliders] {
            LoadingWorkflow flow(state_, controls_.Options(), *this);
            // Sliding is switched on only when the command succeeded and sliders are in place; in
            // the other cases it is switched off. SlidersCommand() stands first, so that
            // SlidersLoaded() is asked about the state it leaves behind.
            controls_.SlidesemilandmarksChecked = flow.SlidersCommand(sliders) && state_.links.SlidersLoaded();
            splineSettingsChanged();
        });
    });
}

void MainWindow::dataCommand() {
    if (isRunning()) return;
    if (const std::optional<std::string> file = askOpen("Open file", filterFor(FileUse::ReadForms, {}, true)))
        loadData(*file);
}

void MainWindow::loadData(const std::string& file) { loadForms(file, false); }

// Links and sliders are read on the worker as well; what the windows show
// changes once they are in place.
void MainWindow::linksCommand() {
    if (isRunning()) return;
    const std::optional<std::string> file = askOpen("Link file", filterFor(FileUse::ReadMatrix, {}, true));
    if (!file) return;
    runner_->run(
        [file, options = controls_.Options()](SessionState& s, SessionUi& ui) {
            LoadingWorkflow(s, options, ui).LinksCommand(file);
        },
        [this](bool) { plots_->redrawAll(); });
}

void MainWindow::slidersCommand() {
    if (isRunning()) return;
    const std::optional<std::string> file = askOpen("Sliders file", filterFor(FileUse::ReadMatrix, {}, true));
    if (!file) return;
    auto read = std::make_shared<bool>(false);
    // The options are copied here, on the window's thread, so the work does not read controls_
    // while the user could be changing it.
    runner_->run(
        [file, read, options = controls_.Options()](SessionState& s, SessionUi& ui) {
            *read = LoadingWorkflow(s, options, ui).SlidersCommand(file);
        },
        [this, read](bool completed) {
            // Sliders read switch sliding on.
            if (!completed || !*read) return;
            controls_.SlidesemilandmarksChecked = true;
            controlsChanged();
            splineSettingsChanged();
        });
}

void MainWindow::removeLinksCommand() {
    run([this] {
        LoadingWorkflow(state_, controls_.Options(), *this).RemoveLinks();
        plots_->redrawAll();
    });
}

void MainWindow::removeSlidersCommand() {
    run([this] {
        LoadingWorkflow(state_, controls_.Options(), *this).RemoveSliders();
        // Without sliders there is nothing to slide, so the switch goes off with them; reading a
        // sliders file sets it again. This comes before splineSettingsChanged(), so that the plot
        // windows see the new value when they ask for the options.
        controls_.SlidesemilandmarksChecked = false;
        splineSettingsChanged();
    });
}

void MainWindow::saveReferenceCommand() {
    run([this] {
        QString selected;
        const QString name = SaveFileName(this, "Save as", q(rememberedFolder()), filterFor(FileUse::WriteForm, "DXM"),
                                          &selected);
        // Leaves only the inner function: run() still refreshes the controls, and no file is
        // written.
        if (name.isEmpty()) return;
        const std::string file = WithFilterExtension(name, selected).toStdString();
        PushBusyCursor();
        // The destructor takes the busy cursor away on both ways out, also when SaveReference()
        // throws and the error passes on to run().
        struct Pop {
            ~Pop() { PopBusyCursor(); }
        } pop;
        SaveReference(state_, file);
    });
}

void MainWindow::computeReferenceCommand() {
    if (isRunning()) return;
    // The switch unloads everything: the user is asked when there is something to lose.
    if ((state_.RefSpecimen || state_.DataList || plots_->anyOpen(true)) &&
        !askBeforeDiscarding("Switching \"Compute reference\" unloads the reference and the data and closes the plot "
                             "windows (the report keeps their results).\n\nSwitch it?")) {
        controlsChanged();  // the menu's own toggle of the check mark is taken back
        return;
    }
    run([this] {
        // The switch is turned before Options() is called, because ComputeReferenceChanged() has
        // to work with the new mode. The value is stored at once and is read again at the next
        // start.
        controls_.ComputereferenceChecked = !controls_.ComputereferenceChecked;
        IniWriteBool(*ini_, "Options", "ComputeReference", controls_.ComputereferenceChecked);
        LoadingWorkflow(state_, controls_.Options(), *this).ComputeReferenceChanged();
    });
}

// Takes effect with the next data file.
void MainWindow::useAlignedDataCommand() {
    run([this] { controls_.UsealigneddataChecked = !controls_.UsealigneddataChecked; });
}

void MainWindow::slideCommand() {
    run([this] {
        // Without sliders nothing changes, and the refresh at the end of run() puts back the check
        // mark.
        if (!state_.links.SlidersLoaded()) return;
        controls_.SlidesemilandmarksChecked = !controls_.SlidesemilandmarksChecked;
        splineSettingsChanged();
    });
}

void MainWindow::slideMethodCommand(unsigned method) {
    run([this, method] {
        // The menu offers just 1 to 4, so this guards against other callers. Zero is caught by the
        // lower bound, and the exception is left to RunGuarded() inside run().
        if (method < 1 || method > 4) throw EvekException(Format("Sliding method must be 1 to 4, not %d", method));
        controls_.SlideMethod = method;
        splineSettingsChanged();
    });
}

void MainWindow::Report(const std::string& line) {
    // Lines of the windows' computations while a session comes back: its report says it all already.
    if (!muteReport_) report_->add(line);
}

void MainWindow::CloseWindows(bool specimenPlot, bool principalWarps, bool spline) {
    // plots_ is null until late in the constructor, so a request to close windows that comes
    // earlier has nothing to do.
    if (plots_) plots_->close(specimenPlot, principalWarps, spline);
}

void MainWindow::splineSettingsChanged() {
    if (plots_ && !isRunning()) plots_->splineSettingsChanged();
}

void MainWindow::ShowError(const std::string& message) { ErrorMessage(message); }

// The qualified name reaches the free function; inside the class the plain name would find this
// method instead.
void MainWindow::ShowStandardError(const std::string& message) { vek::ui::ShowStandardError(q(message)); }

// A running command's labels, before the command has ended.
void MainWindow::StatusChanged(const LoadingStatus& status) { showControls(status); }

void MainWindow::controlsChanged() { showControls(state_.status); }

// Brings the window in line with the status and the session. An item tied to a stage needs its
// flag from the stage's row and no running command: in row C0 only the Data button and its menu
// item pass the first test, and while a command runs they are disabled too. The status is a
// parameter because a running command reports its own before it ends.
void MainWindow::showControls(const LoadingStatus& status) {
    MainControls& c = controls_;
    // Has to come first, because the lines below read the flags that Enter() sets for this stage.
    c.Enter(status.stage);
    const bool idle = !isRunning();
    const bool slidersLoaded = state_.links.SlidersLoaded();
    refButton_->setEnabled(c.RefButton && idle);
    refMenu_->setEnabled(c.RefButton && idle);
    dataButton_->setEnabled(c.DataButton && idle);
    dataMenu_->setEnabled(c.DataButton && idle);
    plotRefButton_->setEnabled(c.PlotRefButton && idle);
    prinWarpsButton_->setEnabled(c.PrinWarpsButton && idle);
    plotDataButton_->setEnabled(c.PlotDataButton && idle);
    splinesButton_->setEnabled(c.SplinesButton && idle);
    // About the GPA consensus: data loaded with "Compute reference" on.
    relativeWarpsMenu_->setEnabled(c.SplinesButton && state_.ConsensusIsReference && idle);
    relativeWarpsMenu_->setToolTip(state_.ConsensusIsReference ? QString()
                                                               : "Needs data and Options > Compute reference");
    groupsMenu_->setEnabled(state_.DataList && idle);
    statisticsMenu_->setEnabled(c.SplinesButton && state_.ConsensusIsReference && idle);
    saveReferenceMenu_->setEnabled(c.SavereferenceMenu && idle);
    loadLinksMenu_->setEnabled(idle);
    openSlidersMenu_->setEnabled(idle);
    removeLinksMenu_->setEnabled(idle && state_.links.LinksMx != nullptr);
    removeSlidersMenu_->setEnabled(idle && slidersLoaded);
    openSessionMenu_->setEnabled(idle);
    // Either a reference or data is enough to save a session; with both missing there is nothing
    // to save.
    saveSessionMenu_->setEnabled(idle && (state_.RefSpecimen || state_.DataList));
    recentSessionsMenu_->setEnabled(idle && !recentSessionsMenu_->isEmpty());
    recentFilesMenu_->setEnabled(idle && !recentFilesMenu_->isEmpty());
    computeReferenceMenu_->setEnabled(idle);
    useAlignedMenu_->setEnabled(idle);
    // Setting a mark does not run the command behind it: these items call their commands on
    // triggered, which setChecked() does not emit. The distance item listens to toggled instead,
    // and when idle its handler writes back the value it was given.
    computeReferenceMenu_->setChecked(c.ComputereferenceChecked);
    computeDistanceMenu_->setChecked(c.ComputedistancemxsChecked);
    useAlignedMenu_->setChecked(c.UsealigneddataChecked);
    slideMenu_->setEnabled(slidersLoaded && idle);
    slideMenu_->setChecked(c.SlidesemilandmarksChecked);
    openSlidersMenu_->setChecked(slidersLoaded);
    slideMethods_->setEnabled(idle);
    // Tells the plot windows as well, so that a running command is known there. They do not exist
    // yet during the first part of the constructor.
    if (plots_) plots_->setCommandRunning(!idle);
    for (QAction* a : slideMethods_->actions()) a->setChecked(a->data().toUInt() == c.SlideMethod);
    static_cast<FileNameLabel*>(refLab_)->setFullText(q(status.referenceFile));
    // The label shows the status text and the tooltip the name kept in the session. The
    // placeholder is compared letter for letter, so a change of its wording in the status must be
    // made here and for the data label too.
    refLab_->setToolTip(status.referenceFile == "<-select file" ? QString() : q(state_.RefFn));
    refLab2_->setText(q(status.referenceNote));
    static_cast<FileNameLabel*>(dataLab_)->setFullText(q(status.dataFile));
    dataLab_->setToolTip(status.dataFile == "<-select file" ? QString() : q(state_.DataFn));
    dataLab2_->setText(q(status.dataNote));
    otherLab_->setText(q(status.definitions));
    // message_ holds the resting text of the line. Menu hints overwrite only the label, so event()
    // can bring this text back when the hint ends.
    message_ = q(status.message);
    msgLabel_->setText(message_);
}

// Changes the line but not the session's status, so the next controlsChanged() replaces the text.
// showNote() sets both for a note that should last longer.
void MainWindow::SetMessage(const std::string& text) {
    message_ = q(text);
    msgLabel_->setText(message_);
}

bool MainWindow::event(QEvent* e) {
    // Menu hints go to the message line while the pointer is on the item.
    if (e->type() == QEvent::StatusTip) {
        const QString tip = static_cast<QStatusTipEvent*>(e)->tip();
        // An empty tip means that the pointer has left the item, and the resting message returns.
        // The event is finished here and does not go on to QMainWindow.
        msgLabel_->setText(tip.isEmpty() ? message_ : tip);
        return true;
    }
    return QMainWindow::event(e);
}

// Closing can be refused at several points: by a running command, by the question about the report
// and by the digitizing window. The steps that discard something come after these, so a refused
// close leaves the session and its windows in place.
void MainWindow::closeEvent(QCloseEvent* event) {
    if (isRunning()) {
        event->ignore();
        // The cancel has been agreed to and is under way; another click on Close must not ask the
        // same question again.
        if (closeAfterCancel_) return;
        // When a function is set here, it answers in place of the message box.
        const bool cancel = askCloseWhileRunning_
                                ? askCloseWhileRunning_()
                                : askCancelAndClose(this);
        if (!cancel) return;
        // The question box runs its own event loop, so the command may have ended while it was
        // open. Without this second test the close would wait for an end that has already
        // happened.
        if (isRunning()) {
            closeAfterCancel_ = true;
            cancelCommand();
            return;
        }
        // It ended while the question was open: the program closes now.
        event->accept();
    }
    // Cleared before the questions below. If the user then decides to stay, the end of a later
    // command must not close the window by itself.
    closeAfterCancel_ = false;
    if (!mayCloseWithReport()) {
        event->ignore();
        return;
    }
    // The digitizing window saves its work, or keeps the program open.
    if (digitizer_ && digitizer_->isVisible() && !digitizer_->close()) {
        event->ignore();
        return;
    }
    steps_.clear();
    report_->hide();
    // The plot windows were given state_ to work with, so they are closed before it is replaced by
    // an empty session further down.
    CloseWindows(true, true, true);
    // Closed as it should: nothing to recover at the next start.
    if (autosaveTimer_) autosaveTimer_->stop();
    std::error_code ec;
    // Done after the last question, so a refused close keeps the autosave, and after the timer has
    // stopped, so no new file follows. With the error code a file that does not exist or cannot be
    // removed causes no exception.
    if (!autosaveFile_.empty()) std::filesystem::remove(autosaveFile_, ec);
    // The session goes; a settings file that cannot be written does not keep it.
    state_ = SessionState();
    try {
        plotOptions_.Save(*ini_);
    } catch (const std::exception& e) {
        ShowError(e.what());
    }
    // By default Qt ends the program when its last primary window closes, so the about box, the
    // help window and the style dialogs are put away too; one left open could keep the program
    // running.
    about_->hide();
    HelpWindow::Instance()->close();
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* dialog = qobject_cast<StyleDialog*>(w)) dialog->close();
    event->accept();
}

// Results in the report that no file holds would go with the program.
bool MainWindow::mayCloseWithReport() {
    // A report with nothing but its header does not count, because the constructor marks it as
    // saved.
    if (!report_->unsaved()) return true;
    QMessageBox box(QMessageBox::Question, "Thin-plate spline",
                    "The report holds results that are not saved anywhere. Save them before closing?",
                    QMessageBox::Save | QMessageBox::Discard | QMessageBox::Cancel);
    box.setDefaultButton(QMessageBox::Save);
    KeepOver(&box, this);
    switch (box.exec()) {
        case QMessageBox::Discard: return true;
        case QMessageBox::Save:
            RunGuarded([this] { report_->saveAnyFile(); });
            return !report_->unsaved();  // the save dialog cancelled, or the save failed: the program stays
        // Cancel ends up here, and so does closing the box with Escape.
        default: return false;
    }
}

bool MainWindow::askBeforeDiscarding(const QString& text) {
    // A missing entry reads as true, so the question is asked until the user turns it off. Once it
    // is off, the answer is yes without a box.
    if (!IniReadBool(*ini_, "Questions", "AskBeforeDiscarding", true)) return true;
    QMessageBox box(QMessageBox::Question, "Thin-plate spline", text, QMessageBox::Yes | QMessageBox::No);
    box.setObjectName("DiscardQuestion");
    box.setDefaultButton(QMessageBox::Yes);
    auto* never = new QCheckBox("Do not ask again");
    box.setCheckBox(never);
    KeepOver(&box, this);
    const bool yes = box.exec() == QMessageBox::Yes;
    // Not asking again means going on without asking; a No is not remembered.
    if (yes && never->isChecked()) IniWriteBool(*ini_, "Questions", "AskBeforeDiscarding", false);
    return yes;
}

void MainWindow::showNote(const std::string& text) {
    // Written to the status as well as to the line, because the next controlsChanged() shows the
    // status message and would otherwise wipe the note out.
    state_.status.message = text;
    SetMessage(text);
}

void MainWindow::dragEnterEvent(QDragEnterEvent* event) {
    const QList<QUrl> urls = event->mimeData()->urls();
    // One local file at a time, and none while a command runs. Several files are refused as a
    // whole, so no choice among them is needed.
    if (urls.size() == 1 && urls.front().isLocalFile() && !isRunning()) {
        const std::string file = urls.front().toLocalFile().toStdString();
        if (IsSessionFile(file) || FindFileFormat(file, FileUse::ReadForms)) {
            event->acceptProposedAction();
            return;
        }
    }
    event->ignore();
}

// A session opens; a landmark file loads as the reference while reference
// mode has none, else as the data.
void MainWindow::dropEvent(QDropEvent* event) {
    const QList<QUrl> urls = event->mimeData()->urls();
    // The tests of dragEnterEvent() are made again, because a command may have started while the
    // file was being dragged over the window.
    if (urls.size() != 1 || !urls.front().isLocalFile() || isRunning()) return;
    event->acceptProposedAction();
    const std::string file = urls.front().toLocalFile().toStdString();
    RememberFolderOf(*ini_, file);
    // After the drop has ended: a question or a load must not run inside the drag.
    QTimer::singleShot(0, this, [this, file] {
        // The choice is made when the timer fires, from the state at that moment. In row R0 a
        // landmark file becomes the reference; in row R1, with a reference loaded, the next one
        // goes to the data. Rows C0 and C1 have RefButton off, so there the file is data from the
        // start.
        if (IsSessionFile(file))
            openSession(file);
        else if (controls_.RefButton && !state_.RefSpecimen)
            loadReference(file);
        else if (controls_.DataButton)
            loadData(file);
    });
}

}  // namespace vek::ui
