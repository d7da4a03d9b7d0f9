#include "RelativeWarpsWindow.h"

#include <QAction>
#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QSlider>
#include <QLocale>
#include <QSpinBox>
#include <algorithm>
#include <cmath>

#include "PlotWindows.h"
#include "analysis/Spline.h"
#include "app/ui/HelpWindow.h"
#include "app/ui/Messages.h"
#include "core/EvekException.h"
#include "core/Format.h"
#include "core/SettingsStore.h"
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

QString alphaText(double a) { return QString::number(a, 'g', 6); }

std::optional<double> parseAlpha(QString text) {
    text = text.trimmed().replace(',', '.');
    bool ok = false;
    const double a = QLocale::c().toDouble(text, &ok);
    if (!ok || !std::isfinite(a)) return std::nullopt;
    return a;
}

}  // namespace

RelativeWarpsWindow::RelativeWarpsWindow(PlotWindows& windows)
    : PlotWindow(PlotKind::Spline, windows, "vekRwF", "Relative warps") {
    setPlotHint("Point at a specimen to see its grid; right-click for plotting options");
    // Two plots side by side: wider than the others, unless a size was kept.
    if (!windows_.settings() || windows_.settings()->ReadString("WinPos", objectName().toStdString(), "").empty())
        resize(1000, 560);
    plotArea()->setMouseTracking(true);

    alpha_ = new QComboBox;
    alpha_->setObjectName("AlphaBox");
    alpha_->setEditable(true);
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
        s->setRange(1, 1);
        s->setPrefix("RW");
        s->setMinimumWidth(70);
    }
    slider_ = new QSlider(Qt::Horizontal);
    slider_->setObjectName("RwSlider");
    slider_->setRange(-kSliderSteps, kSliderSteps);
    slider_->setPageStep(50);
    slider_->setToolTip("The shape along the horizontal axis' warp, in standard deviations of its scores");
    slider_->setMinimumWidth(160);
    shapeLabel_ = new QLabel;
    shapeLabel_->setObjectName("RwShapeLabel");
    // One width whatever it says, so that the slider never jumps.
    shapeLabel_->setFixedWidth(shapeLabel_->fontMetrics().horizontalAdvance("specimen01: RW99 = -0.001234, RW99 = -0.001234"));
    int at = 0;
    for (QWidget* w : std::initializer_list<QWidget*>{new QLabel("Alpha"), alpha_, new QLabel("Axes"), xSpin_, ySpin_,
                                                      slider_, shapeLabel_})
        panelRow()->insertWidget(at++, w);
    panelRow()->setStretchFactor(slider_, 1);

    QMenu* file = fileMenu();
    addSaveSubmenu(file, "Save");
    addViewReport(file);
    addPrintItem(file, "&Print plot");
    addExit(file);
    addStandardEdit();
    addOptionsItem("&Plot options...", "Set plotting options of the grid");
    addDefaultsItem("&Defaults", "Restore options to default");
    addVectorModeItem();
    addShowLinksItem();
    addHelpMenu(HelpTopic::RelativeWarps);

    if (TIniFile* ini = windows_.settings()) {
        const TSettingsStore& s = *ini;
        const double a = IniReadFloat(s, kSection, "Alpha", 1.0);
        alpha_->setCurrentText(alphaText(std::isfinite(a) ? a : 1.0));
        // The axes the analysis finds replace these; a stored number far
        // beyond any is dropped, not shown.
        const int x = IniReadInt(s, kSection, "AxisX", 1, 1, kMaxStoredAxis);
        const int y = IniReadInt(s, kSection, "AxisY", 2, 1, kMaxStoredAxis);
        xSpin_->setMaximum(x);
        ySpin_->setMaximum(y);
        xSpin_->setValue(x);
        ySpin_->setValue(y);
        const QSignalBlocker block(vectorItem_);
        vectorItem_->setChecked(IniReadBool(s, kSection, "Vectors", false));
    } else {
        alpha_->setCurrentText("1");
    }

    connect(alpha_, &QComboBox::activated, this, [this] { RunGuarded([this] { compute(); }); });
    connect(alpha_->lineEdit(), &QLineEdit::returnPressed, this, [this] { RunGuarded([this] { compute(); }); });
    connect(xSpin_, &QSpinBox::valueChanged, this, [this] { RunGuarded([this] { componentsChanged(); }); });
    connect(ySpin_, &QSpinBox::valueChanged, this, [this] { RunGuarded([this] { componentsChanged(); }); });
    connect(slider_, &QSlider::valueChanged, this, [this] { RunGuarded([this] { showSlider(); }); });
}

