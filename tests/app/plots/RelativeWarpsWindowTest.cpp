// The relative warps window, driven through its real widgets on the main
// window's worker.
#include <gtest/gtest.h>

#include <QAction>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QLabel>
#include <QLineEdit>
#include <QMimeData>
#include <QImage>
#include <QMouseEvent>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QSlider>
#include <QSpinBox>
#include <QTest>
#include <QTextEdit>

#include <cmath>
#include <fstream>
#include <sstream>

#include "UiTestSupport.h"
#include "app/desktop/MainWindow.h"
#include "app/plots/PlotWindows.h"
#include "app/plots/RelativeWarpsWindow.h"
#include "app/ui/ReportWindow.h"
#include "plot/RecordingCanvas.h"

namespace {

using vek::uitest::ModalAnswers;
using vek::uitest::RecordBox;
using vek::uitest::SeenBox;
using vek::uitest::TempSettings;
using namespace vek::ui;

std::string example(const char* name) { return std::string(VEK_EXAMPLES) + "/" + name; }

class RelativeWarpsWindowTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The questions before a load drops windows have tests of their own.
        settings_.ini().WriteString("Questions", "AskBeforeDiscarding", "False");
        open();
    }
    void TearDown() override {
        window_.reset();
        vek::uitest::FlushDeletes();
    }
    void open() {
        window_ = std::make_unique<MainWindow>(false, settings_.path("vekWarp.ini").toStdString());
    }
    // Data in consensus mode: the GPA consensus is the reference.
    void loadData(const std::string& data) {
        if (!computeReferenceOn()) {
            window_->computeReferenceCommand();
            window_->waitUntilIdle();
        }
        nextFile_ = data;
        window_->dataCommand();
        window_->waitUntilIdle();
    }
    bool computeReferenceOn() {
        for (QAction* a : window_->findChildren<QAction*>())
            if (a->text() == "Compute reference") return a->isChecked();
        return false;
    }
    QAction* menuItem() {
        for (QAction* a : window_->findChildren<QAction*>())
            if (a->text() == "&Relative warps...") return a;
        ADD_FAILURE() << "no Relative warps item";
        return nullptr;
    }
    RelativeWarpsWindow* openWindow() {
        menuItem()->trigger();
        window_->waitUntilIdle();
        RelativeWarpsWindow* w = window_->plotWindows().relative();
        if (w) {
            w->show();
            w->plotArea()->repaint();
        }
        return w;
    }
    void typeAlpha(RelativeWarpsWindow* w, const QString& text) {
        w->alphaBox()->lineEdit()->setText(text);
        QTest::keyClick(w->alphaBox()->lineEdit(), Qt::Key_Return);
        window_->waitUntilIdle();
        w->plotArea()->repaint();
    }
    std::string write(const char* name, const std::string& text) {
        const std::string path = settings_.path(name).toStdString();
        std::ofstream(path) << text;
        return path;
    }

    TempSettings settings_;
    std::unique_ptr<MainWindow> window_;
    std::optional<std::string> nextFile_;
    vek::uitest::PromptAnswers prompts_{[this](const vek::ui::FilePrompt&) {
        return nextFile_ ? QString::fromStdString(*nextFile_) : QString();
    }};
};

