/*
 * Builds the options dialog of one plot kind and carries values between its widgets and the
 * caller's record. Which panels exist depends on the kind, so some widget pointers stay null and
 * are tested before use. fillFrom copies a record into the widgets and apply copies the widgets
 * back; edits in between stay in the dialog, with the chosen colours held in colours_ because the
 * buttons only show a swatch. The scale bar stands apart: it reports each move at once through
 * onScale. Pens wider than one pixel are solid, a rule kept both while editing and again in apply.
 */
#include "PlotOptionsDialog.h"

#include <QDoubleSpinBox>

#include <QCheckBox>
#include <QCloseEvent>
#include <QColorDialog>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPixmap>
#include <QPushButton>
#include <QScrollBar>
#include <QSpinBox>
#include <QStyle>
#include <QVBoxLayout>

#include "app/ui/Messages.h"
#include "app/ui/SystemDialogs.h"
#include "app/ui/WindowPlacement.h"
#include "core/Format.h"
#include "plot/PlotOptionKeys.h"
#include "plot/qt/QtCanvas.h"

namespace vek::ui {

namespace {

// The spin of an option key, with the key's range.
QSpinBox* spin(const char* name, const char* key, const char* hint) {
    // The key must be a known one, as its limits become the spin's range. A stored value outside
    // them is shown, and later applied, as the nearest limit.
    const PlotOptionKey* k = FindPlotOptionKey(key, true);
    auto* s = new QSpinBox;
    s->setObjectName(name);
    s->setRange(static_cast<int>(k->min), static_cast<int>(k->max));
    s->setToolTip(hint);
    return s;
}

QCheckBox* check(const char* name, const QString& text, const char* hint) {
    auto* c = new QCheckBox(text);
    c->setObjectName(name);
    // A null hint means no tooltip.
    if (hint) c->setToolTip(hint);
    return c;
}

QComboBox* styleCombo(const char* name) {
    auto* c = new QComboBox;
    c->setObjectName(name);
    // The names go in by their index in PenStyleNames, which showStyle relies on when it uses an
    // index into PenStyles as the combo's.
    for (const char* style : PenStyleNames) c->addItem(style);
    c->setToolTip("Line style");
    return c;
}

QGroupBox* panel(const QString& title) {
    auto* box = new QGroupBox(title);
    QFont f = box->font();
    // Bold is meant for the title, but child widgets inherit it; plainChildren takes it back from
    // them.
    f.setBold(true);
    box->setFont(f);
    return box;
}

// Children of a bold group box keep the normal font.
void plainChildren(QGroupBox* box) {
    QFont f = box->font();
    f.setBold(false);
    // Reaches only the widgets already in the box, nested ones included, so it has to run after
    // the panel is complete.
    for (QWidget* w : box->findChildren<QWidget*>()) w->setFont(f);
}

void addRow(QGridLayout* grid, int row, const QString& text, QWidget* w, QLabel** labelOut = nullptr) {
    auto* l = new QLabel(text);
    l->setBuddy(w);
    grid->addWidget(l, row, 0);
    grid->addWidget(w, row, 1);
    // The label is handed out for rows that setVectorLayout hides, since hiding the field alone
    // would leave its text standing.
    if (labelOut) *labelOut = l;
}

void showStyle(QComboBox* combo, int style) {
    // A style that is not in PenStyles leaves the combo as it was.
    for (std::size_t i = 0; i < PenStyles.size(); ++i)
        if (PenStyles[i] == style) combo->setCurrentIndex(static_cast<int>(i));
}

// The style whose name is the combo text; unchanged when none is.
void readStyle(QComboBox* combo, int& style) {
    for (std::size_t i = 0; i < PenStyleNames.size(); ++i)
        if (combo->currentText() == PenStyleNames[i]) style = PenStyles[i];
}

}  // namespace

// Red goes in the lowest byte, then green, then blue: red 255, green 128, blue 0 gives 255 + 128 *
// 256 = 33023. The alpha value is dropped.
TColor FromQColor(const QColor& c) { return c.red() | (c.green() << 8) | (c.blue() << 16); }

const char* OptionsCaption(PlotKind kind) {
    switch (kind) {
        case PlotKind::Specimen: return "Specimen Plot Options";
        case PlotKind::Spline: return "Spline Plot Options";
        case PlotKind::PartialWarps: return "Partial Warp Plot Options";
        case PlotKind::PrincipalWarps: return "Principal Warp Plot Options";
    }
    return "";
}

// This name is also the key under which the window's position is saved and restored, so changing
// it loses the stored position.
const char* OptionsFormName(PlotKind kind) {
    switch (kind) {
        case PlotKind::Specimen: return "vekpOpF";
        case PlotKind::Spline: return "veksOpF";
        case PlotKind::PartialWarps: return "vekPwOpF";
        case PlotKind::PrincipalWarps: return "vekPlOpF";
    }
    return "";
}

// The record and the settings are kept as plain pointers and must outlive the dialog. For the
// kinds with a grid the record must really be a TOptionsGrid, as fillFrom casts to it.
PlotOptionsDialog::PlotOptionsDialog(PlotKind kind, TOptions* record, TIniFile* settings, QWidget* owner)
    : QDialog(owner), kind_(kind), record_(record), settings_(settings) {
    setObjectName(OptionsFormName(kind));
    setWindowTitle(OptionsCaption(kind));
    // Closing deletes the dialog, so it must be made with new, and a pointer to it is no longer
    // valid afterwards.
    setAttribute(Qt::WA_DeleteOnClose);
    setModal(false);
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);

