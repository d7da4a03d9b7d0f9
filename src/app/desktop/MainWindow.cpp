#include "MainWindow.h"

#include <utility>
#include <QActionGroup>
#include <QApplication>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QFileDialog>
#include <QFrame>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenuBar>
#include <QProgressBar>
#include <QResizeEvent>
#include <QPushButton>
#include <QShortcut>
#include <QStatusTipEvent>
#include <QStyle>
#include <QThread>
#include <QVBoxLayout>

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
#include "app/WorkspaceSnapshot.h"
#include "core/Format.h"

namespace vek::ui {

namespace {

const char* kProgramName = "vekWarp";
const char* kCopyYear = "2026";
const char* kDataFilter = "VEK files (*.VEK *.vek);;DXM files (*.DXM *.dxm)";
const char* kMatrixFilter = "DXM files (*.DXM *.dxm)";

const char* kCancelledMessage = "Cancelled: the workspace is as it was before the command";

QString q(const std::string& s) { return QString::fromStdString(s); }

bool onWindowThread(const QObject* o) { return QThread::currentThread() == o->thread(); }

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
    void setFullText(const QString& text) {
        full_ = text;
        elide();
    }
    QSize minimumSizeHint() const override { return {minimumWidth(), QLabel::minimumSizeHint().height()}; }
    QSize sizeHint() const override { return minimumSizeHint(); }

protected:
    void resizeEvent(QResizeEvent* e) override {
        QLabel::resizeEvent(e);
        elide();
    }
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

// The window's controls as the workspace describes them.
struct MainWindow::ControlsView {
    MainControls c;
    bool slideEnabled = false;
    bool slideChecked = false;
    bool slidersFileChecked = false;
    unsigned slideMethod = 0;
    std::string refFn;
    std::string dataFn;

    explicit ControlsView(const Workspace& ws)
        : c(ws.controls),
          slideEnabled(ws.links.SlideEnabled),
          slideChecked(ws.links.SlideChecked),
          slidersFileChecked(ws.links.SlidersFileChecked),
          slideMethod(ws.links.SlideMethod),
          refFn(ws.RefFn),
          dataFn(ws.DataFn) {}
};

// The progress bar and Cancel of the running command. The worker thread
// reports; the bar follows on the window thread with the latest value.
class MainWindow::CommandProgress : public ProgressCallback {
public:
    explicit CommandProgress(MainWindow* w) : w_(w) {}
    void Update(int percent) override {
        percent_.store(percent);
        if (posted_.exchange(true)) return;
        QMetaObject::invokeMethod(
            w_,
            [this] {
                posted_.store(false);
                w_->showProgress(percent_.load());
            },
            Qt::QueuedConnection);
    }
    bool IsCancelRequested() const override { return cancel_.load(); }
    void RequestCancel() { cancel_.store(true); }
    void Reset() { cancel_.store(false); }

private:
    MainWindow* w_;
    std::atomic<int> percent_{0};
    std::atomic<bool> posted_{false};
    std::atomic<bool> cancel_{false};
};

MainWindow::MainWindow(bool settingsInProgramFolder, const std::string& settingsFile) {
    EnsureUiResources();
    setObjectName("vekWarpF");
    setWindowTitle("Thin-plate spline");
    ws_.IniInExeDir = settingsInProgramFolder;
    ws_.IniFileName = settingsFile.empty()
                          ? SettingsFileName(settingsInProgramFolder, QCoreApplication::applicationFilePath().toStdString())
                          : settingsFile;
    ini_ = std::make_unique<TIniFile>(ws_.IniFileName);
    ws_.IniFile = ini_.get();
    ApplyStoredThreadCount(*ini_);
    std::string optionsError;
    try {
        ws_.LoadPlotOptions(ws_.IniFile);
    } catch (const std::exception& e) {
        // A value that is not a number: the plots start from the defaults.
        ws_.LoadPlotOptions(nullptr);
        optionsError = e.what();
    }
    setWindowTitle(QString("vekWarp ver. %1 %2").arg(VEK_VERSION, q(ws_.ProgBits)));
    writeProgramSettings();
    applyStoredStyle();

    buildControls();
    buildMenus();
    SetDesignedFont(this, "Arial");
    PlaceOnFirstShow(this);

    report_ = new ReportWindow(ini_.get(), this);
    report_->setup(kProgramName, VEK_VERSION, kCopyYear, 16);
    report_->initialize();
    ws_.ReportAdd = report_->addProc();
    about_ = new AboutBox(ini_.get(), nullptr);
    about_->setLogo(ProgramLogo(150));
    plots_ = std::make_unique<PlotWindows>(
        this, ws_, *this, ini_.get(),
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
                              [this](std::function<void()> work, std::function<void(bool)> done) {
                                  if (running_)
                                      done(false);
                                  else
                                      runInBackground(std::move(work), std::move(done));
                              }});
    connect(plotRefButton_, &QPushButton::clicked, this, [this] { run([this] { plots_->plotReference(); }); });
    connect(plotDataButton_, &QPushButton::clicked, this, [this] { run([this] { plots_->plotData(); }); });
    connect(splinesButton_, &QPushButton::clicked, this, [this] { run([this] { plots_->thinPlateSplines(); }); });
    connect(prinWarpsButton_, &QPushButton::clicked, this, [this] { run([this] { plots_->principalWarps(); }); });

