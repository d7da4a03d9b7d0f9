// The relative warps window, driven through its real widgets on the main
// window's worker.
#include <gtest/gtest.h>

#include <QAction>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QMimeData>
#include <QImage>
#include <QMouseEvent>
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
    void SetUp() override { open(); }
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
    for (int i = 0; i < rw->specimens; ++i) EXPECT_TRUE(w->specimenPixel(i).has_value()) << i;

    typeAlpha(w, "0");
    ASSERT_NE(w->result(), nullptr);
    EXPECT_EQ(w->result()->alpha, 0.0);
    EXPECT_FALSE(w->result()->HasUniform());

    // Cancelled: the window keeps what it showed.
    const vek::RelativeWarpsResult* shown = w->result();
    window_->cancelNextCommandAtStart();
    typeAlpha(w, "-1");
    EXPECT_EQ(w->result(), shown);
    EXPECT_EQ(w->result()->alpha, 0.0);
    EXPECT_EQ(w->alphaBox()->currentText(), "0");
    EXPECT_TRUE(w->xSpin()->isEnabled());

    // Not a number: refused with a message, the last result kept.
    SeenBox seen;
    {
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
    const vek::RelativeWarpsResult& rw = *w->result();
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
    for (const int pos : {200, -200}) {
        w->slider()->setValue(pos);
        const std::vector<vek::Tcoords> moved = shapeCoords();
        for (int i = 0; i < rw.landmarks; ++i) {
            EXPECT_NEAR(moved[i].x, rw.consensus[i].x + pos / 100.0 * sd * rw.Loading(2 * i, 0), 1e-12);
            EXPECT_NEAR(moved[i].y, rw.consensus[i].y + pos / 100.0 * sd * rw.Loading(2 * i + 1, 0), 1e-12);
        }
        EXPECT_EQ(w->shownSpecimen(), -1);
    }
    EXPECT_TRUE(w->shapeLabel()->text().startsWith("RW1 at -2.00 SD"));

    // Pointing at a specimen names it and shows its own aligned shape.
    w->plotArea()->repaint();
    int target = -1;
    for (int i = 0; i < rw.specimens && target < 0; ++i) {
        bool alone = true;
        for (int j = 0; j < rw.specimens; ++j)
            if (j != i && (*w->specimenPixel(j) - *w->specimenPixel(i)).manhattanLength() < 4) alone = false;
        if (alone) target = i;
    }
    ASSERT_GE(target, 0);
    const QPoint p = *w->specimenPixel(target) + QPoint(1, 1);
    QMouseEvent move(QEvent::MouseMove, QPointF(p), w->plotArea()->mapToGlobal(QPointF(p)), Qt::NoButton,
                     Qt::NoButton, Qt::NoModifier);
    QCoreApplication::sendEvent(w->plotArea(), &move);
    EXPECT_EQ(w->shownSpecimen(), target);
    const QString name = QString("fish%1:").arg(target + 1, 2, 10, QChar('0'));
    EXPECT_TRUE(w->shapeLabel()->text().startsWith(name)) << w->shapeLabel()->text().toStdString();
    EXPECT_NE(shapeCoords()[0].x, at0[0].x);
    // Away from every point nothing changes; the slider takes the grid back.
    QMouseEvent away(QEvent::MouseMove, QPointF(2, 2), w->plotArea()->mapToGlobal(QPointF(2, 2)), Qt::NoButton,
                     Qt::NoButton, Qt::NoModifier);
    QCoreApplication::sendEvent(w->plotArea(), &away);
    EXPECT_EQ(w->shownSpecimen(), target);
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
    vek::uitest::FlushDeletes();
    const std::string ini = settings_.contents();
    const std::size_t at = ini.find("[RelativeWarps]");
    ASSERT_NE(at, std::string::npos) << ini;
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
