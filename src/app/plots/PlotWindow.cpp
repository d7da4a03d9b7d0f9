/*
 * Runs a plot window: a drawing area above a row of controls, with menus for saving, copying,
 * printing and options. One routine, draw, serves the screen, the printer, the clipboard and the
 * figure files; for screen and paper its output is recorded first, because the extent it returns
 * is needed to centre the plot. Changes of size, options or vector mode call markFrameChanged
 * before the next drawing. Computations pass through runComputation, whose busy_ flag locks the
 * controls and puts off closing until the run has ended.
 */
#include "PlotWindow.h"

#include <QApplication>
#include <QBuffer>
#include <QClipboard>
#include <QCloseEvent>
#include <QFileDialog>
#include <QFileInfo>
#include <QFrame>
#include <QHBoxLayout>
#include <QMenu>
#include <QMenuBar>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <QPdfWriter>
#include <QPrintDialog>
#include <QPrinter>
#include <QPushButton>
#include <QShortcut>
#include <QStyle>
#include <QSvgGenerator>
#include <QTimer>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>
#include <filesystem>

#include "PlotWindows.h"
#include "io/FileFormats.h"
#include "io/IniFile.h"
#include "core/Matrix.h"
#include "app/ui/HelpWindow.h"
#include "app/ui/Messages.h"
#include "app/ui/SystemDialogs.h"
#include "app/ui/WindowPlacement.h"
#include "core/EvekException.h"
#include "io/FileWriter.h"
#include "io/MatrixWriter.h"
#include "plot/Frame.h"
#include "plot/PlotCommon.h"
#include "plot/RecordingCanvas.h"
#include "plot/qt/FigureWriter.h"
#include "plot/qt/QtCanvas.h"

namespace vek::ui {

// The plot area: paints through the window's drawing routine, and opens the
// options on a right-button click.
class PlotWindow::PlotArea : public QWidget {
public:
    explicit PlotArea(PlotWindow* owner) : QWidget(owner), owner_(owner) {
        setObjectName("PlotPaint");
        // Qt does not clear the area before a paint with this attribute, so paintEvent must fill
        // the whole rectangle itself on each path.
        setAttribute(Qt::WA_OpaquePaintEvent);
        setMinimumSize(120, 90);
    }
    // A drawing failed: the error is shown once, and the area stays blank
    // until new content is computed.
    bool failed = false;
    // Where the plot rectangle lies in the area.
    QPoint offset;

protected:
    // The extent depends on the area's size, so the frame is marked before the repaint that
    // follows a resize.
    void resizeEvent(QResizeEvent* event) override {
        owner_->markFrameChanged();
        QWidget::resizeEvent(event);
    }
    QColor face() const { return ToQColor(owner_->plotBackColor()); }
    // Ends in one of three states: the window's hint text when there is no content, a blank face
    // after a failed drawing, or the plot. The failed flag keeps a broken drawing from raising its
    // message again at each repaint.
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.fillRect(rect(), face());
        if (!failed && !owner_->hasContent()) {
            const QString text = owner_->emptyText();
            if (!text.isEmpty()) {
                p.setPen(palette().color(QPalette::WindowText));
                p.drawText(rect(), Qt::AlignCenter | Qt::TextWordWrap, text);
            }
            return;
        }
        if (failed) return;
        try {
            // Drawn once, then replayed centred in the area. The frame holds
            // everything drawn, labels included.
            RecordingCanvas rec;
            // The recorder has no device to measure text on, so it is given the measuring function
            // before draw runs.
            rec.SetTextMeasure(QtTextExtent);
            const int w = width(), h = height();
            owner_->extent_ = owner_->draw(rec, w, h);
            // Half the spare room goes on either side, never less than 0: a 400 x 400 extent in a
            // 500 x 400 area gives the offset (50, 0). The mouse handlers and savePicture use the
            // same offset.
            offset = QPoint(std::max(0, (w - owner_->extent_.x) / 2), std::max(0, (h - owner_->extent_.y) / 2));
            p.translate(offset);
            QtCanvas c(p);
            rec.Replay(c);
        } catch (const std::exception& e) {
            failed = true;
            // Wipes whatever part of the plot was replayed before the error. The painter may
            // already be translated by offset here.
            p.fillRect(rect(), face());
            // Not from inside the paint: a message box would paint again.
            const std::string message = e.what();
            // The text and the kind of error are copied now, since e no longer exists when the
            // timer fires. With owner_ as the timer's context, the message is dropped if the
            // window is destroyed first.
            const bool own = dynamic_cast<const EvekException*>(&e) != nullptr;
            QTimer::singleShot(0, owner_, [message, own] {
                if (own)
                    ErrorMessage(message);
                else
                    ShowStandardError(QString::fromStdString(message));
            });
        }
    }
    void mousePressEvent(QMouseEvent* event) override {
        // The right button works without content too, but not while the window is locked. A left
        // click needs a plot that drew without error, and reaches the window in plot coordinates,
        // with offset taken off.
        if (event->button() == Qt::RightButton && !owner_->locked()) RunGuarded([this] { owner_->openOptions(); });
        if (event->button() == Qt::LeftButton && !failed && owner_->hasContent())
            RunGuarded([&] { owner_->plotClicked(event->position().toPoint() - offset); });
    }
    void mouseMoveEvent(QMouseEvent* event) override {
        if (!failed && owner_->hasContent())
            RunGuarded([&] { owner_->plotHovered(event->position().toPoint() - offset); });
    }

private:
    PlotWindow* owner_;
};

