// The digitizing window driven through its real widgets: clicks, drags and
// keys on the picture, the panels, saving and resuming, and the landmark
// file it writes, read back and drawn by the specimen plot.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QPainter>
#include <QPushButton>
#include <QSpinBox>
#include <QTableWidget>
#include <QTest>
#include <QTextBrowser>

#include <cmath>
#include <fstream>
#include <set>
#include <sstream>

#include "DigitizeTestSupport.h"
#include "UiTestSupport.h"
#include "app/desktop/MainWindow.h"
#include "app/digitize/DigitizeWindow.h"
#include "app/ui/HelpWindow.h"
#include "app/plots/PlotWindows.h"
#include "app/plots/SpecimenWindow.h"
#include "core/TextReader.h"
#include "io/FileFormats.h"
#include "plot/RecordingCanvas.h"

namespace {

using namespace vek;
using namespace vek::digitize;
using vek::digitize::test::ReadForms;
using vek::digitize::test::Slurp;
using vek::uitest::ModalAnswers;
using vek::uitest::PromptAnswers;
using vek::uitest::RecordBox;
using vek::uitest::SeenBox;
using vek::uitest::TempSettings;

// Every pixel's colour names the pixel: red and green its x and y (low
// bits), blue their high bits.
QColor codeOf(int x, int y) { return QColor(x & 255, y & 255, ((x >> 8) & 15) | (((y >> 8) & 15) << 4)); }
QPoint pixelOf(QRgb c) { return {qRed(c) | ((qBlue(c) & 15) << 8), qGreen(c) | (((qBlue(c) >> 4) & 15) << 8)}; }

QImage codedPicture(int w, int h) {
    QImage image(w, h, QImage::Format_RGB32);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) image.setPixel(x, y, codeOf(x, y).rgb());
    return image;
}

class DigitizeWindowTest : public ::testing::Test {
protected:
    void SetUp() override {
        window_ = std::make_unique<DigitizeWindow>(
            &settings_.ini(),
            DigitizeWindow::Services{[this](const std::string& file, const std::optional<std::string>& s) {
                usedFile_ = file;
                usedSliders_ = s;
            }});
        window_->resize(1150, 760);
        window_->show();
        window_->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(window_.get()));
    }
    void TearDown() override {
        if (window_) {
            ModalAnswers any({}, std::chrono::milliseconds(0));
            window_->close();
        }
    }

    std::string folder() const { return settings_.path("pictures").toStdString(); }
    std::string picture(const std::string& name, const QImage& image) {
        QDir().mkpath(QString::fromStdString(folder()));
        const std::string file = folder() + "/" + name;
        EXPECT_TRUE(image.save(QString::fromStdString(file)));
        return file;
    }
    // Three pictures of 400 x 300, 400 x 300 and 600 x 450 pixels.
    void threePictures() {
        picture("fish 1.png", codedPicture(400, 300));
        picture("fish 2.png", codedPicture(400, 300));
        picture("fish 10.png", codedPicture(600, 450));
    }
    std::string tps() const { return settings_.path("work.tps").toStdString(); }

    // The window the helpers drive: the fixture's, or one another window owns.
    DigitizeWindow* win() const { return other_ ? other_ : window_.get(); }
    ImageView* view() const { return win()->view(); }
    // A left click at the view's pixel p.
    void clickView(QPoint p) { QTest::mouseClick(view(), Qt::LeftButton, {}, p); }
    // A click on the view pixel whose centre is nearest the picture point.
    void clickPicture(QPointF at) {
        const QPointF v = view()->toView(at) - QPointF(0.5, 0.5);
        clickView(QPoint(static_cast<int>(std::lround(v.x())), static_cast<int>(std::lround(v.y()))));
    }
    void dragPicture(QPointF from, QPointF to) {
        const auto px = [&](QPointF at) {
            const QPointF v = view()->toView(at) - QPointF(0.5, 0.5);
            return QPoint(static_cast<int>(std::lround(v.x())), static_cast<int>(std::lround(v.y())));
        };
        QTest::mousePress(view(), Qt::LeftButton, {}, px(from));
        QTest::mouseMove(view(), (px(from) + px(to)) / 2);
        QTest::mouseMove(view(), px(to));
        QTest::mouseRelease(view(), Qt::LeftButton, {}, px(to));
    }
    void key(int k, Qt::KeyboardModifiers m = {}) { QTest::keyClick(view(), static_cast<Qt::Key>(k), m); }
    const ImageWork& image(int i) const { return win()->project().work.image(i); }
    const ImageWork& current() const { return image(win()->project().current); }
    template <class W>
    W* child(const char* name) const {
        W* w = win()->findChild<W*>(name);
        EXPECT_NE(w, nullptr) << name;
        return w;
    }
    QString status() const { return child<QLabel>("NextLabel")->text(); }
    // Types text into a box as a user does, Enter at the end, and goes back to the picture.
    void typeInto(const char* box, const QString& text) {
        auto* w = child<QWidget>(box);
        w->setFocus();
        QTest::keyClick(w, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClicks(w, text);
        QTest::keyClick(w, Qt::Key_Return);
        view()->setFocus();
    }

    TempSettings settings_;
    std::unique_ptr<DigitizeWindow> window_;
    DigitizeWindow* other_ = nullptr;
    std::optional<std::string> usedFile_, usedSliders_;
    std::string saveAs_;
    PromptAnswers prompts_{
        [this](const ui::FilePrompt& p) { return p.save ? QString::fromStdString(saveAs_) : QString(); }};
};

