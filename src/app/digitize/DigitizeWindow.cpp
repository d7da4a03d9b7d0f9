/*
 * Runs the digitizing window around one Project, from which refresh() fills the lists, the fields,
 * the picture's overlay and the status line. An edit copies the Work, changes it and hands the
 * copy to changed(), which records the undo step, marks the work unsaved and refreshes; drags and
 * undo itself do these steps on their own. While the widgets are being filled, refreshing_ is set
 * so that their signals are not taken for edits. Mouse actions arrive from the ImageView as
 * callbacks in picture coordinates. Unsaved work is written by a timer, on going to another image,
 * on opening another project and on closing.
 */
#include "DigitizeWindow.h"

#include <QAction>
#include <QActionGroup>
#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QDir>
#include <QDoubleSpinBox>
#include <QFileInfo>
#include <QFormLayout>
#include <QGuiApplication>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QImageReader>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenuBar>
#include <QMessageBox>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QScreen>
#include <QSpinBox>
#include <QSplitter>
#include <QStatusBar>
#include <QTableWidget>
#include <QTimer>
#include <QToolBar>
#include <QVBoxLayout>

#include <cmath>

#include "ImageFiles.h"
#include "app/ui/HelpWindow.h"
#include "app/ui/Messages.h"
#include "app/ui/SystemDialogs.h"
#include "app/ui/WindowPlacement.h"
#include "core/EvekException.h"
#include "core/SettingsStore.h"
#include "core/TextReader.h"
#include "core/TextUtil.h"
#include "io/FileFormats.h"
#include "io/IniFile.h"