// Builds the frame common to the plot windows; the menu entries come later from the add...
// methods. The window deletes itself on closing, so code that may run after that must hold a
// guarded pointer, as runComputation does.
PlotWindow::PlotWindow(PlotKind kind, PlotWindows& windows, const char* formName, const char* caption)
    : QMainWindow(windows.owner(), Qt::Window), windows_(windows), kind_(kind) {
    setObjectName(formName);
    setWindowTitle(caption);
    setAttribute(Qt::WA_DeleteOnClose);
    // WindowFaceColor is kept as a marker and not as a colour to paint with: plotBackColor turns
    // it into the palette's current window colour at each call.
    plotBackColor_ = WindowFaceColor;

    auto* central = new QWidget;
    auto* column = new QVBoxLayout(central);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    plotArea_ = new PlotArea(this);
    column->addWidget(plotArea_, 1);
    auto* panel = new QFrame;
    panel->setObjectName("ControlPanel");
    panel->setFrameShape(QFrame::StyledPanel);
    // The window's controls lie in a box of their own, which a computation
    // switches off as a whole (each control keeps its own state); Close,
    // and what stops the window's run, stay outside it.
    outerRow_ = new QHBoxLayout(panel);
    outerRow_->setContentsMargins(8, 4, 5, 4);
    panel_ = new QWidget;
    panel_->setObjectName("PanelControls");
    panelRow_ = new QHBoxLayout(panel_);
    panelRow_->setContentsMargins(0, 0, 0, 0);
    outerRow_->addWidget(panel_, 1);
    closeButton_ = new QPushButton(style()->standardIcon(QStyle::SP_DialogCloseButton), "Close");
    closeButton_->setObjectName("CloseButton");
    closeButton_->setToolTip("Close this window");
    panelRow_->addStretch(1);
    outerRow_->addWidget(closeButton_);
    column->addWidget(panel);
    setCentralWidget(central);
    connect(closeButton_, &QPushButton::clicked, this, &QWidget::close);
    // Escape does nothing when this window has no run of its own, because cancelComputation tests
    // busy_.
    auto* escape = new QShortcut(QKeySequence(Qt::Key_Escape), this);
    connect(escape, &QShortcut::activated, this, [this] { cancelComputation(); });

    // The order matters: addStandardEdit finds the Edit menu by its position, index 1 in the menu
    // bar.
    fileMenu_ = menuBar()->addMenu("&File");
    menuBar()->addMenu("&Edit");
    optionsMenu_ = menuBar()->addMenu("&Options");

    resize(560, 520);
    // Comes after resize, so that a stored placement takes precedence over the default size.
    RestoreWinPos(this, windows_.settings(), formName);
    updateEnabled();
}