// At each zoom the click lands on the picture pixel drawn under the pointer
// (read back from the view's own pixels), and the landmark is the centre of
// the view pixel clicked, to a tenth of a picture pixel; at high zoom that
// is a fraction of a picture pixel.
TEST_F(DigitizeWindowTest, ClicksPlaceLandmarksWhereThePictureIsDrawnUnderSeveralZooms) {
    picture("coded.png", codedPicture(700, 500));
    ASSERT_TRUE(window_->open({folder()}, tps(), 30));
    const struct {
        double zoom;
        QPointF origin;
    } views[] = {{1.0, {0, 0}},         {1.0, {37, 12}},        {2.0, {100, 80}},
                 {3.7, {211.3, 150.9}}, {8.0, {300.25, 200.5}}, {16.0, {400, 333.3}}};
    const QPoint clicks[] = {{10, 15}, {231, 177}, {64, 300}};
    int placed = 0;
    for (const auto& v : views) {
        view()->setView(v.zoom, v.origin);
        ASSERT_DOUBLE_EQ(view()->zoom(), v.zoom);
        const QImage shown = view()->grab().toImage();
        for (const QPoint& c : clicks) {
            SCOPED_TRACE(QString("zoom %1 click %2,%3").arg(v.zoom).arg(c.x()).arg(c.y()).toStdString());
            clickView(c);
            const Landmark& l = current().landmarks[static_cast<std::size_t>(placed++)];
            ASSERT_EQ(l.mark, Mark::Placed);
            // The pixel of the picture drawn at the clicked view pixel holds the landmark.
            const QPoint drawn = pixelOf(shown.pixel(c));
            EXPECT_EQ(static_cast<int>(std::floor(l.at.x)), drawn.x());
            EXPECT_EQ(static_cast<int>(std::floor(l.at.y)), drawn.y());
            // The centre of the view pixel, in picture pixels.
            EXPECT_NEAR(l.at.x, v.origin.x() + (c.x() + 0.5) / v.zoom, 0.1);
            EXPECT_NEAR(l.at.y, v.origin.y() + (c.y() + 0.5) / v.zoom, 0.1);
        }
    }
    // Neighbouring view pixels at zoom 16 are a sixteenth of a picture pixel apart.
    view()->setView(16.0, {400, 333.3});
    clickView({100, 100});
    clickView({120, 103});  // beyond the first one's reach
    const auto lm = [&] { return current().landmarks; };
    EXPECT_DOUBLE_EQ(lm()[static_cast<std::size_t>(placed + 1)].at.x - lm()[static_cast<std::size_t>(placed)].at.x,
                     20.0 / 16);
    EXPECT_DOUBLE_EQ(lm()[static_cast<std::size_t>(placed + 1)].at.y - lm()[static_cast<std::size_t>(placed)].at.y,
                     3.0 / 16);
    // Fitted (below 1:1), a click lands on the centre of the view pixel, in picture pixels.
    view()->fit();
    EXPECT_LT(view()->zoom(), 1.0);
    const QPointF corner = view()->toView({690, 490});  // far from the landmarks so far
    const QPoint at(static_cast<int>(corner.x()), static_cast<int>(corner.y()));
    clickView(at);
    ASSERT_EQ(lm()[static_cast<std::size_t>(placed + 2)].mark, Mark::Placed)
        << at.x() << " " << at.y() << " view " << view()->width() << "x" << view()->height() << " zoom "
        << view()->zoom() << " " << status().toStdString();
    EXPECT_NEAR(lm()[static_cast<std::size_t>(placed + 2)].at.x, view()->origin().x() + (at.x() + 0.5) / view()->zoom(),
                1e-9);
    EXPECT_NEAR(lm()[static_cast<std::size_t>(placed + 2)].at.y, view()->origin().y() + (at.y() + 0.5) / view()->zoom(),
                1e-9);
    // The table lists it in landmark-file coordinates (y from the bottom).
    auto* table = child<QTableWidget>("LandmarkTable");
    EXPECT_EQ(table->item(0, 2)->text(), QString::number(lm()[0].at.x, 'f', 2));
    EXPECT_EQ(table->item(0, 3)->text(), QString::number(500 - lm()[0].at.y, 'f', 2));
}

