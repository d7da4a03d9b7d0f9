/*
 * These tests check the plot options dialog for four plot kinds against the TOptionsGrid record it
 * edits. Each test hands a dialog the address of a local record, finds controls by object name,
 * drives them as a user would, and compares the record before and after apply(). The table of
 * kinds supplies the names and limits that differ between dialogs, so the same test body runs for
 * each kind. Throughout, edits stay in the controls until Apply writes them to the record. The
 * record is declared before the dialog, so it outlives the dialog's pointer to it.
 */
#include <gtest/gtest.h>

#include <QDoubleSpinBox>

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QSpinBox>

#include "UiTestSupport.h"
#include "app/plots/PlotOptionsDialog.h"
#include "plot/PlotOptionKeys.h"
#include "plot/qt/QtCanvas.h"
#include "core/EvekException.h"

namespace {

using vek::TOptions;
using vek::TOptionsGrid;
using vek::ui::PlotKind;
using vek::ui::PlotOptionsDialog;

// A record whose every stored field differs from its default.
TOptionsGrid unusual() {
    TOptionsGrid r("Section");
    r.radius = 7;
    r.PointFill = true;
    r.LabelPoints = true;
    r.LabelSize = 14;
    r.CurveWidth = 1;
    r.CurveStyle = vek::psDashDot;
    // The two margins differ, as do nX and nY below, so a dialog that crossed a pair would fail
    // the comparison instead of passing by luck.
    r.xMargin = 11;
    r.yMargin = 12;
    r.BackgroundColor = 0x102030;
    r.PointColor = 0x405060;
    r.SlidPointColor = 0x708090;
    r.CurveColor = 0xA0B0C0;
    r.ShowImage = true;
    r.GridWidth = 1;
    r.GridColor = 0x0F0E0D;
    r.GridStyle = vek::psDashDotDot;
    r.nX = 17;
    r.nY = 23;
    r.SquareGrid = false;
    r.MaxArrowProp = 0.045;
    r.GridExtend = 0.25;
    r.ShowSource = true;
    return r;
}

// Compares field by field, so a new record field goes unchecked until it gets a line here. With
// grid false it stops before the grid fields, which a dialog with no grid panel has no controls
// for. The doubles use a tolerant compare because they pass through text or a percentage on the
// way back.
void expectSame(const TOptionsGrid& a, const TOptionsGrid& b, bool grid) {
    EXPECT_EQ(a.radius, b.radius);
    EXPECT_EQ(a.PointFill, b.PointFill);
    EXPECT_EQ(a.LabelPoints, b.LabelPoints);
    EXPECT_EQ(a.LabelSize, b.LabelSize);
    EXPECT_EQ(a.CurveWidth, b.CurveWidth);
    EXPECT_EQ(a.CurveStyle, b.CurveStyle);
    EXPECT_EQ(a.xMargin, b.xMargin);
    EXPECT_EQ(a.yMargin, b.yMargin);
    EXPECT_EQ(a.BackgroundColor, b.BackgroundColor);
    EXPECT_EQ(a.PointColor, b.PointColor);
    EXPECT_EQ(a.SlidPointColor, b.SlidPointColor);
    EXPECT_EQ(a.CurveColor, b.CurveColor);
    EXPECT_EQ(a.ShowImage, b.ShowImage);
    if (!grid) return;
    EXPECT_EQ(a.GridWidth, b.GridWidth);
    EXPECT_EQ(a.GridColor, b.GridColor);
    EXPECT_EQ(a.GridStyle, b.GridStyle);
    EXPECT_EQ(a.nX, b.nX);
    EXPECT_EQ(a.nY, b.nY);
    EXPECT_EQ(a.SquareGrid, b.SquareGrid);
    EXPECT_DOUBLE_EQ(a.MaxArrowProp, b.MaxArrowProp);
    EXPECT_DOUBLE_EQ(a.GridExtend, b.GridExtend);
    EXPECT_EQ(a.ShowSource, b.ShowSource);
}

// One row per dialog kind, holding what differs between them. The strings are Qt object names used
// for lookup, and a null gridWidthSpin also means that nXSpin is null and must not be used.
struct KindCase {
    PlotKind kind;
    const char* caption;
    const char* xMarginSpin;
    const char* gridWidthSpin;  // nullptr: no grid panel
    const char* nXSpin;
    int nXMinimum;
    int widthMaximum;
    bool imageBox;
};

// Object names are matched exactly, case included: the principal warps use XmargSpin and nXspin
// where the others use XMargSpin and nXSpin. The 0 in the specimen row is never read, since the
// grid checks are skipped for it.
const KindCase kKinds[] = {
    {PlotKind::Specimen, "Specimen Plot Options", "XMargSpin", nullptr, nullptr, 0, 9, true},
    {PlotKind::Spline, "Spline Plot Options", "XMargSpin", "GridSpin", "nXSpin", 2, 9, true},
    {PlotKind::PartialWarps, "Partial Warp Plot Options", "XMargSpin", "GridWidthSpin", "nXSpin", 2, 9, false},
    {PlotKind::PrincipalWarps, "Principal Warp Plot Options", "XmargSpin", "GridWidthSpin", "nXspin", 2, 9, false},
};

// Searches the whole widget tree below w, so panels in between don't matter. A missing widget is
// recorded under its name with EXPECT, because gtest's ASSERT macros only work in functions that
// return void.
template <class T>
T* child(QWidget* w, const char* name) {
    T* c = w->findChild<T*>(name);
    EXPECT_NE(c, nullptr) << name;
    return c;
}

// Runs in three steps for each kind: the controls show the record, an untouched Apply changes
// nothing, and then edited controls each reach their own field.
TEST(PlotOptionsDialog, FillsAndAppliesExactlyTheRecordsFieldsForEachKind) {
    for (const KindCase& k : kKinds) {
        SCOPED_TRACE(k.caption);
        const bool grid = k.gridWidthSpin != nullptr;
        TOptionsGrid record = unusual();
        const TOptionsGrid before = record;
        PlotOptionsDialog dialog(k.kind, &record, nullptr, nullptr);
        EXPECT_EQ(dialog.windowTitle(), k.caption);
        EXPECT_EQ(child<QSpinBox>(&dialog, k.xMarginSpin)->value(), 11);
        EXPECT_EQ(child<QSpinBox>(&dialog, "WidthSpin")->maximum(), k.widthMaximum);
        EXPECT_EQ(child<QComboBox>(&dialog, "CurveStyleCombo")->currentText(), "DashDot");
        // Uses findChild directly because absence is a valid result here, whereas child() would
        // report it as a failure.
        EXPECT_EQ(dialog.findChild<QCheckBox*>("ImageCheck") != nullptr, k.imageBox);
        if (grid) {
            EXPECT_EQ(child<QSpinBox>(&dialog, k.nXSpin)->minimum(), k.nXMinimum);
            EXPECT_EQ(child<QSpinBox>(&dialog, k.nXSpin)->value(), 17);
            EXPECT_EQ(child<QComboBox>(&dialog, "GridStyleCombo")->currentText(), "DashDotDot");
            EXPECT_EQ(child<QLineEdit>(&dialog, "ArrowEdit")->text(), "0.045");
            // The record holds the extension as a fraction and the spin box shows a percentage:
            // 0.25 appears as 25.0, and 10 entered below is stored as 0.1.
            EXPECT_EQ(child<QDoubleSpinBox>(&dialog, "GridExtendSpin")->value(), 25.0);
            // The principal warps have no first form to show.
            EXPECT_EQ(dialog.findChild<QCheckBox*>("ShowSourceCheck") != nullptr, k.kind != PlotKind::PrincipalWarps);
        }
        // Apply without a change keeps every field.
        bool applied = false;
        dialog.onApplied = [&] { applied = true; };
        dialog.apply();
        EXPECT_TRUE(applied);
        // Also proves that the conversions survive a round trip: 0.045 goes through the arrow text
        // and 0.25 through the percentage without drifting.
        expectSame(record, before, grid);

        // Each control goes to its own field.
        child<QSpinBox>(&dialog, k.xMarginSpin)->setValue(3);
        child<QSpinBox>(&dialog, "RadiusSpin")->setValue(9);
        child<QCheckBox>(&dialog, "PointFillCheck")->setChecked(false);
        child<QSpinBox>(&dialog, "LabelSizeSpin")->setValue(20);
        if (grid) {
            child<QSpinBox>(&dialog, k.nXSpin)->setValue(4);
            child<QCheckBox>(&dialog, "SquareCheck")->setChecked(true);
            child<QLineEdit>(&dialog, "ArrowEdit")->setText("0.1");
            child<QDoubleSpinBox>(&dialog, "GridExtendSpin")->setValue(10);
            // The principal warps dialog lacks this box, so the null test skips the edit there and
            // the record keeps the true set by unusual().
            if (auto* source = dialog.findChild<QCheckBox*>("ShowSourceCheck")) source->setChecked(false);
        }
        dialog.apply();
        EXPECT_EQ(record.xMargin, 3);
        // The y margin was not edited, so 12 here shows that the new x margin went to its own
        // field alone. The check on nY does the same for nX.
        EXPECT_EQ(record.yMargin, 12);
        EXPECT_EQ(record.radius, 9);
        EXPECT_FALSE(record.PointFill);
        EXPECT_EQ(record.LabelSize, 20);
        if (grid) {
            EXPECT_EQ(record.nX, 4);
            EXPECT_EQ(record.nY, 23);
            EXPECT_TRUE(record.SquareGrid);
            EXPECT_DOUBLE_EQ(record.MaxArrowProp, 0.1);
            EXPECT_DOUBLE_EQ(record.GridExtend, 0.1);
            EXPECT_EQ(record.ShowSource, k.kind == PlotKind::PrincipalWarps);  // unchanged there
        }
    }
}

// Ties the limits of each spin box to the option key table, so changing a range in one place and
// not the other fails here.
TEST(PlotOptionsDialog, SpinRangesAreThoseOfTheKeyTable) {
    for (const KindCase& k : kKinds) {
        SCOPED_TRACE(k.caption);
        TOptionsGrid record("S");
        PlotOptionsDialog dialog(k.kind, &record, nullptr, nullptr);
        const bool principal = k.kind == PlotKind::PrincipalWarps;
        std::vector<std::pair<const char*, const char*>> spins = {{k.xMarginSpin, "xMargin"},
                                                                  {principal ? "YmargSpin" : "YMargSpin", "yMargin"},
                                                                  {"RadiusSpin", "Radius"},
                                                                  {"LabelSizeSpin", "LabelSize"},
                                                                  {"WidthSpin", "CurveWidth"}};
        if (k.gridWidthSpin) {
            spins.emplace_back(k.gridWidthSpin, "GridWidth");
            spins.emplace_back(k.nXSpin, "nX");
            spins.emplace_back(principal ? "nYspin" : "nYSpin", "nY");
        }
        for (const auto& [spinName, key] : spins) {
            SCOPED_TRACE(key);
            const vek::PlotOptionKey* entry = vek::FindPlotOptionKey(key, true);
            // Both ASSERTs guard the dereferences that follow. A failure leaves the whole test, so
            // the remaining spins and kinds are not checked in that run.
            ASSERT_NE(entry, nullptr);
            auto* spin = child<QSpinBox>(&dialog, spinName);
            ASSERT_NE(spin, nullptr);
            EXPECT_EQ(spin->minimum(), entry->min);
            EXPECT_EQ(spin->maximum(), entry->max);
        }
    }
}

// Builds the expected record separately in paper, then checks it against the controls after the
// button, the record after Cancel, and the record after Apply.
TEST(PlotOptionsDialog, PaperStyleButtonFillsTheControlsAndOnlyApplyKeepsThem) {
    for (const KindCase& k : kKinds) {
        SCOPED_TRACE(k.caption);
        const bool grid = k.gridWidthSpin != nullptr;
        TOptionsGrid record = unusual();
        const TOptionsGrid before = record;
        TOptionsGrid paper = before;
        // The cast for a kind without a grid passes just the TOptions part, matching a dialog that
        // has no grid fields to restyle.
        if (grid)
            vek::SetPaperStyle(paper);
        else
            vek::SetPaperStyle(static_cast<TOptions&>(paper));
        // Created on the heap with no delete in the test: its end is left to the Cancel click and
        // FlushDeletes, so the pointer must not be used after the flush.
        auto* dialog = new PlotOptionsDialog(k.kind, &record, nullptr, nullptr);
        child<QPushButton>(dialog, "PaperStyleButton")->click();
        EXPECT_EQ(child<QSpinBox>(dialog, k.xMarginSpin)->value(), paper.xMargin);
        EXPECT_EQ(child<QComboBox>(dialog, "CurveStyleCombo")->currentText(), "Solid");
        EXPECT_TRUE(child<QCheckBox>(dialog, "PointFillCheck")->isChecked());
        if (grid) {
            EXPECT_EQ(child<QSpinBox>(dialog, k.nXSpin)->value(), paper.nX);
        }
        // Not applied yet: the record is as it was; Cancel keeps it so.
        expectSame(record, before, grid);
        child<QPushButton>(dialog, "CancelButton")->click();
        vek::uitest::FlushDeletes();
        expectSame(record, before, grid);

        // Paper style, then Apply: the record is the paper style (the
        // spline dialog's picture box cannot change, the others keep theirs).
        PlotOptionsDialog again(k.kind, &record, nullptr, nullptr);
        child<QPushButton>(&again, "PaperStyleButton")->click();
        again.apply();
        if (k.kind == PlotKind::Spline) paper.ShowImage = before.ShowImage;
        // The three kinds named are all those in the table except the spline. Their expected slid
        // point colour goes back to the old value, since Apply must leave it alone.
        if (k.kind == PlotKind::PartialWarps || k.kind == PlotKind::PrincipalWarps || k.kind == PlotKind::Specimen)
            paper.SlidPointColor = before.SlidPointColor;  // only the spline dialog edits it
        expectSame(record, paper, grid);
    }
}

// The default proportion is 0.03, so the text needs a padded zero; a shortest-form conversion
// would give 0.03 and fail.
TEST(PlotOptionsDialog, DefaultArrowSizeShowsThreeDecimals) {
    TOptionsGrid record("PlotSplineOp");
    PlotOptionsDialog dialog(PlotKind::Spline, &record, nullptr, nullptr);
    EXPECT_EQ(child<QLineEdit>(&dialog, "ArrowEdit")->text(), "0.030");
}

TEST(PlotOptionsDialog, ColourButtonsEditWorkingCopiesThatOnlyApplyChanges) {
    TOptionsGrid record = unusual();
    const QColor chosen(0x11, 0x22, 0x33);
    // Cancel has to run first: it leaves the point colour at 0x405060, which the Apply pass again
    // expects as its starting value. In the other order the first pass would already have changed
    // the record.
    for (const bool cancel : {true, false}) {
        SCOPED_TRACE(cancel ? "Cancel" : "Apply");
        auto* dialog = new PlotOptionsDialog(PlotKind::Spline, &record, nullptr, nullptr);
        // Answers the colour chooser while in scope and records each prompt. The callback also
        // checks that the chooser opens on the record's present colour.
        vek::uitest::PromptAnswers answers({}, [&](const vek::ui::ColourPrompt& prompt) {
            EXPECT_EQ(prompt.initial, vek::ToQColor(record.PointColor));
            return chosen;
        });
        child<QPushButton>(dialog, "PointColorButton")->click();
        ASSERT_EQ(answers.colourPrompts().size(), 1u);
        // the spline dialog's chooser has no custom colours: the toolkit's own dialog
        EXPECT_FALSE(answers.colourPrompts()[0].nativeDialog);
        // The chooser has returned a new colour by now, yet the record must still hold the old
        // one, because the button changes only the dialog's working copy.
        EXPECT_EQ(record.PointColor, 0x405060);
        child<QPushButton>(dialog, cancel ? "CancelButton" : "Apply")->click();
        // Stored colours keep red in the lowest byte, so QColor(0x11, 0x22, 0x33) becomes
        // 0x332211.
        EXPECT_EQ(record.PointColor, cancel ? 0x405060 : 0x332211);
        // The pointer is still used here after the Cancel click, so the flush has to come after
        // this call and not before it.
        dialog->close();
        vek::uitest::FlushDeletes();
    }
    // The chooser cancelled: the working colour stays.
    PlotOptionsDialog dialog(PlotKind::PartialWarps, &record, nullptr, nullptr);
    // With no colour callback the chooser counts as cancelled. The grid colour is still the one
    // from unusual(), as the loop above changed only the point colour.
    vek::uitest::PromptAnswers cancelled({});
    child<QPushButton>(&dialog, "GridColorButton")->click();
    ASSERT_EQ(cancelled.colourPrompts().size(), 1u);
    EXPECT_TRUE(cancelled.colourPrompts()[0].nativeDialog);  // the warps' chooser offers custom colours
    dialog.apply();
    EXPECT_EQ(record.GridColor, 0x0F0E0D);
}

// Pairs of rows with the same control show both sides of the rule: a spline grid of width 2 turns
// DashDot into Solid, while width 1 keeps DashDot.
TEST(PlotOptionsDialog, WidthOtherThanOneForcesSolid) {
    struct Case {
        PlotKind kind;
        const char* widthSpin;
        const char* combo;
        int width;
        const char* style;
        const char* want;
    };
    const Case cases[] = {
        {PlotKind::Specimen, "WidthSpin", "CurveStyleCombo", 2, "Dash", "Solid"},
        {PlotKind::Specimen, "WidthSpin", "CurveStyleCombo", 1, "Dash", "Dash"},
        {PlotKind::Spline, "GridSpin", "GridStyleCombo", 2, "DashDot", "Solid"},
        {PlotKind::Spline, "GridSpin", "GridStyleCombo", 1, "DashDot", "DashDot"},
        {PlotKind::PartialWarps, "GridWidthSpin", "GridStyleCombo", 3, "Dot", "Solid"},
        {PlotKind::PrincipalWarps, "WidthSpin", "CurveStyleCombo", 4, "Dot", "Solid"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.widthSpin) + " " + std::to_string(c.width) + " " + c.style);
        TOptionsGrid record("S");
        PlotOptionsDialog dialog(c.kind, &record, nullptr, nullptr);
        child<QComboBox>(&dialog, c.combo)->setCurrentText(c.style);
        // Set after the style, so the width has to override a choice already made. The results are
        // read only after apply(), so the test does not fix at which moment the style is forced.
        child<QSpinBox>(&dialog, c.widthSpin)->setValue(c.width);
        dialog.apply();
        EXPECT_EQ(child<QComboBox>(&dialog, c.combo)->currentText(), c.want);
        // The combo's name decides which stored style to read. The combo and the record are both
        // checked, so the dialog must show the same style that it saved.
        const int stored = std::string(c.combo) == "GridStyleCombo" ? record.GridStyle : record.CurveStyle;
        EXPECT_STREQ(vek::PenStyleNames[static_cast<std::size_t>(stored)], c.want);
    }
}

