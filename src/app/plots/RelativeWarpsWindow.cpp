/*
 * Runs the relative warps analysis for a chosen alpha and shows its scores as a scatter, with an
 * optional scree plot below and a grid of one selected shape beside it. compute runs the analysis
 * on the worker, and its finishing step takes over the result, fits the axes and shows the
 * slider's shape. The selected shape comes from the slider, a specimen or a clicked point, and
 * shown_ records which: -1, the specimen's index, or -2. draw stores the scatter's frame, offset
 * and specimen pixels, which the mouse handlers use to turn positions back into specimens and
 * scores. Settings and session records restore the controls.
 */
#include "RelativeWarpsWindow.h"

#include <QAction>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QMenu>
#include <QProgressBar>
#include <QPushButton>
#include <QSlider>
#include <QSpinBox>
#include <QPointer>
#include <algorithm>
#include <cmath>
#include <functional>
#include <utility>

#include "PlotWindows.h"
#include "app/ui/HelpWindow.h"
#include "app/ui/Messages.h"
#include "core/EvekException.h"
#include "core/Format.h"
#include "core/SettingsStore.h"
#include "io/FileFormats.h"
#include "io/IniFile.h"
#include "plot/DrawingPrimitives.h"
#include "plot/Frame.h"
#include "plot/OffsetCanvas.h"
#include "plot/ScatterPlot.h"
#include "plot/SplinePlot.h"
#include "session/TidyTables.h"