    // The panels are built whole before they join the dialog, so that the
    // tab order follows the layout.
    auto* outer = new QVBoxLayout(this);
    outer->addLayout(panelColumns());
    if (kind == PlotKind::PrincipalWarps) outer->addWidget(scalePanel());
    outer->addLayout(buttonRow());
    // The layout holds the window at its size hint, so the dialog shrinks or grows when
    // setVectorLayout hides or shows rows.
    outer->setSizeConstraint(QLayout::SetFixedSize);
    // Needs the width spins and style combos, so it comes after the panels.
    connectPenRules();

    // Starts with the grid's rows; the arrow size stays hidden until vectors are asked for.
    setVectorLayout(false);
    fill();
    RestoreWinPos(this, settings_, objectName().toStdString());
}

QGroupBox* PlotOptionsDialog::marginsPanel() {
    const bool principal = kind_ == PlotKind::PrincipalWarps;
    auto* margins = panel("Margins:");
    auto* g = new QGridLayout(margins);
    // The object names differ between the kinds, here only in capitals, so a lookup by name must
    // use the spelling of the right kind.
    xMargin_ = spin(principal ? "XmargSpin" : "XMargSpin", "xMargin", "Change amount of space in X margins");
    yMargin_ = spin(principal ? "YmargSpin" : "YMargSpin", "yMargin", "Change amount of space in Y margins");
    addRow(g, 0, "X", xMargin_);
    addRow(g, 1, "Y", yMargin_);
    return margins;
}

QGroupBox* PlotOptionsDialog::pointsPanel() {
    const bool principal = kind_ == PlotKind::PrincipalWarps;
    auto* points = panel("Points:");
    auto* g = new QGridLayout(points);
    radius_ = spin("RadiusSpin", "Radius", "Radius of dot at landmark");
    labelPoints_ = check("LabelPointsCheck", principal ? "Label points" : "Label points?", "Label the landmarks?");
    labelSize_ = spin("LabelSizeSpin", "LabelSize", "Size of labels in points");
    pointFill_ = check("PointFillCheck", "Fill", "Show landmarks as solid dots?");
    addRow(g, 0, "Radius", radius_);
    g->addWidget(labelPoints_, 1, 0, 1, 2);
    addRow(g, 2, "Size", labelSize_);
    g->addWidget(pointFill_, 3, 0);
    g->addWidget(colourButton(Point, "PointColorButton", "Change color of landmark points"), 3, 1);
    return points;
}

QGroupBox* PlotOptionsDialog::curvesPanel() {
    // The doubled ampersand shows as one; a single one would mark a shortcut letter.
    auto* curves = panel(kind_ == PlotKind::Spline ? "Curves && links:" : "Curves:");
    auto* g = new QGridLayout(curves);
    width_ = spin("WidthSpin", "CurveWidth", "Width (in pixels) of line");
    curveStyle_ = styleCombo("CurveStyleCombo");
    addRow(g, 0, "Width", width_);
    addRow(g, 1, "Style", curveStyle_);
    g->addWidget(colourButton(Curve, "CurveColorButton", "Change color of curves"), 2, 1);
    return curves;
}