TEST_F(DigitizeWindowTest, ZoomAndPanByKeysWheelAndMiddleButton) {
    picture("coded.png", codedPicture(1600, 1200));
    ASSERT_TRUE(window_->open({folder()}, tps(), 4));
    auto* zoomLabel = child<QLabel>("ZoomLabel");
    const double fitted = view()->zoom();
    EXPECT_EQ(zoomLabel->text(), QString("Zoom %1 %").arg(fitted * 100, 0, 'f', 0));
    // + zooms about the pointer: the picture point under it stays there.
    const QPoint pointer(150, 120);
    QTest::mouseMove(view(), pointer);
    const QPointF under = view()->toPicture(QPointF(pointer));
    QTest::keyClick(window_.get(), Qt::Key_Plus);
    EXPECT_NEAR(view()->zoom(), fitted * 1.25, 1e-9);
    EXPECT_NEAR(view()->toPicture(QPointF(pointer)).x(), under.x(), 1e-6);
    EXPECT_NEAR(view()->toPicture(QPointF(pointer)).y(), under.y(), 1e-6);
    QTest::keyClick(window_.get(), Qt::Key_Minus);
    EXPECT_NEAR(view()->zoom(), fitted, 1e-9);
    // The wheel, two notches in, about its own position.
    const QPoint at(400, 300);
    const QPointF below = view()->toPicture(QPointF(at));
    QWheelEvent wheel(QPointF(at), view()->mapToGlobal(QPointF(at)), {}, QPoint(0, 240), Qt::NoButton, {},
                      Qt::NoScrollPhase, false);
    QCoreApplication::sendEvent(view(), &wheel);
    EXPECT_NEAR(view()->zoom(), fitted * 1.5625, 1e-9);
    EXPECT_NEAR(view()->toPicture(QPointF(at)).x(), below.x(), 1e-6);
    // 1 shows the picture's own pixels, 0 fits it again.
    QTest::keyClick(window_.get(), Qt::Key_1);
    EXPECT_EQ(view()->zoom(), 1.0);
    EXPECT_EQ(zoomLabel->text(), "Zoom 100 %");
    // Arrows pan by an eighth of the view.
    const QPointF origin = view()->origin();
    key(Qt::Key_Right);
    EXPECT_NEAR(view()->origin().x() - origin.x(), std::round(view()->width() / 8.0), 1e-9);
    key(Qt::Key_Down);
    EXPECT_NEAR(view()->origin().y() - origin.y(), std::round(view()->height() / 8.0), 1e-9);
    // The middle button drags the picture along.
    const QPointF before = view()->origin();
    QTest::mousePress(view(), Qt::MiddleButton, {}, QPoint(300, 300));
    QTest::mouseMove(view(), QPoint(260, 330));
    QTest::mouseRelease(view(), Qt::MiddleButton, {}, QPoint(260, 330));
    EXPECT_NEAR(view()->origin().x() - before.x(), 40, 1e-9);
    EXPECT_NEAR(view()->origin().y() - before.y(), -30, 1e-9);
    EXPECT_EQ(current().landmarks[0].mark, Mark::Unplaced);  // panning placed nothing
    QTest::keyClick(window_.get(), Qt::Key_0);
    EXPECT_NEAR(view()->zoom(), fitted, 1e-9);
}

