// The Groups dialog, the statistics window and the groups in the relative
// warps window, driven through their real widgets on the main window's
// worker.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QSpinBox>
#include <QTest>
#include <QMouseEvent>
#include <QTextEdit>

#include <fstream>
#include <set>

#include "UiTestSupport.h"
#include "app/desktop/MainWindow.h"
#include "app/plots/GroupsDialog.h"
#include "app/plots/PlotWindows.h"
#include "app/plots/PartialWarpsWindow.h"
#include "app/plots/RelativeWarpsWindow.h"
#include "app/plots/SplineWindow.h"
#include "app/plots/StatisticsWindow.h"
#include "app/ui/ReportWindow.h"
#include "plot/GroupMarks.h"
#include "session/StatisticsCommand.h"

namespace {

using vek::uitest::ModalAnswers;
using vek::uitest::RecordBox;
using vek::uitest::SeenBox;
using vek::uitest::TempSettings;
using namespace vek::ui;

std::string example(const char* name) { return std::string(VEK_EXAMPLES) + "/" + name; }

class StatisticsWindowTest : public ::testing::Test {
protected:
    void SetUp() override {
        window_ = std::make_unique<MainWindow>(false, settings_.path("vekWarp.ini").toStdString());
        item("Compute reference")->trigger();
        window_->waitUntilIdle();
        nextFile_ = example("fish-lakes.vek");
        window_->dataCommand();
        window_->waitUntilIdle();
    }
    void TearDown() override {
        window_.reset();
        vek::uitest::FlushDeletes();
    }
    QAction* item(const QString& text) {
        for (QAction* a : window_->findChildren<QAction*>())
            if (a->text() == text) return a;
        ADD_FAILURE() << "no menu item " << text.toStdString();
        return nullptr;
    }
    GroupsDialog* openGroups() {
        item("&Groups...")->trigger();
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* d = dynamic_cast<GroupsDialog*>(w); d && d->isVisible()) return d;
        return nullptr;
    }
    // The lakes' table, its factor chosen in the dialog.
    void loadGroups(const QString& factor) {
        GroupsDialog* d = openGroups();
        ASSERT_NE(d, nullptr);
        nextFile_ = example("fish-lakes-groups.csv");
        QTest::mouseClick(d->browseButton(), Qt::LeftButton);
        ASSERT_TRUE(d->okButton()->isEnabled()) << d->errorLabel()->text().toStdString();
        d->factorBox()->setCurrentText(factor);
        QTest::mouseClick(d->okButton(), Qt::LeftButton);
        window_->waitUntilIdle();
    }
    StatisticsWindow* openStatistics() {
        item("&Statistics...")->trigger();
        window_->waitUntilIdle();
        return window_->plotWindows().statisticsWindow();
    }
    std::string report() { return window_->reportWindow()->editor()->toPlainText().toStdString(); }

    TempSettings settings_;
    std::unique_ptr<MainWindow> window_;
    std::optional<std::string> nextFile_;
    vek::uitest::PromptAnswers prompts_{[this](const vek::ui::FilePrompt&) {
        return nextFile_ ? QString::fromStdString(*nextFile_) : QString();
    }};
};

TEST_F(StatisticsWindowTest, TheGroupsDialogReadsATableAndChoosesItsFactor) {
    GroupsDialog* d = openGroups();
    ASSERT_NE(d, nullptr);
    // A table that names no specimen: the reason, and nothing to accept.
    const std::string bad = settings_.path("bad.csv").toStdString();
    std::ofstream(bad) << "id,lake\nnobody,lakeA\n";
    d->tableEdit()->setText(QString::fromStdString(bad));
    d->preview();
    EXPECT_FALSE(d->okButton()->isEnabled());
    EXPECT_TRUE(d->errorLabel()->text().contains("there is no specimen with the ID nobody")) << d->errorLabel()->text().toStdString();
    d->close();
    EXPECT_FALSE(window_->state().Variables);

    loadGroups("sex");
    ASSERT_TRUE(window_->state().Variables);
    EXPECT_EQ(window_->state().Variables->Group()->name, "sex");
    EXPECT_NE(report().find("Specimens' variables: " + example("fish-lakes-groups.csv")), std::string::npos);
    EXPECT_NE(report().find("lake: factor of 2 levels: lakeA (20), lakeB (20)"), std::string::npos);
}