// Walks one window through a disabled menu item, a first result at alpha 1, a new one at 0, a
// cancelled change and a refused one. Each step relies on the state the one before it left.
TEST_F(RelativeWarpsWindowTest, OpensInConsensusModeAndComputesAtTheChosenAlpha) {
    // With a reference of its own the data have no GPA consensus.
    nextFile_ = example("fish-reference.vek");
    window_->referenceCommand();
    window_->waitUntilIdle();
    nextFile_ = example("fish.vek");
    window_->dataCommand();
    window_->waitUntilIdle();
    EXPECT_FALSE(menuItem()->isEnabled());

    loadData(example("fish.vek"));
    ASSERT_TRUE(menuItem()->isEnabled());
    RelativeWarpsWindow* w = openWindow();
    ASSERT_NE(w, nullptr);
    const vek::RelativeWarpsResult* rw = w->result();
    ASSERT_NE(rw, nullptr);
    EXPECT_EQ(rw->alpha, 1.0);
    EXPECT_EQ(rw->specimens, 30);
    EXPECT_TRUE(rw->HasUniform());
    EXPECT_EQ(w->xSpin()->maximum(), rw->components);
    EXPECT_EQ(w->ySpin()->value(), 2);
    EXPECT_TRUE(w->shapeLabel()->text().startsWith("RW1 at +0.00 SD")) << w->shapeLabel()->text().toStdString();
    EXPECT_GT(w->plotExtent().x, 0);
    // The report has the section, and every specimen was drawn.
    EXPECT_NE(window_->findChild<QTextEdit*>()->toPlainText().indexOf("Relative warps (alpha = 1"), -1);
    // specimenPixel() returns an optional, and a specimen that was not drawn has no position.
    for (int i = 0; i < rw->specimens; ++i) EXPECT_TRUE(w->specimenPixel(i).has_value()) << i;

    typeAlpha(w, "0");
    ASSERT_NE(w->result(), nullptr);
    EXPECT_EQ(w->result()->alpha, 0.0);
    EXPECT_FALSE(w->result()->HasUniform());

    // Cancelled: the window keeps what it showed.
    const vek::RelativeWarpsResult* shown = w->result();
    // Armed before typing, because the Return key in typeAlpha starts the command that is to be
    // cancelled.
    window_->cancelNextCommandAtStart();
    typeAlpha(w, "-1");
    // Comparing addresses shows that the very same result object is kept, not an equal one
    // computed again. The box has to drop the typed -1 and return to 0 as well.
    EXPECT_EQ(w->result(), shown);
    EXPECT_EQ(w->result()->alpha, 0.0);
    EXPECT_EQ(w->alphaBox()->currentText(), "0");
    EXPECT_TRUE(w->xSpin()->isEnabled());

    // Not a number: refused with a message, the last result kept.
    SeenBox seen;
    {
        // Must exist before typeAlpha, since a modal box holds up the call until it is answered.
        // What it records goes into seen, which outlives this block.
        ModalAnswers answers({RecordBox(seen)});
        typeAlpha(w, "one");
        EXPECT_EQ(answers.answered(), 1);
    }
    EXPECT_NE(seen.text.indexOf("Alpha must be a number"), -1) << seen.text.toStdString();
    EXPECT_EQ(w->result()->alpha, 0.0);
    EXPECT_EQ(w->alphaBox()->currentText(), "0");
}