// Twenty edits of every kind through the widgets, then undone one by one
// back to the start and redone to the end, each step equal to the state it
// returns to.
TEST_F(DigitizeWindowTest, UndoAndRedoThroughTwentyMixedEditsReturnToEachEarlierState) {
    threePictures();
    ASSERT_TRUE(window_->open({folder()}, tps(), 5));
    view()->setView(1.0, {0, 0});
    std::vector<Work> states{window_->project().work};
    const auto step = [&](const char* what, const std::function<void()>& edit) {
        SCOPED_TRACE(what);
        edit();
        EXPECT_FALSE(window_->project().work == states.back()) << what << " changed nothing";
        states.push_back(window_->project().work);
    };
    step("add a curve", [&] { child<QPushButton>("AddCurveButton")->click(); });
    step("place 1", [&] { clickPicture({20.5, 30.5}); });
    step("place 2", [&] { clickPicture({120.5, 40.5}); });
    step("drag 1", [&] { dragPicture({20.5, 30.5}, {60.5, 70.5}); });
    step("missing 3", [&] { key(Qt::Key_M); });
    step("place 4", [&] { clickPicture({200.5, 150.5}); });
    step("delete 4", [&] { QTest::keyClick(window_.get(), Qt::Key_Delete); });
    step("curve tool, point", [&] {
        key(Qt::Key_C);
        clickPicture({50.5, 250.5});
    });
    step("curve point", [&] { clickPicture({150.5, 260.5}); });
    step("drag a curve point", [&] { dragPicture({150.5, 260.5}, {150.5, 280.5}); });
    step("ruler", [&] {
        typeInto("RulerLength", "5");
        key(Qt::Key_R);
        clickPicture({10.5, 290.5});
        clickPicture({110.5, 290.5});
    });
    step("id", [&] { typeInto("IdEdit", "first fish"); });
    step("next image, place", [&] {
        QTest::keyClick(window_.get(), Qt::Key_PageDown);
        key(Qt::Key_L);
        clickPicture({30.5, 30.5});
    });
    step("copy previous", [&] { QTest::keyClick(window_.get(), Qt::Key_T, Qt::ControlModifier); });
    step("count 6", [&] { typeInto("LandmarkCount", "6"); });
    step("place 6", [&] { clickPicture({300.5, 200.5}); });
    step("name 2", [&] {
        auto* table = child<QTableWidget>("LandmarkTable");
        table->item(1, 1)->setText("eye");
    });
    step("same scale", [&] {
        QTest::keyClick(window_.get(), Qt::Key_PageUp);
        child<QPushButton>("SameScaleButton")->click();
    });
    step("another curve", [&] { child<QPushButton>("AddCurveButton")->click(); });
    step("count 3", [&] { typeInto("LandmarkCount", "3"); });
    ASSERT_EQ(states.size(), 21u);
    for (int k = 19; k >= 0; --k) {
        QTest::keyClick(window_.get(), Qt::Key_Z, Qt::ControlModifier);
        EXPECT_TRUE(window_->project().work == states[static_cast<std::size_t>(k)]) << "undone to " << k;
    }
    QTest::keyClick(window_.get(), Qt::Key_Z, Qt::ControlModifier);  // nothing more to undo
    EXPECT_TRUE(window_->project().work == states[0]);
    for (int k = 1; k <= 20; ++k) {
        QTest::keyClick(window_.get(), Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
        EXPECT_TRUE(window_->project().work == states[static_cast<std::size_t>(k)]) << "redone to " << k;
    }
}

TEST_F(DigitizeWindowTest, TheScaleComesFromTwoClicksOnARulerAndItsLength) {
    threePictures();
    ASSERT_TRUE(window_->open({folder()}, tps(), 3));
    view()->setView(1.0, {0, 0});
    typeInto("RulerLength", "25");
    key(Qt::Key_R);
    EXPECT_EQ(window_->tool(), DigitizeWindow::Tool::Ruler);
    clickPicture({20.5, 280.5});
    EXPECT_TRUE(status().contains("other end"));
    clickPicture({320.5, 180.5});
    const double pixels = std::hypot(300.0, 100.0);
    EXPECT_NEAR(current().scale, 25.0 / pixels, 1e-12);
    EXPECT_TRUE(child<QLabel>("ScaleLabel")->text().startsWith(QString::number(25.0 / pixels, 'g', 6)));
    // A ruler end dragged: the scale follows.
    dragPicture({320.5, 180.5}, {220.5, 280.5});
    EXPECT_NEAR(current().scale, 25.0 / 200.0, 1e-12);
    // Another length for the same ruler.
    typeInto("RulerLength", "10");
    EXPECT_NEAR(current().scale, 10.0 / 200.0, 1e-12);
    child<QPushButton>("SameScaleButton")->click();
    for (int i = 0; i < 3; ++i) EXPECT_EQ(image(i).scale, 0.05);
    key(Qt::Key_L);
    clickPicture({50.5, 50.5});
    ASSERT_TRUE(window_->save());
    const auto read = ReadForms(tps());
    ASSERT_EQ(read->Count(), 3);  // every image has a scale: every image is started
    for (int i = 0; i < 3; ++i) EXPECT_EQ((*read)[i].scale(), 0.05);
}

// The work is saved when the picture changes and on closing; opened again it
// is where it was left, the complete pictures marked.
TEST_F(DigitizeWindowTest, SavingAndReopeningResumesWhereTheWorkWasLeft) {
    threePictures();
    ASSERT_TRUE(window_->open({folder()}, tps(), 3));
    ASSERT_EQ(window_->project().work.count(), 3);
    EXPECT_EQ(QFileInfo(QString::fromStdString(image(1).file)).fileName().toStdString(), "fish 2.png");  // by number
    window_->addCurve();
    view()->setView(1.0, {0, 0});
    for (QPointF p : {QPointF(40.5, 40.5), QPointF(140.5, 60.5), QPointF(240.5, 90.5)}) clickPicture(p);
    key(Qt::Key_C);
    for (QPointF p : {QPointF(30.5, 200.5), QPointF(130.5, 220.5), QPointF(230.5, 210.5)}) clickPicture(p);
    EXPECT_FALSE(QFileInfo::exists(QString::fromStdString(tps())));
    QTest::keyClick(window_.get(), Qt::Key_PageDown);  // saves
    ASSERT_TRUE(QFileInfo::exists(QString::fromStdString(tps())));
    EXPECT_FALSE(window_->dirty());
    key(Qt::Key_L);
    clickPicture({10.5, 10.5});
    key(Qt::Key_M);
    const Work done = window_->project().work;
    window_->close();
    EXPECT_FALSE(window_->isVisible());
    window_.reset();

    window_ = std::make_unique<DigitizeWindow>(&settings_.ini(), DigitizeWindow::Services{});
    window_->show();
    ASSERT_TRUE(window_->open({}, tps(), 0));
    EXPECT_EQ(window_->project().current, 1);
    const Work& again = window_->project().work;
    ASSERT_EQ(again.count(), 3);
    EXPECT_TRUE(again.templ() == done.templ());
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        const ImageWork &a = done.image(i), &b = again.image(i);
        EXPECT_EQ(b.file, a.file);
        for (std::size_t k = 0; k < a.landmarks.size(); ++k) {
            EXPECT_EQ(b.landmarks[k].mark, a.landmarks[k].mark) << k;
            EXPECT_NEAR(b.landmarks[k].at.x, a.landmarks[k].at.x, 1e-9);
            EXPECT_NEAR(b.landmarks[k].at.y, a.landmarks[k].at.y, 1e-9);
        }
        ASSERT_EQ(b.curves.size(), a.curves.size());
        for (std::size_t c = 0; c < a.curves.size(); ++c) ASSERT_EQ(b.curves[c].size(), a.curves[c].size());
    }
    auto* list = child<QListWidget>("ImageList");
    ASSERT_EQ(list->count(), 3);
    EXPECT_TRUE(list->item(0)->data(Qt::UserRole).toBool());
    EXPECT_TRUE(list->item(0)->text().startsWith(QString::fromUtf8("\u2713")));
    EXPECT_FALSE(list->item(1)->data(Qt::UserRole).toBool());
    EXPECT_EQ(list->currentRow(), 1);
    EXPECT_TRUE(status().startsWith("Landmark 3 of 3 next")) << status().toStdString();
    // More pictures for the same file join the list.
    picture("fish 11.png", codedPicture(50, 40));
    ASSERT_TRUE(window_->open({folder()}, tps(), 0));
    EXPECT_EQ(window_->project().work.count(), 4);
    EXPECT_EQ(window_->project().current, 1);
}