namespace vek::ui {

namespace {

constexpr int kSliderSteps = 300;  // hundredths of a standard deviation each way
constexpr int kPickRadius = 8;     // pixels from a point that still pick it
constexpr int kMaxStoredAxis = 9999;
constexpr TColor kMarkColor = 0xC00000;  // the shape's place in the scatter (blue, as 0xBBGGRR)
constexpr TColor kBarColor = 0xB07040;   // the scree plot's bars
constexpr int kScreeBars = 12;           // components shown in the scree plot at the most

// Six significant digits, without trailing zeros: 1.0 reads "1" and 0.12345678 reads "0.123457".
QString alphaText(double a) { return QString::number(a, 'g', 6); }

// A decimal comma is read as a point whatever the system's locale, so "0,5" gives 0.5; it is no
// thousands separator, and "1,000" gives 1. Empty text, infinities and NaN give no value.
std::optional<double> parseAlpha(QString text) {
    text = text.trimmed().replace(',', '.');
    bool ok = false;
    const double a = QLocale::c().toDouble(text, &ok);
    if (!ok || !std::isfinite(a)) return std::nullopt;
    return a;
}

// The order must match the menu entries and the dialog titles: exportTable gets the entry's
// position and compares it with these values.
enum Table { Scores, Variance, Loadings };

}  // namespace

// The controls get their stored values before their signals are connected at the end, so that
// opening the window starts no analysis.
RelativeWarpsWindow::RelativeWarpsWindow(PlotWindows& windows)
    : PlotWindow(PlotKind::Spline, windows, "vekRwF", "Relative warps") {
    setPlotHint(
        "Point at a specimen to see its grid, or click anywhere in the scatter for the shape there; "
        "right-click for plotting options");
    // Two plots side by side: wider than the others, unless a size was kept.
    if (!windows_.settings() || windows_.settings()->ReadString("WinPos", objectName().toStdString(), "").empty())
        resize(1000, 600);
    // Without tracking, mouse moves arrive only while a button is held, and pointing at a specimen
    // would do nothing.
    plotArea()->setMouseTracking(true);

    alpha_ = new QComboBox;
    alpha_->setObjectName("AlphaBox");
    alpha_->setEditable(true);
    // Enter computes; it never adds the text to the list (which would run it twice).
    alpha_->setInsertPolicy(QComboBox::NoInsert);
    alpha_->addItems({"1", "0", "-1"});
    alpha_->setToolTip("alpha: 1 stresses large-scale variation, -1 small-scale; 0 is the shape PCA");
    alpha_->setMinimumContentsLength(4);
    xSpin_ = new QSpinBox;
    xSpin_->setObjectName("RwXSpin");
    xSpin_->setToolTip("Relative warp on the horizontal axis");
    ySpin_ = new QSpinBox;
    ySpin_->setObjectName("RwYSpin");
    ySpin_->setToolTip("Relative warp on the vertical axis");
    for (QSpinBox* s : {xSpin_, ySpin_}) {
        // One component until more is known; the stored settings, a session record or a finished
        // analysis raise the maximum.
        s->setRange(1, 1);
        s->setPrefix("RW");
        s->setMinimumWidth(70);
    }
    slider_ = new QSlider(Qt::Horizontal);
    slider_->setObjectName("RwSlider");
    slider_->setRange(-kSliderSteps, kSliderSteps);
    slider_->setPageStep(50);
    slider_->setToolTip("The shape along the horizontal axis' warp, in standard deviations of its scores");
    slider_->setMinimumWidth(140);
    magnification_ = new QDoubleSpinBox;
    magnification_->setObjectName("RwMagnification");
    magnification_->setRange(1.0, 50.0);
    magnification_->setDecimals(1);
    magnification_->setSingleStep(1.0);
    magnification_->setPrefix(QString::fromUtf8("×"));
    magnification_->setToolTip("Magnification of the grid: the shape's departure from the consensus, times this");
    shapeLabel_ = new QLabel;
    shapeLabel_->setObjectName("RwShapeLabel");
    // One width whatever it says, so that the slider never jumps.
    shapeLabel_->setFixedWidth(
        shapeLabel_->fontMetrics().horizontalAdvance("specimen01: RW99 = -0.001234, RW99 = -0.001234"));
    bar_ = new QProgressBar;
    bar_->setObjectName("RwProgress");
    bar_->setRange(0, 100);
    // The percent in figures: the first steps of a long command (the bending
    // energy matrix of a large reference) fill only a sliver of the bar.
    bar_->setTextVisible(true);
    bar_->setFormat("%p %");
    bar_->setAlignment(Qt::AlignCenter);
    bar_->setMaximumWidth(110);
    bar_->setStyleSheet("QProgressBar::chunk { background: #32cd32; }");
    cancel_ = new QPushButton("Cancel");
    cancel_->setObjectName("RwCancelButton");
    cancel_->setToolTip("Stop the analysis (Esc)");
    cancel_->setAutoDefault(false);
    // The bar and Cancel hold their place, shown or not: the row never jumps.
    for (QWidget* w : std::initializer_list<QWidget*>{bar_, cancel_}) {
        QSizePolicy p = w->sizePolicy();
        p.setRetainSizeWhenHidden(true);
        w->setSizePolicy(p);
        w->hide();
    }
    int at = 0;
    for (QWidget* w : std::initializer_list<QWidget*>{new QLabel("Alpha"), alpha_, new QLabel("Axes"), xSpin_, ySpin_,
                                                      slider_, shapeLabel_, new QLabel("Grid"), magnification_})
        panelRow()->insertWidget(at++, w);
    // Cancel must still take a click while a computation runs.
    keepEnabledWhileBusy(bar_);
    keepEnabledWhileBusy(cancel_);
    panelRow()->setStretchFactor(slider_, 1);

    QMenu* file = fileMenu();
    addSaveSubmenu(file, "Save");
    QMenu* save = file->findChild<QMenu*>("SaveMenu");
    const std::pair<const char*, const char*> tables[] = {
        {"Scores (CSV)...", "The specimens' scores: index, id, rw1..rwK (and u1, u2)"},
        {"Variance (CSV)...", "Each relative warp's singular value, percent and cumulative percent"},
        {"Loadings (CSV)...", "The displacement of each coordinate of the consensus per unit score"}};
    for (int t = 0; t < 3; ++t) {
        exports_[t] = save->addAction(tables[t].first, this, [this, t] { exportTable(t); });
        exports_[t]->setStatusTip(tables[t].second);
        // There is nothing to export before the first result; compute enables the three entries
        // when it finishes.
        exports_[t]->setEnabled(false);
    }
    addGridWindowItems(file, "Set plotting options of the grid");
    uniformItem_ = optionsMenu()->addAction("Uniform scores");
    uniformItem_->setCheckable(true);
    uniformItem_->setStatusTip("The scatter shows the uniform scores u1 and u2 (alpha other than 0)");
    screeItem_ = optionsMenu()->addAction("Scree plot");
    screeItem_->setCheckable(true);
    screeItem_->setChecked(true);
    screeItem_->setStatusTip("The share of the variation of each relative warp, below the scatter");
    addHelpMenu(HelpTopic::RelativeWarps);

    if (TIniFile* ini = windows_.settings()) {
        const TSettingsStore& s = *ini;
        const double a = IniReadFloat(s, kSection, "Alpha", 1.0);
        alpha_->setCurrentText(alphaText(std::isfinite(a) ? a : 1.0));
        // The axes the analysis finds replace these; a stored number far
        // beyond any is dropped, not shown.
        const int x = IniReadInt(s, kSection, "AxisX", 1, 1, kMaxStoredAxis);
        const int y = IniReadInt(s, kSection, "AxisY", 2, 1, kMaxStoredAxis);
        // The maximum is raised first: in the range 1 to 1 any stored axis would be cut to 1.
        xSpin_->setMaximum(x);
        ySpin_->setMaximum(y);
        xSpin_->setValue(x);
        ySpin_->setValue(y);
        // vectorItem_ is not made in this constructor, so its signal is held back; the controls
        // made here have no connections yet.
        const QSignalBlocker block(vectorItem_);
        vectorItem_->setChecked(IniReadBool(s, kSection, "Vectors", false));
        screeItem_->setChecked(IniReadBool(s, kSection, "Scree", true));
    } else {
        alpha_->setCurrentText("1");
    }
    // The last text that read as a number, put back after a wrong entry while there is no result.
    validAlpha_ = alpha_->currentText();

    // Picking from the list and pressing Enter both lead to compute, which returns at once while a
    // run is under way or when the alpha is the drawn one.
    connect(alpha_, &QComboBox::activated, this, [this] { RunGuarded([this] { compute(); }); });
    connect(alpha_->lineEdit(), &QLineEdit::returnPressed, this, [this] { RunGuarded([this] { compute(); }); });
    // Axes and magnification need no new analysis: they only rebuild the shape and the drawing
    // from the result at hand.
    connect(xSpin_, &QSpinBox::valueChanged, this, [this] { RunGuarded([this] { showAgain(); }); });
    connect(ySpin_, &QSpinBox::valueChanged, this, [this] { RunGuarded([this] { showAgain(); }); });
    connect(slider_, &QSlider::valueChanged, this, [this] { RunGuarded([this] { showSlider(); }); });
    connect(magnification_, &QDoubleSpinBox::valueChanged, this, [this] { RunGuarded([this] { showAgain(); }); });
    connect(uniformItem_, &QAction::toggled, this, [this] {
        markFrameChanged();
        if (shown_ == -2) showSlider();  // a point of the other scatter means nothing here
        redraw();
    });
    connect(screeItem_, &QAction::toggled, this, [this] {
        markFrameChanged();
        redraw();
    });
    connect(cancel_, &QPushButton::clicked, this, [this] { cancelComputation(); });
}

// The checked menu entry is not enough: without a result that has uniform scores the scatter shows
// the relative warps.
bool RelativeWarpsWindow::showsUniformScores() const {
    return uniformItem_->isChecked() && result_ && result_->HasUniform();
}

// Called with true before a run starts and with false by both of its endings, so the bar starts
// from 0 each time.
void RelativeWarpsWindow::running(bool on) {
    bar_->setValue(0);
    bar_->setVisible(on);
    cancel_->setVisible(on);
    cancel_->setEnabled(on);
    if (!on) return;
    // Nothing drawn yet: the area says what is coming.
    plotArea()->update();
}

QString RelativeWarpsWindow::emptyText() const {
    return busy() ? QString("Computing relative warps (alpha = %1) ...").arg(alpha_->currentText()) : QString();
}

// Starts an analysis unless one is running, the text is no number, or the drawn result already has
// this alpha. The result arrives later, in the second function given to runComputation; the third
// handles a run that ended without one. To force a run at the same alpha, result_ must be reset
// first, as readRecord does.
void RelativeWarpsWindow::compute() {
    if (busy()) return;
    const std::optional<double> alpha = parseAlpha(alpha_->currentText());
    if (!alpha) {
        ErrorMessage(QString("Alpha must be a number, such as 1, 0 or -1."));
        // Back to what is drawn (or was typed last as a number); nothing runs.
        alpha_->setCurrentText(result_ ? alphaText(drawnAlpha_) : validAlpha_);
        return;
    }
    validAlpha_ = alpha_->currentText();
    show();
    // What is drawn is of this alpha already: no second run, no second report section.
    if (result_ && *alpha == drawnAlpha_) return;
    // The worker fills this holder and not the window's own members, so the old result stays whole
    // and can be drawn until the new one replaces all of it at once.
    struct Out {
        std::shared_ptr<const RelativeWarpsResult> result;
        std::shared_ptr<const TdataList> aligned, data;
        std::vector<std::string> names;
    };
    auto out = std::make_shared<Out>();
    // Copied here, so that the worker does not read the options through the window.
    const AnalysisOptions options = windows_.analysisOptions();
    const double a = *alpha;
    running(true);
    runComputation(
        [out, options, a](SessionState& s, SessionUi& ui) {
            out->result = RunRelativeWarps(s, options, a, ui);
            // Aligned with the same options as the analysis, so that a specimen's shape can be
            // compared with the consensus of this result.
            out->aligned = AlignedForRelativeWarps(s, options);
            out->data = s.DataList;
            out->names = SpecimenNames(*s.DataList);
        },
        [this, out] {
            running(false);
            result_ = out->result;
            aligned_ = out->aligned;
            data_ = out->data;
            names_ = out->names;
            drawnAlpha_ = result_->alpha;
            for (QAction* e : exports_) e->setEnabled(true);
            uniformItem_->setEnabled(result_->HasUniform());
            // At least 1, since the spinners count from 1 even when the analysis found no
            // component.
            const int k = std::max(1, result_->components);
            for (QSpinBox* s : {xSpin_, ySpin_}) {
                // A lowered maximum can change the value; unblocked, that would call showAgain for
                // each spinner while the window is only half updated.
                const QSignalBlocker block(s);
                s->setMaximum(k);
                s->setPrefix(result_->alpha == 0.0 ? "PC" : "RW");
            }
            // Clamping can bring both axes to the same warp: 7 and 9 both become 5 when there are
            // 5 components. The vertical axis then moves to 1, or to 2 if the horizontal one is 1.
            if (xSpin_->value() == ySpin_->value() && k > 1) {
                const QSignalBlocker block(ySpin_);
                ySpin_->setValue(xSpin_->value() == 1 ? 2 : 1);
            }
            resetPlotBackColor();
            markFrameChanged();
            showSlider();
            // A restored session's shape replaces the slider's. The exchange empties keepShape_
            // before the call, so a later run does not go back to that shape.
            if (const std::function<void()> keep = std::exchange(keepShape_, {})) keep();
        },
        // Cancelled or refused: the box shows the alpha of what is drawn.
        [this] {
            running(false);
            // Dropped with the run it belonged to; otherwise the next analysis would show a shape
            // from the failed restore.
            keepShape_ = {};
            if (result_) alpha_->setCurrentText(alphaText(drawnAlpha_));
        });
}

// Turns the spinner's number, counted from 1, into an index from 0 within the result: 4 on the
// spinner with 3 components gives 2. With no components it still gives 0, so callers must check
// the count before they index by it.
int RelativeWarpsWindow::xComponent() const {
    return result_ ? std::min(xSpin_->value() - 1, std::max(result_->components - 1, 0)) : xSpin_->value() - 1;
}
int RelativeWarpsWindow::yComponent() const {
    return result_ ? std::min(ySpin_->value() - 1, std::max(result_->components - 1, 0)) : ySpin_->value() - 1;
}
// The slider counts hundredths: position 150 is 1.5 standard deviations, and its ends are -3 and
// 3.
double RelativeWarpsWindow::sliderSd() const { return slider_->value() / 100.0; }
double RelativeWarpsWindow::magnification() const { return magnification_->value(); }

// Rebuilds whichever shape is selected after a change of axis or magnification. A clicked point
// keeps its two scores, which then count along the axes now chosen.
void RelativeWarpsWindow::showAgain() {
    if (!result_) return;
    markFrameChanged();
    if (shown_ >= 0)
        showSpecimen(shown_);
    else if (shown_ == -2)
        showPoint(point_);
    else
        showSlider();
}

void RelativeWarpsWindow::showSlider() {
    if (!result_ || result_->components == 0) return;
    const int j = xComponent();
    shape_ = ShapeAlongRelativeWarp(*result_, j, sliderSd(), magnification());
    shown_ = -1;
    shapeLabel_->setText(QString::fromStdString(
        Format("RW%d at %+.2f SD (%.1f %%)", j + 1, sliderSd(), result_->percent[static_cast<std::size_t>(j)])));
    redraw();
}

void RelativeWarpsWindow::showSpecimen(int i) {
    // An index outside the aligned list is ignored, which also covers a session record that names
    // a specimen the data no longer has.
    if (!result_ || !aligned_ || i < 0 || i >= aligned_->Count()) return;
    shape_ = ShapeFromConsensus(*result_, (*aligned_)[i], magnification());
    shown_ = i;
    const int x = xComponent(), y = yComponent();
    if (showsUniformScores())
        shapeLabel_->setText(QString::fromStdString(
            Format("%s: U1 = %.4g, U2 = %.4g", nameOf(i), result_->uniformScores[2 * static_cast<std::size_t>(i)],
                   result_->uniformScores[2 * static_cast<std::size_t>(i) + 1])));
    else
        shapeLabel_->setText(
            QString::fromStdString(Format("%s: %s%d = %.4g, %s%d = %.4g", nameOf(i), axisName(), x + 1,
                                          result_->Score(i, x), axisName(), y + 1, result_->Score(i, y))));
    redraw();
}

// Builds the shape that has these scores on the two chosen axes. The scores are kept and not the
// pixel, so that the cross lands on the right place after a resize.
void RelativeWarpsWindow::showPoint(Tcoords scores) {
    if (!result_ || result_->components == 0) return;
    const int x = xComponent(), y = yComponent();
    shape_ = ShapeAtScores(*result_, x, scores.x, y, scores.y, magnification());
    shown_ = -2;
    point_ = scores;
    shapeLabel_->setText(QString::fromStdString(
        Format("%s%d = %.4g, %s%d = %.4g", axisName(), x + 1, scores.x, axisName(), y + 1, scores.y)));
    redraw();
}

// Positions come from the last drawing; before it, or for an index out of range, there is none.
std::optional<QPoint> RelativeWarpsWindow::specimenPixel(int i) const {
    if (i < 0 || i >= static_cast<int>(pixels_.size())) return std::nullopt;
    return pixels_[static_cast<std::size_t>(i)];
}

// Turns a position in the plot area into scores, using the frame and offset of the last drawing.
// Positions outside the data rectangle give nothing, so a click on the margins, the scree plot or
// the grid selects no point.
std::optional<Tcoords> RelativeWarpsWindow::scoresAt(QPoint p) const {
    if (!scatterDrawn_) return std::nullopt;
    const TOptions& op = scatterFrame_;
    const PixelBox box = DataRect(op);
    const QPoint q = p - scatterAt_;
    if (q.x() < box.left || q.x() > box.right || q.y() < box.top || q.y() > box.bottom) return std::nullopt;
    // Written as a negation so that NaN is refused along with zero, before the divisions below.
    if (!(op.FactX > 0.0) || !(op.FactY > 0.0)) return std::nullopt;
    // MapPoint the other way.
    return Tcoords{op.min_x + (q.x() - op.xMargin - op.padLeft) / op.FactX,
                   op.max_y - (q.y() - op.yMargin - op.padTop) / op.FactY};
}

// The inverse of scoresAt, but without its limits: scores outside the frame still get a pixel.
std::optional<QPoint> RelativeWarpsWindow::pixelOf(Tcoords scores) const {
    if (!scatterDrawn_) return std::nullopt;
    const Ticoords q = MapPoint(scatterFrame_, scores.x, scores.y);
    return QPoint(q.x, q.y) + scatterAt_;
}

// Finds the nearest specimen within the pick radius, or -1. Of several at the same distance the
// first in the list wins.
int RelativeWarpsWindow::specimenAt(QPoint p) const {
    int best = -1;
    // Distances are compared squared, and the 1 lets the radius itself count: 8 pixels away gives
    // 64, below the starting 65, while 9 pixels gives 81 and picks nothing.
    int bestDist = kPickRadius * kPickRadius + 1;
    for (std::size_t i = 0; i < pixels_.size(); ++i) {
        const QPoint d = pixels_[i] - p;
        const int dist = d.x() * d.x() + d.y() * d.y();
        if (dist < bestDist) {
            bestDist = dist;
            best = static_cast<int>(i);
        }
    }
    return best;
}

void RelativeWarpsWindow::plotHovered(QPoint p) {
    if (locked()) return;
    const int i = specimenAt(p);
    // Mouse moves over the specimen already shown would otherwise rebuild its shape each time.
    // Moving off a point leaves its shape in place.
    if (i >= 0 && i != shown_) showSpecimen(i);
}

// A specimen near the click, or else the shape at the clicked scores.
void RelativeWarpsWindow::plotClicked(QPoint p) {
    if (locked()) return;
    const int i = specimenAt(p);
    if (i >= 0) {
        showSpecimen(i);
        return;
    }
    if (showsUniformScores()) return;  // the uniform scores have no loadings to build a shape from
    if (const std::optional<Tcoords> s = scoresAt(p)) showPoint(*s);
}

// Draws the first components' percentages as bars in the given rectangle, on a scale whose top is
// a round number. The axis labels' text size sets the margins, so they grow with the font and the
// device.
Ticoords RelativeWarpsWindow::drawScree(Canvas& c, int left, int top, int width, int height) {
    const RelativeWarpsResult& rw = *result_;
    const int bars = std::min(rw.components, kScreeBars);
    const double s = c.DeviceScale();
    TFont font{"Arial", 8, 0};
    c.SetFont(font);
    const Ticoords tick = c.TextExtent("100 %");
    const int x0 = left + tick.x + RoundPixel(6 * s), x1 = left + width - RoundPixel(6 * s);
    const int y0 = top + tick.y, y1 = top + height - tick.y - RoundPixel(4 * s);
    // With under 3 pixels for each bar or under 10 in height nothing readable fits, and the part
    // stays empty.
    if (bars == 0 || x1 - x0 < bars * 3 || y1 - y0 < 10) return {width, height};
    double most = 0.0;
    for (int j = 0; j < bars; ++j) most = std::max(most, rw.percent[static_cast<std::size_t>(j)]);
    // The top is the largest share rounded up to the next ten: 43.2 gives 50, and 40 stays 40. The
    // minimum of 1 keeps the division below valid when the shares are all zero.
    const double top100 = std::max(1.0, std::ceil(most / 10.0) * 10.0);
    c.SetBrush({kBarColor, true});
    const double step = static_cast<double>(x1 - x0) / bars;
    for (int j = 0; j < bars; ++j) {
        // The bar takes 70 percent of its step with 15 percent free on either side: a step of 20
        // pixels gives a bar of 14, set in by 3. Narrow steps still get 1 pixel.
        const int bx = x0 + RoundPixel(j * step + step * 0.15), bw = std::max(1, RoundPixel(step * 0.7));
        const int h = RoundPixel((y1 - y0) * rw.percent[static_cast<std::size_t>(j)] / top100);
        c.FillRect(bx, y1 - h, bx + bw, y1);
        const std::string label = Format("%d", j + 1);
        const Ticoords t = c.TextExtent(label);
        // The label is written with an unfilled brush, so the bars' colour has to be set again for
        // the next one.
        c.SetBrush({0xFFFFFF, false});
        c.TextOut(bx + bw / 2 - t.x / 2, y1 + RoundPixel(2 * s), label);
        c.SetBrush({kBarColor, true});
    }
    c.SetPen({0x000000, 1, psSolid});
    c.MoveTo(x0, y0);
    c.LineTo(x0, y1);
    c.LineTo(x1, y1);
    c.SetBrush({0xFFFFFF, false});
    const std::string most100 = Format("%g %%", top100);
    c.TextOut(x0 - RoundPixel(3 * s) - c.TextExtent(most100).x, y0 - tick.y / 2, most100);
    c.TextOut(x0 - RoundPixel(3 * s) - c.TextExtent("0 %").x, y1 - tick.y / 2, "0 %");
    const std::string title = rw.HasUniform() ? "% of the non-affine variation" : "% of the variation";
    c.TextOut(x0 + RoundPixel(4 * s), top, title);
    return {width, height};
}

// Draws the scatter and scree plot in the left half and the grid in the right. Besides drawing, it
// refreshes what the mouse handlers read: the scatter's frame and offset and the specimens'
// pixels.
Ticoords RelativeWarpsWindow::draw(Canvas& c, int width, int height) {
    if (!result_ || result_->components == 0) return {width, height};
    const RelativeWarpsResult& rw = *result_;
    const int x = xComponent(), y = yComponent();
    const int left = std::max(1, width / 2);
    const bool scree = screeItem_->isChecked();
    // A quarter of the height within 60 to 200 pixels: a height of 600 gives 150, 200 gives 60 and
    // 1000 gives 200.
    const int screeHeight = scree ? std::clamp(height / 4, 60, 200) : 0;
    const int scatterHeight = std::max(1, height - screeHeight);
    const bool uniform = showsUniformScores();

    // The scores, in the specimen plot's look; the frame is the window's own.
    TOptions scatterOp = windows_.options(PlotKind::Specimen);
    ScatterPlotInput in;
    in.points.reserve(static_cast<std::size_t>(rw.specimens));
    if (uniform) {
        // The points go in by specimen order here and in the other branch, so an index into
        // pixels_ is also the specimen's index.
        for (int s = 0; s < rw.specimens; ++s)
            in.points.push_back({rw.uniformScores[2 * static_cast<std::size_t>(s)],
                                 rw.uniformScores[2 * static_cast<std::size_t>(s) + 1]});
        in.xTitle = "U1";
        in.yTitle = "U2";
    } else {
        for (int s = 0; s < rw.specimens; ++s) in.points.push_back({rw.Score(s, x), rw.Score(s, y)});
        // At alpha 0 the components are the shape's principal components.
        in.xTitle = Format("%s%d (%.1f %%)", axisName(), x + 1, rw.percent[static_cast<std::size_t>(x)]);
        in.yTitle = Format("%s%d (%.1f %%)", axisName(), y + 1, rw.percent[static_cast<std::size_t>(y)]);
    }
    in.labels = names_;
    // Must follow the points: addGroups compares its column's length with theirs.
    addGroups(in);
    in.plotBackColor = plotBackColor();
    // Each plot keeps one scale on both axes: measured first, then centred
    // in its part.
    Ticoords ext;
    {
        // A dry run, only to learn the size the scatter takes; the second call draws it at the
        // centring offset. With 500 pixels of width and a scatter 440 wide, sx is 30.
        OffsetCanvas dry(c, 0, 0, true);
        ext = DrawScatter(dry, in, scatterOp, left, scatterHeight);
    }
    const int sy = std::max(0, (scatterHeight - ext.y) / 2), sx = std::max(0, (left - ext.x) / 2);
    OffsetCanvas sc(c, sx, sy);
    DrawScatter(sc, in, scatterOp, left, scatterHeight);
    // Kept after the drawing, which sets the scale and margins in scatterOp that MapPoint,
    // scoresAt and pixelOf depend on.
    scatterFrame_ = scatterOp;
    scatterAt_ = QPoint(sx, sy);
    scatterDrawn_ = true;
    pixels_.clear();
    pixels_.reserve(in.points.size());
    for (const Tcoords& p : in.points) {
        const Ticoords q = MapPoint(scatterOp, p.x, p.y);
        // Stored with the offset added, in the plot area's coordinates, so mouse positions compare
        // with them directly.
        pixels_.emplace_back(q.x + sx, q.y + sy);
    }
    // Where the grid's shape lies in the scatter: a ring around the
    // specimen shown, a cross at the clicked point, or the slider's line
    // (at the frame's edge, with a chevron outward, beyond the data).
    const PixelBox box = DataRect(scatterOp);
    const double r = DotRadius(c, scatterOp) + 3.0 * c.DeviceScale();
    markerX_.reset();
    markerBeyond_ = false;
    if (shown_ >= 0 && shown_ < static_cast<int>(pixels_.size())) {
        // This pixel has the offset in it already, so the ring is drawn on c; the cross and the
        // line below use the scatter's own coordinates and go through sc.
        const QPoint p = pixels_[static_cast<std::size_t>(shown_)];
        c.SetPen({kMarkColor, 2, psSolid});
        c.SetBrush({scatterOp.BackgroundColor, false});
        c.Ellipse(RoundPixel(p.x() - r), RoundPixel(p.y() - r), RoundPixel(p.x() + r), RoundPixel(p.y() + r));
    } else if (shown_ == -2 && !uniform) {
        const Ticoords q = MapPoint(scatterOp, point_.x, point_.y);
        const int arm = RoundPixel(r + 2 * c.DeviceScale());
        sc.SetPen({kMarkColor, 2, psSolid});
        sc.MoveTo(q.x - arm, q.y);
        sc.LineTo(q.x + arm + 1, q.y);
        sc.MoveTo(q.x, q.y - arm);
        sc.LineTo(q.x, q.y + arm + 1);
    } else if (!uniform) {
        // The slider's standard deviations become a score first: 1.5 times a deviation of 0.02
        // puts the line at 0.03 on the horizontal axis.
        const int px = MapPoint(scatterOp, sliderSd() * rw.StandardDeviation(x), 0.0).x;
        const int at = std::clamp(px, box.left, box.right);
        // A line moved to the frame's edge is drawn solid and thicker, so that it does not pass
        // for the slider's true place.
        markerBeyond_ = at != px;
        markerX_ = at + sx;
        sc.SetPen({kMarkColor, markerBeyond_ ? 2 : 1, markerBeyond_ ? psSolid : psDash});
        sc.MoveTo(at, box.top);
        sc.LineTo(at, box.bottom);
        if (markerBeyond_) {
            // dir points outward: both strokes start h pixels inside the frame and meet at its
            // edge, once near the top and once near the bottom.
            const int dir = px > box.right ? 1 : -1, h = RoundPixel(5 * c.DeviceScale());
            for (int row : {box.top + 2 * h, box.bottom - 2 * h}) {
                sc.MoveTo(at - dir * h, row - h);
                sc.LineTo(at, row);
                sc.LineTo(at - dir * h, row + h);
            }
        }
    }
    if (scree) drawScree(c, 0, scatterHeight, left, screeHeight);

    // The grid from the consensus to the shape, in the spline plot's look.
    if (shape_.coefs) {
        // A copy, so that what the drawing sets in it stays out of the window's stored options.
        TOptionsGrid gridOp = static_cast<TOptionsGrid&>(options());
        SplinePlotInput g;
        g.first = shape_.consensus.get();
        g.target = shape_.shape.get();
        g.coefs = shape_.coefs.get();
        g.links = shownLinks();
        g.plotBackColor = plotBackColor();
        // One function for both the measuring and the drawing pass, so the measured size belongs
        // to the mode that is drawn.
        const auto drawGrid = [&](Canvas& on) {
            return vectorMode() ? DrawSplineVectors(on, g, gridOp, width - left, height)
                                : DrawSplineGrid(on, g, gridOp, width - left, height);
        };
        Ticoords gext;
        {
            OffsetCanvas dry(c, 0, 0, true);
            gext = drawGrid(dry);
        }
        OffsetCanvas right(c, left + std::max(0, (width - left - gext.x) / 2), std::max(0, (height - gext.y) / 2));
        drawGrid(right);
    }
    frameChanged_ = false;
    return {width, height};
}

// The specimen's name with its group in brackets where there is one, as "specimen01 (A)". An
// unknown index gives "?".
std::string RelativeWarpsWindow::nameOf(int i) const {
    std::string name = i >= 0 && i < static_cast<int>(names_.size()) ? names_[static_cast<std::size_t>(i)] : "?";
    const std::vector<std::string> groups =
        state().Variables ? state().Variables->GroupOfSpecimens() : std::vector<std::string>();
    if (i >= 0 && i < static_cast<int>(groups.size())) name += " (" + groups[static_cast<std::size_t>(i)] + ")";
    return name;
}

void RelativeWarpsWindow::progress(int percent) {
    // A report that arrives after the run has ended must not bring the bar back.
    if (!busy()) return;
    bar_->setValue(percent);
    bar_->show();
}

const char* RelativeWarpsWindow::axisName() const { return result_ && result_->alpha == 0.0 ? "PC" : "RW"; }

// Colours the scatter by group only when the column has one entry for each point; a column of
// another length is left out, since its entries could not be matched to specimens.
void RelativeWarpsWindow::addGroups(ScatterPlotInput& in) const {
    const SessionState& s = state();
    const SpecimenVariables::Column* g = s.Variables ? s.Variables->Group() : nullptr;
    if (!g || g->level.size() != in.points.size()) return;
    in.group = g->level;
    in.groupNames = g->levels;
}

// Describes the selected shape as the labels do, for example "Relative warps (alpha = 1): RW1 at
// +1.50 SD, grid magnified 3 times". The magnification is left out at 1.
std::string RelativeWarpsWindow::printCaption() const {
    if (!result_) return {};
    std::string what;
    if (shown_ >= 0 && shown_ < static_cast<int>(names_.size()))
        what = names_[static_cast<std::size_t>(shown_)];
    else if (shown_ == -2)
        what = Format("%s%d = %.4g, %s%d = %.4g", axisName(), xComponent() + 1, point_.x, axisName(), yComponent() + 1,
                      point_.y);
    else
        what = Format("RW%d at %+.2f SD", xComponent() + 1, sliderSd());
    if (magnification() != 1.0) what += Format(", grid magnified %g times", magnification());
    return Format("Relative warps (alpha = %g): ", result_->alpha) + what;
}

void RelativeWarpsWindow::exportTable(int which) {
    RunGuarded([this, which] {
        // data_ is the list the analysis ran on, so the ids written belong to the scores even if
        // the session has since loaded other data.
        if (!result_ || !data_) return;
        const QString filter = QString::fromStdString(FileDialogFilter(FileUse::WriteTable));
        const char* titles[] = {"Save scores", "Save variance", "Save loadings"};
        const auto file = windows_.chooseSaveFile(this, titles[which], filter, {});
        if (!file) return;
        PushBusyCursor();
        // The destructor restores the cursor when the export throws as well as when it succeeds.
        struct Pop {
            ~Pop() { PopBusyCursor(); }
        } pop;
        switch (which) {
            case Scores: ExportRelativeWarpScores(*result_, *data_, *file); break;
            case Variance: ExportRelativeWarpVariance(*result_, *file); break;
            default: ExportRelativeWarpLoadings(*result_, *file); break;
        }
    });
}

// Holds what readRecord needs to run the analysis again and select the same shape; the scores and
// shapes themselves are not stored. Text that is no number leaves alpha out.
void RelativeWarpsWindow::writeRecord(Json& r) const {
    if (const std::optional<double> a = parseAlpha(alpha_->currentText())) r.Set("alpha", *a);
    r.Set("x", xSpin_->value());
    r.Set("y", ySpin_->value());
    r.Set("slider", slider_->value());
    r.Set("magnification", magnification());
    r.Set("uniform", uniformItem_->isChecked());
    r.Set("scree", screeItem_->isChecked());
    r.Set("shown", shown_);
    if (shown_ == -2) {
        Json p = Json::Array();
        p.Add(point_.x);
        p.Add(point_.y);
        r.Set("point", std::move(p));
    }
}

// Sets the controls from the record, runs the analysis again and leaves the recorded shape to be
// selected when it finishes. Keys that are missing leave their controls as they are.
void RelativeWarpsWindow::readRecord(const Json& r) {
    if (r.Has("alpha")) alpha_->setCurrentText(alphaText(r.Get("alpha").AsNumber("the relative warps' alpha")));
    {
        // Each of these signals would otherwise redraw from the old result while only part of the
        // record is in place.
        const QSignalBlocker b1(xSpin_), b2(ySpin_), b3(slider_), b4(magnification_), b5(uniformItem_), b6(screeItem_);
        for (auto [spin, key] : {std::pair{xSpin_, "x"}, std::pair{ySpin_, "y"}})
            if (r.Has(key)) {
                const int v = std::max(1, r.Get(key).AsInt("a relative warps axis"));
                // The recorded axis may lie beyond the present maximum, which would cut it. The
                // finished analysis sets the maximum to its own number of components.
                spin->setMaximum(std::max(spin->maximum(), v));
                spin->setValue(v);
            }
        if (r.Has("slider")) slider_->setValue(r.Get("slider").AsInt("the relative warps' slider"));
        if (r.Has("magnification"))
            magnification_->setValue(r.Get("magnification").AsNumber("the grid's magnification"));
        if (r.Has("uniform")) uniformItem_->setChecked(r.Get("uniform").AsBool("the uniform scores"));
        if (r.Has("scree")) screeItem_->setChecked(r.Get("scree").AsBool("the scree plot"));
    }
    // A record without this key shows the slider's shape, which the run selects by itself.
    const int shown = r.Has("shown") ? r.Get("shown").AsInt("the relative warps' shape") : -1;
    Tcoords point{0.0, 0.0};
    const Json& p = r.Get("point");
    if (shown == -2 && p.kind() == Json::Kind::Array && p.Items().size() == 2)
        point = {p.Items()[0].AsNumber("a point's score"), p.Items()[1].AsNumber("a point's score")};
    // Without this, compute would stop at an unchanged alpha and keep the result of the former
    // data.
    result_.reset();
    compute();
    // Once computed, the shape the session showed.
    if (!busy()) return;
    // Becomes null if the window is destroyed, so the function does nothing then.
    QPointer<RelativeWarpsWindow> self(this);
    keepShape_ = [self, shown, point] {
        if (!self || !self->result_) return;
        if (shown >= 0)
            self->showSpecimen(shown);
        else if (shown == -2)
            self->showPoint(point);
    };
}

// Keeps alpha, axes, vector mode and the scree choice for the next opening. Slider, magnification
// and selected shape are stored only in session records.
void RelativeWarpsWindow::closing() {
    TIniFile* ini = windows_.settings();
    if (!ini) return;
    TSettingsStore& s = *ini;
    if (const std::optional<double> a = parseAlpha(alpha_->currentText())) IniWriteFloat(s, kSection, "Alpha", *a);
    IniWriteInt(s, kSection, "AxisX", xSpin_->value());
    IniWriteInt(s, kSection, "AxisY", ySpin_->value());
    IniWriteBool(s, kSection, "Vectors", vectorMode());
    IniWriteBool(s, kSection, "Scree", screeItem_->isChecked());
}

}  // namespace vek::ui