TEST_F(RelativeWarpsWindowTest, TheSliderAndThePointerChooseTheGridsShape) {
    loadData(example("fish.vek"));
    RelativeWarpsWindow* w = openWindow();
    ASSERT_NE(w, nullptr);
    // Stays valid through the test because alpha is not changed after this.
    const vek::RelativeWarpsResult& rw = *w->result();
    // Asks the window for its shape on each call and copies the points, so at0 keeps its values
    // while the slider moves.
    const auto shapeCoords = [w] {
        const vek::TSpecimen& s = *w->shape().shape;
        return std::vector<vek::Tcoords>(s.xy()->data(), s.xy()->data() + s.nLM());
    };
    // At 0 SD the shape is the consensus; at +2 SD it is moved along RW1's
    // loadings by twice its scores' deviation, and -2 SD the other way.
    std::vector<vek::Tcoords> at0 = shapeCoords();
    for (int i = 0; i < rw.landmarks; ++i) {
        EXPECT_NEAR(at0[i].x, rw.consensus[i].x, 1e-12);
        EXPECT_NEAR(at0[i].y, rw.consensus[i].y, 1e-12);
    }
    const double sd = rw.StandardDeviation(0);
    // The slider counts hundredths of a standard deviation: 200 / 100.0 is +2 SD. Loadings
    // alternate x and y by row, so landmark 3 uses rows 6 and 7 of column 0, which is RW1.
    for (const int pos : {200, -200}) {
        w->slider()->setValue(pos);
        const std::vector<vek::Tcoords> moved = shapeCoords();
        for (int i = 0; i < rw.landmarks; ++i) {
            EXPECT_NEAR(moved[i].x, rw.consensus[i].x + pos / 100.0 * sd * rw.Loading(2 * i, 0), 1e-12);
            EXPECT_NEAR(moved[i].y, rw.consensus[i].y + pos / 100.0 * sd * rw.Loading(2 * i + 1, 0), 1e-12);
        }
        // -1 means that the grid shows a point on the axis and not a specimen.
        EXPECT_EQ(w->shownSpecimen(), -1);
    }
    EXPECT_TRUE(w->shapeLabel()->text().startsWith("RW1 at -2.00 SD"));

    // Pointing at a specimen names it and shows its own aligned shape.
    w->plotArea()->repaint();
    // Takes the first specimen with no other within 4 pixels, counted as horizontal plus vertical
    // distance. A neighbour 2 right and 1 down is at 3 and rules it out; without this the pointer
    // could pick either of the two.
    int target = -1;
    for (int i = 0; i < rw.specimens && target < 0; ++i) {
        bool alone = true;
        for (int j = 0; j < rw.specimens; ++j)
            if (j != i && (*w->specimenPixel(j) - *w->specimenPixel(i)).manhattanLength() < 4) alone = false;
        if (alone) target = i;
    }
    ASSERT_GE(target, 0);
    // One pixel off in both directions, so the hit need not be exact.
    const QPoint p = *w->specimenPixel(target) + QPoint(1, 1);
    QMouseEvent move(QEvent::MouseMove, QPointF(p), w->plotArea()->mapToGlobal(QPointF(p)), Qt::NoButton,
                     Qt::NoButton, Qt::NoModifier);
    // sendEvent() delivers before it returns and doesn't depend on where the real pointer is, so
    // the effect can be checked straight away.
    QCoreApplication::sendEvent(w->plotArea(), &move);
    EXPECT_EQ(w->shownSpecimen(), target);
    // Pads the number, counted from 1, to two digits: index 0 gives "fish01:".
    const QString name = QString("fish%1:").arg(target + 1, 2, 10, QChar('0'));
    EXPECT_TRUE(w->shapeLabel()->text().startsWith(name)) << w->shapeLabel()->text().toStdString();
    EXPECT_NE(shapeCoords()[0].x, at0[0].x);
    // Away from every point nothing changes; the slider takes the grid back.
    QMouseEvent away(QEvent::MouseMove, QPointF(2, 2), w->plotArea()->mapToGlobal(QPointF(2, 2)), Qt::NoButton,
                     Qt::NoButton, Qt::NoModifier);
    QCoreApplication::sendEvent(w->plotArea(), &away);
    EXPECT_EQ(w->shownSpecimen(), target);
    // The loop above left the slider at -200, so 0 is a real change; setting a slider to the value
    // it already has emits no valueChanged.
    w->slider()->setValue(0);
    EXPECT_EQ(w->shownSpecimen(), -1);

    // Other axes redraw the scatter with the same points elsewhere.
    w->plotArea()->repaint();
    const QPoint before = *w->specimenPixel(target);
    w->ySpin()->setValue(3);
    w->plotArea()->repaint();
    EXPECT_NE(*w->specimenPixel(target), before);
}