// Landmarks placed on marks of a picture, written, read back through the
// format table unchanged, loaded as data by "Use as data", and drawn by the
// specimen plot over their picture: each dot over its mark, none over the
// mark's mirror image.
TEST_F(DigitizeWindowTest, TheLandmarkFileReadsBackUnchangedAndIsDrawnOverItsPictureTheRightWayUp) {
    const int w = 400, h = 300;
    QImage marks(w, h, QImage::Format_RGB32);
    marks.fill(QColor(20, 40, 200));
    const QPoint centres[] = {{60, 50}, {200, 80}, {330, 40}, {120, 120}};  // all in the upper half
    QPainter painter(&marks);
    for (const QPoint& c : centres) painter.fillRect(QRect(c.x() - 8, c.y() - 8, 17, 17), QColor(240, 20, 20));
    painter.end();
    picture("marks one.png", marks);
    picture("marks two.png", marks);
    ASSERT_TRUE(window_->open({folder()}, tps(), 4));
    for (int i = 0; i < 2; ++i) {
        view()->setView(2.0, {0, 0});
        for (const QPoint& c : centres) clickPicture(QPointF(c) + QPointF(0.5, 0.5));
        if (i == 0) QTest::keyClick(window_.get(), Qt::Key_PageDown);
    }
    ASSERT_TRUE(window_->save());
    const auto made = ToSpecimens(window_->project().work, tps(), window_->project().output);
    const auto read = ReadForms(tps());
    ASSERT_NE(read, nullptr);
    ASSERT_EQ(read->Count(), 2);
    for (int s = 0; s < 2; ++s) {
        EXPECT_EQ((*read)[s].ImageFn(), s == 0 ? "pictures/marks one.png" : "pictures/marks two.png");
        EXPECT_EQ((*read)[s].ID(), s == 0 ? "marks one" : "marks two");
        for (int k = 1; k <= 4; ++k) {
            EXPECT_EQ((*read)[s].GetXY(k).x, (*made)[s].GetXY(k).x);
            EXPECT_EQ((*read)[s].GetXY(k).y, (*made)[s].GetXY(k).y);
            // y from the bottom edge
            EXPECT_NEAR((*read)[s].GetXY(k).y, h - centres[k - 1].y() - 0.5, 0.3);
        }
    }

    // Into the main window, and the specimen plot with its picture.
    ui::MainWindow main(false, settings_.path("vekWarp.ini").toStdString());
    main.show();
    main.useDigitized(tps(), std::nullopt);
    main.waitUntilIdle();
    ASSERT_TRUE(main.state().DataList);
    ASSERT_EQ(main.state().nSpec, 2);
    main.plotOptions().PlotSpecimensOp.ShowImage = true;
    main.plotWindows().plotData();
    ui::SpecimenWindow* plot = main.plotWindows().specimen();
    ASSERT_NE(plot, nullptr);
    plot->resize(700, 600);
    plot->show();
    plot->plotArea()->repaint();
    RecordingCanvas c;
    plot->markFrameChanged();
    plot->draw(c, plot->plotArea()->width(), plot->plotArea()->height());
    const auto pictures = c.OpsOf(CanvasOp::Picture);
    ASSERT_EQ(pictures.size(), 1u);
    const auto& op = pictures.front();
    const double left = op.x1, top = op.y1, sx = (op.x2 - op.x1) / double(w), sy = (op.y2 - op.y1) / double(h);
    plot->markFrameChanged();
    const QImage shot = plot->plotArea()->grab().toImage();
    const qreal ratio = shot.devicePixelRatio();
    const auto colourAt = [&](double x, double y) {
        return QColor(shot.pixel(QPoint(int(x * ratio), int(y * ratio))));
    };
    for (int k = 1; k <= 4; ++k) {
        const Tcoords p = (*read)[0].GetXY(k);
        // Where the plot puts the landmark: the file's y counts from the picture's bottom.
        const double px = left + p.x * sx, py = top + (h - p.y) * sy;
        const QColor under = colourAt(px, py);
        EXPECT_GT(under.red(), 180) << "landmark " << k << " is not over its mark: " << under.name().toStdString();
        EXPECT_LT(under.blue(), 100) << k;
        const QColor mirror = colourAt(px, top + p.y * sy);
        EXPECT_GT(mirror.blue(), 150) << "landmark " << k << " mirrored lies on a mark";
    }
}

