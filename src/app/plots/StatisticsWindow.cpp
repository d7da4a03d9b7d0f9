/*
 * Builds the window that runs a linear model of shape and draws the spline between two group
 * means. The model path starts in runModel, which turns the controls into a request, checks the
 * formula and hands the work to runComputation; its callbacks store the result and fill the
 * tables. The grid path starts in groupsChanged, which recomputes the means and refills their
 * boxes, after which draw uses the chosen pair. Both paths read the session state, but running a
 * model leaves the means alone.
 */
#include "StatisticsWindow.h"

#include <QCheckBox>
#include <QComboBox>
#include <QAction>
#include <QDockWidget>
#include <QFontDatabase>
#include <QHBoxLayout>
#include <QVBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QSpinBox>
#include <QToolBar>
#include <climits>

#include "PlotWindows.h"
#include "app/ui/Messages.h"
#include "core/EvekException.h"
#include "core/Format.h"
#include "plot/SplinePlot.h"
#include "session/Reports.h"
#include "session/StatisticsCommand.h"

namespace vek::ui {

namespace {

QString q(const std::string& s) { return QString::fromStdString(s); }

}  // namespace

// The boxes are connected after factor_ has its items, so filling it triggers no drawing.
// groupsChanged comes last because it writes to the model, pairwise and mean widgets and ends in a
// redraw.
StatisticsWindow::StatisticsWindow(PlotWindows& windows)
    : PlotWindow(PlotKind::Spline, windows, "vekStatsF", "Statistics") {
    setPlotHint("The grid between two group means; right-click for plotting options");
    resize(1240, 640);

    auto* bar = new QToolBar("Model");
    bar->setObjectName("StatisticsToolbar");
    bar->setMovable(false);
    model_ = new QLineEdit;
    model_->setObjectName("ModelEdit");
    model_->setToolTip(
        "shape ~ TERMS: the table's factors and covariates, size and log(size), joined by +, with A:B "
        "and A*B");
    model_->setMinimumWidth(280);
    ssType_ = new QComboBox;
    ssType_->setObjectName("SsTypeBox");
    ssType_->addItems({"I", "II", "III"});
    ssType_->setMinimumContentsLength(3);
    ssType_->setToolTip("Sums of squares: type I (sequential), II or III");
    permutations_ = new QSpinBox;
    permutations_->setObjectName("PermutationsSpin");
    permutations_->setRange(0, 1000000);
    permutations_->setValue(999);
    permutations_->setToolTip("Random permutations of the residual randomization");
    seed_ = new QSpinBox;
    seed_->setObjectName("SeedSpin");
    // Qt shows the special value text at the minimum, here -1. runModel treats that as "no seed
    // given", which leaves 0 usable as a real seed.
    seed_->setRange(-1, INT_MAX);
    seed_->setValue(-1);
    seed_->setSpecialValueText("as permutations");
    seed_->setToolTip("Seed of the permutations: the same seed gives the same P-values");
    pairwise_ = new QCheckBox("Pairwise tests");
    pairwise_->setObjectName("PairwiseCheck");
    pairwise_->setToolTip("Distances between the groups' least-squares means, and the groups' disparities");
    run_ = new QPushButton("Run");
    run_->setObjectName("RunModelButton");

    bar_ = new QProgressBar;
    bar_->setObjectName("StatisticsProgress");
    bar_->setRange(0, 100);

    cancel_ = new QPushButton("Cancel");
    cancel_->setObjectName("StatisticsCancel");
    tables_ = new QPlainTextEdit;
    tables_->setObjectName("StatisticsTables");
    tables_->setReadOnly(true);
    tables_->setLineWrapMode(QPlainTextEdit::NoWrap);
    tables_->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    tables_->setPlaceholderText("Run a model to see its tables here.");
    auto* dock = new QDockWidget("Tables");
    dock->setObjectName("StatisticsTablesDock");
    dock->setFeatures(QDockWidget::NoDockWidgetFeatures);
    // Progress and Cancel above the tables, where they stay usable while the
    // window computes (its panel and menus are off then).
    auto* side = new QWidget;
    auto* sideLayout = new QVBoxLayout(side);
    sideLayout->setContentsMargins(0, 0, 0, 0);
    auto* progressRow = new QHBoxLayout;
    progressRow->addWidget(bar_, 1);
    progressRow->addWidget(cancel_);
    sideLayout->addLayout(progressRow);
    sideLayout->addWidget(tables_, 1);
    dock->setWidget(side);
    // Wide enough for 94 characters of the fixed-pitch font, since the tables do not wrap.
    dock->setMinimumWidth(tables_->fontMetrics().horizontalAdvance(QString(94, 'x')));
    addDockWidget(Qt::LeftDockWidgetArea, dock);

    meanA_ = new QComboBox;
    meanA_->setObjectName("FirstMeanBox");
    meanA_->setToolTip("First form: the mean of this group");
    meanB_ = new QComboBox;
    meanB_->setObjectName("SecondMeanBox");
    meanB_->setToolTip("Second form: the mean of this group");
    factor_ = new QComboBox;
    factor_->setObjectName("MeanFactorBox");
    factor_->addItems({"1", "2", "3", "5", "10"});
    factor_->setToolTip("Exaggeration of the grid");
    bar_->hide();
    cancel_->hide();
    for (QWidget* w : std::initializer_list<QWidget*>{new QLabel("Model "), model_, new QLabel(" SS type "), ssType_,
                                                      new QLabel(" Permutations "), permutations_, new QLabel(" Seed "),
                                                      seed_, pairwise_, run_})
        bar->addWidget(w);

    addToolBar(Qt::TopToolBarArea, bar);
    warning_ = new QLabel;
    warning_->setObjectName("MeanWarningLabel");
    warning_->setWordWrap(true);
    // Counting up from 0 puts these widgets, in this order, before whatever the panel row already
    // holds.
    int at = 0;
    for (QWidget* w : std::initializer_list<QWidget*>{new QLabel("Mean of"), meanA_, new QLabel("to"), meanB_,
                                                      new QLabel("times"), factor_, warning_})
        panelRow()->insertWidget(at++, w);
    panelRow()->setStretchFactor(warning_, 1);

    QMenu* file = fileMenu();
    addSaveSubmenu(file, "Save");
    addGridWindowItems(file, "Set plotting options of the grid");
    addHelpMenu();

    connect(run_, &QPushButton::clicked, this, [this] { RunGuarded([this] { runModel(); }); });
    connect(model_, &QLineEdit::returnPressed, this, [this] { RunGuarded([this] { runModel(); }); });
    // Disabled at once so that one run is cancelled once; runningChanged(true) enables the button
    // again for the next run.
    connect(cancel_, &QPushButton::clicked, this, [this] {
        cancel_->setEnabled(false);
        windows_.cancelCommand();
    });
    for (QComboBox* box : {meanA_, meanB_, factor_})
        connect(box, &QComboBox::currentIndexChanged, this, [this] {
            markFrameChanged();
            redraw();
        });
    groupsChanged();
}

// Call this whenever the grouping or the superimposition changes. It has to rebuild means_ and
// both boxes together, because draw uses the box positions as indices into means_.
void StatisticsWindow::groupsChanged() {
    const SessionState& s = state();
    const SpecimenVariables::Column* g = s.Variables ? s.Variables->Group() : nullptr;
    // A typed formula survives as long as there is a grouping variable. Without one the text is
    // replaced by the regression on log(size), since a group term would have no column to refer
    // to.
    if (model_->text().isEmpty() || !g) model_->setText(g ? q("shape ~ " + g->name) : QString("shape ~ log(size)"));
    pairwise_->setEnabled(g != nullptr);
    // Cleared first, so the window has no grid when the conditions below fail or GroupMeansOf
    // throws before the assignment.
    means_.clear();
    if (g && s.ConsensusIsReference && s.DataList)
        RunGuarded([&] { means_ = GroupMeansOf(s, windows_.analysisOptions()); });
    for (QComboBox* box : {meanA_, meanB_}) {
        // clear() and the first addItem() change the current index, and each change would redraw
        // with the boxes half filled. The single redraw at the end replaces them.
        const QSignalBlocker block(box);
        box->clear();
        for (const auto& m : means_) box->addItem(q(m->ID()));
    }
    if (means_.size() >= 2) {
        // Filling an empty box selects its first entry, so both boxes now show group 0. Moving the
        // second to 1 starts with two different means.
        const QSignalBlocker block(meanB_);
        meanB_->setCurrentIndex(1);
    }
    resetPlotBackColor();
    markFrameChanged();
    redraw();
}

// Switches the controls between idle and running. runModel pairs each start with a call in either
// ending callback, so the Run button comes back whichever way the computation ends.
void StatisticsWindow::runningChanged(bool running) {
    running_ = running;
    bar_->setValue(0);
    bar_->setVisible(running);
    cancel_->setVisible(running);
    cancel_->setEnabled(running);
    run_->setEnabled(!running);
}

void StatisticsWindow::progress(int percent) {
    // Progress that arrives outside a run is dropped, leaving the hidden bar at the 0 set by
    // runningChanged.
    if (running_) bar_->setValue(percent);
}

void StatisticsWindow::runModel() {
    StatisticsRequest r;
    r.formula = model_->text().trimmed().toStdString();
    r.ssType = static_cast<SsType>(ssType_->currentIndex() + 1);
    r.permutations = permutations_->value();
    if (seed_->value() >= 0) r.seed = static_cast<std::uint64_t>(seed_->value());
    // A box that was checked before the groups went away stays checked while disabled, so both
    // states are tested.
    r.pairwise = r.disparity = pairwise_->isChecked() && pairwise_->isEnabled();
    if (std::optional<std::string> error = CheckFormula(state(), r.formula)) {
        ErrorMessage(*error);
        return;
    }
    // The outer pointer is a slot shared by the callbacks: the work fills it and the completion
    // step reads it. It has to be on the heap because runModel may return before they run. result_
    // is replaced on completion alone, so a failed run keeps the previous result and tables.
    auto out = std::make_shared<std::shared_ptr<const LinearModelResult>>();
    const AnalysisOptions options = windows_.analysisOptions();
    runningChanged(true);
    runComputation(
        [out, options, r](SessionState& s, SessionUi& ui) { *out = RunStatistics(s, options, r, ui); },
        [this, out] {
            runningChanged(false);
            result_ = *out;
            std::string text;
            // Heading lines carry the marker "@H", which the plain text view drops: "@HEffects"
            // becomes "Effects".
            ReportStatistics(
                [&](const std::string& line) { text += (line.rfind("@H", 0) == 0 ? line.substr(2) : line) + "\n"; },
                *result_);
            tables_->setPlainText(q(text));
        },
        [this] { runningChanged(false); });
}

Ticoords StatisticsWindow::draw(Canvas& c, int width, int height) {
    warning_->clear();
    const int a = meanA_->currentIndex(), b = meanB_->currentIndex();
    // Index -1 means an empty box. The size test matches hasContent and printCaption, so drawing,
    // saving and captions agree on when there is a grid.
    if (means_.size() < 2 || a < 0 || b < 0) return {width, height};
    const FormSpline s = SplineBetweenForms(means_[static_cast<std::size_t>(a)], means_[static_cast<std::size_t>(b)],
                                            factor_->currentText().toDouble());
    warning_->setText(q(s.warning));
    // The options are copied, so what happens to op while drawing does not replace the window's
    // own. The cast is unchecked and relies on this window having grid options.
    TOptionsGrid op = static_cast<TOptionsGrid&>(options());
    SplinePlotInput in;
    // These are borrowed pointers into s, which therefore has to live until the draw call returns.
    in.first = s.first.get();
    in.target = s.target.get();
    in.coefs = s.coefs.get();
    in.links = shownLinks();
    in.plotBackColor = plotBackColor();
    frameChanged_ = false;
    return vectorMode() ? DrawSplineVectors(c, in, op, width, height) : DrawSplineGrid(c, in, op, width, height);
}

std::string StatisticsWindow::printCaption() const {
    if (means_.size() < 2) return {};
    return "Spline from the mean of " + meanA_->currentText().toStdString() + " to the mean of " +
           meanB_->currentText().toStdString() + " (pooled superimposition), exaggerated " +
           factor_->currentText().toStdString() + " times";
}

}  // namespace vek::ui