TEST_F(RelativeWarpsWindowTest, CopiesAndSavesBothPlots) {
    loadData(example("fish.vek"));
    RelativeWarpsWindow* w = openWindow();
    ASSERT_NE(w, nullptr);
    w->slider()->setValue(150);
    // The caller owns the returned data, hence the unique_ptr.
    std::unique_ptr<QMimeData> data(w->plotMimeData());
    ASSERT_TRUE(data->hasFormat("image/svg+xml"));
    const QByteArray svg = data->data("image/svg+xml");
    EXPECT_TRUE(svg.contains("RW1 (")) << "the scatter's axis title";
    const QImage image = qvariant_cast<QImage>(data->imageData());
    EXPECT_EQ(image.width(), w->plotExtent().x);
    // Dots on both halves: the scatter on the left, the grid's landmarks on the right.
    const auto inked = [&image](int x0, int x1) {
        int n = 0;
        for (int y = 0; y < image.height(); ++y)
            for (int x = x0; x < x1; ++x) n += qGray(image.pixel(x, y)) < 100;
        return n;
    };
    EXPECT_GT(inked(0, image.width() / 2), 100);
    EXPECT_GT(inked(image.width() / 2, image.width()), 100);
    const std::string png = settings_.path("rw.png").toStdString();
    EXPECT_TRUE(w->savePicture(png));
    // Reading the file back shows that it holds a picture that can be decoded, not merely that
    // saving returned true.
    EXPECT_FALSE(QImage(QString::fromStdString(png)).isNull());
    EXPECT_EQ(w->printCaption(), "Relative warps (alpha = 1): RW1 at +1.50 SD");
}

TEST_F(RelativeWarpsWindowTest, ItsChoicesAreKeptInASectionOfTheirOwn) {
    loadData(example("fish.vek"));
    RelativeWarpsWindow* w = openWindow();
    ASSERT_NE(w, nullptr);
    typeAlpha(w, "-1");
    w->ySpin()->setValue(3);
    w->close();
    // The ini file is read after the closed window's deletion has been carried out, so its choices
    // have been written by then.
    vek::uitest::FlushDeletes();
    const std::string ini = settings_.contents();
    const std::size_t at = ini.find("[RelativeWarps]");
    ASSERT_NE(at, std::string::npos) << ini;
    // Cuts the text at the next section header, so that a key of the same name elsewhere can't
    // match. If this section is the last, find() returns npos and substr() stops at the end of the
    // text.
    const std::string section = ini.substr(at, ini.find("\n[", at + 1) - at);
    EXPECT_NE(section.find("Alpha=-1"), std::string::npos) << section;
    EXPECT_NE(section.find("AxisY=3"), std::string::npos) << section;

    // A new session's window starts where this one ended.
    window_.reset();
    vek::uitest::FlushDeletes();
    open();
    loadData(example("fish.vek"));
    w = openWindow();
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->alphaBox()->currentText(), "-1");
    ASSERT_NE(w->result(), nullptr);
    // No alpha is typed in this session, so the stored one must have been used for the first
    // computation.
    EXPECT_EQ(w->result()->alpha, -1.0);
    EXPECT_EQ(w->ySpin()->value(), 3);
}

TEST_F(RelativeWarpsWindowTest, ASampleWithoutVariationIsRefusedWithItsReason) {
    std::ostringstream same;
    for (int s = 0; s < 4; ++s) same << "LM=5\n0 0\n4 0\n5 3\n2 5\n-1 3\nID=s" << s << "\n";
    loadData(write("same.vek", same.str()));
    SeenBox seen;
    RelativeWarpsWindow* w = nullptr;
    {
        ModalAnswers answers({RecordBox(seen)});
        w = openWindow();
        EXPECT_TRUE(vek::uitest::WaitUntil([&] { return answers.answered() == 1; }));
    }
    EXPECT_FALSE(seen.text.isEmpty());
    EXPECT_EQ(seen.text.indexOf("nan", 0, Qt::CaseInsensitive), -1) << seen.text.toStdString();
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->result(), nullptr);
    EXPECT_FALSE(w->hasContent());
}