PlotWindow::~PlotWindow() = default;

QWidget* PlotWindow::plotArea() const { return plotArea_; }

SessionState& PlotWindow::state() const { return windows_.state(); }

// Needs addShowLinksItem to have been called, as linksItem_ is used without a test. The matrix
// pointer still belongs to the session state, so the result must not be kept beyond a change of
// the links.
PlotLinks PlotWindow::shownLinks() const {
    const SessionState& w = state();
    return {linksItem_->isChecked(), w.links.LinksMx.get(), w.links.LinksFn};
}

TOptions& PlotWindow::options() const { return windows_.options(kind_); }

void PlotWindow::setPlotHint(const char* hint) { plotArea_->setToolTip(hint); }

// Clearing failed gives a drawing that went wrong another try, so this is the call to make after
// new content or new options; a plain update would leave the area blank.
void PlotWindow::redraw() {
    plotArea_->failed = false;
    plotArea_->update();
}

void PlotWindow::resetPlotBackColor() { plotBackColor_ = WindowFaceColor; }

// The window face follows the window style, as the system's face colour does.
TColor PlotWindow::plotBackColor() const {
    return plotBackColor_ == WindowFaceColor ? FromQColor(palette().color(QPalette::Window)) : plotBackColor_;
}

// Creates the dialog on first use and reuses it while it exists. It works directly on the record
// from options(), and onApplied makes the changed record visible in the plot.
void PlotWindow::openOptions() {
    if (!dialog_) {
        dialog_ = new PlotOptionsDialog(kind_, &options(), windows_.settings(), this);
        dialog_->onApplied = [this] {
            markFrameChanged();
            redraw();
        };
        // The dialog starts in grid layout, so the window's current mode is passed on before it is
        // shown; later changes reach it through vectorModeChanged.
        dialog_->setVectorLayout(vectorMode());
        dialogCreated(dialog_);
        updateEnabled();
    } else if (kind_ == PlotKind::PrincipalWarps) {
        return;  // open already: it keeps what the user is doing
    } else {
        // Reads the record again, so edits not yet applied in a dialog that is already open are
        // replaced.
        dialog_->fill();
    }
    dialog_->show();
    dialog_->raise();
}

// With a settings file the defaults come through it; without one the record is rebuilt from its
// constructor, keeping its name. The record is changed in place, so the pointer held by an open
// dialog stays valid.
void PlotWindow::restoreDefaults() {
    TIniFile* ini = windows_.settings();
    if (kind_ == PlotKind::Specimen) {
        if (ini)
            RestoreDefaults(*ini, options());
        else
            options() = TOptions(options().name);
    } else {
        // The cast holds because the records of all kinds but Specimen are TOptionsGrid; assigning
        // through the base type would reset the common fields and leave the grid's own untouched.
        auto& grid = static_cast<TOptionsGrid&>(options());
        if (ini)
            RestoreDefaults(*ini, grid);
        else
            grid = TOptionsGrid(grid.name);
    }
    markFrameChanged();
    redraw();
    // An open dialog would otherwise show the old values and write them back at the next Apply.
    if (dialog_) dialog_->fill();
}

void PlotWindow::vectorModeChanged(bool on) {
    if (dialog_) dialog_->setVectorLayout(on);
    markFrameChanged();
    redraw();
}

// A window without the vector mode item counts as being in grid mode.
bool PlotWindow::vectorMode() const { return vectorItem_ && vectorItem_->isChecked(); }