// Fixes the order inside apply(): the margin is written before the arrow text is converted, and
// onApplied comes after both. When "abc" throws, the margin stays at 40 with no rollback, the
// arrow size keeps its default of 0.03, and the callback does not run.
TEST(PlotOptionsDialog, BadArrowSizeRaisesAfterTheFieldsBeforeItAndDoesNotRedraw) {
    TOptionsGrid record("S");
    PlotOptionsDialog dialog(PlotKind::PrincipalWarps, &record, nullptr, nullptr);
    bool applied = false;
    dialog.onApplied = [&] { applied = true; };
    child<QSpinBox>(&dialog, "XmargSpin")->setValue(40);
    child<QLineEdit>(&dialog, "ArrowEdit")->setText("abc");
    EXPECT_THROW(dialog.apply(), vek::EConvertError);
    EXPECT_EQ(record.xMargin, 40);
    EXPECT_DOUBLE_EQ(record.MaxArrowProp, 0.03);
    EXPECT_FALSE(applied);
}

TEST(PlotOptionsDialog, VectorLayoutSwapsTheGridCountsForTheArrowSize) {
    TOptionsGrid record("S");
    PlotOptionsDialog dialog(PlotKind::PartialWarps, &record, nullptr, nullptr);
    // isVisible() is false for every child until its window is shown, so without this the
    // visibility checks below could not tell the two layouts apart.
    dialog.show();
    auto* nX = child<QSpinBox>(&dialog, "nXSpin");
    auto* arrow = child<QLineEdit>(&dialog, "ArrowEdit");
    auto* box = arrow->parentWidget();
    // The arrow field must sit directly in the group box. This check guards the casts below, which
    // use the result without testing it.
    ASSERT_NE(qobject_cast<QGroupBox*>(box), nullptr);
    EXPECT_EQ(qobject_cast<QGroupBox*>(box)->title(), "Grid:");
    EXPECT_TRUE(nX->isVisible());
    EXPECT_FALSE(arrow->isVisible());
    dialog.setVectorLayout(true);
    EXPECT_EQ(qobject_cast<QGroupBox*>(box)->title(), "Vectors:");
    EXPECT_FALSE(nX->isVisible());
    EXPECT_TRUE(arrow->isVisible());
    // The square box belongs to both layouts, so switching to vectors must not hide it along with
    // the grid counts.
    EXPECT_TRUE(child<QCheckBox>(&dialog, "SquareCheck")->isVisible());
}