// The analysis has a bar and Cancel of its own in the window: Cancel, Esc,
// the Close button and the window manager's close each stop it; a closed
// window goes at once and for good once the run has stopped.
TEST_F(RelativeWarpsWindowTest, ItsRunHasItsOwnBarAndCancelAndCloseStopsIt) {
    loadData(example("fish.vek"));
    RelativeWarpsWindow* w = openWindow();
    ASSERT_NE(w, nullptr);
    enum class Stop { Cancel, Escape, CloseButton, WindowManager };
    for (const Stop stop : {Stop::Cancel, Stop::Escape, Stop::CloseButton, Stop::WindowManager}) {
        SCOPED_TRACE(static_cast<int>(stop));
        QPointer<RelativeWarpsWindow> rw = window_->plotWindows().relative();
        if (!rw) rw = openWindow();
        ASSERT_TRUE(rw);
        rw->show();
        const vek::RelativeWarpsResult* shown = rw->result();
        const std::string report = window_->findChild<QTextEdit*>()->toPlainText().toStdString();
        rw->alphaBox()->setCurrentText(rw->alphaBox()->currentText() == "-1" ? "0.5" : "-1");
        window_->cancelNextCommandAtStart();  // the run stops at its first progress point, whatever the machine
        rw->compute();
        ASSERT_TRUE(window_->isRunning());
        // Its own bar and Cancel, in reach; the main window's bar stays away.
        EXPECT_TRUE(rw->progressBar()->isVisibleTo(rw));
        EXPECT_TRUE(rw->cancelButton()->isVisibleTo(rw));
        EXPECT_TRUE(rw->cancelButton()->isEnabled());
        QPushButton* close = rw->findChild<QPushButton*>("CloseButton");
        ASSERT_NE(close, nullptr);
        EXPECT_TRUE(close->isEnabled());
        EXPECT_FALSE(rw->xSpin()->isEnabled());
        switch (stop) {
            case Stop::Cancel: rw->cancelButton()->click(); break;
            case Stop::Escape: QTest::keyClick(rw, Qt::Key_Escape); break;
            case Stop::CloseButton: close->click(); break;
            case Stop::WindowManager: rw->close(); break;
        }
        const bool closes = stop == Stop::CloseButton || stop == Stop::WindowManager;
        if (closes) {
            EXPECT_FALSE(rw->isVisible());  // at once
        }
        ASSERT_TRUE(vek::uitest::WaitUntil([&] { return !window_->isRunning(); }));
        window_->waitUntilIdle();
        vek::uitest::FlushDeletes();
        EXPECT_EQ(rw.isNull(), closes);
        if (!closes) {
            EXPECT_EQ(rw->result(), shown);  // what it showed stays
            EXPECT_FALSE(rw->progressBar()->isVisibleTo(rw));
            EXPECT_TRUE(rw->xSpin()->isEnabled());
        }
        EXPECT_FALSE(window_->findChild<QProgressBar*>("Gauge")->isVisible());
        EXPECT_EQ(window_->findChild<QTextEdit*>()->toPlainText().toStdString(), report);
    }
}

int sections(MainWindow& w) { return w.findChild<QTextEdit*>()->toPlainText().count("Relative warps (alpha ="); }

TEST_F(RelativeWarpsWindowTest, AnUnchangedOrInvalidAlphaRunsNothing) {
    loadData(example("fish.vek"));
    RelativeWarpsWindow* w = openWindow();
    ASSERT_NE(w, nullptr);
    const vek::RelativeWarpsResult* shown = w->result();
    ASSERT_EQ(sections(*window_), 1);
    typeAlpha(w, "1");  // Enter on the alpha drawn
    typeAlpha(w, " 1.0 ");
    EXPECT_EQ(w->result(), shown);
    EXPECT_EQ(sections(*window_), 1);
    // The menu item again raises the window with what it shows.
    menuItem()->trigger();
    EXPECT_FALSE(window_->isRunning());
    window_->waitUntilIdle();
    EXPECT_EQ(sections(*window_), 1);
    for (const char* bad : {"one", "", "1e999"}) {
        SCOPED_TRACE(bad);
        SeenBox seen;
        ModalAnswers answers({RecordBox(seen)});
        typeAlpha(w, bad);
        EXPECT_EQ(answers.answered(), 1);
        EXPECT_FALSE(window_->isRunning());
        EXPECT_EQ(w->result(), shown);
        EXPECT_EQ(w->alphaBox()->currentText(), "1");
        EXPECT_EQ(sections(*window_), 1);
    }
    typeAlpha(w, "0");
    EXPECT_EQ(sections(*window_), 2);
    EXPECT_EQ(w->alphaBox()->count(), 3);  // typed alphas are not added to the list
}