namespace vek::digitize {

namespace {

// Serves as the window's object name and as the key under which its position is restored and
// saved, so changing it loses the positions users have stored.
const char* kWindowName = "vekDigF";
const char* kSection = "Digitize";
// The work is saved this long after the last change, besides the other times.
constexpr int kAutosaveMs = 2000;

QString q(const std::string& s) { return QString::fromStdString(s); }

QString fileName(const std::string& path) { return QFileInfo(q(path)).fileName(); }

// Asks the reader for the size alone, without decoding the picture, so that a long list of images
// opens quickly. When the picture is shown later, showPicture() corrects a size that turns out to
// differ.
std::pair<int, int> pictureSize(const std::string& file) {
    const QSize s = QImageReader(q(file)).size();
    return s.isValid() ? std::pair{s.width(), s.height()} : std::pair{0, 0};
}

// Two decimals are for display only: the work keeps the coordinate as it was clicked.
QString coordinate(double v) { return QString::number(v, 'f', 2); }

QPointF toQ(Tcoords p) { return {p.x, p.y}; }
Tcoords fromQ(QPointF p) { return {p.x(), p.y()}; }

// Offers every format that can write forms when the table of formats has none named TPS.
QString landmarkFilter() {
    const FileFormat* tps = FileFormatNamed("TPS");
    return tps ? q(FileDialogFilter(*tps)) : q(FileDialogFilter(FileUse::WriteForms));
}

// No is the default button, so pressing Enter without reading, or closing the box, does not count
// as consent.
bool ask(QWidget* owner, const QString& text) {
    QMessageBox box(QMessageBox::Question, "Digitize", text, QMessageBox::Yes | QMessageBox::No);
    box.setDefaultButton(QMessageBox::No);
    ui::KeepOver(&box, owner);
    return box.exec() == QMessageBox::Yes;
}

// The widget or one inside it (a table's cell editor) has the keyboard.
bool focusWithin(const QWidget* w) {
    const QWidget* f = QApplication::focusWidget();
    return f && (f == w || w->isAncestorOf(f));
}

// The table that gets the item by setItem owns it and deletes the one it had in that cell.
// Pointers to table items therefore do not outlive a refresh.
QTableWidgetItem* cell(const QString& text, bool editable) {
    auto* item = new QTableWidgetItem(text);
    if (!editable) item->setFlags(item->flags() & ~Qt::ItemIsEditable);
    return item;
}

}  // namespace

// The widgets come before the menus, which add an action to view_, and the first showPicture() and
// refresh() come last because they use the widgets and the menu actions alike. No handler may mark
// the work dirty before autosave_ exists.
DigitizeWindow::DigitizeWindow(TIniFile* settings, Services services, QWidget* parent)
    : QMainWindow(parent), settings_(settings), services_(std::move(services)) {
    setObjectName(kWindowName);
    // Closing hides the window and leaves the object alive with its project, so whoever owns it
    // can show it again.
    setAttribute(Qt::WA_DeleteOnClose, false);
    setWindowTitle("Digitize");
    buildWidgets();
    buildMenus();
    // Large, but with its frame on the screen.
    const QRect screen = QGuiApplication::primaryScreen() ? QGuiApplication::primaryScreen()->availableGeometry()
                                                          : QRect(0, 0, 1280, 800);
    // On a screen with 1366 by 728 free pixels the window becomes 1200 by 648: the width fits as
    // it is, the height is cut to leave room for the frame.
    resize(std::min(1200, screen.width() - 40), std::min(780, screen.height() - 80));
    ui::RestoreWinPos(this, settings_, kWindowName);
    autosave_ = new QTimer(this);
    autosave_->setSingleShot(true);
    autosave_->setInterval(kAutosaveMs);
    // Each change restarts the single-shot timer, so it fires only after a pause and not in the
    // middle of a drag. A file must have been chosen, because save() would otherwise open a file
    // dialog while the user is working. After a failed save the work stays dirty, and the next
    // change starts the timer again.
    connect(autosave_, &QTimer::timeout, this, [this] {
        if (dirty_ && !project_.landmarkFile.empty()) ui::RunGuarded([this] { save(); });
    });
    showPicture();
    refresh();
}

DigitizeWindow::~DigitizeWindow() = default;

void DigitizeWindow::buildWidgets() {
    auto* split = new QSplitter(Qt::Horizontal);
    setCentralWidget(split);

    images_ = new QListWidget;
    images_->setObjectName("ImageList");
    images_->setMinimumWidth(110);
    split->addWidget(images_);
    // Clearing the list reports row -1, and refreshLists() sets the current row itself; neither is
    // the user choosing an image.
    connect(images_, &QListWidget::currentRowChanged, this, [this](int row) {
        if (!refreshing_ && row >= 0) ui::RunGuarded([&] { goToImage(row); });
    });

    view_ = new ImageView;
    split->addWidget(view_);
    // A press on a free place goes to pressed(), which answers with the item it made. For an item
    // that is already there, taken() must come before dragged(), as it keeps the copy of the work
    // that the first move records for undo.
    view_->onPress = [this](QPointF at) { return pressed(at); };
    view_->onTake = [this](ViewItem item) { taken(item); };
    view_->onDrag = [this](ViewItem item, QPointF at) { dragged(item, at); };
    view_->onRelease = [this](ViewItem item) { released(item); };
    view_->onViewChanged = [this] { refreshStatus(); };
    view_->onPointer = [this](QPointF at) {
        const ImageWork* im = shown();
        // The picture's y counts down from its top, the y shown counts up from its bottom. In a
        // picture 600 pixels high, a pointer 150 pixels below the top reads y 450. The landmark
        // table turns y round in the same way.
        pointerLabel_->setText(im ? QString("x %1  y %2").arg(coordinate(at.x()), coordinate(im->height - at.y()))
                                  : QString());
    };

    auto* panel = new QWidget;
    auto* column = new QVBoxLayout(panel);

    auto* imageBox = new QGroupBox("Image");
    auto* imageForm = new QFormLayout(imageBox);
    idEdit_ = new QLineEdit;
    idEdit_->setObjectName("IdEdit");
    imageForm->addRow("ID:", idEdit_);
    rulerLength_ = new QDoubleSpinBox;
    rulerLength_->setObjectName("RulerLength");
    rulerLength_->setRange(0.0, 1e9);
    rulerLength_->setDecimals(4);
    // The value is reported when the entry is finished and not at each key. Typing 120 would
    // otherwise set the lengths 1, 12 and 120 and make an undo step of each.
    rulerLength_->setKeyboardTracking(false);
    rulerLength_->setToolTip("The length of the ruler drawn with the ruler tool (R), in your units");
    imageForm->addRow("Ruler length:", rulerLength_);
    scaleLabel_ = new QLabel;
    scaleLabel_->setObjectName("ScaleLabel");
    imageForm->addRow("Scale:", scaleLabel_);
    auto* sameScale = new QPushButton("Same scale for all images");
    sameScale->setObjectName("SameScaleButton");
    imageForm->addRow(sameScale);
    column->addWidget(imageBox);
    // Qt reports the end of editing on Enter and again when the field loses focus, and save() and
    // closeEvent() emit it themselves. Comparing with the stored ID makes the repeats harmless: no
    // further undo step and no further refresh.
    connect(idEdit_, &QLineEdit::editingFinished, this, [this] {
        if (!shown() || idEdit_->text().toStdString() == shown()->id) return;
        const Work before = project_.work;
        here().id = idEdit_->text().toStdString();
        changed(before);
    });
    // The length is kept for rulers still to be drawn, even when this image has none. That part
    // lies outside the Work and so cannot be undone. When the image has a ruler of another length,
    // its length and scale change too, and this is an undo step.
    connect(rulerLength_, &QDoubleSpinBox::valueChanged, this, [this](double v) {
        if (refreshing_) return;
        project_.rulerLength = v;
        markDirty();
        if (!shown() || !shown()->ruler.set || shown()->ruler.length == v) return;
        const Work before = project_.work;
        here().ruler.length = v;
        applyRuler(here());
        changed(before);
    });
    connect(sameScale, &QPushButton::clicked, this, [this] { sameScaleForAll(); });

    auto* templateBox = new QGroupBox("Template");
    auto* templateColumn = new QVBoxLayout(templateBox);
    auto* countRow = new QHBoxLayout;
    countRow->addWidget(new QLabel("Landmarks:"));
    count_ = new QSpinBox;
    count_->setObjectName("LandmarkCount");
    count_->setRange(0, 9999);
    count_->setKeyboardTracking(false);
    countRow->addWidget(count_);
    auto* names = new QPushButton("Names from file...");
    names->setObjectName("NamesButton");
    countRow->addWidget(names);
    templateColumn->addLayout(countRow);
    landmarks_ = new QTableWidget(0, 4);
    landmarks_->setObjectName("LandmarkTable");
    landmarks_->setHorizontalHeaderLabels({"#", "Name", "x", "y"});
    landmarks_->verticalHeader()->hide();
    landmarks_->setSelectionBehavior(QAbstractItemView::SelectRows);
    landmarks_->setSelectionMode(QAbstractItemView::SingleSelection);
    landmarks_->horizontalHeader()->setSectionResizeMode(1, QHeaderView::Stretch);
    landmarks_->verticalHeader()->setDefaultSectionSize(landmarks_->fontMetrics().height() + 6);
    landmarks_->setMinimumHeight(110);
    templateColumn->addWidget(landmarks_, 2);
    templateColumn->addWidget(new QLabel("Curves:"));
    curves_ = new QTableWidget(0, 5);
    curves_->setObjectName("CurveTable");
    curves_->setHorizontalHeaderLabels({"Name", "Points", "From", "To", "Drawn"});
    curves_->verticalHeader()->hide();
    curves_->setSelectionBehavior(QAbstractItemView::SelectRows);
    curves_->setSelectionMode(QAbstractItemView::SingleSelection);
    curves_->horizontalHeader()->setSectionResizeMode(0, QHeaderView::Stretch);
    curves_->verticalHeader()->setDefaultSectionSize(curves_->fontMetrics().height() + 6);
    for (int c = 1; c < 5; ++c) curves_->horizontalHeader()->setSectionResizeMode(c, QHeaderView::ResizeToContents);
    curves_->setToolTip(
        "Points: the curve is resampled to so many points, its ends included. From, To: the "
        "landmarks it starts and ends at (0: none; the same at both ends: a closed curve).");
    curves_->setMinimumHeight(64);
    templateColumn->addWidget(curves_, 1);
    auto* curveButtons = new QHBoxLayout;
    auto* addCurveButton = new QPushButton("Add curve");
    addCurveButton->setObjectName("AddCurveButton");
    auto* removeCurveButton = new QPushButton("Remove curve");
    removeCurveButton->setObjectName("RemoveCurveButton");
    curveButtons->addWidget(addCurveButton);
    curveButtons->addWidget(removeCurveButton);
    templateColumn->addLayout(curveButtons);
    column->addWidget(templateBox, 1);
    connect(count_, &QSpinBox::valueChanged, this, [this](int n) {
        if (!refreshing_) setLandmarkCount(n);
    });
    connect(names, &QPushButton::clicked, this, [this] { ui::RunGuarded([this] { loadNames(); }); });
    connect(addCurveButton, &QPushButton::clicked, this, [this] { addCurve(); });
    connect(removeCurveButton, &QPushButton::clicked, this, [this] { removeCurve(); });
    connect(landmarks_, &QTableWidget::itemChanged, this, [this](QTableWidgetItem* item) {
        if (refreshing_ || item->column() != 1) return;
        Template t = project_.work.templ();
        const std::size_t row = static_cast<std::size_t>(item->row());
        // The list of names may be shorter than the number of landmarks. With two names stored,
        // naming landmark 5 (row 4) makes the list five long, with empty names for 3 and 4.
        if (t.names.size() <= row) t.names.resize(row + 1);
        t.names[row] = std::string(Trim(item->text().toStdString()));
        setTemplate(t);
    });
    // Moving through the rows selects the landmark in the picture, but only a placed one has a
    // point there to select; any other row clears the selection. The row is used as an index
    // directly, which relies on each image having an entry for every landmark of the template.
    connect(landmarks_, &QTableWidget::currentCellChanged, this, [this](int row, int, int, int) {
        if (refreshing_ || row < 0 || !shown()) return;
        const Landmark& l = shown()->landmarks[static_cast<std::size_t>(row)];
        selected_ = l.mark == Mark::Placed ? ViewItem{ViewItem::Landmark, row, -1} : ViewItem{};
        refreshOverlay();
    });
    connect(curves_, &QTableWidget::currentCellChanged, this, [this](int row, int, int, int) {
        if (refreshing_ || row < 0) return;
        currentCurve_ = row;
        refreshOverlay();
        refreshStatus();
    });
    // The entry is tried on a copy of the template, so a refused one changes nothing and refresh()
    // puts the stored value back into the cell. With 10 landmarks, 12 under From is refused, 0 is
    // taken as no landmark, and text that is not a number is refused in every column but the name.
    connect(curves_, &QTableWidget::itemChanged, this, [this](QTableWidgetItem* item) {
        if (refreshing_) return;
        Template t = project_.work.templ();
        CurveSpec& c = t.curves.at(static_cast<std::size_t>(item->row()));
        const QString text = item->text().trimmed();
        bool number = false;
        const int v = text.toInt(&number);
        bool ok = number;
        switch (item->column()) {
            case 0:
                c.name = text.toStdString();
                ok = true;
                break;
            case 1:
                ok = ok && v >= 2;
                if (ok) c.points = v;
                break;
            case 2:
                ok = ok && v >= 0 && v <= t.landmarks;
                if (ok) c.fromLandmark = v;
                break;
            case 3:
                ok = ok && v >= 0 && v <= t.landmarks;
                if (ok) c.toLandmark = v;
                break;
            default: return;
        }
        if (!ok) {
            // The note is made before refresh(), which replaces the table's items: item is deleted
            // by then and must not be used any more. The same holds after setTemplate() below.
            note_ = item->column() == 1 ? "A curve needs at least 2 points"
                                        : QString("A landmark number from 1 to %1, or 0 for none").arg(t.landmarks);
            refresh();
            return;
        }
        setTemplate(t);
    });

    auto* outputBox = new QGroupBox("Landmark file");
    auto* outputForm = new QFormLayout(outputBox);
    missingAs_ = new QComboBox;
    missingAs_->setObjectName("MissingAs");
    // The order of the entries is their meaning: index 0 stands for NA in the handler below and in
    // refreshLists(), and the list of curve formats works the same way. Reordering the texts alone
    // would write the wrong form.
    missingAs_->addItems({"NA", "-1 -1"});
    outputForm->addRow("Missing landmarks as:", missingAs_);
    curvesAs_ = new QComboBox;
    curvesAs_->setObjectName("CurvesAs");
    curvesAs_->addItems({"curves", "semilandmarks"});
    curvesAs_->setToolTip(
        "Curves: CURVES= and POINTS= blocks. Semilandmarks: the curves' points after the "
        "landmarks, with a sliders file beside the landmark file");
    outputForm->addRow("Curves as:", curvesAs_);
    startFromPrevious_ = new QCheckBox("Start each new image from the previous one");
    startFromPrevious_->setObjectName("StartFromPrevious");
    // The box is set before its signal is connected, so reading the setting does not write it
    // back. The choice belongs to the user's settings and not to the project; without a settings
    // file it starts off and is not kept.
    startFromPrevious_->setChecked(settings_ && IniReadBool(*settings_, kSection, "StartFromPrevious", false));
    outputForm->addRow(startFromPrevious_);
    column->addWidget(outputBox);
    // How the file is written is not part of the Work: the change is marked for saving but makes
    // no undo step.
    connect(missingAs_, &QComboBox::currentIndexChanged, this, [this](int i) {
        if (refreshing_) return;
        project_.output.missing = i == 0 ? MissingAs::NA : MissingAs::Negative;
        markDirty();
    });
    connect(curvesAs_, &QComboBox::currentIndexChanged, this, [this](int i) {
        if (refreshing_) return;
        project_.output.curves = i == 0 ? CurvesAs::Curves : CurvesAs::Semilandmarks;
        markDirty();
    });
    connect(startFromPrevious_, &QCheckBox::toggled, this, [this](bool on) {
        if (settings_) IniWriteBool(*settings_, kSection, "StartFromPrevious", on);
    });

    auto* scroll = new QScrollArea;
    scroll->setWidget(panel);
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The panel cannot be scrolled sideways, so the area is kept wide enough for the panel and a
    // vertical scroll bar together; a narrower one would cut off the fields' right ends.
    scroll->setMinimumWidth(panel->sizeHint().width() + scroll->verticalScrollBar()->sizeHint().width() + 4);
    split->addWidget(scroll);
    split->setStretchFactor(0, 0);
    split->setStretchFactor(1, 1);
    split->setStretchFactor(2, 0);
    split->setSizes({150, 800, 320});

    statusLabel_ = new QLabel;
    statusLabel_->setObjectName("NextLabel");
    pointerLabel_ = new QLabel;
    pointerLabel_->setObjectName("PointerLabel");
    zoomLabel_ = new QLabel;
    zoomLabel_->setObjectName("ZoomLabel");
    statusBar()->addWidget(statusLabel_, 1);
    statusBar()->addPermanentWidget(pointerLabel_);
    statusBar()->addPermanentWidget(zoomLabel_);
}

void DigitizeWindow::buildMenus() {
    // Wraps an action so that what it throws, such as the errors of loadNames() and useAsData(),
    // is dealt with by RunGuarded and does not escape into Qt's event loop. The function is
    // captured by value because the action outlives this method.
    const auto guarded = [](auto f) { return [f] { ui::RunGuarded(f); }; };
    QMenu* file = menuBar()->addMenu("&File");
    file->addAction("Open &images...", this, guarded([this] {
                        const QStringList names =
                            ui::OpenFileNames(this, "Open images", {}, PictureFilter() + ";;All files (*)");
                        if (names.isEmpty()) return;
                        std::vector<std::string> files = {};
                        for (const QString& n : names) files.push_back(n.toStdString());
                        // Passing the project's own landmark file makes open() add the pictures to
                        // the work on show. With no file chosen yet the name is empty, and open()
                        // starts a new project that keeps the template. The 0 asks for no
                        // particular number of landmarks.
                        open(files, project_.landmarkFile, 0);
                    }))
        ->setShortcut(QKeySequence::Open);
    file->addAction("Open &folder...", this, guarded([this] {
                        const QString folder = ui::ExistingFolder(this, "Open a folder of images", {});
                        if (!folder.isEmpty()) open({folder.toStdString()}, project_.landmarkFile, 0);
                    }));
    file->addAction("Open &landmark file...", this, guarded([this] {
                        const QString name = ui::OpenFileName(this, "Open landmark file", {}, landmarkFilter());
                        if (!name.isEmpty()) open({}, name.toStdString(), 0);
                    }))
        ->setShortcut(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_O));
    file->addSeparator();
    file->addAction("&Save", this, guarded([this] { save(); }))->setShortcut(QKeySequence::Save);
    file->addAction("Save &as...", this, guarded([this] { saveAs(); }));
    file->addSeparator();
    QAction* useAsData = file->addAction("&Use as data", this, guarded([this] { this->useAsData(); }));
    useAsData->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_U));
    useAsData->setObjectName("UseAsData");
    useAsData->setStatusTip("Save, and load the landmark file into the main window as its data");
    file->addSeparator();
    file->addAction("&Close", this, &QWidget::close)->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_W));

    QMenu* edit = menuBar()->addMenu("&Edit");
    undoAction_ = edit->addAction("&Undo", this, guarded([this] { undo(); }));
    undoAction_->setShortcut(QKeySequence::Undo);
    redoAction_ = edit->addAction("&Redo", this, guarded([this] { redo(); }));
    redoAction_->setShortcuts({QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Z), QKeySequence(Qt::CTRL | Qt::Key_Y)});
    edit->addSeparator();
    edit->addAction("&Delete", this, guarded([this] { deleteSelected(); }))->setShortcut(QKeySequence::Delete);
    // Single letters can serve as shortcuts here because a line edit with the focus claims
    // printable keys for itself, so an M typed in the ID field stays text.
    edit->addAction("Mark next &missing", this, guarded([this] { markNextMissing(); }))->setShortcut(Qt::Key_M);
    edit->addAction("&Copy landmarks of the previous image", this, guarded([this] { copyPrevious(); }))
        ->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_T));

    QMenu* view = menuBar()->addMenu("&View");
    view->addAction("Zoom &in", this, [this] { view_->zoomByKey(1.25); })
        ->setShortcuts({QKeySequence(Qt::Key_Plus), QKeySequence(Qt::Key_Equal), QKeySequence::ZoomIn});
    view->addAction("Zoom &out", this, [this] { view_->zoomByKey(0.8); })
        ->setShortcuts({QKeySequence(Qt::Key_Minus), QKeySequence::ZoomOut});
    QAction* actual = view->addAction("&Actual pixels (1:1)", this, [this] { view_->actualPixels(); });
    actual->setShortcut(Qt::Key_1);
    QAction* fit = view->addAction("&Fit to window", this, [this] { view_->fit(); });
    fit->setShortcuts({QKeySequence(Qt::Key_0), QKeySequence(Qt::Key_F)});

    QMenu* tools = menuBar()->addMenu("&Tools");
    auto* group = new QActionGroup(this);
    // The order must be that of the values of Tool: the position k is cast to Tool here, and
    // refreshStatus() compares it with tool_ to check the right button.
    const std::pair<const char*, Qt::Key> toolItems[] = {
        {"&Landmarks", Qt::Key_L}, {"&Curve", Qt::Key_C}, {"&Ruler (scale)", Qt::Key_R}};
    for (int k = 0; k < 3; ++k) {
        QAction* a = tools->addAction(toolItems[k].first, this, [this, k] { setTool(static_cast<Tool>(k)); });
        a->setCheckable(true);
        a->setShortcut(toolItems[k].second);
        group->addAction(a);
        toolActions_[k] = a;
    }
    toolActions_[0]->setChecked(true);
    tools->addSeparator();
    // Enter finishes a curve only over the picture: elsewhere it ends an edit.
    QAction* finish = tools->addAction("&Finish curve", this, [this] { finishCurve(); });
    finish->setShortcuts({QKeySequence(Qt::Key_Return), QKeySequence(Qt::Key_Enter)});
    finish->setShortcutContext(Qt::WidgetShortcut);
    // A widget shortcut works only in widgets the action has been added to, so without this line
    // Enter would do nothing over the picture.
    view_->addAction(finish);

    QMenu* image = menuBar()->addMenu("&Image");
    QAction* next = image->addAction("&Next image", this, guarded([this] { nextImage(); }));
    next->setShortcut(Qt::Key_PageDown);
    QAction* previous = image->addAction("&Previous image", this, guarded([this] { previousImage(); }));
    previous->setShortcut(Qt::Key_PageUp);
    image->addAction("Same &scale for all images", this, guarded([this] { sameScaleForAll(); }));

    QMenu* help = menuBar()->addMenu("&Help");
    help->addAction("&Digitizing", this, [] { ui::ShowHelpTopic(ui::HelpTopic::Digitizing); })
        ->setShortcut(QKeySequence::HelpContents);
    help->addAction("&Contents", this, [] { ui::ShowHelpContents(); });

    QToolBar* bar = addToolBar("Tools");
    bar->setObjectName("DigitizeToolBar");
    bar->setMovable(false);
    for (QAction* a : toolActions_) bar->addAction(a);
    bar->addSeparator();
    bar->addAction(fit);
    bar->addAction(actual);
    bar->addSeparator();
    bar->addAction(previous);
    bar->addAction(next);
    bar->addSeparator();
    bar->addAction(useAsData);
}