TEST_F(StatisticsWindowTest, TheWindowRunsTheModelOnTheWorkerAndShowsItsTables) {
    loadGroups("lake");
    StatisticsWindow* w = openStatistics();
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->modelEdit()->text(), "shape ~ lake");
    ASSERT_EQ(w->firstMean()->count(), 2);
    EXPECT_EQ(w->secondMean()->currentText(), "lakeB");
    w->modelEdit()->setText("shape ~ log(size) * lake");
    w->permutationsSpin()->setValue(99);
    w->pairwiseCheck()->setChecked(true);
    QTest::mouseClick(w->runButton(), Qt::LeftButton);
    window_->waitUntilIdle();
    ASSERT_NE(w->result(), nullptr);
    EXPECT_EQ(w->result()->terms.size(), 3u);
    EXPECT_EQ(w->result()->permutations, 99);
    const std::string tables = w->tables()->toPlainText().toStdString();
    EXPECT_NE(tables.find("Procrustes ANOVA: shape ~ log(size) * lake"), std::string::npos) << tables;
    EXPECT_NE(tables.find("Pairwise tests of lake"), std::string::npos);
    EXPECT_NE(tables.find("Disparity of lake"), std::string::npos);
    EXPECT_NE(report().find("Procrustes ANOVA: shape ~ log(size) * lake"), std::string::npos);
    EXPECT_EQ(window_->state().data.Statistics.get(), w->result());
    EXPECT_FALSE(w->progressBar()->isVisible());
    // The grid between the group means, drawn from one superimposition.
    w->show();
    const QImage plot = w->plotArea()->grab().toImage();
    std::set<QRgb> colours;
    for (int y = 0; y < plot.height(); y += 2)
        for (int x = 0; x < plot.width(); x += 2) colours.insert(plot.pixel(x, y));
    EXPECT_GT(colours.size(), 3u);
    EXPECT_TRUE(w->warningLabel()->text().isEmpty()) << w->warningLabel()->text().toStdString();

    // A model naming no column is refused with its reason; the tables stay.
    SeenBox seen;
    {
        ModalAnswers answers({RecordBox(seen)});
        w->modelEdit()->setText("shape ~ habitat");
        QTest::mouseClick(w->runButton(), Qt::LeftButton);
        window_->waitUntilIdle();
    }
    EXPECT_TRUE(seen.text.contains("which is no column of")) << seen.text.toStdString();
    EXPECT_EQ(w->result()->terms.size(), 3u);
}

TEST_F(StatisticsWindowTest, CancelStopsTheModelAndLeavesTheSessionAsItWas) {
    loadGroups("lake");
    StatisticsWindow* w = openStatistics();
    ASSERT_NE(w, nullptr);
    w->permutationsSpin()->setValue(1000000);
    QTest::mouseClick(w->runButton(), Qt::LeftButton);
    ASSERT_TRUE(w->cancelButton()->isVisible());
    EXPECT_TRUE(w->progressBar()->isVisible());
    EXPECT_FALSE(w->runButton()->isEnabled());
    QTest::mouseClick(w->cancelButton(), Qt::LeftButton);
    window_->waitUntilIdle();
    EXPECT_EQ(w->result(), nullptr);
    EXPECT_FALSE(window_->state().data.Statistics);
    EXPECT_FALSE(w->cancelButton()->isVisible());
    EXPECT_TRUE(w->runButton()->isEnabled());
}