    progress_ = std::make_unique<CommandProgress>(this);
    flow_.Start(IniReadBool(*ini_, "Options", "ComputeReference", false));
    // "Slide semilandmarks" starts checked, and disabled until sliders are read.
    ws_.links.SlideEnabled = false;
    ws_.links.SlideChecked = true;
    ControlsChanged();
    if (!optionsError.empty()) ShowError(optionsError);
}

bool MainWindow::SettingsInProgramFolder(const QStringList& arguments) {
    return arguments.size() > 1 && arguments[1].compare("-E", Qt::CaseInsensitive) == 0;
}

MainWindow::~MainWindow() {
    if (worker_.joinable()) {
        // It ends at its next progress point; meanwhile it may wait for this
        // thread to close a plot window.
        progress_->RequestCancel();
        while (!workerDone_.load()) QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        worker_.join();
    }
    plots_.reset();
    delete about_;
}

void MainWindow::writeProgramSettings() {
    ini_->WriteString("Prog", "ProgName", kProgramName);
    ini_->WriteString("Prog", "ProgVersion", VEK_VERSION);
    ini_->WriteString("Prog", "CopyYear", kCopyYear);
    ini_->WriteString("Prog", "Bits", ws_.ProgBits);
}

void MainWindow::applyStoredStyle() {
    const QString stored = q(ini_->ReadString("Style", "Name", ""));
    if (!stored.isEmpty() && TryApplyStyle(stored)) return;
    if (!TryApplyStyle(kDefaultStyleName)) ErrorMessage(QString("Cannot apply the window style ") + kDefaultStyleName);
}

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
    refLab2_->setMinimumWidth(fm.horizontalAdvance("GPA reference will be used") + 6);
    otherLab_->setMinimumWidth(fm.horizontalAdvance("9999 links, 9999 sliders") + 6);
    dataLab2_->setMinimumWidth(fm.horizontalAdvance("99999 specimens, 9999 landmarks") + 6);
    for (QLabel* l : {refLab_, dataLab_}) l->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);

    // The right-hand buttons share one width in both boxes.
    const int wide = std::max({plotRefButton_->sizeHint().width(), prinWarpsButton_->sizeHint().width(),
                               plotDataButton_->sizeHint().width(), splinesButton_->sizeHint().width()});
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
    gauge_->setRange(0, 100);
    gauge_->setTextVisible(false);
    gauge_->setMaximumWidth(140);
    gauge_->setStyleSheet("QProgressBar::chunk { background: #32cd32; }");
    gauge_->hide();
    cancelButton_ = button("CancelButton", "Cancel", "Stop the running command (Esc)");
    cancelButton_->setAutoDefault(false);
    cancelButton_->hide();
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
    auto* escape = new QShortcut(QKeySequence(Qt::Key_Escape), this);
    connect(escape, &QShortcut::activated, this, [this] { cancelCommand(); });
}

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
    saveReferenceMenu_ = file->addAction("Save reference...", this, [this] { saveReferenceCommand(); });
    saveReferenceMenu_->setShortcut(QKeySequence::Save);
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
                // The spline window owns this item's enabled state; a running command owns the workspace.
                if (running_) {
                    QSignalBlocker keep(computeDistanceMenu_);
                    computeDistanceMenu_->setChecked(!on);
                    return;
                }
                ws_.controls.ComputedistancemxsChecked = on;
            });
    useAlignedMenu_ = options->addAction("Use aligned data", this, [this] { flow_.ToggleUseAlignedData(); });
    useAlignedMenu_->setCheckable(true);
    slideMenu_ = options->addAction("Slide semilandmarks", this, [this] { run([this] { flow_.ToggleSlide(); }); });
    slideMenu_->setCheckable(true);
    QMenu* methods = options->addMenu("Slide method");
    methods->setObjectName("SlidemethodMenu");
    slideMethods_ = new QActionGroup(this);
    for (unsigned m = 1; m <= 4; ++m) {
        QAction* a = methods->addAction(SlideMethodName(m), this, [this, m] { run([this, m] { flow_.SetSlideMethod(m); }); });
        a->setCheckable(true);
        a->setData(m);
        slideMethods_->addAction(a);
    }
    options->addAction("Windows style options", this, [this] {
        auto* dialog = new StyleDialog(ini_.get(), this);
        dialog->setAttribute(Qt::WA_DeleteOnClose);
        dialog->show();
    });

    QMenu* help = menuBar()->addMenu("&Help");
    QAction* contents = help->addAction("&Contents", this, [] { ShowHelpTopic(HelpTopic::Contents); });
    contents->setStatusTip("Show contents of help file");
    // F1 opens the page of this window.
    auto* topic = new QAction(this);
    topic->setShortcut(QKeySequence::HelpContents);
    connect(topic, &QAction::triggered, this, [] { ShowHelpTopic(HelpTopic::MainWindow); });
    addAction(topic);
    help->addSeparator();
    QAction* about = help->addAction("&About...", this, [this] {
        about_->readSettings();
        about_->show();
        about_->raise();
    });
    about->setStatusTip("Show copyright information");
}