// Takes one of three ways: more pictures for the project on show, a new project without a file, or
// the project of a landmark file. A landmarks value of 0 or less asks for no particular number.
// Returns false after showing the error when the project cannot be built.
bool DigitizeWindow::open(const std::vector<std::string>& filesOrFolders, const std::string& landmarkFile,
                          int landmarks) {
    const std::vector<std::string> pictures = PictureFiles(filesOrFolders);
    const bool sameFile = !landmarkFile.empty() && AbsoluteName(landmarkFile) == project_.landmarkFile;
    // The old project is saved before another takes its place. Adding pictures to the same file
    // keeps the project, so nothing has to be saved first.
    if (!sameFile) saveIfNeeded(true);
    // Everything is built in next, and project_ is replaced once that has succeeded. An unreadable
    // file thus leaves the work on show as it was.
    Project next;
    try {
        if (sameFile) {
            // More pictures for the work on show.
            next = project_;
            std::vector<std::string> known;
            for (int i = 0; i < next.work.count(); ++i) known.push_back(next.work.image(i).file);
            for (const std::string& f : pictures) {
                const std::string file = AbsoluteName(f);
                if (std::find(known.begin(), known.end(), file) != known.end()) continue;
                ImageWork im;
                im.file = file;
                im.id = BaseName(file);
                std::tie(im.width, im.height) = pictureSize(file);
                next.work.addImage(std::move(im));
                // A picture just added counts as known, so one that is given twice, say by itself
                // and through its folder, is added once.
                known.push_back(file);
            }
        } else if (landmarkFile.empty()) {
            // Without a number the new project takes over the names and curves of the current
            // template as well as its number of landmarks, so another batch of pictures can be
            // digitized in the same way.
            next = NewProject(pictures, pictureSize, landmarks > 0 ? landmarks : project_.work.templ().landmarks);
            if (landmarks <= 0) {
                Template t = project_.work.templ();
                next.work.setTemplate(t);
            }
            next.output = project_.output;
        } else {
            next = OpenProject(landmarkFile, pictures, pictureSize, landmarks);
        }
    } catch (const std::exception&) {
        ui::ShowCurrentException();
        return false;
    }
    // True when the file brought work of its own, that is, images and some difference from an
    // empty project. The number of landmarks asked for then gives way to the file's: asked for 10
    // where the file has 12, the window keeps 12 and says so. This must be worked out before next
    // is moved from.
    const bool resumed = !sameFile && !landmarkFile.empty() && next.work.count() > 0 &&
                         next.work.firstDifference(NewProject({}, {}, 0).work) != -1;
    project_ = std::move(next);
    // Undo steps are whole copies of the Work, so a step kept from the former project would bring
    // that project's images into this one.
    if (!sameFile) history_.clear();
    // A session may point past the images there are. With 5 images, current 7 becomes 4; with none
    // it becomes 0, for which shown() still returns null.
    if (project_.current >= project_.work.count()) project_.current = std::max(project_.work.count() - 1, 0);
    dirty_ = false;
    askedForFile_ = false;
    selected_ = {};
    rulerPending_ = false;
    currentCurve_ = 0;
    setWindowTitle(project_.landmarkFile.empty() ? QString("Digitize")
                                                 : "Digitize - " + fileName(project_.landmarkFile));
    if (resumed && landmarks > 0 && landmarks != project_.work.templ().landmarks)
        note_ = QString("The landmark file has %1 landmarks: its count is kept").arg(project_.work.templ().landmarks);
    showPicture();
    refresh();
    return true;
}