// Prints one page: the plot centred in the upper part, the wrapped caption in a band at the
// bottom. An error in the drawing is held back until the page is finished and the screen is set to
// redraw, then raised.
void PlotWindow::printPlot(QPrinter& printer) {
    QPainter p;
    if (!p.begin(&printer)) throw EvekException("Cannot start printing on " + printer.printerName().toStdString());
    // The frame is worked out for the paper here, and marked again at the end so that the screen
    // does not keep the printer's frame.
    markFrameChanged();
    const int W = p.device()->width();
    const int H = p.device()->height();
    // A 1-pixel pen is 1/96 inch on paper, as on screen.
    const double scale = p.device()->logicalDpiX() / 96.0;
    const std::string caption = printCaption();
    QFont font = ToQFont({"Arial", 14, 0});
    // Measured on the printer and not on the screen, since the wrapping and the band height below
    // are in printer pixels.
    const QFontMetrics fm(font, p.device());
    // A third of an inch from either edge, inside what printers print.
    const int x = RoundPixel(kCaptionInset * scale);
    const std::vector<std::string> lines = WrapCaption(
        caption, W - 2 * x, [&](const std::string& s) { return fm.horizontalAdvance(QString::fromStdString(s)); });
    // Half an inch, the lines, and 5 screen pixels. At 600 dpi with two lines of 140 pixels that
    // is 300 + 280 + 31 = 611. The text starts at the top of the band, so the half inch stays free
    // below it. Without a caption the plot gets the whole page.
    const int band = caption.empty() ? 0
                                     : p.device()->logicalDpiY() / 2 + static_cast<int>(lines.size()) * fm.height() +
                                           RoundPixel(5 * scale);
    std::string error;
    // White paper around the plot, which stands centred above the caption.
    p.fillRect(QRect(0, 0, W, H), Qt::white);
    plotBackColor_ = 0xFFFFFF;
    try {
        RecordingCanvas rec;
        rec.SetDeviceScale(scale);
        rec.SetTextMeasure(QtTextExtent);
        // At least 1, so that a caption taller than the page still leaves draw a positive height.
        const int h = std::max(H - band, 1);
        const Ticoords ext = draw(rec, W, h);
        p.save();
        // Keeps the plot out of the caption band. The clip is set before the translation, so it is
        // in page coordinates; save and restore remove both before the caption is drawn.
        p.setClipRect(QRect(0, 0, W, h));
        p.translate(std::max(0, (W - ext.x) / 2), std::max(0, (h - ext.y) / 2));
        {
            // The canvas lives in its own block so that it is gone before the painter's state is
            // restored.
            QtCanvas c(p);
            rec.Replay(c);
        }
        p.restore();
    } catch (const std::exception& e) {
        error = e.what();
    }
    plotBackColor_ = options().BackgroundColor;
    if (!caption.empty()) {
        p.setFont(font);
        p.setPen(Qt::black);
        // A line of the band per line of the caption.
        int y = H - band;
        for (const std::string& line : lines) {
            const QString text = QString::fromStdString(line);
            if (kind_ == PlotKind::PartialWarps)
                p.fillRect(QRect(x, y, fm.horizontalAdvance(text), fm.height()), Qt::white);
            // drawText takes the baseline, so the ascent is added to the top of the line.
            p.drawText(QPoint(x, y + fm.ascent()), text);
            y += fm.height();
        }
    }
    p.end();
    markFrameChanged();
    redraw();
    if (!error.empty()) throw EvekException(error);
}

void PlotWindow::printCommand() {
    if (!hasContent()) return;
    QPrinter printer(QPrinter::HighResolution);
    QPrintDialog dialog(&printer);
    KeepOver(&dialog, this);
    if (dialog.exec() != QDialog::Accepted) return;
    // The guard takes up the error that printPlot raises after a failed start or drawing.
    RunGuarded([&] { printPlot(printer); });
}