TEST_F(DigitizeWindowTest, TemplateNamesGuideTheNextLandmarkAndMissingOnesAreWrittenAsChosen) {
    threePictures();
    const std::string names = settings_.path("names.txt").toStdString();
    std::ofstream(names) << "snout tip\n\neye centre\r\ndorsal fin\n";
    ASSERT_TRUE(window_->open({folder()}, tps(), 0));
    EXPECT_TRUE(status().startsWith("Set the number of landmarks")) << status().toStdString();
    {
        PromptAnswers answer([&](const ui::FilePrompt&) { return QString::fromStdString(names); });
        child<QPushButton>("NamesButton")->click();
    }
    EXPECT_EQ(window_->project().work.templ().landmarks, 3);
    EXPECT_EQ(status(), "3 landmark names read from names.txt");
    // Names typed in the table, row after row from the keyboard.
    auto* table = child<QTableWidget>("LandmarkTable");
    table->setFocus();
    table->setCurrentCell(0, 1);
    for (const char* name : {"tip of the snout", "eye"}) {
        QTest::keyClick(table, Qt::Key_F2);
        QWidget* editor = QApplication::focusWidget();
        ASSERT_NE(editor, table) << "no cell editor";
        QTest::keyClick(editor, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClicks(editor, name);
        QTest::keyClick(editor, Qt::Key_Return);
        QTest::keyClick(table, Qt::Key_Down);
    }
    EXPECT_EQ(window_->project().work.templ().name(1), "tip of the snout");
    EXPECT_EQ(window_->project().work.templ().name(2), "eye");
    EXPECT_EQ(window_->project().work.templ().name(3), "dorsal fin");
    window_->setTool(DigitizeWindow::Tool::Landmarks);
    EXPECT_EQ(status(), "Landmark 1 of 3 next: tip of the snout: click to place it, M to mark it missing");
    view()->setView(1.0, {0, 0});
    clickPicture({10.5, 10.5});
    EXPECT_TRUE(status().contains("Landmark 2 of 3 next: eye")) << status().toStdString();
    key(Qt::Key_M);
    EXPECT_EQ(child<QTableWidget>("LandmarkTable")->item(1, 2)->text(), "missing");
    // A landmark deleted is the next to place again.
    clickPicture({30.5, 30.5});
    clickPicture({30.5, 30.5});  // takes it: selected
    QTest::keyClick(window_.get(), Qt::Key_Delete);
    EXPECT_TRUE(status().contains("Landmark 3 of 3 next: dorsal fin")) << status().toStdString();
    clickPicture({50.5, 60.5});
    EXPECT_TRUE(status().startsWith("Image complete")) << status().toStdString();

    ASSERT_TRUE(window_->save());
    auto read = ReadForms(tps());
    ASSERT_EQ(read->Count(), 1);
    EXPECT_TRUE(IsMissingPoint((*read)[0].GetXY(2)));
    EXPECT_NE(Slurp(tps()).find("NA NA"), std::string::npos);
    child<QComboBox>("MissingAs")->setCurrentIndex(1);
    ASSERT_TRUE(window_->save());
    read = ReadForms(tps());
    EXPECT_EQ((*read)[0].GetXY(2).x, -1.0);
    EXPECT_EQ((*read)[0].GetXY(2).y, -1.0);
}

TEST_F(DigitizeWindowTest, ThePreviousImagesLandmarksAreATemplateToDragIntoPlace) {
    threePictures();
    ASSERT_TRUE(window_->open({folder()}, tps(), 2));
    view()->setView(1.0, {0, 0});
    clickPicture({100.5, 100.5});
    clickPicture({300.5, 200.5});
    child<QCheckBox>("StartFromPrevious")->setChecked(true);
    const std::vector<Landmark> first = current().landmarks;
    QTest::keyClick(window_.get(), Qt::Key_PageDown);
    // Same size: the same places.
    EXPECT_TRUE(current().landmarks == first);
    QTest::keyClick(window_.get(), Qt::Key_PageDown);
    // Half as large again: the places grow with it.
    EXPECT_DOUBLE_EQ(current().landmarks[0].at.x, first[0].at.x * 1.5);
    EXPECT_DOUBLE_EQ(current().landmarks[1].at.y, first[1].at.y * 1.5);
    EXPECT_TRUE(status().contains("drag them into place")) << status().toStdString();
    view()->setView(2.0, {0, 0});
    const QPointF from(current().landmarks[0].at.x, current().landmarks[0].at.y);
    dragPicture(from, {120.25, 130.25});
    // To the centre of the view pixel let go on: within a quarter of a picture pixel at 2:1.
    EXPECT_NEAR(current().landmarks[0].at.x, 120.25, 0.25);
    EXPECT_NEAR(current().landmarks[0].at.y, 130.25, 0.25);
}

// Curves as semilandmarks: the landmark file holds them after the landmarks,
// the sliders file beside it, and "Use as data" loads both into the main window.
TEST_F(DigitizeWindowTest, CurvesAsSemilandmarksGoToTheMainWindowWithTheirSliders) {
    threePictures();
    window_.reset();
    ui::MainWindow main(false, settings_.path("vekWarp.ini").toStdString());
    main.show();
    // As Tools > Digitize... opens it, with the files of --digitize.
    other_ = main.openDigitizer({folder()}, tps(), 3);
    ASSERT_NE(other_, nullptr);
    EXPECT_TRUE(other_->isVisible());
    child<QPushButton>("AddCurveButton")->click();
    auto* curves = child<QTableWidget>("CurveTable");
    curves->item(0, 0)->setText("dorsal outline");
    curves->item(0, 1)->setText("6");
    curves->item(0, 2)->setText("1");
    curves->item(0, 3)->setText("2");
    const CurveSpec spec = other_->project().work.templ().curves.at(0);
    EXPECT_EQ(spec.name, "dorsal outline");
    EXPECT_EQ(spec.points, 6);
    EXPECT_EQ(spec.fromLandmark, 1);
    EXPECT_EQ(spec.toLandmark, 2);
    curves->item(0, 1)->setText("1");  // refused: the curve keeps its 6 points
    EXPECT_EQ(other_->project().work.templ().curves.at(0).points, 6);
    EXPECT_EQ(curves->item(0, 1)->text(), "6");
    child<QComboBox>("CurvesAs")->setCurrentIndex(1);
    const QPointF spots[3][5] = {{{40, 150}, {360, 150}, {200, 250}, {150, 60}, {260, 70}},
                                 {{42, 148}, {355, 155}, {205, 240}, {150, 55}, {255, 75}},
                                 {{65, 220}, {530, 230}, {300, 380}, {220, 90}, {390, 100}}};
    for (int i = 0; i < 3; ++i) {
        view()->setView(1.0, {0, 0});
        other_->setTool(DigitizeWindow::Tool::Landmarks);
        for (int k = 0; k < 3; ++k) clickPicture(spots[i][k]);
        // Its two landmarks are not yet the curve between them.
        EXPECT_TRUE(status().contains("curve 1 is not drawn yet")) << status().toStdString();
        other_->setTool(DigitizeWindow::Tool::Curve);
        for (int k = 3; k < 5; ++k) clickPicture(spots[i][k]);
        EXPECT_TRUE(status().contains("2 so far")) << status().toStdString();
        if (i < 2) other_->nextImage();
    }
    other_->findChild<QAction*>("UseAsData")->trigger();
    ASSERT_TRUE(vek::uitest::WaitUntil([&] { return main.state().links.SlidersLoaded() && !main.isRunning(); }));
    ASSERT_TRUE(main.state().DataList);
    EXPECT_EQ(main.state().nSpec, 3);
    EXPECT_EQ(main.state().nDataLM, 3 + 4);  // the curve's 6 points but its two landmarks
    EXPECT_EQ(main.state().links.nSliders, 4);
    EXPECT_TRUE(main.controls().SlidesemilandmarksChecked);
    const std::string sliders = Slurp(SlidersFileOf(tps()));
    EXPECT_NE(sliders.find("1 4 3 0"), std::string::npos) << sliders;
    // The spline window opens on them.
    main.plotWindows().thinPlateSplines();
    main.waitUntilIdle();
    EXPECT_TRUE(main.state().SplineReady);
    // The main window closes the digitizer, which saves; the report's unsaved
    // results are let go.
    {
        ModalAnswers answers({vek::uitest::PressButton(QMessageBox::Discard)});
        main.close();
        EXPECT_EQ(answers.answered(), 1);
    }
    EXPECT_FALSE(QFileInfo::exists(QString::fromStdString(tps() + ".tmp")));
    other_ = nullptr;
}

TEST_F(DigitizeWindowTest, ClosingUnsavedWorkAsksForAFileAndThenWhetherToDropIt) {
    threePictures();
    ASSERT_TRUE(window_->open({folder()}, "", 3));
    view()->setView(1.0, {0, 0});
    clickPicture({10.5, 10.5});
    SeenBox seen;
    {
        // No file given: the window asks whether to close without saving; No keeps it.
        ModalAnswers answers({[&](QWidget* box) {
            RecordBox(seen);
            static_cast<QMessageBox*>(box)->button(QMessageBox::No)->click();
        }});
        window_->close();
        EXPECT_EQ(answers.answered(), 1);
    }
    EXPECT_TRUE(window_->isVisible());
    ASSERT_FALSE(prompts_.filePrompts().empty());
    EXPECT_TRUE(prompts_.filePrompts().back().save);
    EXPECT_TRUE(prompts_.filePrompts().back().filter.contains("*.tps"));
    // The name offered: beside the pictures, after their folder.
    EXPECT_EQ(prompts_.filePrompts().back().folder.toStdString(), folder() + "/pictures.tps");
    // Given a file, closing saves to it.
    saveAs_ = settings_.path("named.tps").toStdString();
    window_->close();
    EXPECT_FALSE(window_->isVisible());
    const auto read = ReadForms(saveAs_);
    ASSERT_EQ(read->Count(), 1);
    EXPECT_NEAR((*read)[0].GetXY(1).x, 10.5, 0.5);
    window_.reset();
}

TEST_F(DigitizeWindowTest, ALandmarkFileThatCannotBeReadIsReportedAndChangesNothing) {
    threePictures();
    ASSERT_TRUE(window_->open({folder()}, tps(), 3));
    view()->setView(1.0, {0, 0});
    clickPicture({10.5, 10.5});
    const Work before = window_->project().work;
    const std::string bad = settings_.path("bad.tps").toStdString();
    std::ofstream(bad) << "LM=3\n1 2\n3 4\n5 x\nIMAGE=a.png\n";
    SeenBox seen;
    {
        ModalAnswers answers({RecordBox(seen)});
        EXPECT_FALSE(window_->open({}, bad, 0));
        EXPECT_EQ(answers.answered(), 1);
    }
    EXPECT_NE(seen.text.indexOf("bad.tps, line 4"), -1) << seen.text.toStdString();
    EXPECT_TRUE(window_->project().work == before);
    EXPECT_EQ(window_->project().landmarkFile, AbsoluteName(tps()));
}

TEST_F(DigitizeWindowTest, NoTwoCommandsShareAKey) {
    std::set<QString> keys;
    for (QAction* a : window_->findChildren<QAction*>())
        for (const QKeySequence& k : a->shortcuts())
            EXPECT_TRUE(keys.insert(k.toString()).second) << k.toString().toStdString();
    for (const char* k : {"PgDown", "PgUp", "Ctrl+Z", "Ctrl+Shift+Z", "Ctrl+S", "M", "Del", "+", "-", "F1"})
        EXPECT_TRUE(keys.count(k)) << k;
    // F1: the guide at its section on digitizing.
    QTest::keyClick(window_.get(), Qt::Key_F1);
    ui::HelpWindow* help = ui::HelpWindow::Instance();
    EXPECT_TRUE(help->isVisible());
    EXPECT_EQ(help->browser()->source().fragment(), QString("topic-%1").arg(ui::HelpTopic::Digitizing));
    EXPECT_TRUE(help->find("Use as data"));
    help->close();
}

}  // namespace