// Gives the image on show for writing. There must be one: callers test shown() first, and take
// their copy for undo before they change anything through this reference.
ImageWork& DigitizeWindow::here() { return project_.work.edit(project_.current); }

const ImageWork* DigitizeWindow::shown() const {
    return project_.current >= 0 && project_.current < project_.work.count() ? &project_.work.image(project_.current)
                                                                             : nullptr;
}

void DigitizeWindow::markDirty() {
    dirty_ = true;
    autosave_->start();
}

void DigitizeWindow::changed(const Work& before, bool record) {
    // A change that left the work equal to what it was, such as giving all images a scale they
    // already have, makes no undo step. The note is cleared here, so a caller with something to
    // report sets note_ after this call and then refreshes the status line.
    if (record && !(before == project_.work)) history_.record(before);
    note_.clear();
    markDirty();
    refresh();
}

// The selection and the current curve are put right before changed(), whose refresh uses
// currentCurve_ as an index into the template's curves. With currentCurve_ at 2 and one curve
// left, it goes back to 0. A selected control point is let go in any case, because the curves may
// no longer be the same.
void DigitizeWindow::setTemplate(Template t, const QString& note) {
    const Work before = project_.work;
    project_.work.setTemplate(std::move(t));
    if (currentCurve_ >= static_cast<int>(project_.work.templ().curves.size())) currentCurve_ = 0;
    if (selected_.kind == ViewItem::Landmark && selected_.index >= project_.work.templ().landmarks) selected_ = {};
    if (selected_.kind == ViewItem::Control) selected_ = {};
    changed(before);
    note_ = note;
    refreshStatus();
}

void DigitizeWindow::showPicture() {
    const ImageWork* im = shown();
    if (!im) {
        view_->clearPicture("Open images to digitize: File > Open images... or Open folder...");
        return;
    }
    QString error;
    if (!view_->openPicture(q(im->file), &error)) return;
    const QSize s = view_->pictureSize();
    // The opened picture has the last word on its size, which may be unknown or out of date in the
    // project. pressed() refuses clicks outside this size, so an image left at 0 by 0 could not be
    // digitized. The correction is no edit: it makes no undo step and does not mark the work
    // unsaved.
    if (s.width() != im->width || s.height() != im->height) {
        ImageWork& w = here();
        w.width = s.width();
        w.height = s.height();
    }
}