TEST(PlotOptionsDialog, ScaleScrollBarReportsItsPositionAndShowsTheScale) {
    TOptionsGrid record("S");
    PlotOptionsDialog dialog(PlotKind::PrincipalWarps, &record, nullptr, nullptr);
    auto* scroll = child<QScrollBar>(&dialog, "ScaleScroll");
    EXPECT_EQ(scroll->maximum(), 500);
    EXPECT_EQ(scroll->pageStep(), 25);
    int seen = -1;
    dialog.onScale = [&](int pos) { seen = pos; };
    // Setting the value emits the change signal at once, so the callback and the label can be
    // checked straight after. Position 100 of 500 reads as 0.20000, with a leading space in the
    // label.
    scroll->setValue(100);
    EXPECT_EQ(seen, 100);
    EXPECT_EQ(child<QLabel>(&dialog, "ScaleLabel")->text(), " 0.20000");
    // The temporary dialog lives until the end of this statement, long enough for the search. The
    // spline dialog must have no scale bar.
    EXPECT_EQ(PlotOptionsDialog(PlotKind::Spline, &record, nullptr, nullptr).findChild<QScrollBar*>("ScaleScroll"),
              nullptr);
}

// Qt passes a parent's font on to its children, so a bold group box makes its controls bold too
// unless they are given a plain font of their own. Any control added to a panel needs the same
// care.
TEST(PlotOptionsDialog, PanelTitlesAreBoldAndTheirControlsPlain) {
    for (const KindCase& k : kKinds) {
        SCOPED_TRACE(k.caption);
        TOptionsGrid record("S");
        PlotOptionsDialog dialog(k.kind, &record, nullptr, nullptr);
        const auto boxes = dialog.findChildren<QGroupBox*>();
        // Without this, a dialog with no group boxes would skip the loop and pass with nothing
        // checked.
        ASSERT_FALSE(boxes.isEmpty());
        for (const QGroupBox* box : boxes) {
            EXPECT_TRUE(box->font().bold()) << box->title().toStdString();
            // The search reaches all depths, so a group box nested in another would have to be
            // both bold and plain, and the test would fail.
            for (const QWidget* w : box->findChildren<QWidget*>())
                EXPECT_FALSE(w->font().bold()) << box->title().toStdString() << " " << w->objectName().toStdString();
        }
    }
}

}  // namespace
