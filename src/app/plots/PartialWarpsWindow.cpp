/*
 * Shows one item of a spline's partial warp decomposition at a time, as a grid or as vectors, with
 * its energy, magnitude and weighting beside the stepping arrows. Stepping, reordering and
 * restoring a session all lead to warpSelection, which computes into a fresh selection and swaps
 * it in on completion, so drawing and captions keep the old one until then. Two flags steer this:
 * computed_ says that sel_ holds a result, ready_ that the window is showing one. Clearing ready_
 * alone keeps the result but makes the next selection start at firstItem_.
 */
#include "PartialWarpsWindow.h"

#include <QActionGroup>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QToolButton>
#include <QVBoxLayout>
#include <algorithm>
#include <memory>

#include "PlotWindows.h"
#include "app/ui/Messages.h"
#include "plot/WarpPlots.h"
#include "session/Forms.h"
#include "session/PlotSession.h"
#include "session/Reports.h"

namespace vek::ui {

PartialWarpsWindow::PartialWarpsWindow(PlotWindows& windows)
    : PlotWindow(PlotKind::PartialWarps, windows, "vekPwF", "Partial warps") {
    setPlotHint("Right click for plotting options");
    auto* plotLabel = new QLabel("Plot:");
    edit_ = new QLineEdit("Affine");
    edit_->setObjectName("pWarpEdit");
    edit_->setReadOnly(true);
    edit_->setToolTip("Select affine or partial warps");
    edit_->setFixedWidth(edit_->fontMetrics().horizontalAdvance("Non-affine") + 16);
    auto* spin = new QWidget;
    spin->setObjectName("pWarpSpin");
    auto* arrows = new QVBoxLayout(spin);
    arrows->setContentsMargins(0, 0, 0, 0);
    arrows->setSpacing(0);
    up_ = new QToolButton;
    up_->setArrowType(Qt::UpArrow);
    down_ = new QToolButton;
    down_->setArrowType(Qt::DownArrow);
    for (QToolButton* b : {up_, down_}) {
        b->setFixedSize(18, 12);
        // Holding an arrow down repeats its click, and each repeat is a full stepItem.
        b->setAutoRepeat(true);
        arrows->addWidget(b);
    }
    lambda_ = new QLabel(QString::fromUtf8("λ"));
    lambda_->setObjectName("lambdaLabel");
    lambda_->hide();
    pwnum_ = new QLabel;
    pwnum_->setObjectName("pwnumLabel");
    energy_ = new QLabel("Energy = 0");
    energy_->setObjectName("EnergyLabel");
    energy_->setToolTip("Bending energy");
    magnitude_ = new QLabel("Magnitude = 0");
    magnitude_->setObjectName("MagnitudeLabel");
    sort_ = new QLabel("Sorting by eigenvalue");
    sort_->setObjectName("SortLabel");
    QFont italic = sort_->font();
    italic.setItalic(true);
    sort_->setFont(italic);
    auto* labels = new QGridLayout;
    labels->setVerticalSpacing(0);
    auto* numRow = new QHBoxLayout;
    numRow->addWidget(lambda_);
    numRow->addWidget(pwnum_, 1);
    labels->addLayout(numRow, 0, 0);
    labels->addWidget(energy_, 0, 1);
    labels->addWidget(sort_, 1, 0);
    labels->addWidget(magnitude_, 1, 1);
    // The values carry the weighting factor on purpose; without this line
    // every reader takes them for the spline's own shares.
    weighting_ = new QLabel;
    weighting_->setObjectName("WeightingLabel");
    weighting_->setToolTip(QString::fromStdString(PartialWarpWeightingNote()));
    QFont small = weighting_->font();
    small.setItalic(true);
    weighting_->setFont(small);
    // Its line is there from the start and never widens the window: the
    // plot keeps its size when the text comes (the tooltip has it all).
    weighting_->setMinimumHeight(weighting_->fontMetrics().height());
    weighting_->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
    labels->addWidget(weighting_, 2, 0, 1, 2);
    // Measured on a long value, so that the labels do not shift as the numbers change from item to
    // item.
    const int w = pwnum_->fontMetrics().horizontalAdvance("Magnitude = 0.00000e-000") + 10;
    for (QLabel* l : {pwnum_, energy_, magnitude_, sort_}) l->setMinimumWidth(w);
    panelRow()->insertWidget(0, plotLabel);
    panelRow()->insertWidget(1, edit_);
    panelRow()->insertWidget(2, spin);
    panelRow()->insertLayout(3, labels, 1);

    QMenu* file = fileMenu();
    addSaveSubmenu(file, "Save");
    // The submenu is found by its object name, so addSaveSubmenu must have run before this.
    QMenu* save = file->findChild<QMenu*>("SaveMenu");
    save->addAction("Weight matrix...", this,
                    [this] { saveMatrixCommand(state().data.WeightMx.get(), "Save matrix", true); });
    addViewReport(file);
    addPrintItem(file, "&Print plot...");
    addExit(file);
    addStandardEdit();
    addOptionsItem("&Plot options...", "Set plotting options");
    addDefaultsItem("Defaults", "Restore options to default");
    QMenu* sortBy = optionsMenu()->addMenu("Sort by");
    orders_ = new QActionGroup(this);
    // The entries must follow the values of WarpOrder, because setOrder and readRecord use the
    // order's number as an index into the group's actions.
    const std::pair<const char*, WarpOrder> items[] = {
        {"Eigenvalue", WarpOrder::Eigenvalue}, {"Energy", WarpOrder::Energy}, {"Magnitude", WarpOrder::Magnitude}};
    for (const auto& [text, order] : items) {
        QAction* a = sortBy->addAction(text, this, [this, order = order] { setOrder(order); });
        a->setCheckable(true);
        a->setChecked(order == WarpOrder::Eigenvalue);
        orders_->addAction(a);
    }
    addVectorModeItem();
    addShowLinksItem();
    addHelpMenu();
    {
        // The stored mode is put into the menu item without its signal, so that it does not count
        // as a choice by the user while the window is still being built.
        const QSignalBlocker block(vectorItem_);
        vectorItem_->setChecked(static_cast<TOptionsGrid&>(options()).Vectors);
    }

    connect(up_, &QToolButton::clicked, this, [this] { stepItem(+1); });
    connect(down_, &QToolButton::clicked, this, [this] { stepItem(-1); });
}

// Both flags are needed: after closing, computed_ is still true while ready_ is false.
bool PartialWarpsWindow::hasContent() const { return ready_ && computed_; }

// Returns true once the computation has been handed over; the result does not say how it ended.
bool PartialWarpsWindow::warpSelection() {
    // firstItem_ counts only for an opening, and is then set back to 1, so an item restored from a
    // session is used once. While a selection is on show, pwNo_ stays as stepItem left it.
    if (!ready_) pwNo_ = firstItem_;
    firstItem_ = 1;
    show();
    // The weights of the first selection take long: they are computed on the
    // worker into a new selection, which replaces the shown one when done.
    auto sel = std::make_shared<PartialWarpSelection>();
    runComputation([sel](SessionState& s, SessionUi& ui) { sel->Compute(PartialWarpsOfSpline(s, ui), ui.Progress()); },
                   [this, sel] {
                       // Items run from 1 to one less than the landmarks: with 10 landmarks, an
                       // item of 12 becomes 9. The inner max keeps the upper bound at 1 or more,
                       // since std::clamp needs its bounds in order. pwNo_ is read here, at
                       // completion, so steps made meanwhile count.
                       pwNo_ = std::clamp(pwNo_, 1, std::max(1, sel->nLM() - 1));
                       sel->Select(pwNo_, order_);
                       // From here on sel has been moved from, and everything below must read
                       // sel_.
                       sel_ = std::move(*sel);
                       computed_ = true;
                       const SessionState& w = state();
                       // The forms are noted now, so that captions go on naming the spline on show
                       // after others are chosen in the session.
                       shownFirst_ = FormChoice(w, w.SplineRefNo);
                       shownSecond_ = FormChoice(w, w.TargetNo);
                       firstName_ = FormName(w, w.SplineRefNo);
                       secondName_ = FormName(w, w.TargetNo);
                       // pwNo_ counts from 1 and Items() from 0: item 1 is Items()[0].
                       edit_->setText(QString::fromStdString(sel_.Items()[static_cast<std::size_t>(pwNo_ - 1)]));
                       pwnum_->setText(QString::fromStdString(sel_.PwNumLabel()));
                       lambda_->setVisible(sel_.ShowLambda());
                       energy_->setText(QString::fromStdString(sel_.EnergyLabel()));
                       magnitude_->setText(QString::fromStdString(sel_.MagnitudeLabel()));
                       {
                           QString line = QString::fromStdString(PartialWarpWeightingLine(sel_.c()));
                           // Only the label starts with a capital; printCaption puts the same line
                           // after a comma and leaves it as it is.
                           line[0] = line[0].toUpper();
                           weighting_->setText(line);
                       }
                       markFrameChanged();
                       resetPlotBackColor();
                       // Set before the redraw, because hasContent is false until then.
                       ready_ = true;
                       redraw();
                   });
    return true;
}

void PartialWarpsWindow::stepItem(int delta) {
    // Before the first result the limit comes from the session's landmark count instead of the
    // selection's.
    const int last = (computed_ ? sel_.nLM() : state().nLM) - 1;
    const int next = pwNo_ + delta;
    // Steps past either end are ignored; the items do not wrap round.
    if (next < 1 || next > last) return;
    pwNo_ = next;
    if (computed_) edit_->setText(QString::fromStdString(sel_.Items()[static_cast<std::size_t>(pwNo_ - 1)]));
    if (ready_) RunGuarded([this] { warpSelection(); });
}

void PartialWarpsWindow::setOrder(WarpOrder order) {
    order_ = order;
    for (QAction* a : orders_->actions()) a->setChecked(false);
    // The group returns its actions in the order they were added, which is that of the
    // enumeration.
    orders_->actions().at(static_cast<int>(order))->setChecked(true);
    sort_->setText(QString::fromStdString(SortLabel(order)));
    if (ready_) RunGuarded([this] { warpSelection(); });
}

Ticoords PartialWarpsWindow::draw(Canvas& c, int width, int height) {
    PartialWarpsPlotInput in;
    in.specimen = &sel_.Specimen();
    in.coefs = &sel_.Coefs();
    in.links = shownLinks();
    in.plotBackColor = plotBackColor();
    // Asks for a new frame only when one is due. The flag is cleared after drawing, so later
    // repaints of the same selection keep the frame.
    in.setFrame = frameChanged_;
    TOptionsGrid& op = static_cast<TOptionsGrid&>(options());
    const Ticoords e =
        vectorMode() ? DrawPartialWarpVectors(c, in, op, width, height) : DrawPartialWarpGrid(c, in, op, width, height);
    frameChanged_ = false;
    return e;
}

std::string PartialWarpsWindow::splinePair() const { return shownFirst_ + " to " + shownSecond_; }

std::string PartialWarpsWindow::splineText() const { return "from " + firstName_ + " to " + secondName_; }

std::string PartialWarpsWindow::printCaption() const {
    // Before the first result the caption names the item that the edit shows at the start.
    const std::string item = computed_ ? sel_.Items()[static_cast<std::size_t>(pwNo_ - 1)] : std::string("Affine");
    std::string caption = "Partial warps: " + item + " for the spline " + splineText();
    if (computed_) caption += ", " + PartialWarpWeightingLine(sel_.c());
    return caption;
}

void PartialWarpsWindow::writeRecord(Json& r) const {
    r.Set("item", pwNo_);
    // Stored as words and picked by the enumeration's value, so this list must keep the order of
    // WarpOrder. The words are the ones readRecord compares with.
    const char* orders[] = {"eigenvalue", "energy", "magnitude"};
    r.Set("order", orders[static_cast<int>(order_)]);
}

void PartialWarpsWindow::readRecord(const Json& r) {
    if (r.Has("order")) {
        const std::string o = r.Get("order").AsString("the partial warps' order");
        // A word other than energy or magnitude gives the eigenvalue order; a record without the
        // entry leaves the order alone.
        order_ = o == "energy" ? WarpOrder::Energy : o == "magnitude" ? WarpOrder::Magnitude : WarpOrder::Eigenvalue;
        for (QAction* a : orders_->actions()) a->setChecked(false);
        orders_->actions().at(static_cast<int>(order_))->setChecked(true);
        sort_->setText(QString::fromStdString(SortLabel(order_)));
    }
    // Only the lower bound is applied here. The upper one needs the landmark count, so
    // warpSelection applies it: a stored 9 with 6 landmarks opens at 5.
    firstItem_ = r.Has("item") ? std::max(1, r.Get("item").AsInt("the partial warp shown")) : 1;
    // Must come before warpSelection, which takes up firstItem_ only while ready_ is false.
    startOver();
    warpSelection();
}

void PartialWarpsWindow::closing() {
    // The mode is kept in the options, from which the constructor sets the menu item.
    static_cast<TOptionsGrid&>(options()).Vectors = vectorMode();
    ready_ = false;
}

}  // namespace vek::ui