void DigitizeWindow::goToImage(int index) {
    if (index < 0 || index >= project_.work.count()) {
        note_ = project_.work.count() == 0 ? QString()
                : index < 0                ? "This is the first image"
                                           : "This is the last image";
        refresh();
        return;
    }
    if (index == project_.current) return;
    // Losing the focus makes the field report its text at once, while project_.current is still
    // the old image. After the switch the text would become the ID of the wrong image.
    idEdit_->clearFocus();  // an ID being typed is taken first
    // A save that is cancelled or fails does not hold the user back: the work stays dirty and
    // moves on with them.
    saveIfNeeded(true);
    const int from = project_.current;
    project_.current = index;
    selected_ = {};
    rulerPending_ = false;
    currentCurve_ = 0;
    note_.clear();
    showPicture();
    const ImageWork& now = project_.work.image(index);
    // The copy is made only into an image with no work in it yet, so coming back to an image does
    // not replace what was placed there.
    if (startFromPrevious_->isChecked() && !now.started() && from >= 0 && from < project_.work.count() &&
        project_.work.image(from).started()) {
        copyPrevious();
    }
    refresh();
}

void DigitizeWindow::refresh() {
    refreshLists();
    refreshOverlay();
    refreshStatus();
}

void DigitizeWindow::refreshLists() {
    // Filling the widgets sends the same signals as the user's edits, and the handlers ignore them
    // while this is set. A return added before the end of the method would leave it set and make
    // the window deaf to edits.
    refreshing_ = true;
    const Template& t = project_.work.templ();
    // The pictures, a check mark on those complete.
    if (images_->count() != project_.work.count()) {
        // The list is rebuilt only when the number of images has changed. Otherwise the items are
        // updated in place, which keeps the list's scroll position through the refresh that
        // follows each edit.
        images_->clear();
        for (int i = 0; i < project_.work.count(); ++i) images_->addItem(QString());
    }
    for (int i = 0; i < project_.work.count(); ++i) {
        const ImageWork& im = project_.work.image(i);
        QListWidgetItem* item = images_->item(i);
        // A template without landmarks leaves nothing to complete, so such images do not get the
        // check mark.
        const bool complete = t.landmarks > 0 && Complete(t, im);
        item->setText((complete ? QString::fromUtf8("\u2713 ") : QString("    ")) + fileName(im.file));
        item->setToolTip(q(im.file) + (complete ? "\ncomplete" : im.started() ? "\nstarted" : ""));
        item->setData(Qt::UserRole, complete);
    }
    if (images_->currentRow() != project_.current && project_.current < images_->count())
        images_->setCurrentRow(project_.current);

    const ImageWork* im = shown();
    // A field with the focus is left alone, here and below, since a refresh would otherwise
    // overwrite what is being typed.
    if (!idEdit_->hasFocus()) idEdit_->setText(im ? q(im->id) : QString());
    idEdit_->setEnabled(im != nullptr);
    if (!rulerLength_->hasFocus())
        rulerLength_->setValue(im && im->ruler.set ? im->ruler.length : project_.rulerLength);
    scaleLabel_->setText(!im || im->scale == 0.0 ? QString("none")
                                                 : QString("%1 units per pixel").arg(im->scale, 0, 'g', 6));
    if (!count_->hasFocus()) count_->setValue(t.landmarks);
    missingAs_->setCurrentIndex(project_.output.missing == MissingAs::NA ? 0 : 1);
    curvesAs_->setCurrentIndex(project_.output.curves == CurvesAs::Curves ? 0 : 1);

    landmarks_->setRowCount(t.landmarks);
    for (int k = 0; k < t.landmarks; ++k) {
        const Landmark l = im ? im->landmarks[static_cast<std::size_t>(k)] : Landmark{};
        landmarks_->setItem(k, 0, cell(QString::number(k + 1), false));
        landmarks_->setItem(k, 1, cell(q(t.name(k + 1)), true));
        // Without an image the landmark is a default one, which is not placed. The y column may
        // therefore read im->height when placed is true without testing im again.
        const bool placed = l.mark == Mark::Placed;
        landmarks_->setItem(k, 2, cell(placed ? coordinate(l.at.x) : l.mark == Mark::Missing ? "missing" : "", false));
        landmarks_->setItem(k, 3, cell(placed ? coordinate(im->height - l.at.y) : "", false));
    }
    for (int c : {0, 2, 3}) landmarks_->resizeColumnToContents(c);
    // The row of the landmark selected or next, unless the user is working in the table.
    if (focusWithin(landmarks_)) {
    } else if (selected_.kind == ViewItem::Landmark) {
        // The current column is kept, so a refresh moves the row mark without moving it sideways.
        landmarks_->setCurrentCell(selected_.index, landmarks_->currentColumn());
    } else if (const int next = im ? NextLandmark(*im) : -1; next >= 0) {
        landmarks_->setCurrentCell(next, 0);
    }

    curves_->setRowCount(static_cast<int>(t.curves.size()));
    for (int c = 0; c < static_cast<int>(t.curves.size()); ++c) {
        const CurveSpec& spec = t.curves[static_cast<std::size_t>(c)];
        curves_->setItem(c, 0, cell(q(spec.name), true));
        curves_->setItem(c, 1, cell(QString::number(spec.points), true));
        curves_->setItem(c, 2, cell(QString::number(spec.fromLandmark), true));
        curves_->setItem(c, 3, cell(QString::number(spec.toLandmark), true));
        // An empty result of CurvePoints is the test for a curve that is not drawn yet. The status
        // line, finishCurve() and setTool() go by the same test, so they agree with this column.
        const bool drawn = im && !CurvePoints(t, *im, c).empty();
        curves_->setItem(c, 4, cell(drawn ? "yes" : "", false));
    }
    if (currentCurve_ < curves_->rowCount() && !focusWithin(curves_)) curves_->setCurrentCell(currentCurve_, 0);
    undoAction_->setEnabled(history_.canUndo());
    redoAction_->setEnabled(history_.canRedo());
    refreshing_ = false;
}

// The overlay is built anew from the work each time, so nothing in the view has to be kept in step
// with an edit. Every point carries the ViewItem that the view hands back to taken() and
// dragged(): for a landmark its index, for a control point the curve's index and its own. Indexes
// count from 0, the numbers drawn from 1.
void DigitizeWindow::refreshOverlay() {
    Overlay o;
    const ImageWork* im = shown();
    if (im) {
        const Template& t = project_.work.templ();
        for (int k = 0; k < static_cast<int>(im->landmarks.size()); ++k) {
            const Landmark& l = im->landmarks[static_cast<std::size_t>(k)];
            if (l.mark == Mark::Placed)
                o.landmarks.push_back({toQ(l.at), QString::number(k + 1), {ViewItem::Landmark, k, -1}});
        }
        for (int c = 0; c < static_cast<int>(t.curves.size()); ++c) {
            Overlay::Curve curve;
            for (const Tcoords& p : CurvePolyline(t, *im, c)) curve.line.push_back(toQ(p));
            for (const Tcoords& p : CurvePoints(t, *im, c)) curve.samples.push_back(toQ(p));
            const auto& controls = im->curves[static_cast<std::size_t>(c)];
            for (int k = 0; k < static_cast<int>(controls.size()); ++k)
                curve.controls.push_back({toQ(controls[static_cast<std::size_t>(k)]), {}, {ViewItem::Control, c, k}});
            curve.current = tool_ == Tool::Curve && c == currentCurve_;
            o.curves.push_back(std::move(curve));
        }
        // Between the two clicks of a new ruler the old one is not drawn, though it stays in the
        // work until the second click replaces it.
        if (rulerPending_) {
            o.rulerStarted = true;
            o.rulerA = rulerFirst_;
        } else if (im->ruler.set) {
            o.rulerSet = true;
            o.rulerA = toQ(im->ruler.a);
            o.rulerB = toQ(im->ruler.b);
        }
    }
    o.selected = selected_;
    view_->setOverlay(std::move(o));
}