namespace {

// Draws with the window's routine on a device of the plot extent.
template <class Device>
void drawAt(PlotWindow& w, Device& device, Ticoords extent) {
    // Draws straight to the device without recording or centring, so the plot starts at the origin
    // and is clipped to the extent. The painter ends on return, which completes the SVG output
    // before its bytes are used.
    QPainter p(&device);
    p.setClipRect(0, 0, extent.x, extent.y);
    QtCanvas c(p);
    w.draw(c, extent.x, extent.y);
}

// An extent without a positive size, as before a first drawing, is replaced by the size of the
// plot area, so the copy and the picture do not come out empty.
Ticoords usableExtent(const PlotWindow& w) {
    Ticoords e = w.plotExtent();
    if (e.x <= 0 || e.y <= 0) e = {w.plotArea()->width(), w.plotArea()->height()};
    return e;
}

}  // namespace

// Offers the plot both as SVG and as an image, so the receiving program can choose. The caller
// takes ownership of the result; copyCommand hands it on to the clipboard.
QMimeData* PlotWindow::plotMimeData() {
    const Ticoords e = usableExtent(*this);
    QByteArray svg;
    {
        QBuffer buffer(&svg);
        buffer.open(QIODevice::WriteOnly);
        QSvgGenerator generator;
        generator.setOutputDevice(&buffer);
        generator.setSize(QSize(e.x, e.y));
        generator.setViewBox(QRect(0, 0, e.x, e.y));
        generator.setTitle(windowTitle());
        drawAt(*this, generator, e);
    }
    // At the screen's pixel ratio, as a saved picture: a ratio of 2 copies
    // twice the pixels each way, drawn as sharp as on screen.
    const qreal ratio = plotArea_->devicePixelRatioF();
    QImage image(static_cast<int>(std::lround(e.x * ratio)), static_cast<int>(std::lround(e.y * ratio)),
                 QImage::Format_RGB32);
    // With the ratio set, the painter works in plot units while the image holds device pixels: an
    // extent of 400 at a ratio of 1.5 fills 600 pixels.
    image.setDevicePixelRatio(ratio);
    image.fill(Qt::white);
    drawAt(*this, image, e);
    auto* data = new QMimeData;
    data->setData("image/svg+xml", svg);
    data->setImageData(image);
    return data;
}

void PlotWindow::copyCommand() {
    if (!hasContent()) return;
    RunGuarded([this] { QApplication::clipboard()->setMimeData(plotMimeData()); });
}