void MainWindow::run(const std::function<void()>& command) {
    if (running_) return;
    RunGuarded(command);
    ControlsChanged();
}

void MainWindow::runInBackground(std::function<void()> command, std::function<void(bool)> after) {
    if (running_) return;
    running_ = true;
    afterCommand_ = std::move(after);
    progress_->Reset();
    PushBusyCursor();
    gauge_->setValue(0);
    cancelButton_->setEnabled(true);
    cancelButton_->show();
    ControlsChanged();
    workerDone_.store(false);
    worker_ = std::thread([this, command = std::move(command)] {
        bool completed = true;
        std::exception_ptr error;
        try {
            completed = RunRestoringOnCancel(ws_, command);
        } catch (...) {
            error = std::current_exception();
        }
        workerDone_.store(true);
        QMetaObject::invokeMethod(
            this, [this, completed, error] { finishCommand(completed, error); }, Qt::QueuedConnection);
    });
}

void MainWindow::finishCommand(bool completed, std::exception_ptr error) {
    if (worker_.joinable()) worker_.join();
    running_ = false;
    PopBusyCursor();
    gauge_->hide();
    cancelButton_->hide();
    if (!completed) ws_.controls.MsgLabel = kCancelledMessage;
    ControlsChanged();
    if (splineSettingsChanged_.exchange(false) && completed) SplineSettingsChanged();
    if (error) RunGuarded([&] { std::rethrow_exception(error); });
    if (auto after = std::exchange(afterCommand_, {})) RunGuarded([&] { after(completed && !error); });
    if (closeAfterCancel_) close();
}