QString DigitizeWindow::statusText() const {
    // A note goes before everything else and stays until an edit, another tool or another image
    // clears it. After it the first thing still to be done decides the text: images, the tool's
    // own step, the next landmark, a curve not drawn, the next image.
    if (!note_.isEmpty()) return note_;
    const ImageWork* im = shown();
    if (!im) return "Open images to digitize: File > Open images... or Open folder...";
    const Template& t = project_.work.templ();
    switch (tool_) {
        case Tool::Ruler: {
            if (rulerPending_) return "Ruler: click the other end of the ruler";
            QString s = "Ruler: click one end of a ruler, then the other; give its length beside";
            if (im->ruler.set)
                s = QString("Ruler of %1 pixels = %2 units: scale %3 units per pixel (two more clicks: a new ruler)")
                        .arg(im->ruler.pixels(), 0, 'f', 1)
                        .arg(im->ruler.length)
                        .arg(im->scale, 0, 'g', 6);
            return s;
        }
        case Tool::Curve: {
            if (t.curves.empty()) return "No curves in the template: Add curve (beside) makes one";
            const CurveSpec& c = t.curves[static_cast<std::size_t>(currentCurve_)];
            const int n = static_cast<int>(im->curves[static_cast<std::size_t>(currentCurve_)].size());
            return QString("Curve %1 of %2%3: click points along the outline (%4 so far), Enter to finish")
                .arg(currentCurve_ + 1)
                .arg(t.curves.size())
                .arg(c.name.empty() ? QString() : " (" + q(c.name) + ")")
                .arg(n);
        }
        case Tool::Landmarks: break;
    }
    if (t.landmarks == 0) return "Set the number of landmarks (Template, beside) to begin";
    const int next = NextLandmark(*im);
    if (next >= 0) {
        const std::string name = t.name(next + 1);
        return QString("Landmark %1 of %2 next%3: click to place it, M to mark it missing")
            .arg(next + 1)
            .arg(t.landmarks)
            .arg(name.empty() ? QString() : ": " + q(name));
    }
    for (int c = 0; c < static_cast<int>(t.curves.size()); ++c)
        if (CurvePoints(t, *im, c).empty())
            return QString("All %1 landmarks placed; curve %2 is not drawn yet: C for the curve tool")
                .arg(t.landmarks)
                .arg(c + 1);
    return project_.current + 1 < project_.work.count() ? "Image complete: Page Down for the next one"
                                                        : "Image complete; it is the last one";
}

void DigitizeWindow::refreshStatus() {
    statusLabel_->setText(statusText());
    const double z = view_->zoom() * 100;
    // Below 10 % one decimal is shown, so that small zooms can be told apart: a zoom of 0.083
    // reads 8.3 %, one of 0.5 reads 50 %.
    zoomLabel_->setText(view_->hasPicture() ? QString("Zoom %1 %").arg(z, 0, 'f', z < 10 ? 1 : 0) : QString());
    // The tool can change without a click on its button, as when finishCurve() goes back to the
    // landmarks, so the buttons are set from tool_. Setting them does not trigger their actions.
    for (int k = 0; k < 3; ++k) toolActions_[k]->setChecked(static_cast<int>(tool_) == k);
}

namespace {

// A drag may leave the picture; the point then stops at its edge. In a picture 1200 pixels wide, x
// 1210.4 becomes 1200 and x -3 becomes 0. Both edges belong to the picture, as they do in the test
// of pressed().
Tcoords inside(QPointF at, const ImageWork& im) {
    return {std::clamp(at.x(), 0.0, static_cast<double>(im.width)),
            std::clamp(at.y(), 0.0, static_cast<double>(im.height))};
}

}  // namespace

// Does what the tool does at a free place and returns the new item, or an empty one when there is
// nothing to take hold of. The paths that return early have not changed the work and so make no
// undo step.
ViewItem DigitizeWindow::pressed(QPointF at) {
    const ImageWork* im = shown();
    if (!im || at.x() < 0 || at.y() < 0 || at.x() > im->width || at.y() > im->height) return {};
    const Template& t = project_.work.templ();
    const Work before = project_.work;
    // Moving on with the button held adjusts the point just made. With this set, dragged() records
    // nothing more, and one undo takes the point away altogether.
    dragRecorded_ = true;  // the press itself is the step to undo
    switch (tool_) {
        case Tool::Landmarks: {
            const int next = NextLandmark(*im);
            if (next < 0) {
                note_ = t.landmarks == 0 ? "Set the number of landmarks (Template, beside) first"
                                         : "Every landmark is placed: drag one to move it, Delete to remove it";
                refreshStatus();
                return {};
            }
            here().landmarks[static_cast<std::size_t>(next)] = {Mark::Placed, fromQ(at)};
            selected_ = {ViewItem::Landmark, next, -1};
            break;
        }
        case Tool::Curve: {
            if (t.curves.empty()) {
                note_ = "No curves in the template: Add curve (beside) makes one";
                refreshStatus();
                return {};
            }
            auto& controls = here().curves[static_cast<std::size_t>(currentCurve_)];
            controls.push_back(fromQ(at));
            // The new point is the last one of its curve: after the third click the selected point
            // has index 2.
            selected_ = {ViewItem::Control, currentCurve_, static_cast<int>(controls.size()) - 1};
            break;
        }
        case Tool::Ruler: {
            // The first end is kept in the window and not in the work. It makes no undo step and
            // is forgotten when the tool or the image changes before the second click.
            if (!rulerPending_) {
                rulerPending_ = true;
                rulerFirst_ = at;
                refreshOverlay();
                refreshStatus();
                return {};
            }
            ImageWork& w = here();
            // The ruler takes the length standing in the field at this moment. With 0 there the
            // ruler is still drawn, but applyRuler() leaves the scale alone until a length is
            // given.
            w.ruler = {true, fromQ(rulerFirst_), fromQ(at), rulerLength_->value()};
            applyRuler(w);
            rulerPending_ = false;
            selected_ = {ViewItem::RulerEnd, 1, -1};
            break;
        }
    }
    changed(before);
    return selected_;
}

// Keeps the work as it is before a drag without recording it yet, so a mere click that selects a
// point makes no undo step. Taking a control point also makes its curve the one that further
// clicks extend.
void DigitizeWindow::taken(ViewItem item) {
    selected_ = item;
    beforeDrag_ = project_.work;
    dragRecorded_ = false;
    if (item.kind == ViewItem::Control) currentCurve_ = item.index;
    refresh();
}

void DigitizeWindow::moveItem(ImageWork& im, ViewItem item, QPointF at) {
    // Clamped here so that every kind of item stays inside the picture. The at() calls below raise
    // an exception for an item whose point has gone, where plain indexing would write outside the
    // vector.
    const Tcoords p = inside(at, im);
    switch (item.kind) {
        case ViewItem::Landmark: im.landmarks.at(static_cast<std::size_t>(item.index)) = {Mark::Placed, p}; break;
        case ViewItem::Control:
            im.curves.at(static_cast<std::size_t>(item.index)).at(static_cast<std::size_t>(item.sub)) = p;
            break;
        case ViewItem::RulerEnd:
            (item.index == 0 ? im.ruler.a : im.ruler.b) = p;
            // The scale follows the ruler's end at every move, so the value shown while dragging
            // is already the one that will be saved.
            applyRuler(im);
            break;
        case ViewItem::None: break;
    }
}

