/*
 * Computes the thin-plate spline between two chosen forms on a worker and draws it as a grid or as
 * arrows. The form boxes, a change of groups and a restored session all go through plotSpline,
 * whose finishing step copies the outcome from the session into shown_. Drawing, caption and
 * session record then work from shown_, and a cancelled or failed run puts the form boxes back to
 * it. The exaggerated spline is derived from shown_ and the scale factor, and the inverse spline
 * from the exaggerated one, so replacing the first means dropping the second.
 */
#include "SplineWindow.h"

#include <QActionGroup>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QSpinBox>
#include <algorithm>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/EvekException.h"

#include "PlotWindows.h"
#include "PartialWarpsWindow.h"
#include "app/ui/Messages.h"
#include "app/ui/TypedNumbers.h"
#include "core/Format.h"
#include "plot/SplinePlot.h"
#include "session/Forms.h"
#include "session/PlotSession.h"
#include "session/StatisticsCommand.h"

namespace vek::ui {

namespace {
constexpr double kFactors[] = {1, 2, 3, 4, 5, 10, 20, 30, 50};

// A form box: the reference and the specimens by number, then the group
// means by name ("mean:A"), which can be typed too.
class FormSpinBox : public QSpinBox {
public:
    // Numbers the choices in one row: with 10 specimens and two groups the range is 0 to 12, where
    // 0 is the reference, 11 the first mean and 12 the second.
    void setForms(int specimens, std::vector<std::string> means) {
        specimens_ = specimens;
        means_ = std::move(means);
        // The counts and names are stored before this call, because the box may ask textFromValue
        // for its text while the range changes.
        setRange(0, specimens + static_cast<int>(means_.size()));
        // As wide as its longest choice, with room for the arrows.
        int widest = fontMetrics().horizontalAdvance(QString::number(maximum()));
        for (const std::string& m : means_)
            widest = std::max(widest, fontMetrics().horizontalAdvance(QString::fromStdString(GroupMeanChoice(m))));
        setMinimumWidth(std::max(60, widest + 40));
    }

protected:
    QString textFromValue(int value) const override {
        // With 10 specimens, value 11 gives index 11 - 10 - 1 = 0, the first mean.
        if (value > specimens_ && value - specimens_ <= static_cast<int>(means_.size()))
            return QString::fromStdString(GroupMeanChoice(means_[static_cast<std::size_t>(value - specimens_ - 1)]));
        return QString::number(value);
    }
    int valueFromText(const QString& text) const override {
        const std::string t = text.trimmed().toStdString();
        for (std::size_t k = 0; k < means_.size(); ++k)
            if (t == GroupMeanChoice(means_[k])) return specimens_ + 1 + static_cast<int>(k);
        // Text that is no number gives 0 here, the reference; validate is what keeps such text
        // from being accepted.
        return text.trimmed().toInt();
    }
    // A typed number counts up to the last specimen, so with 10 specimens 11 is refused although
    // the arrows reach it: a mean has to be typed by name. The beginning of a mean's name is
    // Intermediate, which lets the typing go on.
    QValidator::State validate(QString& input, int&) const override {
        const QString t = input.trimmed();
        if (t.isEmpty()) return QValidator::Intermediate;
        bool number = false;
        const int v = t.toInt(&number);
        if (number) return v >= 0 && v <= specimens_ ? QValidator::Acceptable : QValidator::Invalid;
        for (const std::string& m : means_) {
            const QString choice = QString::fromStdString(GroupMeanChoice(m));
            if (t == choice) return QValidator::Acceptable;
            if (choice.startsWith(t)) return QValidator::Intermediate;
        }
        return QValidator::Invalid;
    }

private:
    int specimens_ = 0;
    std::vector<std::string> means_;
};

// The header holds the boxes as plain QSpinBox because FormSpinBox is local to this file. The
// unchecked cast relies on the constructor creating both of them as FormSpinBox.
FormSpinBox* formBox(QSpinBox* spin) { return static_cast<FormSpinBox*>(spin); }

}  // namespace

SplineWindow::SplineWindow(PlotWindows& windows)
    : PlotWindow(PlotKind::Spline, windows, "veksF", "Thin-plate splines") {
    setPlotHint("Right click for plotting options");
    auto* splineLabel = new QLabel("Spline");
    spin1_ = new FormSpinBox;
    spin1_->setObjectName("SplineChoiceSpin1");
    spin1_->setToolTip("First form (0=ref; with groups, their means follow the specimens)");
    auto* toLabel = new QLabel("to");
    spin2_ = new FormSpinBox;
    spin2_->setObjectName("SplineChoiceSpin2");
    spin2_->setToolTip("Second form (0=ref; with groups, their means follow the specimens)");
    energyLabel_ = new QLabel("Energy = 0");
    energyLabel_->setObjectName("EnergyLabel");
    energyLabel_->setToolTip("Bending energy");
    showEnergy(energyLabel_->text());
    partialButton_ = new QPushButton("Partial warps");
    partialButton_->setObjectName("PartialWarpButton");
    partialButton_->setToolTip("View plots of partial warps");
    int at = 0;
    for (QWidget* w :
         std::initializer_list<QWidget*>{splineLabel, spin1_, toLabel, spin2_, energyLabel_, partialButton_})
        panelRow()->insertWidget(at++, w);
    panelRow()->setStretchFactor(energyLabel_, 1);

    QMenu* file = fileMenu();
    addViewReport(file);
    addSaveSubmenu(file, "&Save");
    QMenu* save = file->findChild<QMenu*>("SaveMenu");
    saveDistances_ = save->addAction("Procrustes distance", this, [this] { saveMatrix(true); });
    saveAngles_ = save->addAction("Geodesic distance", this, [this] { saveMatrix(false); });
    addPrintItem(file, "&Print plot");
    addExit(file);
    addStandardEdit();
    addOptionsItem("Plot options", "Set plotting options");
    addDefaultsItem("Defaults", "Restore default options");
    addVectorModeItem();
    QMenu* scale = optionsMenu()->addMenu("Scale factor");
    factors_ = new QActionGroup(this);
    for (double f : kFactors) {
        QAction* a = scale->addAction(QString::number(f), this, [this, f] { setScaleFactor(f); });
        a->setCheckable(true);
        // Matches the initial value of scaleFactor_; the two have to be changed together.
        a->setChecked(f == 1);
        a->setData(f);
        factors_->addAction(a);
    }
    addShowLinksItem();
    addHelpMenu();

    const SessionState& w = state();
    // The session may hold no matrices yet. The finishing step of plotSpline sets both items
    // again, since a spline's computation can have changed what is there.
    saveDistances_->setEnabled(w.data.ProcDistMx != nullptr);
    saveAngles_->setEnabled(w.data.AngleMx != nullptr);
    // Stays off as long as this window is open; closing turns it on again.
    windows_.setComputeDistanceEnabled(false);

    // A computation starts with each number: typed ones count when complete.
    for (QSpinBox* spin : {spin1_, spin2_}) SettleTypedNumbers(spin);
    connect(spin1_, &QSpinBox::valueChanged, this, [this] { spinChanged(); });
    connect(spin2_, &QSpinBox::valueChanged, this, [this] { spinChanged(); });
    connect(partialButton_, &QPushButton::clicked, this, [this] { windows_.partialWarps(); });
}

// False before the first spline is in, and also while the exaggerated spline is dropped and not
// yet rebuilt.
bool SplineWindow::hasContent() const { return shown_.base && exaggerated_ != nullptr; }

bool SplineWindow::plotSpline() { return plotSpline(state().SplineRefNo, state().TargetNo); }

void SplineWindow::setFormChoices() {
    const SessionState& w = state();
    // A shorter range can clamp a box's value, and the signal would reach spinChanged and start a
    // computation.
    const QSignalBlocker b1(spin1_), b2(spin2_);
    for (QSpinBox* spin : {spin1_, spin2_}) formBox(spin)->setForms(w.nSpec, GroupMeanForms(w));
}

void SplineWindow::groupsChanged() {
    // Read before the choices change, because setFormChoices may clamp the boxes. If form 13 was
    // chosen and the last form is now 12, the spline is computed for 12.
    const int first = spin1_->value(), second = spin2_->value();
    setFormChoices();
    // The numbers after the specimens now name other groups' means.
    if (hasContent() && (shown_.first > state().nSpec || shown_.second > state().nSpec))
        RunGuarded([this, first, second] {
            const int last = LastForm(state());
            plotSpline(std::min(first, last), std::min(second, last));
        });
}

// Shows the requested numbers in the boxes at once, then hands the work to runComputation. The
// result true does not tell whether the computation succeeded; a failure or Cancel arrives in the
// last of the three functions below.
bool SplineWindow::plotSpline(int first, int second) {
    {
        setFormChoices();
        const QSignalBlocker b1(spin1_), b2(spin2_);
        spin1_->setValue(first);
        spin2_->setValue(second);
    }
    partialButton_->setEnabled(first != second);
    if (optionsDialog()) optionsDialog()->close();
    // The principal warps window shows the reference's own warps, which no
    // spline changes: it stays. The partial warps window shows this
    // window's spline until the new one is in place.
    // The comparisons of the first spline take long: the worker builds the
    // spline and its exaggeration, this thread shows them.
    auto result = std::make_shared<std::optional<SplineResult>>();
    // The worker's function fills this holder and result, and the finishing function reads them.
    // Shared ownership keeps both alive for as long as either function exists.
    auto ex = std::make_shared<std::unique_ptr<ExaggeratedSpline>>();
    // Factor and options are copied here, so the worker does not read the window's members while
    // it runs.
    const double factor = scaleFactor_;
    const AnalysisOptions options = windows_.analysisOptions();
    // The first function works on the session state it is given, the second commits the outcome to
    // the window, and the third handles Cancel and failure. Until the second runs, shown_ is
    // untouched and a repaint still has the previous spline.
    runComputation(
        [result, ex, factor, options, first, second](SessionState& s, SessionUi& ui) {
            // With the energy lines, as the command line reports a spline.
            result->emplace(ComputeSpline(s, options, ui, first, second, true));
            *ex = std::make_unique<ExaggeratedSpline>(ExaggerateComputedSpline(s, factor));
        },
        [this, result, ex, options] {
            const SessionState& w = state();
            if (PartialWarpsWindow* partial = windows_.partial(); partial && partial->isVisible()) {
                // The pair's name is taken before closePartial, while the window is certain to
                // exist, and the note appears if the closing succeeded.
                const std::string was = partial->splinePair();
                if (windows_.closePartial())
                    windows_.showNote("Partial warps window closed: its spline " + was + " was replaced");
            }
            energy_ = (*result)->energy;
            showEnergy(QString::fromStdString((*result)->EnergyLabel()));
            // The values go by position and must follow the order of Shown's members. Several
            // neighbours share a type, such as the two names and the two forms, so a swap would
            // compile unnoticed. The picture source is the reference's file for form 0 and the
            // data file for any other first form.
            shown_ = Shown{w.SplineRefNo,
                           w.TargetNo,
                           w.SplineRefSpec,
                           w.SplineTargetSpec,
                           w.spline.SplineLmx,
                           w.spline.SplineLindx,
                           w.links.SliderSet,
                           options.slide,
                           w.SplineRefNo == 0 ? w.RefFn : w.DataFn,
                           FormName(w, w.SplineRefNo),
                           FormName(w, w.TargetNo),
                           w.SplineForms.first,
                           w.SplineForms.second};
            exaggerated_ = std::move(*ex);
            // The inverse belonged to the exaggerated spline just replaced; draw builds a new one
            // when a picture needs it.
            inverse_.reset();
            markFrameChanged();
            resetPlotBackColor();
            saveDistances_->setEnabled(w.data.ProcDistMx != nullptr);
            saveAngles_->setEnabled(w.data.AngleMx != nullptr);
            redraw();
        },
        [this] {
            // Cancelled or failed: the spinners go back to the spline on show.
            if (!hasContent()) return;
            // Without the blockers, putting the numbers back would itself count as a change and
            // start another computation.
            const QSignalBlocker b1(spin1_), b2(spin2_);
            spin1_->setValue(shown_.first);
            spin2_->setValue(shown_.second);
            partialButton_->setEnabled(shown_.first != shown_.second);
        });
    return true;
}

// Usually returns what the worker prepared, and solves again after setScaleFactor has dropped it.
// The reference holds until the next spline or factor replaces the object.
const ExaggeratedSpline& SplineWindow::exaggerated() {
    if (!exaggerated_) {
        if (!shown_.base) throw EvekException("No spline has been computed");
        // The spline's own factors: a solve on this thread.
        exaggerated_ = std::make_unique<ExaggeratedSpline>(SplineToExaggeratedTarget(
            *shown_.base, *shown_.target, scaleFactor_, shown_.lu.get(), shown_.indx.get(), NoProgress()));
    }
    return *exaggerated_;
}

void SplineWindow::setScaleFactor(double factor) {
    scaleFactor_ = factor;
    for (QAction* a : factors_->actions()) a->setChecked(a->data().toDouble() == factor);
    // Both derived splines depend on the factor. The forms and their matrix factors in shown_ do
    // not, so no new spline has to be computed. Without a spline on show, the factor is kept for
    // the next plotSpline.
    exaggerated_.reset();
    inverse_.reset();
    // Solved here, inside RunGuarded, so that an exception from the solve does not first arise in
    // the middle of a drawing.
    if (shown_.base) RunGuarded([this] { exaggerated(); });
    redraw();
}

void SplineWindow::setVectorMode(bool on) { vectorItem_->setChecked(on); }

void SplineWindow::spinChanged() {
    const int first = spin1_->value(), second = spin2_->value();
    // Before a first spline is on show, a change of the boxes starts nothing and just updates the
    // button.
    if (hasContent()) RunGuarded([this, first, second] { plotSpline(first, second); });
    partialButton_->setEnabled(first != second);
}

Ticoords SplineWindow::draw(Canvas& c, int width, int height) {
    const ExaggeratedSpline& ex = exaggerated();
    SplinePlotInput in;
    in.first = shown_.base.get();
    in.target = ex.target.get();
    in.coefs = ex.coefs.get();
    in.sliders = &shown_.sliders;
    in.slideChecked = shown_.slideChecked;
    in.links = shownLinks();
    in.plotBackColor = plotBackColor();
    // Relies on the options of a PlotKind::Spline window being a TOptionsGrid; the cast does not
    // check it.
    TOptionsGrid& op = static_cast<TOptionsGrid&>(options());
    // The energy line keeps its distance in both modes.
    if (vectorMode()) return DrawSplineVectors(c, in, op, width, height);
    // Reached in grid mode, as arrows return above without a picture. The picture is that of the
    // first form, and warping it takes the inverse spline, which is solved at the first drawing
    // that needs it and kept for later ones. A form splined to itself needs no inverse, and
    // sameForms says so to the drawing.
    if (op.ShowImage && !in.first->ImageFn().empty()) {
        in.image = &pictures_.load(in.first->ImageFn(), shown_.pictureSource);
        in.sameForms = shown_.first == shown_.second;
        if (!in.sameForms) {
            if (!inverse_) inverse_ = std::make_unique<InverseSpline>(InverseSplineFor(*in.first, ex, NoProgress()));
            in.invBase = inverse_->base.get();
            in.invCoefs = inverse_->coefs.get();
        }
    }
    return DrawSplineGrid(c, in, op, width, height);
}

std::string SplineWindow::printCaption() const {
    std::string caption = "Spline from " + shown_.firstName + " to " + shown_.secondName;
    // An exaggerated picture says so, or it is read as the spline itself;
    // and says when it magnifies a rotation or a scaling of the forms too.
    if (scaleFactor_ != 1.0) caption += Format(", exaggerated %g times", scaleFactor_);
    // The warning is worked out from the forms as chosen, before any sliding, and goes on a line
    // of its own. With a factor of 3 the first line ends in ", exaggerated 3 times"; a factor of 1
    // adds nothing there.
    if (shown_.firstForm && shown_.secondForm) {
        const std::string warning = ExaggerationWarning(*shown_.firstForm, *shown_.secondForm, scaleFactor_);
        if (!warning.empty()) caption += "\n" + warning;
    }
    return caption;
}

// Records the spline on show rather than the boxes, which may already hold the numbers of a
// computation still running.
void SplineWindow::writeRecord(Json& r) const {
    r.Set("first", shown_.first);
    r.Set("second", shown_.second);
    r.Set("scaleFactor", scaleFactor_);
}

void SplineWindow::readRecord(const Json& r) {
    const int n = LastForm(state());
    // The record may come from a session with more forms: if the last form is now 12, a recorded
    // 14 becomes 12.
    const int first = std::clamp(r.Get("first").AsInt("the spline's first form"), 0, n);
    const int second = std::clamp(r.Get("second").AsInt("the spline's second form"), 0, n);
    if (r.Has("scaleFactor")) {
        const double f = r.Get("scaleFactor").AsNumber("the spline's scale factor");
        // A factor that is not exactly one of the menu's is ignored and the current one stays. The
        // entries are small whole numbers, so comparing doubles for equality is exact.
        if (std::find(std::begin(kFactors), std::end(kFactors), f) != std::end(kFactors)) {
            // Set directly instead of through setScaleFactor, which would solve and redraw for the
            // old spline; plotSpline below passes the new factor to the worker.
            scaleFactor_ = f;
            for (QAction* a : factors_->actions()) a->setChecked(a->data().toDouble() == f);
        }
    }
    plotSpline(first, second);
}

void SplineWindow::saveMatrix(bool distances) {
    // The pointer is null when the session holds no such matrix, the case in which the menu items
    // are disabled.
    saveMatrixCommand(distances ? state().data.ProcDistMx.get() : state().data.AngleMx.get(), "Save as");
}

void SplineWindow::closing() {
    // The partial warps window shows this window's spline, so it closes along with it.
    windows_.closePartial();
    windows_.setComputeDistanceEnabled(true);
}

void SplineWindow::showEnergy(const QString& text) {
    // Large energies have more digits than the usual label: the label takes
    // the room its text needs, widening the window rather than slipping
    // under the "Partial warps" button.
    const QFontMetrics fm = energyLabel_->fontMetrics();
    // The sample text sets a lower limit, so the label keeps its width while energies are short.
    // If the sample measures 200 pixels, a text of 150 gives a minimum of 210 and one of 230 gives
    // 240; a later short text brings it back to 210.
    const int usual = fm.horizontalAdvance(QString::fromUtf8("Energy = 0.00000    d² = 0.00000"));
    energyLabel_->setMinimumWidth(std::max(usual, fm.horizontalAdvance(text)) + 10);
    energyLabel_->setText(text);
}

}  // namespace vek::ui