void MainWindow::cancelCommand() {
    if (!running_) return;
    progress_->RequestCancel();
    cancelButton_->setEnabled(false);
    msgLabel_->setText("Cancelling ...");
}

void MainWindow::waitUntilIdle() {
    while (running_ || report_->hasPending()) QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
}

ProgressCallback* MainWindow::Progress() { return progress_.get(); }

void MainWindow::showProgress(int percent) {
    if (!running_) return;
    gauge_->setValue(percent);
    gauge_->show();
}

std::optional<std::string> MainWindow::askOpen(const QString& title, const QString& filter) {
    if (chooseFile_) return chooseFile_(title, filter);
    const QString file = OpenFileName(this, title, q(flow_.RememberedFolder()), filter);
    if (file.isEmpty()) return std::nullopt;
    return file.toStdString();
}

// The file dialogs come first, on this thread; the command then runs on the
// worker. A cancelled dialog still runs the command, which drops what it
// replaces, as a failed reading does.
void MainWindow::referenceCommand() {
    if (running_) return;
    std::optional<std::string> file = askOpen("Open file", kDataFilter);
    runInBackground([this, file] { flow_.ReferenceCommand(file); });
}

void MainWindow::dataCommand() {
    if (running_) return;
    std::optional<std::string> file = askOpen("Open file", kDataFilter);
    runInBackground([this, file] { flow_.DataCommand(file); });
}

// Links and sliders are short and change what open plot windows show: they
// stay on this thread.
void MainWindow::linksCommand() {
    run([this] { flow_.LinksCommand(askOpen("Link file", kMatrixFilter)); });
}

void MainWindow::slidersCommand() {
    run([this] { flow_.SlidersCommand(askOpen("Sliders file", kMatrixFilter)); });
}

void MainWindow::saveReferenceCommand() {
    run([this] {
        std::optional<std::string> file;
        const QString filter = "DXM files (*.dxm);;VEK files (*.vek)";
        if (chooseSaveFile_) {
            file = chooseSaveFile_("Save as", filter);
        } else {
            QString selected;
            QString name = SaveFileName(this, "Save as", q(flow_.RememberedFolder()), filter, &selected);
            if (!name.isEmpty()) {
                if (QFileInfo(name).suffix().isEmpty()) name += selected.startsWith("VEK") ? ".vek" : ".dxm";
                file = name.toStdString();
            }
        }
        if (file) flow_.SaveReference(*file);
    });
}

void MainWindow::computeReferenceCommand() {
    run([this] { flow_.ToggleComputeReference(); });
}

void MainWindow::CloseWindows(bool specimenPlot, bool principalWarps, bool spline) {
    // The plot windows read the workspace: they are closed before the command goes on.
    const auto close = [=] {
        if (plots_) plots_->close(specimenPlot, principalWarps, spline);
    };
    if (onWindowThread(this))
        close();
    else
        QMetaObject::invokeMethod(this, close, Qt::BlockingQueuedConnection);
}

void MainWindow::SplineSettingsChanged() {
    if (!onWindowThread(this)) {
        splineSettingsChanged_ = true;  // computed again once the command has ended
        return;
    }
    if (plots_) plots_->splineSettingsChanged();
}

void MainWindow::ShowError(const std::string& message) {
    RunOnUiThread([message] { ErrorMessage(message); });
}

void MainWindow::ShowStandardError(const std::string& message) {
    RunOnUiThread([message] { vek::ui::ShowStandardError(q(message)); });
}

void MainWindow::ControlsChanged() {
    if (!onWindowThread(this)) {
        // Copied now, on the worker that owns the workspace, and shown in order.
        auto view = std::make_shared<ControlsView>(ws_);
        QMetaObject::invokeMethod(this, [this, view] { showControls(*view); }, Qt::QueuedConnection);
        return;
    }
    // While a worker runs it owns the workspace; its own copies bring the changes.
    if (workerDone_.load()) showControls(ControlsView(ws_));
}