void DigitizeWindow::dragged(ViewItem item, QPointF at) {
    if (!shown()) return;
    // The first move records the work from before the drag, and later moves add nothing: however
    // many there are, one undo puts the point back where it was taken.
    if (!dragRecorded_) {
        history_.record(beforeDrag_);
        dragRecorded_ = true;
    }
    moveItem(here(), item, at);
    note_.clear();
    markDirty();
    refresh();
}

// Lets go of the copy of the whole work that taken() made; it is needed only until the first move
// has recorded it.
void DigitizeWindow::released(ViewItem) { beforeDrag_ = Work(); }

void DigitizeWindow::applyRuler(ImageWork& im) {
    const double pixels = im.ruler.pixels();
    // Units per pixel: a ruler of length 20 over 400 pixels gives 0.05. With no length, or with
    // both ends in one place, the scale stays as it was, which also avoids a division by zero.
    if (im.ruler.set && im.ruler.length > 0.0 && pixels > 0.0) im.scale = im.ruler.length / pixels;
}

void DigitizeWindow::undo() { step(false); }

void DigitizeWindow::redo() { step(true); }

void DigitizeWindow::step(bool forward) {
    // The state before the step is copied only to find the image that the step changed. Undo and
    // redo exchange the Work alone: the output options and the length for new rulers stay as they
    // are.
    const Work now = project_.work;
    if (!(forward ? history_.redo(project_.work) : history_.undo(project_.work))) return;
    // The picture where the step changed something comes into view.
    const int at = project_.work.firstDifference(now);
    // The selection may name a point that the step has taken away, so it is cleared before
    // anything is drawn.
    selected_ = {};
    rulerPending_ = false;
    note_.clear();
    markDirty();
    if (at >= 0 && at != project_.current) {
        project_.current = at;
        showPicture();
    }
    refresh();
}

void DigitizeWindow::deleteSelected() {
    if (!shown() || selected_.kind == ViewItem::None) return;
    const Work before = project_.work;
    ImageWork& im = here();
    switch (selected_.kind) {
        // The landmark keeps its place and number and is merely not placed any more, so the later
        // ones are not renumbered and it comes up again to be clicked.
        case ViewItem::Landmark: im.landmarks.at(static_cast<std::size_t>(selected_.index)) = {}; break;
        case ViewItem::Control: {
            auto& c = im.curves.at(static_cast<std::size_t>(selected_.index));
            // The curve's later points move down by one, so the old index would now mean another
            // point or none; clearing the selection below takes care of that.
            c.erase(c.begin() + selected_.sub);
            break;
        }
        case ViewItem::RulerEnd:
            // Either end stands for the whole ruler. The scale goes with it, so the image counts
            // as having none until it is measured again or given another image's scale.
            im.ruler = {};
            im.scale = 0.0;
            break;
        case ViewItem::None: break;
    }
    selected_ = {};
    changed(before);
}

// Passes over a landmark that cannot be seen: it counts as dealt with, and the next click places
// the one after it. Nothing happens when no landmark is left to place.
void DigitizeWindow::markNextMissing() {
    if (!shown()) return;
    const int next = NextLandmark(*shown());
    if (next < 0) return;
    const Work before = project_.work;
    here().landmarks[static_cast<std::size_t>(next)] = {Mark::Missing, {}};
    changed(before);
}

// Replaces the landmarks and curves of this image by those of the one before it in the list,
// including landmarks that are missing or not placed there. The ID, the ruler and the scale stay
// this image's own. One undo brings back what was here.
void DigitizeWindow::copyPrevious() {
    const int i = project_.current;
    if (!shown()) return;
    if (i == 0) {
        note_ = "The first image has no image before it";
        refreshStatus();
        return;
    }
    const ImageWork& from = project_.work.image(i - 1);
    if (!from.started()) {
        note_ = "The previous image has nothing to copy";
        refreshStatus();
        return;
    }
    const Work before = project_.work;
    ImageWork& to = here();
    // Pictures of another size take the same places relative to their size.
    const double sx = from.width > 0 && to.width > 0 ? static_cast<double>(to.width) / from.width : 1.0;
    const double sy = from.height > 0 && to.height > 0 ? static_cast<double>(to.height) / from.height : 1.0;
    // From a picture of 1000 by 800 to one of 2000 by 1200 the factors are 2 and 1.5, so a point
    // at (100, 200) lands at (200, 300). A size that is not known gives the factor 1.
    const auto map = [&](Tcoords p) { return Tcoords{p.x * sx, p.y * sy}; };
    for (std::size_t k = 0; k < to.landmarks.size() && k < from.landmarks.size(); ++k) {
        to.landmarks[k] = from.landmarks[k];
        if (to.landmarks[k].mark == Mark::Placed) to.landmarks[k].at = map(from.landmarks[k].at);
    }
    for (std::size_t c = 0; c < to.curves.size() && c < from.curves.size(); ++c) {
        to.curves[c].clear();
        for (const Tcoords& p : from.curves[c]) to.curves[c].push_back(map(p));
    }
    selected_ = {};
    changed(before);
    note_ = "The landmarks of " + fileName(from.file) + " are copied here: drag them into place";
    refreshStatus();
}

void DigitizeWindow::finishCurve() {
    if (tool_ != Tool::Curve) return;
    const ImageWork* im = shown();
    const int n = static_cast<int>(project_.work.templ().curves.size());
    if (!im || n == 0) return;
    // The search starts after the current curve, wraps round and ends with the current one. With
    // three curves and currentCurve_ at 1 it tries 2, 0 and 1, so when the others are drawn and
    // this one still has too few points, it simply stays current.
    for (int k = 1; k <= n; ++k) {
        const int c = (currentCurve_ + k) % n;
        if (CurvePoints(project_.work.templ(), *im, c).empty()) {
            currentCurve_ = c;
            selected_ = {};
            refresh();
            return;
        }
    }
    // The tool is changed first, because setTool() clears the note.
    setTool(Tool::Landmarks);
    note_ = "Every curve is drawn";
    refreshStatus();
}

void DigitizeWindow::setTool(Tool tool) {
    tool_ = tool;
    // A ruler with one end clicked is given up; choosing the ruler tool again thus starts a new
    // one.
    rulerPending_ = false;
    note_.clear();
    if (tool == Tool::Curve && shown()) {
        // The first curve not drawn yet.
        const Template& t = project_.work.templ();
        for (int c = 0; c < static_cast<int>(t.curves.size()); ++c)
            if (CurvePoints(t, *shown(), c).empty()) {
                currentCurve_ = c;
                break;
            }
    }
    refresh();
}

void DigitizeWindow::sameScaleForAll() {
    const ImageWork* im = shown();
    if (!im) return;
    // A scale of 0 stands for none, and copying it would wipe the scales of the other images.
    if (im->scale == 0.0) {
        note_ = "This image has no scale yet: measure a ruler with the ruler tool (R) first";
        refreshStatus();
        return;
    }
    const double s = im->scale;
    const Work before = project_.work;
    // Only the scales are set. The other images keep their own rulers, so changing a ruler there
    // later gives that image its own scale again.
    for (int i = 0; i < project_.work.count(); ++i)
        if (project_.work.image(i).scale != s) project_.work.edit(i).scale = s;
    changed(before);
    note_ = QString("Every image has the scale %1 units per pixel").arg(s, 0, 'g', 6);
    refreshStatus();
}

void DigitizeWindow::setLandmarkCount(int count) {
    Template t = project_.work.templ();
    if (count == t.landmarks) return;
    // Negative when landmarks are added. Going from 12 to 10 drops 2, and the note names landmarks
    // 11 to 12.
    const int dropped = t.landmarks - count;
    t.landmarks = count;
    for (CurveSpec& c : t.curves) {
        // A curve that started or ended at a landmark now dropped is kept but loses that anchor,
        // since 0 stands for none. Left as it was, the number would point past the template's
        // landmarks.
        if (c.fromLandmark > count) c.fromLandmark = 0;
        if (c.toLandmark > count) c.toLandmark = 0;
    }
    setTemplate(t, dropped > 0 ? QString("Landmarks %1 to %2 are dropped from every image (Ctrl+Z brings them back)")
                                     .arg(count + 1)
                                     .arg(count + dropped)
                               : QString());
}