void RelativeWarpsWindow::compute() {
    const std::optional<double> alpha = parseAlpha(alpha_->currentText());
    if (!alpha) {
        ErrorMessage(QString("Alpha must be a number, such as 1, 0 or -1."));
        alpha_->setCurrentText(alphaText(drawnAlpha_));
        return;
    }
    show();
    struct Out {
        std::shared_ptr<const RelativeWarpsResult> result;
        std::shared_ptr<const TdataList> aligned;
        std::vector<std::string> names;
    };
    auto out = std::make_shared<Out>();
    const AnalysisOptions options = windows_.analysisOptions();
    const double a = *alpha;
    runComputation(
        [out, options, a](SessionState& s, SessionUi& ui) {
            out->result = RunRelativeWarps(s, options, a, ui);
            out->aligned = AlignedForRelativeWarps(s, options);
            out->names = SpecimenNames(*s.DataList);
        },
        [this, out] {
            result_ = out->result;
            aligned_ = out->aligned;
            names_ = out->names;
            drawnAlpha_ = result_->alpha;
            const int k = std::max(1, result_->components);
            for (QSpinBox* s : {xSpin_, ySpin_}) {
                const QSignalBlocker block(s);
                s->setMaximum(k);
                s->setPrefix(result_->alpha == 0.0 ? "PC" : "RW");
            }
            if (xSpin_->value() == ySpin_->value() && k > 1) {
                const QSignalBlocker block(ySpin_);
                ySpin_->setValue(xSpin_->value() == 1 ? 2 : 1);
            }
            resetPlotBackColor();
            markFrameChanged();
            showSlider();
        },
        // Cancelled or refused: the box shows the alpha of what is drawn.
        [this] {
            if (result_) alpha_->setCurrentText(alphaText(drawnAlpha_));
        });
}

int RelativeWarpsWindow::xComponent() const { return xSpin_->value() - 1; }
int RelativeWarpsWindow::yComponent() const { return ySpin_->value() - 1; }
double RelativeWarpsWindow::sliderSd() const { return slider_->value() / 100.0; }

void RelativeWarpsWindow::componentsChanged() {
    if (!result_) return;
    markFrameChanged();
    if (shown_ >= 0)
        showSpecimen(shown_);
    else
        showSlider();
}

void RelativeWarpsWindow::showSlider() {
    if (!result_ || result_->components == 0) return;
    const int j = std::min(xComponent(), result_->components - 1);
    shape_ = ShapeAlongRelativeWarp(*result_, j, sliderSd());
    shown_ = -1;
    shapeLabel_->setText(QString::fromStdString(
        Format("RW%d at %+.2f SD (%.1f %%)", j + 1, sliderSd(), result_->percent[static_cast<std::size_t>(j)])));
    redraw();
}

void RelativeWarpsWindow::showSpecimen(int i) {
    if (!result_ || !aligned_ || i < 0 || i >= aligned_->Count()) return;
    RelativeWarpShape s;
    s.consensus = shape_.consensus;
    if (!s.consensus) s.consensus = ShapeAlongRelativeWarp(*result_, 0, 0.0).consensus;
    const TSpecimen& a = (*aligned_)[i];
    auto target = std::make_shared<TSpecimen>(a.nLM(), 2);
    std::copy_n(a.xy()->data(), a.nLM(), target->xy()->data());
    target->setID(a.ID());
    target->Centroids();
    target->MinMax();
    s.coefs = SplineCoefsFor(*s.consensus, *target, NoProgress());
    s.shape = std::move(target);
    shape_ = std::move(s);
    shown_ = i;
    const int x = std::min(xComponent(), result_->components - 1), y = std::min(yComponent(), result_->components - 1);
    std::string name = i < static_cast<int>(names_.size()) ? names_[i] : "?";
    const std::vector<std::string> groups = state().Variables ? state().Variables->GroupOfSpecimens() : std::vector<std::string>();
    if (i < static_cast<int>(groups.size())) name += " (" + groups[static_cast<std::size_t>(i)] + ")";
    shapeLabel_->setText(QString::fromStdString(
        Format("%s: %s%d = %.4g, %s%d = %.4g", name, axisName(), x + 1, result_->Score(i, x), axisName(), y + 1,
               result_->Score(i, y))));
    redraw();
}

std::optional<QPoint> RelativeWarpsWindow::specimenPixel(int i) const {
    if (i < 0 || i >= static_cast<int>(pixels_.size())) return std::nullopt;
    return pixels_[static_cast<std::size_t>(i)];
}

int RelativeWarpsWindow::specimenAt(QPoint p) const {
    int best = -1;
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
    if (i >= 0 && i != shown_) showSpecimen(i);
}

void RelativeWarpsWindow::plotClicked(QPoint p) {
    if (locked()) return;
    const int i = specimenAt(p);
    if (i >= 0) showSpecimen(i);
}