QGroupBox* PlotOptionsDialog::backgroundPanel() {
    auto* background = panel("Background:");
    auto* g = new QHBoxLayout(background);
    g->addWidget(colourButton(Background, "BackgroundColorButton", "Change color of background"));
    return background;
}

QGroupBox* PlotOptionsDialog::imagePanel() {
    const bool spline = kind_ == PlotKind::Spline;
    // The other kinds get no panel, and image_ stays null for them, which fillFrom and apply test.
    if (kind_ != PlotKind::Specimen && !spline) return nullptr;
    auto* imageBox = panel("Image");
    auto* g = new QHBoxLayout(imageBox);
    image_ = check("ImageCheck", "Image?", nullptr);
    g->addWidget(image_);
    // The spline plot's picture is a setting of the file only.
    imageBox->setEnabled(!spline);
    return imageBox;
}

QGroupBox* PlotOptionsDialog::slidPanel() {
    if (kind_ != PlotKind::Spline) return nullptr;
    auto* slidBox = panel("Slid points:");
    auto* g = new QHBoxLayout(slidBox);
    colourButtons_[SlidPoint] = nullptr;
    g->addWidget(colourButton(SlidPoint, "SlidPointsColorBtn", "Change color of slid points"));
    return slidBox;
}

QGroupBox* PlotOptionsDialog::gridPanel() {
    const bool principal = kind_ == PlotKind::PrincipalWarps;
    const bool spline = kind_ == PlotKind::Spline;
    auto* box = panel("Grid:");
    auto* g = new QGridLayout(box);
    gridWidth_ = spin(spline ? "GridSpin" : "GridWidthSpin", "GridWidth", "Width (in pixels) of line");
    gridStyle_ = styleCombo("GridStyleCombo");
    nX_ = spin(principal ? "nXspin" : "nXSpin", "nX", "Change number of grid lines in X");
    nY_ = spin(principal ? "nYspin" : "nYSpin", "nY", "Change number of grid lines in Y");
    square_ = check("SquareCheck", "Square?", nullptr);
    // A free text rather than a spin, so it is checked only when apply parses it.
    arrowEdit_ = new QLineEdit;
    arrowEdit_->setObjectName("ArrowEdit");
    arrowEdit_->setToolTip("Maximum arrowhead size");
    arrowEdit_->setMaximumWidth(70);
    addRow(g, 0, "Width", gridWidth_);
    addRow(g, 1, "Style", gridStyle_);
    g->addWidget(colourButton(Grid, spline ? "GridColorBtn" : "GridColorButton", "Change color of grid lines"), 2, 1);
    // The labels of this row and the next are kept so that they can be hidden along with their
    // fields.
    addRow(g, 3, "nX", nX_, &nXLabel_);
    addRow(g, 4, "nY", nY_, &nYLabel_);
    addRow(g, 5, principal ? "Max.size" : "Max size", arrowEdit_, &arrowLabel_);
    arrowLabel_->setObjectName("ArrowLabel");
    g->addWidget(square_, 6, 0, 1, 2);
    // How far the grid reaches beyond the landmarks, in percent of their box.
    const PlotOptionKey* extendKey = FindPlotOptionKey("GridExtend", true);
    extend_ = new QDoubleSpinBox;
    extend_->setObjectName("GridExtendSpin");
    // The record holds a fraction and the spin shows percent: 0.25 appears as 25 %. Without
    // decimals, 0.104 appears as 10 % and is applied as 0.10.
    extend_->setRange(extendKey->min * 100.0, extendKey->max * 100.0);
    extend_->setDecimals(0);
    extend_->setSuffix(" %");
    extend_->setToolTip("Grid beyond the landmarks, in percent of their width and height");
    addRow(g, 7, "Extend", extend_, &extendLabel_);
    if (!principal) {
        // The first form's landmarks with arrows to where the spline takes them.
        source_ = check("ShowSourceCheck", "Source?", "Also show the first form's landmarks with arrows");
        g->addWidget(source_, 8, 0, 1, 2);
    }
    return box;
}