// Returns false just for an extension that names no figure format; a failure to write is raised as
// an exception. The extension alone decides between a screen grab, a redrawn SVG and a full page.
bool PlotWindow::savePicture(const std::string& fileName) {
    const std::optional<FigureFormat> format = FigureFormatOf(fileName);
    if (!format) {
        // The fixed text, then the extensions that would do.
        ShowNoticeBox(QString::fromStdString("Unsupported file type for pictures of screen\n" +
                                             std::filesystem::path(fileName).filename().string() + ": use " +
                                             FigureExtensionsText()));
        return false;
    }
    PushBusyCursor();
    // The destructor takes the busy cursor away on the error paths as well.
    struct Pop {
        ~Pop() { PopBusyCursor(); }
    } pop;
    const Ticoords e = usableExtent(*this);
    if (*format == FigureFormat::Bmp || *format == FigureFormat::Png) {
        // The pixels on screen, as they are, at the screen's pixel ratio.
        QImage image = plotArea_->grab(QRect(plotArea_->offset, QSize(e.x, e.y))).toImage();
        // Stores the resolution so that the picture keeps its screen size at 96 dpi: a ratio of 1
        // gives 3780 dots per metre, a ratio of 2 gives 7559.
        const int dotsPerMeter = static_cast<int>(std::lround(96.0 / 0.0254 * image.devicePixelRatio()));
        image.setDotsPerMeterX(dotsPerMeter);
        image.setDotsPerMeterY(dotsPerMeter);
        QByteArray bytes;
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        if (!image.save(&buffer, *format == FigureFormat::Bmp ? "BMP" : "PNG"))
            throw EInOutError("Cannot write the picture " + fileName);
        // Like every output: whole or not at all, never over a device.
        WriteFileAtomically(fileName, std::string_view(bytes.constData(), static_cast<std::size_t>(bytes.size())));
    } else if (*format == FigureFormat::Svg) {
        // Drawn anew at the plot extent, so that the frame stays as shown.
        WriteFigure(fileName, e.x, e.y, printCaption(), [this](Canvas& c, int w, int h) { return draw(c, w, h); });
    } else {
        // A page of the plot area over the caption band, white around the plot.
        const TColor face = plotBackColor_;
        plotBackColor_ = 0xFFFFFF;
        // Puts the background back even when WriteFigure throws; otherwise the window would stay
        // white on screen.
        struct Restore {
            TColor& colour;
            TColor was;
            ~Restore() { colour = was; }
        } restore{plotBackColor_, face};
        const std::string caption = printCaption();
        // The caption is wrapped at the page width first, because the number of lines sets the
        // height added below the plot.
        const int lines = static_cast<int>(CaptionLines(caption, plotArea_->width()).size());
        WriteFigure(fileName, plotArea_->width(), plotArea_->height() + CaptionBandHeight(lines), caption,
                    [this](Canvas& c, int w, int h) { return draw(c, w, h); });
    }
    // Reached after the file was written, so a failed save does not change the folder that the
    // next save dialog opens in.
    if (TIniFile* ini = windows_.settings())
        ini->WriteString("files", "directory",
                         QFileInfo(QString::fromStdString(fileName)).absolutePath().toStdString());
    return true;
}

void PlotWindow::savePictureCommand() {
    if (!hasContent()) return;
    RunGuarded([this] {
        const TIniFile* ini = windows_.settings();
        const QString folder = ini ? QString::fromStdString(ini->ReadString("files", "directory", "")) : QString();
        const auto file =
            windows_.chooseSaveFile(this, "Save plot", QString::fromStdString(FigureDialogFilter("BMP")), folder);
        if (file) savePicture(*file);
    });
}

// Does nothing when there is no matrix or the user cancels. The busy cursor starts after the
// dialog, so it covers the writing alone.
void PlotWindow::saveMatrixCommand(const Tmatrix* m, const QString& title, bool allFiles) {
    RunGuarded([&] {
        if (!m) return;
        const QString filter = QString::fromStdString(FileDialogFilter(FileUse::WriteMatrix, "DXM", allFiles));
        const auto file = windows_.chooseSaveFile(this, title, filter, {});
        if (!file) return;
        PushBusyCursor();
        struct Pop {
            ~Pop() { PopBusyCursor(); }
        } pop;
        WriteMatrixFile(*m, *file);
    });
}

// Locks the window, runs work in the background, then calls apply if it completed, or undo (which
// may be empty) and a redraw if it did not. A request made during a run is dropped, and neither of
// its callbacks is called.
void PlotWindow::runComputation(PlotWindows::Work work, std::function<void()> apply, std::function<void()> undo) {
    if (busy_) return;  // its controls are off; the running one shows the latest choice
    busy_ = true;
    updateEnabled();
    QPointer<PlotWindow> self(this);
    windows_.runInBackground(std::move(work), [self, apply = std::move(apply), undo = std::move(undo)](bool completed) {
        // The window may have been deleted during the run; apply and undo are then skipped, as
        // they may refer to it.
        if (!self) return;
        // Must be cleared before close() below, or closeEvent would take its busy branch again and
        // the window would stay hidden.
        self->busy_ = false;
        self->updateEnabled();
        if (self->closeWhenDone_) {
            // Closed during the run: the run has stopped, the window goes.
            self->close();
            return;
        }
        if (completed) {
            apply();
            return;
        }
        if (undo) undo();
        self->redraw();
    });
}