TEST_F(StatisticsWindowTest, TheRelativeWarpsScatterColoursTheGroupsAndPointingNamesTheGroup) {
    loadGroups("lake");
    item("&Relative warps...")->trigger();
    window_->waitUntilIdle();
    RelativeWarpsWindow* rw = window_->plotWindows().relative();
    ASSERT_NE(rw, nullptr);
    rw->show();
    const QImage plot = rw->plotArea()->grab().toImage();
    bool first = false, second = false;
    const QColor a(0, 114, 178), b(230, 159, 0);  // the palette's first two colours
    for (int y = 0; y < plot.height(); ++y)
        for (int x = 0; x < plot.width() / 2; ++x) {
            const QColor c = plot.pixelColor(x, y);
            first = first || c == a;
            second = second || c == b;
        }
    EXPECT_TRUE(first);
    EXPECT_TRUE(second);
    const std::optional<QPoint> p = rw->specimenPixel(25);
    ASSERT_TRUE(p);
    QMouseEvent move(QEvent::MouseMove, QPointF(*p), rw->plotArea()->mapToGlobal(QPointF(*p)), Qt::NoButton, Qt::NoButton,
                     Qt::NoModifier);
    QApplication::sendEvent(rw->plotArea(), &move);
    EXPECT_TRUE(rw->shapeLabel()->text().contains("(lakeB)")) << rw->shapeLabel()->text().toStdString();
}

TEST_F(StatisticsWindowTest, TheSplineWindowOffersTheGroupMeansAfterTheSpecimens) {
    window_->findChild<QPushButton*>("SplinesButton")->click();
    window_->waitUntilIdle();
    SplineWindow* s = window_->plotWindows().spline();
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->secondSpin()->maximum(), 40);  // the specimens only
    loadGroups("lake");
    EXPECT_EQ(s->secondSpin()->maximum(), 42);
    s->secondSpin()->setValue(41);
    window_->waitUntilIdle();
    EXPECT_EQ(s->secondSpin()->text(), "mean:lakeA");
    EXPECT_EQ(window_->state().TargetNo, 41);
    EXPECT_EQ(s->printCaption(), "Spline from 0 (the consensus) to the mean of lakeA");
    // A mean typed by its name, as --spline takes it.
    s->firstSpin()->selectAll();
    QTest::keyClicks(s->firstSpin(), "mean:lakeB");
    QTest::keyClick(s->firstSpin(), Qt::Key_Return);
    window_->waitUntilIdle();
    EXPECT_EQ(s->firstSpin()->value(), 42);
    EXPECT_EQ(s->printCaption(), "Spline from the mean of lakeB to the mean of lakeA");
    EXPECT_NE(report().find("Reference = mean:lakeB, target = mean:lakeA"), std::string::npos);
    // Means of one superimposition: exaggerated, no rotation for the caption to warn of.
    s->setScaleFactor(3);
    EXPECT_EQ(s->printCaption(), "Spline from the mean of lakeB to the mean of lakeA, exaggerated 3 times");
    // The partial warps of the spline between the means.
    s->partialWarpButton()->click();
    window_->waitUntilIdle();
    PartialWarpsWindow* p = window_->plotWindows().partial();
    ASSERT_NE(p, nullptr);
    EXPECT_NE(p->printCaption().find("for the spline from the mean of lakeB to the mean of lakeA"), std::string::npos)
        << p->printCaption();
    // Another factor: the boxes offer its groups' means, and the spline of means is made for them.
    loadGroups("sex");
    window_->waitUntilIdle();
    EXPECT_EQ(s->firstSpin()->text(), "mean:male");
    EXPECT_EQ(s->secondSpin()->text(), "mean:female");
    EXPECT_EQ(s->printCaption(), "Spline from the mean of male to the mean of female, exaggerated 3 times");
    // The specimens kept their numbers throughout.
    s->firstSpin()->setValue(3);
    window_->waitUntilIdle();
    EXPECT_EQ(s->printCaption(), "Spline from 3 (lakeA_f03) to the mean of female, exaggerated 3 times\n" +
                                     vek::ExaggerationWarning(*window_->state().SplineForms.first,
                                                              *window_->state().SplineForms.second, 3));
}

}  // namespace