QLayout* PlotOptionsDialog::panelColumns() {
    QGroupBox* margins = marginsPanel();
    QGroupBox* points = pointsPanel();
    QGroupBox* curves = curvesPanel();
    QGroupBox* background = backgroundPanel();
    QGroupBox* imageBox = imagePanel();
    QGroupBox* slidBox = slidPanel();
    // Without a grid gridBox_ stays null, and setVectorLayout then has no rows to switch.
    if (isGrid()) gridBox_ = gridPanel();

    auto* columns = new QHBoxLayout;
    auto* left = new QVBoxLayout;
    left->addWidget(margins);
    left->addWidget(points);
    left->addStretch(1);
    auto* middle = new QVBoxLayout;
    middle->addWidget(curves);
    middle->addWidget(background);
    if (imageBox) middle->addWidget(imageBox);
    if (slidBox) middle->addWidget(slidBox);
    middle->addStretch(1);
    columns->addLayout(left);
    columns->addLayout(middle);
    if (gridBox_) {
        auto* right = new QVBoxLayout;
        right->addWidget(gridBox_);
        right->addStretch(1);
        columns->addLayout(right);
    }
    // Done when every panel has its widgets; the panels this kind lacks are null and passed over.
    for (QGroupBox* box : {margins, points, curves, background, imageBox, slidBox, gridBox_})
        if (box) plainChildren(box);
    return columns;
}

QGroupBox* PlotOptionsDialog::scalePanel() {
    auto* scaleBox = panel("Scale factor");
    auto* row = new QHBoxLayout(scaleBox);
    scaleScroll_ = new QScrollBar(Qt::Horizontal);
    scaleScroll_->setObjectName("ScaleScroll");
    scaleScroll_->setRange(0, 500);
    scaleScroll_->setPageStep(25);
    scaleScroll_->setValue(250);
    scaleScroll_->setToolTip("Change amplitude of principal warp");
    scaleScroll_->setMinimumWidth(200);
    scaleLabel_ = new QLabel;
    scaleLabel_->setObjectName("ScaleLabel");
    row->addWidget(scaleScroll_, 1);
    row->addWidget(scaleLabel_);
    plainChildren(scaleBox);
    // The bar's 0 to 500 stand for 0 to 1: position 125 shows 0.25000.
    auto showScale = [this](int pos) { scaleLabel_->setText(QString::fromStdString(Format("%8.5f", pos / 500.0))); };
    // The bar got its starting value before the connection below was made, so the label has to be
    // set by hand.
    showScale(250);
    connect(scaleScroll_, &QScrollBar::valueChanged, this, [this, showScale](int pos) {
        showScale(pos);
        // The callback is optional and gets the bar's position, not the fraction in the label.
        if (onScale) RunGuarded([&] { onScale(pos); });
    });
    return scaleBox;
}

QLayout* PlotOptionsDialog::buttonRow() {
    auto* cancel = new QPushButton(style()->standardIcon(QStyle::SP_DialogCancelButton), "Cancel");
    cancel->setObjectName("CancelButton");
    cancel->setToolTip("Close this window");
    // Only OK keeps the automatic default, so Enter in a field means OK and none of the other
    // buttons.
    cancel->setAutoDefault(false);
    auto* ok = new QPushButton(style()->standardIcon(QStyle::SP_DialogOkButton), "OK");
    ok->setObjectName("OKButton");
    ok->setToolTip("Save and then close this window");
    auto* applyBtn = new QPushButton("Apply");
    applyBtn->setObjectName(kind_ == PlotKind::PrincipalWarps ? "ApplyButton" : "Apply");
    applyBtn->setToolTip("Save the changes to the plot");
    applyBtn->setAutoDefault(false);
    auto* paper = new QPushButton("Paper style");
    paper->setObjectName("PaperStyleButton");
    paper->setToolTip(
        "Fill in the paper style: solid grey lines, filled dots, a fine light grid; Apply or OK keeps it");
    paper->setAutoDefault(false);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(paper);
    buttons->addStretch(1);
    buttons->addWidget(cancel);
    buttons->addWidget(ok);
    buttons->addWidget(applyBtn);

    connect(paper, &QPushButton::clicked, this, [this] { fillPaperStyle(); });
    // Closing leaves the record alone: edits not yet applied are dropped, while those from an
    // earlier Apply stay.
    connect(cancel, &QPushButton::clicked, this, &QWidget::close);
    connect(applyBtn, &QPushButton::clicked, this, [this] { applyOrReport(); });
    connect(ok, &QPushButton::clicked, this, [this] {
        // A bad arrow size keeps the dialog open so that it can be mended.
        if (RunGuarded([this] { apply(); })) close();
    });
    return buttons;
}