// Stops this window's own run; a command started elsewhere, which also locks the window, is left
// alone.
void PlotWindow::cancelComputation() {
    if (busy_) windows_.cancelCommand();
}

bool PlotWindow::locked() const { return busy_ || windows_.commandRunning(); }

// Close stays usable (and the controls that stop the window's own run).
void PlotWindow::updateEnabled() {
    const bool on = !locked();
    panel_->setEnabled(on);
    menuBar()->setEnabled(on);
    if (dialog_) dialog_->setEnabled(on);
}

// Places the control in the outer row just before Close, and so outside the box that updateEnabled
// switches off.
void PlotWindow::keepEnabledWhileBusy(QWidget* w) { outerRow_->insertWidget(outerRow_->indexOf(closeButton_), w); }

// May run twice for one window: during a run it hides the window and asks the run to stop, and
// runComputation's callback then closes it for good.
void PlotWindow::closeEvent(QCloseEvent* event) {
    if (busy_) {
        // Gone at once for the user; its run stops at its next progress
        // point, and then the window closes for good.
        closeWhenDone_ = true;
        cancelComputation();
        // An ignored close event keeps the window from being deleted while its run still has to
        // report back.
        event->ignore();
        hide();
        return;
    }
    if (dialog_) dialog_->close();
    closing();
    // Saved under the object name, which is the form name the constructor used to restore the
    // placement.
    SaveWinPos(this, windows_.settings(), objectName().toStdString());
    event->accept();
}

// A window without a session kind gives an empty record. The keys written here are those
// restoreRecord reads, so the two must change together; writeRecord adds what is particular to the
// window.
Json PlotWindow::sessionRecord() const {
    if (!sessionKind()) return Json();
    Json r = Json::Object();
    r.Set("kind", sessionKind());
    const QRect g = geometry();
    Json place = Json::Array();
    for (int v : {g.x(), g.y(), g.width(), g.height()}) place.Add(v);
    r.Set("geometry", std::move(place));
    if (vectorItem_) r.Set("vectors", vectorItem_->isChecked());
    if (linksItem_) r.Set("links", linksItem_->isChecked());
    writeRecord(r);
    return r;
}

// Entries that are missing leave the window as it is, and a geometry without four values or with a
// size of 0 or less is passed over.
void PlotWindow::restoreRecord(const Json& r) {
    const Json& place = r.Get("geometry");
    if (place.kind() == Json::Kind::Array && place.Items().size() == 4) {
        int v[4];
        for (int i = 0; i < 4; ++i) v[i] = place.Items()[static_cast<std::size_t>(i)].AsInt("a window's geometry");
        if (v[2] > 0 && v[3] > 0) setGeometry(v[0], v[1], v[2], v[3]);
    }
    // Set quietly: the computation below draws with them.
    if (vectorItem_ && r.Has("vectors")) {
        // Without the blocker, toggled would call vectorModeChanged and redraw before readRecord
        // has supplied the content.
        const QSignalBlocker block(vectorItem_);
        vectorItem_->setChecked(r.Get("vectors").AsBool("a window's vector mode"));
    }
    if (linksItem_ && r.Has("links")) {
        const QSignalBlocker block(linksItem_);
        linksItem_->setChecked(r.Get("links").AsBool("a window's links"));
    }
    // Makes up for the blocked signal, which would have marked the frame, and must come before
    // readRecord.
    markFrameChanged();
    readRecord(r);
}

void PlotWindow::resizeEvent(QResizeEvent* event) {
    markFrameChanged();
    QMainWindow::resizeEvent(event);
}

QAction* PlotWindow::addSaveSubmenu(QMenu* menu, const char* text) {
    QMenu* save = menu->addMenu(text);
    save->setObjectName("SaveMenu");
    QAction* plot = save->addAction("Plot...", this, [this] { savePictureCommand(); });
    plot->setStatusTip("Save plot as picture");
    return plot;
}