// The lines of a CSV file, split at commas.
std::vector<std::vector<std::string>> csv(const std::string& file) {
    std::ifstream in(file);
    std::vector<std::vector<std::string>> rows;
    for (std::string line; std::getline(in, line);) {
        std::vector<std::string> row;
        std::stringstream ss(line);
        for (std::string cell; std::getline(ss, cell, ',');) row.push_back(cell);
        rows.push_back(row);
    }
    return rows;
}

TEST_F(RelativeWarpsWindowTest, ItExportsItsScoresVarianceAndLoadings) {
    loadData(example("fish.vek"));
    RelativeWarpsWindow* w = openWindow();
    ASSERT_NE(w, nullptr);
    const vek::RelativeWarpsResult& rw = *w->result();
    const int K = rw.components;
    const std::string scores = settings_.path("scores.csv").toStdString(),
                      variance = settings_.path("variance.csv").toStdString(),
                      loadings = settings_.path("loadings.csv").toStdString();
    for (const auto& [text, file] : {std::pair{"Scores (CSV)...", scores}, std::pair{"Variance (CSV)...", variance},
                                     std::pair{"Loadings (CSV)...", loadings}}) {
        nextFile_ = file;
        QAction* a = nullptr;
        for (QAction* b : w->findChildren<QAction*>())
            if (b->text() == text) a = b;
        ASSERT_NE(a, nullptr) << text;
        EXPECT_TRUE(a->isEnabled());
        a->trigger();
    }
    // As the command line writes them: a header, then one row a specimen,
    // warp or coordinate, numbers that read back to the result's own.
    const auto s = csv(scores);
    ASSERT_EQ(s.size(), 31u);
    EXPECT_EQ(s[0][0], "index");
    EXPECT_EQ(s[0][1], "id");
    EXPECT_EQ(s[0][2], "rw1");
    EXPECT_EQ(s[0].back(), "u2");
    EXPECT_EQ(s[0].size(), static_cast<std::size_t>(2 + K + 2));
    EXPECT_EQ(s[3][1], "fish03");
    for (int i = 0; i < 30; ++i)
        for (int j = 0; j < K; ++j) EXPECT_EQ(std::stod(s[i + 1][2 + j]), rw.Score(i, j)) << i << " " << j;
    const auto v = csv(variance);
    ASSERT_EQ(v.size(), static_cast<std::size_t>(K + 1));
    EXPECT_EQ(v[0], (std::vector<std::string>{"rw", "singular_value", "percent", "cumulative_percent"}));
    EXPECT_EQ(std::stod(v[1][2]), rw.percent[0]);
    const auto l = csv(loadings);
    ASSERT_EQ(l.size(), static_cast<std::size_t>(2 * rw.landmarks + 1));
    EXPECT_EQ(l[2][0], "y1");
    EXPECT_EQ(std::stod(l[2][1]), rw.Loading(1, 0));
}