// Wide pens are drawn solid only.
void PlotOptionsDialog::connectPenRules() {
    connect(width_, &QSpinBox::valueChanged, this, [this](int w) {
        // Returning to width 1 does not bring the former style back: a dotted line widened to 2
        // and narrowed again stays solid.
        if (w != 1) curveStyle_->setCurrentText("Solid");
    });
    // For the other kinds with a grid, the grid's style is made solid only in apply.
    if (kind_ == PlotKind::Spline)
        connect(gridWidth_, &QSpinBox::valueChanged, this, [this](int w) {
            if (w != 1) gridStyle_->setCurrentText("Solid");
        });
}

QPushButton* PlotOptionsDialog::colourButton(Slot slot, const char* name, const char* hint) {
    auto* b = new QPushButton("Color");
    b->setObjectName(name);
    b->setToolTip(hint);
    b->setAutoDefault(false);
    // Noted by slot, so that showColour can find the button to repaint.
    colourButtons_[slot] = b;
    connect(b, &QPushButton::clicked, this, [this, slot] { chooseColour(slot); });
    return b;
}

void PlotOptionsDialog::showColour(Slot slot) {
    // Slots that have no button in this kind are skipped, so fillFrom can run through them all.
    if (!colourButtons_[slot]) return;
    QPixmap swatch(14, 14);
    swatch.fill(vek::ToQColor(colours_[slot]));
    QPainter p(&swatch);
    p.setPen(Qt::black);
    // With a one-pixel pen drawRect reaches one pixel beyond the given size, so 13 frames the
    // whole 14-pixel swatch.
    p.drawRect(0, 0, 13, 13);
    colourButtons_[slot]->setIcon(QIcon(swatch));
}

void PlotOptionsDialog::chooseColour(Slot slot) {
    const bool custom = kind_ == PlotKind::PartialWarps || kind_ == PlotKind::PrincipalWarps;
    // The warps' plots offer the platform's chooser with its custom colours.
    if (const QColor chosen = ChooseColour(vek::ToQColor(colours_[slot]), this, {}, custom); chosen.isValid()) {
        // A cancelled chooser gives an invalid colour and never gets here. The new colour waits in
        // colours_ until apply.
        colours_[slot] = FromQColor(chosen);
        showColour(slot);
    }
}

void PlotOptionsDialog::fill() { fillFrom(*record_); }

void PlotOptionsDialog::fillPaperStyle() {
    if (isGrid()) {
        // A copy takes the style, so the record is unchanged until Apply or OK. It starts from the
        // record, not the widgets, so edits not yet applied are replaced. It must be a full
        // TOptionsGrid, because fillFrom casts to that for these kinds.
        TOptionsGrid paper = *grid();
        SetPaperStyle(paper);
        fillFrom(paper);
    } else {
        TOptions paper = *record_;
        SetPaperStyle(paper);
        fillFrom(paper);
    }
}

void PlotOptionsDialog::fillFrom(const TOptions& r) {
    xMargin_->setValue(r.xMargin);
    yMargin_->setValue(r.yMargin);
    radius_->setValue(r.radius);
    labelSize_->setValue(r.LabelSize);
    // The spin's width rule must not overrule the stored style.
    {
        const QSignalBlocker block(width_);
        width_->setValue(r.CurveWidth);
    }
    pointFill_->setChecked(r.PointFill);
    labelPoints_->setChecked(r.LabelPoints);
    if (image_) image_->setChecked(r.ShowImage);
    colours_[Background] = r.BackgroundColor;
    colours_[Point] = r.PointColor;
    colours_[Curve] = r.CurveColor;
    colours_[SlidPoint] = r.SlidPointColor;
    showStyle(curveStyle_, r.CurveStyle);
    if (isGrid()) {
        const TOptionsGrid& g = static_cast<const TOptionsGrid&>(r);
        {
            // Blocked for the same reason as the curve width: a stored width of 2 would otherwise
            // turn the style solid while filling.
            const QSignalBlocker block(gridWidth_);
            gridWidth_->setValue(g.GridWidth);
        }
        nX_->setValue(g.nX);
        nY_->setValue(g.nY);
        square_->setChecked(g.SquareGrid);
        extend_->setValue(g.GridExtend * 100.0);
        if (source_) source_->setChecked(g.ShowSource);
        colours_[Grid] = g.GridColor;
        showStyle(gridStyle_, g.GridStyle);
        // Shown to three decimals, and apply reads the text back: 0.12345 appears as 0.123 and is
        // then stored as 0.123.
        arrowEdit_->setText(QString::fromStdString(Format("%5.3f", g.MaxArrowProp)));
    }
    // Last, because the swatches are painted from the colours loaded above.
    for (int s = 0; s < SlotCount; ++s) showColour(static_cast<Slot>(s));
}

