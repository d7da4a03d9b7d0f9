/*
 * Shows one principal warp of the reference at a chosen amplitude, as a grid or as arrows. The
 * spinner, the vector toggle and the dialog's scale all lead to warpPlot, which computes on the
 * worker and hands the finished plot back to the window for drawing. ready_ separates a fresh
 * opening, which starts from firstWarp_ and firstScale_, from later changes, which keep the warp
 * and scale in force. A session record is restored by filling those two starting values and
 * opening anew.
 */
#include "PrincipalWarpsWindow.h"

#include <QAction>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QSpinBox>
#include <algorithm>
#include <cmath>
#include <memory>

#include "PlotWindows.h"
#include "session/PlotSession.h"
#include "app/ui/Messages.h"
#include "app/ui/TypedNumbers.h"
#include "io/FileFormats.h"
#include "io/MatrixWriter.h"
#include "plot/WarpPlots.h"

namespace vek::ui {

PrincipalWarpsWindow::PrincipalWarpsWindow(PlotWindows& windows)
    : PlotWindow(PlotKind::PrincipalWarps, windows, "vekPlF", "Principal warps") {
    setPlotHint("Click for plotting options");
    auto* label = new QLabel("Principal warp");
    spin_ = new QSpinBox;
    spin_->setObjectName("PrinWarpSpin");
    spin_->setToolTip("Click on arrows to select warp");
    spin_->setMinimumWidth(60);
    spin_->setMinimum(1);
    auto* lambda = new QLabel(QString::fromUtf8("λ"));
    lambda->setObjectName("lambdaLabel");
    eigenvalue_ = new QLabel("[?] = ?");
    eigenvalue_->setObjectName("EigenvalueLabel");
    eigenvalue_->setToolTip("Eigenvalue of bending energy matrix");
    eigenvalue_->setMinimumWidth(eigenvalue_->fontMetrics().horizontalAdvance("[999] = 0.00000e-000") + 10);
    panelRow()->insertWidget(0, label);
    panelRow()->insertWidget(1, spin_);
    panelRow()->insertWidget(2, lambda);
    panelRow()->insertWidget(3, eigenvalue_, 1);

    QMenu* file = fileMenu();
    addSaveSubmenu(file, "Save");
    QMenu* save = file->findChild<QMenu*>("SaveMenu");
    save->addAction("Principal warps", this, [this] { saveMatrixCommand(state().ref.RefPrinWarps.get(), "Save as"); });
    save->addAction("Principal values", this, [this] {
        RunGuarded([this] {
            const TVect* v = state().ref.RefPrinValues.get();
            // Without principal values of a reference there is nothing to write, so no file dialog
            // opens.
            if (!v) return;
            // The values' file has the matrix format's layout alone.
            const QString dxm = QString::fromStdString(FileDialogFilter(*FileFormatNamed("DXM")));
            if (auto f = windows_.chooseSaveFile(this, "Save as", dxm, {}))
                WritePrincipalValuesFile(*v, state().nLM, *f);
        });
    });
    addGridWindowItems(file, "Set plotting options");
    addHelpMenu();
    {
        const QSignalBlocker block(vectorItem_);
        vectorItem_->setChecked(static_cast<TOptionsGrid&>(options()).Vectors);
    }
    // The amplitude formula differs for arrows and grids: a toggle recomputes the warp.
    connect(vectorItem_, &QAction::toggled, this, [this] {
        if (ready_) RunGuarded([this] { warpPlot(); });
    });
    // Each warp is a computation: a typed number counts when complete.
    SettleTypedNumbers(spin_);
    connect(spin_, &QSpinBox::valueChanged, this, [this](int v) {
        warpNo_ = v;
        if (ready_) RunGuarded([this] { warpPlot(); });
    });
}

// A fresh opening takes its starting values first; each call then queues one computation. The
// return value says that the work was started, not that the plot is done.
bool PrincipalWarpsWindow::warpPlot() {
    const SessionState& w = state();
    if (!ready_) {
        // A reference of nLM landmarks has nLM - 3 warps here: with 10 landmarks, a stored warp 9
        // becomes 7. The inner max keeps the clamp's bounds in order for 3 landmarks or fewer.
        warpNo_ = std::clamp(firstWarp_, 1, std::max(1, w.nLM - 3));
        scale_ = firstScale_;
        firstWarp_ = 1;
        firstScale_ = 0.5;
        // Unblocked, a lowered maximum would change the spinner's value, and its handler would
        // overwrite warpNo_ before setValue reads it.
        const QSignalBlocker block(spin_);
        spin_->setMaximum(std::max(1, w.nLM - 3));
        spin_->setValue(warpNo_);
        spin_->setVisible(w.nLM - 3 > 1);
        if (optionsDialog()) optionsDialog()->setScalePosition(static_cast<int>(std::lround(scale_ * 500)));
    }
    show();
    // The amplitude follows the window's vector mode (the stored option takes
    // it only when the window closes). The reference's eigen-decomposition
    // takes long: it runs on the worker.
    auto plot = std::make_shared<PrincipalWarpPlot>();
    // The worker gets copies, so turning the spinner or the scale meanwhile cannot alter a running
    // computation.
    const int warpNo = warpNo_;
    const double scale = scale_;
    const bool vectors = vectorMode();
    runComputation([plot, warpNo, scale, vectors](SessionState& s,
                                                  SessionUi& ui) { *plot = WarpPlot(s, ui, warpNo, scale, vectors); },
                   [this, plot] {
                       plot_ = std::move(*plot);
                       markFrameChanged();
                       resetPlotBackColor();
                       // From here on the spinner, the scale and the vector toggle recompute;
                       // until now they only stored their values.
                       ready_ = true;
                       eigenvalue_->setText(QString::fromStdString(plot_.eigenvalueLabel));
                       redraw();
                   });
    return true;
}

// Before a warp is shown the value is only stored, and the opening warpPlot replaces it with
// firstScale_.
void PrincipalWarpsWindow::setScale(double scale) {
    scale_ = scale;
    if (ready_) warpPlot();
}

void PrincipalWarpsWindow::dialogCreated(PlotOptionsDialog* dialog) {
    // The scroll bar shows the amplitude in force.
    dialog->setScalePosition(static_cast<int>(std::lround(scale_ * 500)));
    // The scroll bar counts in 500ths: position 250 is scale 0.5, matching the rounding used to
    // set it.
    dialog->onScale = [this](int pos) { setScale(pos / 500.0); };
}

Ticoords PrincipalWarpsWindow::draw(Canvas& c, int width, int height) {
    PrincipalWarpsPlotInput in;
    in.specimen = plot_.reference.get();
    in.coefs = plot_.coefs.get();
    in.links = shownLinks();
    in.plotBackColor = plotBackColor();
    // The frame is set anew only after a change that asked for it; the flag is cleared once the
    // drawing is done.
    in.setFrame = frameChanged_;
    TOptionsGrid& op = static_cast<TOptionsGrid&>(options());
    const Ticoords e = vectorMode() ? DrawPrincipalWarpVectors(c, in, op, width, height)
                                    : DrawPrincipalWarpGrid(c, in, op, width, height);
    frameChanged_ = false;
    return e;
}

std::string PrincipalWarpsWindow::printCaption() const { return "Principal warp " + std::to_string(spin_->value()); }

void PrincipalWarpsWindow::writeRecord(Json& r) const {
    r.Set("warp", warpNo_);
    r.Set("scale", scale_);
}

void PrincipalWarpsWindow::readRecord(const Json& r) {
    if (r.Has("warp")) firstWarp_ = r.Get("warp").AsInt("the principal warp shown");
    if (r.Has("scale")) firstScale_ = std::clamp(r.Get("scale").AsNumber("the principal warp's scale"), 0.0, 1.0);
    // The values read count only for a fresh opening, so ready_ must be false before warpPlot; it
    // also clamps the warp to the reference's landmarks.
    startOver();
    warpPlot();
}

void PrincipalWarpsWindow::closing() { static_cast<TOptionsGrid&>(options()).Vectors = vectorMode(); }

}  // namespace vek::ui