// A scree plot of the components below the scatter; the uniform scores as
// the scatter on request.
TEST_F(RelativeWarpsWindowTest, AScreePlotAndTheUniformScores) {
    loadData(example("fish.vek"));
    RelativeWarpsWindow* w = openWindow();
    ASSERT_NE(w, nullptr);
    const vek::RelativeWarpsResult& rw = *w->result();
    const auto bars = [w] {
        vek::RecordingCanvas c;
        w->draw(c, 1000, 600);
        std::vector<int> heights;
        for (const vek::CanvasOp& op : c.OpsOf(vek::CanvasOp::FillRect))
            if (op.brush.color == 0xB07040) heights.push_back(op.y2 - op.y1);
        return heights;
    };
    std::vector<int> h = bars();
    ASSERT_EQ(h.size(), static_cast<std::size_t>(std::min(rw.components, 12)));
    // Each bar as high as its share: the first the highest, in proportion.
    for (std::size_t j = 1; j < h.size(); ++j) {
        EXPECT_LE(h[j], h[j - 1]);
        EXPECT_NEAR(static_cast<double>(h[j]) / h[0], rw.percent[j] / rw.percent[0], 2.0 / h[0]);
    }
    QAction* scree = nullptr;
    QAction* uniform = nullptr;
    for (QAction* a : w->findChildren<QAction*>()) {
        if (a->text() == "Scree plot") scree = a;
        if (a->text() == "Uniform scores") uniform = a;
    }
    ASSERT_TRUE(scree && uniform);
    scree->trigger();
    EXPECT_TRUE(bars().empty());

    ASSERT_TRUE(uniform->isEnabled());
    uniform->trigger();
    w->plotArea()->repaint();
    // The points are the uniform scores now: the order of their pixels follows u1 and u2.
    int right = 0, top = 0;
    for (int i = 1; i < rw.specimens; ++i) {
        if (rw.uniformScores[2 * i] > rw.uniformScores[2 * right]) right = i;
        if (rw.uniformScores[2 * i + 1] > rw.uniformScores[2 * top + 1]) top = i;
    }
    for (int i = 0; i < rw.specimens; ++i) {
        EXPECT_LE(w->specimenPixel(i)->x(), w->specimenPixel(right)->x());
        EXPECT_GE(w->specimenPixel(i)->y(), w->specimenPixel(top)->y());
    }
    const QPoint p = *w->specimenPixel(right);
    QTest::mouseClick(w->plotArea(), Qt::LeftButton, Qt::NoModifier, p);
    EXPECT_EQ(w->shownSpecimen(), right);
    EXPECT_TRUE(w->shapeLabel()->text().contains("U1 = ")) << w->shapeLabel()->text().toStdString();
    typeAlpha(w, "0");  // no uniform part at alpha 0
    EXPECT_FALSE(uniform->isEnabled());
}

// A click anywhere in the scatter shows the shape at that point of the
// morphospace: the consensus plus each axis' loadings times its score there.
TEST_F(RelativeWarpsWindowTest, AClickInTheScatterShowsTheShapeAtThatPoint) {
    loadData(example("fish.vek"));
    RelativeWarpsWindow* w = openWindow();
    ASSERT_NE(w, nullptr);
    w->ySpin()->setValue(3);
    w->plotArea()->repaint();
    const vek::RelativeWarpsResult& rw = *w->result();
    // A point with no specimen near it, inside the frame.
    QPoint p;
    bool found = false;
    for (int y = 0; y < w->plotArea()->height() && !found; y += 7)
        for (int x = 0; x < w->plotArea()->width() / 2 && !found; x += 7) {
            if (!w->scoresAt(QPoint(x, y))) continue;
            bool clear = true;
            for (int i = 0; i < rw.specimens; ++i)
                if ((*w->specimenPixel(i) - QPoint(x, y)).manhattanLength() < 20) clear = false;
            if (clear && std::abs(w->scoresAt(QPoint(x, y))->x) > 0.005) {
                p = QPoint(x, y);
                found = true;
            }
        }
    ASSERT_TRUE(found);
    const vek::Tcoords s = *w->scoresAt(p);
    // The pixel and the scores agree both ways.
    EXPECT_LE((*w->pixelOf(s) - p).manhattanLength(), 1);
    QTest::mouseClick(w->plotArea(), Qt::LeftButton, Qt::NoModifier, p);
    EXPECT_EQ(w->shownSpecimen(), -2);
    const auto check = [&](double m) {
        const vek::TSpecimen& shape = *w->shape().shape;
        ASSERT_EQ(shape.nLM(), rw.landmarks);
        for (int i = 0; i < rw.landmarks; ++i) {
            const double dx = s.x * rw.Loading(2 * i, 0) + s.y * rw.Loading(2 * i, 2);
            const double dy = s.x * rw.Loading(2 * i + 1, 0) + s.y * rw.Loading(2 * i + 1, 2);
            EXPECT_NEAR(shape.GetXY(i + 1).x, rw.consensus[i].x + m * dx, 1e-12);
            EXPECT_NEAR(shape.GetXY(i + 1).y, rw.consensus[i].y + m * dy, 1e-12);
        }
    };
    check(1.0);
    EXPECT_TRUE(w->shapeLabel()->text().startsWith("RW1 = ")) << w->shapeLabel()->text().toStdString();
    EXPECT_TRUE(w->printCaption().find("RW1 = ") != std::string::npos);
    // The magnification box exaggerates the grid's shape, for any shape shown.
    w->magnificationBox()->setValue(3.0);
    check(3.0);
    EXPECT_NE(w->printCaption().find("grid magnified 3 times"), std::string::npos) << w->printCaption();
    w->slider()->setValue(100);
    const double sd = rw.StandardDeviation(0);
    for (int i = 0; i < rw.landmarks; ++i)
        EXPECT_NEAR(w->shape().shape->GetXY(i + 1).x, rw.consensus[i].x + 3.0 * sd * rw.Loading(2 * i, 0), 1e-12);
}