// Writes the widgets into the caller's record field by field and then tells the listener. The
// order matters in two places: the solid rule comes before the styles are read, and the arrow size
// is parsed at the end.
void PlotOptionsDialog::apply() {
    TOptions& r = *record_;
    r.xMargin = xMargin_->value();
    r.yMargin = yMargin_->value();
    r.radius = radius_->value();
    r.PointFill = pointFill_->isChecked();
    r.LabelPoints = labelPoints_->isChecked();
    r.LabelSize = labelSize_->value();
    r.BackgroundColor = colours_[Background];
    r.PointColor = colours_[Point];
    r.CurveColor = colours_[Curve];
    // Only the spline kind has a button for this colour, so the other kinds leave the field alone.
    if (kind_ == PlotKind::Spline) r.SlidPointColor = colours_[SlidPoint];
    r.CurveWidth = width_->value();
    if (isGrid()) {
        grid()->GridColor = colours_[Grid];
        grid()->GridWidth = gridWidth_->value();
    }
    // In the spline kind the box is disabled, so this writes back what fillFrom last put there.
    if (image_) r.ShowImage = image_->isChecked();
    if (isGrid()) {
        grid()->nX = nX_->value();
        grid()->nY = nY_->value();
        grid()->SquareGrid = square_->isChecked();
        // Percent back to the record's fraction: 25 becomes 0.25.
        grid()->GridExtend = extend_->value() / 100.0;
        if (source_) grid()->ShowSource = source_->isChecked();
    }
    // The rule is repeated here because fillFrom blocks the width's signal: a record with width 3
    // and a dashed style reaches this point unchanged. It must come before readStyle, which takes
    // the style from the combo's text.
    if (r.CurveWidth != 1) curveStyle_->setCurrentText("Solid");
    readStyle(curveStyle_, r.CurveStyle);
    if (isGrid()) {
        if (grid()->GridWidth != 1) gridStyle_->setCurrentText("Solid");
        readStyle(gridStyle_, grid()->GridStyle);
        // A text that is not a number ends apply here, before onApplied; the OK button then keeps
        // the dialog open.
        grid()->MaxArrowProp = ParseReal(arrowEdit_->text().trimmed().toStdString());
    }
    // Called when all fields are written, so the listener finds the complete record.
    if (onApplied) onApplied();
}

void PlotOptionsDialog::applyOrReport() {
    // The outcome is not needed, as the dialog stays open either way.
    RunGuarded([this] { apply(); });
}

void PlotOptionsDialog::setVectorLayout(bool vectors) {
    // Noted even when there is no grid panel to rearrange.
    vectors_ = vectors;
    if (!gridBox_) return;
    gridBox_->setTitle(vectors ? "Vectors:" : "Grid:");
    // Line counts, extent and source belong to the grid, the arrow size to the vectors. Width,
    // style, colour and the square box stay in both layouts.
    nXLabel_->setVisible(!vectors);
    nX_->setVisible(!vectors);
    nYLabel_->setVisible(!vectors);
    nY_->setVisible(!vectors);
    extendLabel_->setVisible(!vectors);
    extend_->setVisible(!vectors);
    if (source_) source_->setVisible(!vectors);
    arrowLabel_->setVisible(vectors);
    arrowEdit_->setVisible(vectors);
}

void PlotOptionsDialog::setScalePosition(int position) {
    if (!scaleScroll_) return;
    // Blocked so that a position set from outside is not sent back through onScale. The label,
    // which normally follows that signal, is therefore set below.
    const QSignalBlocker block(scaleScroll_);
    scaleScroll_->setValue(position);
    // Read back from the bar, which limits the position to its range: 600 becomes 500 and shows
    // 1.00000.
    scaleLabel_->setText(QString::fromStdString(Format("%8.5f", scaleScroll_->value() / 500.0)));
}

void PlotOptionsDialog::closeEvent(QCloseEvent* event) {
    // Stored under the same object name that the constructor restores from, whether OK, Cancel or
    // the title bar closed the window.
    SaveWinPos(this, settings_, objectName().toStdString());
    QDialog::closeEvent(event);
}

}  // namespace vek::ui