Ticoords RelativeWarpsWindow::draw(Canvas& c, int width, int height) {
    if (!result_ || result_->components == 0) return {width, height};
    const RelativeWarpsResult& rw = *result_;
    const int x = std::min(xComponent(), rw.components - 1), y = std::min(yComponent(), rw.components - 1);
    const int left = std::max(1, width / 2);

    // The scores, in the specimen plot's look; the frame is the window's own.
    TOptions scatterOp = windows_.options(PlotKind::Specimen);
    ScatterPlotInput in;
    in.points.reserve(static_cast<std::size_t>(rw.specimens));
    for (int s = 0; s < rw.specimens; ++s) in.points.push_back({rw.Score(s, x), rw.Score(s, y)});
    in.labels = names_;
    addGroups(in);
    // At alpha 0 the components are the shape's principal components.
    const char* axis = axisName();
    in.xTitle = Format("%s%d (%.1f %%)", axis, x + 1, rw.percent[static_cast<std::size_t>(x)]);
    in.yTitle = Format("%s%d (%.1f %%)", axis, y + 1, rw.percent[static_cast<std::size_t>(y)]);
    in.plotBackColor = plotBackColor();
    // Each plot keeps one scale on both axes: measured first, then centred
    // in its half.
    Ticoords ext;
    {
        OffsetCanvas dry(c, 0, 0, true);
        ext = DrawScatter(dry, in, scatterOp, left, height);
    }
    const int sy = std::max(0, (height - ext.y) / 2), sx = std::max(0, (left - ext.x) / 2);
    OffsetCanvas sc(c, sx, sy);
    DrawScatter(sc, in, scatterOp, left, height);
    pixels_.clear();
    pixels_.reserve(in.points.size());
    for (const Tcoords& p : in.points) {
        const Ticoords q = MapPoint(scatterOp, p.x, p.y);
        pixels_.emplace_back(q.x + sx, q.y + sy);
    }
    // Where the grid's shape lies on the horizontal axis: the slider's line,
    // or a ring around the specimen shown.
    const PixelBox box = DataRect(scatterOp);
    const double r = DotRadius(c, scatterOp) + 3.0 * c.DeviceScale();
    sc.SetBrush({scatterOp.BackgroundColor, false});
    if (shown_ >= 0 && shown_ < static_cast<int>(pixels_.size())) {
        const QPoint p = pixels_[static_cast<std::size_t>(shown_)];
        c.SetPen({kMarkColor, 2, psSolid});
        c.SetBrush({scatterOp.BackgroundColor, false});
        c.Ellipse(RoundPixel(p.x() - r), RoundPixel(p.y() - r), RoundPixel(p.x() + r), RoundPixel(p.y() + r));
    } else {
        const int px = MapPoint(scatterOp, sliderSd() * rw.StandardDeviation(x), 0.0).x;
        if (px >= box.left && px <= box.right) {
            sc.SetPen({kMarkColor, 1, psDash});
            sc.MoveTo(px, box.top);
            sc.LineTo(px, box.bottom);
        }
    }

    // The grid from the consensus to the shape, in the spline plot's look.
    if (shape_.coefs) {
        TOptionsGrid gridOp = static_cast<TOptionsGrid&>(options());
        SplinePlotInput g;
        g.first = shape_.consensus.get();
        g.target = shape_.shape.get();
        g.coefs = shape_.coefs.get();
        const SessionState& w = state();
        g.links = {linksItem_->isChecked(), w.links.LinksMx.get(), w.links.LinksFn};
        g.plotBackColor = plotBackColor();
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

const char* RelativeWarpsWindow::axisName() const { return result_ && result_->alpha == 0.0 ? "PC" : "RW"; }

void RelativeWarpsWindow::addGroups(ScatterPlotInput& in) const {
    const SessionState& s = state();
    const SpecimenVariables::Column* g = s.Variables ? s.Variables->Group() : nullptr;
    if (!g || g->level.size() != in.points.size()) return;
    in.group = g->level;
    in.groupNames = g->levels;
}

std::string RelativeWarpsWindow::printCaption() const {
    if (!result_) return {};
    std::string what = shown_ >= 0 && shown_ < static_cast<int>(names_.size())
                           ? names_[static_cast<std::size_t>(shown_)]
                           : Format("RW%d at %+.2f SD", std::min(xComponent(), result_->components - 1) + 1, sliderSd());
    return Format("Relative warps (alpha = %g): ", result_->alpha) + what;
}

void RelativeWarpsWindow::closing() {
    TIniFile* ini = windows_.settings();
    if (!ini) return;
    TSettingsStore& s = *ini;
    if (const std::optional<double> a = parseAlpha(alpha_->currentText())) IniWriteFloat(s, kSection, "Alpha", *a);
    IniWriteInt(s, kSection, "AxisX", xSpin_->value());
    IniWriteInt(s, kSection, "AxisY", ySpin_->value());
    IniWriteBool(s, kSection, "Vectors", vectorMode());
}

}  // namespace vek::ui