QAction* PlotWindow::addPrintItem(QMenu* menu, const char* text) {
    QAction* a = menu->addAction(text, this, [this] { printCommand(); });
    a->setStatusTip("Print current plot");
    a->setToolTip("Print current plot");
    return a;
}

QAction* PlotWindow::addViewReport(QMenu* menu) {
    return menu->addAction("&View report...", this, [this] { windows_.showReport(); });
}

void PlotWindow::addExit(QMenu* menu) {
    menu->addSeparator();
    menu->addAction("E&xit", this, &QWidget::close);
}

void PlotWindow::addStandardEdit() {
    // Index 1 is the Edit menu by the constructor's order; a menu inserted before it would receive
    // the Copy item instead.
    QMenu* edit = menuBar()->actions().at(1)->menu();
    QAction* copy = edit->addAction("&Copy as metafile", this, [this] { copyCommand(); });
    copy->setShortcut(QKeySequence::Copy);
    copy->setStatusTip("Copy plot to clipboard");
}

QAction* PlotWindow::addOptionsItem(const char* text, const char* hint) {
    QAction* a = optionsMenu_->addAction(text, this, [this] { RunGuarded([this] { openOptions(); }); });
    a->setStatusTip(hint);
    return a;
}

QAction* PlotWindow::addDefaultsItem(const char* text, const char* hint) {
    QAction* a = optionsMenu_->addAction(text, this, [this] { RunGuarded([this] { restoreDefaults(); }); });
    a->setStatusTip(hint);
    return a;
}

// The calls set the order of the entries in the menus. The last two also create vectorItem_ and
// linksItem_, which shownLinks and the session record rely on.
void PlotWindow::addGridWindowItems(QMenu* file, const char* optionsHint) {
    addViewReport(file);
    addPrintItem(file, "&Print plot");
    addExit(file);
    addStandardEdit();
    addOptionsItem("&Plot options...", optionsHint);
    addDefaultsItem("&Defaults", "Restore options to default");
    addVectorModeItem();
    addShowLinksItem();
}

QAction* PlotWindow::addVectorModeItem() {
    vectorItem_ = optionsMenu_->addAction("Vector mode");
    vectorItem_->setCheckable(true);
    // toggled also fires when code changes the check mark, so setChecked has the same effect as a
    // click unless signals are blocked.
    connect(vectorItem_, &QAction::toggled, this, [this](bool on) { vectorModeChanged(on); });
    return vectorItem_;
}

QAction* PlotWindow::addShowLinksItem() {
    linksItem_ = optionsMenu_->addAction("Show links");
    linksItem_->setCheckable(true);
    // Links alone call for a redraw; the frame is not marked as changed, unlike with vector mode.
    connect(linksItem_, &QAction::toggled, this, [this] { redraw(); });
    return linksItem_;
}

// Topic 0 selects the help page by the window's kind; another value is used as given. Called after
// construction, it puts Help behind the menus already in the bar.
void PlotWindow::addHelpMenu(int topic) {
    QMenu* help = menuBar()->addMenu("&Help");
    if (topic == 0) switch (kind_) {
            case PlotKind::Specimen: topic = HelpTopic::SpecimenPlotWindow; break;
            case PlotKind::Spline: topic = HelpTopic::SplineWindow; break;
            case PlotKind::PartialWarps: topic = HelpTopic::PartialWarpsWindow; break;
            case PlotKind::PrincipalWarps: topic = HelpTopic::PrincipalWarpsWindow; break;
        }
    help->addAction("&Contents", this, [] { ShowHelpTopic(HelpTopic::Contents); });
    help->addAction("Search &topic...", this, [topic] { ShowHelpTopic(topic); });
    help->addAction("&About...", this, [this] { windows_.showAbout(); });
}

}  // namespace vek::ui