void MainWindow::showControls(const ControlsView& view) {
    const MainControls& c = view.c;
    const bool idle = !running_;
    refButton_->setEnabled(c.RefButton && idle);
    refMenu_->setEnabled(c.RefButton && idle);
    dataButton_->setEnabled(c.DataButton && idle);
    dataMenu_->setEnabled(c.DataButton && idle);
    plotRefButton_->setEnabled(c.PlotRefButton && idle);
    prinWarpsButton_->setEnabled(c.PrinWarpsButton && idle);
    plotDataButton_->setEnabled(c.PlotDataButton && idle);
    splinesButton_->setEnabled(c.SplinesButton && idle);
    saveReferenceMenu_->setEnabled(c.SavereferenceMenu && idle);
    loadLinksMenu_->setEnabled(idle);
    openSlidersMenu_->setEnabled(idle);
    computeReferenceMenu_->setEnabled(idle);
    useAlignedMenu_->setEnabled(idle);
    computeReferenceMenu_->setChecked(c.ComputereferenceChecked);
    computeDistanceMenu_->setChecked(c.ComputedistancemxsChecked);
    useAlignedMenu_->setChecked(c.UsealigneddataChecked);
    slideMenu_->setEnabled(view.slideEnabled && idle);
    slideMenu_->setChecked(view.slideChecked);
    openSlidersMenu_->setChecked(view.slidersFileChecked);
    slideMethods_->setEnabled(idle);
    if (plots_) plots_->setCommandRunning(!idle);
    for (QAction* a : slideMethods_->actions()) a->setChecked(a->data().toUInt() == view.slideMethod);
    static_cast<FileNameLabel*>(refLab_)->setFullText(q(c.Ref_lab));
    refLab_->setToolTip(c.Ref_lab == "<-select file" ? QString() : q(view.refFn));
    refLab2_->setText(q(c.Ref_lab2));
    static_cast<FileNameLabel*>(dataLab_)->setFullText(q(c.Data_lab));
    dataLab_->setToolTip(c.Data_lab == "<-select file" ? QString() : q(view.dataFn));
    dataLab2_->setText(q(c.Data_lab2));
    otherLab_->setText(q(c.OtherLab));
    message_ = q(c.MsgLabel);
    msgLabel_->setText(message_);
}

void MainWindow::SetMessage(const std::string& text) {
    RunOnUiThread([this, text] {
        message_ = q(text);
        msgLabel_->setText(message_);
    });
}

void MainWindow::SetBusy(bool busy) {
    // A command on the worker has the busy cursor for its whole run.
    if (!onWindowThread(this)) return;
    if (busy)
        PushBusyCursor();
    else
        PopBusyCursor();
}

bool MainWindow::event(QEvent* e) {
    // Menu hints go to the message line while the pointer is on the item.
    if (e->type() == QEvent::StatusTip) {
        const QString tip = static_cast<QStatusTipEvent*>(e)->tip();
        msgLabel_->setText(tip.isEmpty() ? message_ : tip);
        return true;
    }
    return QMainWindow::event(e);
}

void MainWindow::closeEvent(QCloseEvent* event) {
    if (running_) {
        event->ignore();
        if (closeAfterCancel_) return;
        const bool cancel = askCloseWhileRunning_
                                ? askCloseWhileRunning_()
                                : askCancelAndClose(this);
        if (!cancel) return;
        if (!running_) {  // it ended while the question was open
            close();
            return;
        }
        closeAfterCancel_ = true;
        cancelCommand();
        return;
    }
    report_->hide();
    CloseWindows(true, true, true);
    try {
        ws_.ReleaseAtClose();
    } catch (const std::exception& e) {
        ShowError(e.what());
    }
    about_->hide();
    HelpWindow::Instance()->close();
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* dialog = qobject_cast<StyleDialog*>(w)) dialog->close();
    event->accept();
}

}  // namespace vek::ui