// Beyond the scores' range the slider's marker stays in view, at the edge.
TEST_F(RelativeWarpsWindowTest, TheSlidersMarkerStaysInViewBeyondTheData) {
    loadData(example("fish.vek"));
    RelativeWarpsWindow* w = openWindow();
    ASSERT_NE(w, nullptr);
    const vek::RelativeWarpsResult& rw = *w->result();
    double most = 0;
    for (int i = 0; i < rw.specimens; ++i) most = std::max(most, rw.Score(i, 0));
    ASSERT_LT(most, 3.0 * rw.StandardDeviation(0));  // +3 SD lies beyond every specimen
    w->slider()->setValue(0);
    w->plotArea()->repaint();
    ASSERT_TRUE(w->markerX().has_value());
    EXPECT_FALSE(w->markerBeyond());
    const int at0 = *w->markerX();
    int rightmost = 0;
    for (int i = 0; i < rw.specimens; ++i) rightmost = std::max(rightmost, w->specimenPixel(i)->x());
    w->slider()->setValue(300);
    w->plotArea()->repaint();
    ASSERT_TRUE(w->markerX().has_value());
    EXPECT_GT(*w->markerX(), at0);
    EXPECT_GE(*w->markerX(), rightmost);
    EXPECT_LT(*w->markerX(), w->plotArea()->width() / 2);
    // At the frame's edge when beyond it (the frame may hold +3 SD or not).
    if (w->markerBeyond()) {
        EXPECT_LE(*w->markerX() - rightmost, 40);
    }
}

// A stored alpha that is not a number, or an axis beyond any, is dropped
// with a message naming the settings file and the key; the window opens
// and computes at the default, as if the key were absent.
TEST_F(RelativeWarpsWindowTest, BadStoredChoicesAreDroppedAndTheWindowOpens) {
    window_.reset();
    vek::uitest::FlushDeletes();
    const std::string ini = write("vekWarp.ini", "[RelativeWarps]\nAlpha=abc\nAxisX=2147483647\nAxisY=3\n");
    open();
    loadData(example("fish.vek"));
    SeenBox alpha, axis;
    RelativeWarpsWindow* w = nullptr;
    {
        ModalAnswers answers({RecordBox(alpha), RecordBox(axis)});
        w = openWindow();
        EXPECT_TRUE(vek::uitest::WaitUntil([&] { return answers.answered() == 2; }));
    }
    ASSERT_NE(w, nullptr);
    const QString file = QString::fromStdString("Settings file " + ini + ": ");
    EXPECT_EQ(alpha.text, file + "[RelativeWarps] Alpha = \"abc\" is not a number; 1 is used instead.");
    EXPECT_EQ(axis.text, file + "[RelativeWarps] AxisX = \"2147483647\" is not a whole number from 1 to 9999; 1 is "
                                "used instead.");
    ASSERT_NE(w->result(), nullptr);
    EXPECT_EQ(w->result()->alpha, 1.0);
    EXPECT_EQ(w->xSpin()->value(), 1);
    EXPECT_EQ(w->ySpin()->value(), 3);
    EXPECT_EQ(w->xSpin()->text(), "RW1");
}

}  // namespace