// The names go to the landmarks in the order of the file's lines and replace all former names.
// Empty lines are skipped and do not stand for a nameless landmark. A file without names raises an
// exception, which the guarded button reports.
void DigitizeWindow::loadNames() {
    const QString file = ui::OpenFileName(this, "Landmark names", {}, "Text files (*.txt);;All files (*)");
    if (file.isEmpty()) return;
    TextReader f = TextReader::FromFile(file.toStdString());
    std::vector<std::string> names;
    while (!f.Eof()) {
        const std::string_view line = Trim(f.ReadLine());
        if (!line.empty()) names.emplace_back(line);
    }
    if (names.empty()) throw EvekException("No names in " + file.toStdString() + ": one name a line is expected");
    Template t = project_.work.templ();
    t.names = names;
    // The number of landmarks grows to fit the names but does not shrink: 15 names make 12
    // landmarks 15, while 8 names leave 12, with no name for the last four. A short list thus
    // cannot drop placed landmarks.
    if (t.landmarks < static_cast<int>(names.size())) t.landmarks = static_cast<int>(names.size());
    setTemplate(t, QString("%1 landmark names read from %2").arg(names.size()).arg(QFileInfo(file).fileName()));
}

void DigitizeWindow::addCurve() {
    Template t = project_.work.templ();
    CurveSpec c;
    // Named by its position, so with two curves there the new one is "Curve 3". It becomes current
    // before setTemplate(), which keeps the index because the new template already has that many
    // curves.
    c.name = "Curve " + std::to_string(t.curves.size() + 1);
    t.curves.push_back(c);
    currentCurve_ = static_cast<int>(t.curves.size()) - 1;
    setTemplate(t);
    currentCurve_ = static_cast<int>(project_.work.templ().curves.size()) - 1;
    refresh();
}

// Takes the curve out of the template and its control points out of each image as one undo step.
// The window's setTemplate() is not used, because it would take its copy for undo after the points
// had already gone.
void DigitizeWindow::removeCurve() {
    Template t = project_.work.templ();
    if (t.curves.empty()) return;
    t.curves.erase(t.curves.begin() + std::min(currentCurve_, static_cast<int>(t.curves.size()) - 1));
    // Control points of the later curves move up with them.
    const int removed = std::min(currentCurve_, static_cast<int>(t.curves.size()));
    const Work before = project_.work;
    for (int i = 0; i < project_.work.count(); ++i) {
        if (project_.work.image(i).curves.size() <= static_cast<std::size_t>(removed)) continue;
        auto& curves = project_.work.edit(i).curves;
        curves.erase(curves.begin() + removed);
    }
    // The points had to go first: the Work gets only the new template here, which does not tell
    // which curve was removed, and the later curves would be paired with the wrong points.
    project_.work.setTemplate(t);
    currentCurve_ = 0;
    selected_ = {};
    changed(before);
}

bool DigitizeWindow::saveAs() {
    // Beside the pictures, named after their folder, when there is no file yet.
    QString folder = QFileInfo(q(project_.landmarkFile)).absoluteFilePath();
    // Despite its name, folder holds the full file name suggested to the user. For pictures in a
    // folder "trout" it is "trout.tps" inside that folder.
    if (project_.landmarkFile.empty() && shown()) {
        const QDir pictures = QFileInfo(q(shown()->file)).absoluteDir();
        folder = pictures.filePath(pictures.dirName() + ".tps");
    }
    QString selectedFilter;
    const QString name = ui::SaveFileName(this, "Save landmarks as", folder, landmarkFilter(), &selectedFilter, "tps");
    if (name.isEmpty()) return false;
    // The name is set before save(), which calls this method whenever there is none; otherwise the
    // two would call each other again. Cancelling the dialog returns before this and leaves the
    // project without a file, as it was.
    project_.landmarkFile = AbsoluteName(name.toStdString());
    setWindowTitle("Digitize - " + fileName(project_.landmarkFile));
    return save();
}

bool DigitizeWindow::save() {
    // Ctrl+S does not take the focus from the ID field, so an ID still being typed is taken into
    // the work here, before it is written.
    if (idEdit_->hasFocus()) emit idEdit_->editingFinished();
    if (project_.landmarkFile.empty()) return saveAs();
    // The error is shown here and turned into false, so callers need only ask whether the work is
    // on disk. dirty_ stays set after a failure, and the work will be tried again.
    try {
        SaveProject(project_);
    } catch (const std::exception&) {
        ui::ShowCurrentException();
        return false;
    }
    dirty_ = false;
    // A save still waiting for its time would only write the same work once more.
    autosave_->stop();
    return true;
}

// Returns true when nothing is left unsaved. A project without a file asks for one a single time,
// after which askedForFile_ keeps it from asking again at every change of image; open() and
// closeEvent() clear that flag.
bool DigitizeWindow::saveIfNeeded(bool askForFile) {
    if (!dirty_) return true;
    if (project_.landmarkFile.empty()) {
        if (!askForFile || askedForFile_) return false;
        askedForFile_ = true;
        return saveAs();
    }
    return save();
}

void DigitizeWindow::useAsData() {
    // The main window reads the file and not this window's work, so the file must be up to date
    // before it is handed over. A cancelled or failed save ends here.
    if (!save() || project_.landmarkFile.empty()) return;
    const Template& t = project_.work.templ();
    int started = 0;
    QStringList incomplete;
    for (int i = 0; i < project_.work.count(); ++i) {
        const ImageWork& im = project_.work.image(i);
        // Images with no work in them are left out of both counts, so untouched pictures at the
        // end of a batch cause no question.
        if (!im.started()) continue;
        ++started;
        if (!Complete(t, im)) incomplete << fileName(im.file);
    }
    if (started == 0) throw EvekException("No landmarks are placed yet: there is nothing to use as data");
    if (!incomplete.isEmpty() &&
        !ask(this, QString("%1 of the %2 images in the landmark file are not complete (%3): their landmarks not "
                           "placed are written as missing.\nUse the landmark file as data all the same?")
                       .arg(incomplete.size())
                       .arg(started)
                       .arg(incomplete.mid(0, 5).join(", ") + (incomplete.size() > 5 ? ", ..." : ""))))
        return;
    std::optional<std::string> sliders;
    // The sliders file is passed on only when the curves are written as semilandmarks and the
    // template has some that slide. A sliders file lying there from an earlier save is not offered
    // in other cases.
    if (project_.output.curves == CurvesAs::Semilandmarks && SemilandmarkSliders(t))
        sliders = SlidersFileOf(project_.landmarkFile);
    if (services_.useAsData) services_.useAsData(project_.landmarkFile, sliders);
}

void DigitizeWindow::closeEvent(QCloseEvent* event) {
    // Taken before dirty_ is tested, so that an ID typed last is not lost: it may be the only
    // change there is.
    if (idEdit_->hasFocus()) emit idEdit_->editingFinished();
    if (dirty_) {
        // A user who declined to name a file earlier is asked again now, as this is the last
        // chance to keep the work.
        askedForFile_ = false;
        // Closing without saving takes two refusals: the save has to be cancelled or fail, and the
        // question then has to be answered with Yes. Anything else keeps the window open with the
        // work in it.
        if (!saveIfNeeded(true) &&
            !ask(this, "The digitizing is not saved to a landmark file. Close the window without saving it?")) {
            event->ignore();
            return;
        }
    }
    ui::SaveWinPos(this, settings_, kWindowName);
    event->accept();
}

}  // namespace vek::digitize
