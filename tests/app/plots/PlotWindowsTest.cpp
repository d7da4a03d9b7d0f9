#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QFileInfo>
#include <QImage>
#include <QImageReader>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QMimeData>
#include <QPointer>
#include <QPrinter>
#include <QProcess>
#include <QPushButton>
#include <QRegularExpression>
#include <QScrollBar>
#include <QSpinBox>
#include <QTest>
#include <QTextEdit>
#include <QTimer>

#include <array>
#include <chrono>
#include <functional>
#include <cstdlib>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>

#include "UiTestSupport.h"
#include "app/desktop/MainWindow.h"
#include "app/plots/PartialWarpsWindow.h"
#include "app/plots/PlotWindows.h"
#include "app/plots/PrincipalWarpsWindow.h"
#include "app/plots/SpecimenWindow.h"
#include "app/plots/SplineWindow.h"
#include "app/ui/ReportWindow.h"
#include "app/ui/Messages.h"
#include "app/ui/Styles.h"
#include "app/ui/TypedNumbers.h"
#include "app/ui/WindowPlacement.h"
#include "core/Format.h"
#include "plot/RecordingCanvas.h"
#include "session/StatisticsCommand.h"

namespace {

using vek::uitest::ModalAnswers;
using vek::uitest::RecordBox;
using vek::uitest::SeenBox;
using vek::uitest::TempSettings;
using namespace vek::ui;

// The result begins with the macro's text unchanged, which the report test relies on when it
// replaces that directory with a placeholder.
std::string example(const char* name) { return std::string(VEK_EXAMPLES) + "/" + name; }

// The lines of one section of a settings file, without its title.
std::string section(const std::string& ini, const std::string& name) {
    // The brackets are part of the search, so a key or value that merely contains the name does
    // not match. A section that is absent gives an empty string, just as one without lines does.
    const std::size_t at = ini.find("[" + name + "]");
    if (at == std::string::npos) return {};
    const std::size_t from = ini.find('\n', at);
    // The search starts at the newline that ends the title, so a section followed directly by
    // another title comes out empty. For "[A]\nx=1\n[B]" from is 3 and to is 7, which gives the
    // four characters "x=1\n"; with no later title the rest of the file is taken.
    const std::size_t to = ini.find("\n[", from);
    return ini.substr(from + 1, to == std::string::npos ? std::string::npos : to - from);
}

// Specimens of n landmarks on a wobbly ring, each a little different.
std::string ring(int specimens, int n) {
    // Specimen s depends on s alone, so the first specimen of any ring of n landmarks equals the
    // one in a reference written with ring(1, n). Differences begin with the second: its lobes are
    // turned by the phase s and its x values are stretched by 2 percent.
    std::ostringstream out;
    for (int s = 0; s < specimens; ++s) {
        out << "LM=" << n << "\n";
        for (int i = 0; i < n; ++i) {
            const double a = 6.283185307179586 * i / n;
            // At s = 0, i = 0 the radius is 1 and the point is "1 0". The last term gives
            // neighbouring landmarks slightly different radii, from 0 to 0.03, so the outline is
            // not a smooth curve.
            const double r = 1 + 0.05 * std::sin(3 * a + s) + 0.01 * (i % 4);
            out << r * std::cos(a) * (1 + 0.02 * s) << " " << r * std::sin(a) << "\n";
        }
        out << "ID=s" << s << "\n";
    }
    return out.str();
}

// Every operation's kind and coordinates: equal lists draw the same picture.
std::vector<std::array<int, 5>> geometry(const vek::RecordingCanvas& c) {
    // Nothing else an operation carries enters the list, so two drawings that differ in colour
    // alone count as equal. Order matters: the same operations in another sequence compare as
    // different.
    std::vector<std::array<int, 5>> g;
    for (const vek::CanvasOp& op : c.Ops()) g.push_back({op.kind, op.x1, op.y1, op.x2, op.y2});
    return g;
}

class PlotWindowsTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The questions before a load drops windows have tests of their own.
        settings_.ini().WriteString("Questions", "AskBeforeDiscarding", "False");
        window_ = std::make_unique<MainWindow>(false, settings_.path("vekWarp.ini").toStdString());
    }
    void TearDown() override {
        window_.reset();
        vek::uitest::FlushDeletes();
    }
    void load(const std::string& ref, const std::string& data) {
        nextFile_ = ref;
        window_->referenceCommand();
        window_->waitUntilIdle();
        if (!data.empty()) {
            nextFile_ = data;
            window_->dataCommand();
            window_->waitUntilIdle();
        }
    }
    void loadFish() { load(example("fish-reference.vek"), example("fish.vek")); }
    // The fish with their links (read before the data) and sliders (after).
    void loadFishWithLinksAndSliders() {
        nextFile_ = example("fish-links.dxm");
        window_->linksCommand();
        idle();
        loadFish();
        nextFile_ = example("fish-sliders.dxm");
        window_->slidersCommand();
        idle();
    }
    std::string write(const char* name, const std::string& text) {
        const std::string path = settings_.path(name).toStdString();
        std::ofstream(path) << text;
        return path;
    }
    PlotWindows& plots() { return window_->plotWindows(); }
    // Closes the main window, its question about the report's unsaved results answered Discard.
    void closeMain() {
        ModalAnswers answers({vek::uitest::PressButton(QMessageBox::Discard)});
        window_->close();
        EXPECT_EQ(answers.answered(), 1);
    }
    // The plot computations run on the main window's worker: wait for them.
    void click(const char* button) {
        window_->findChild<QPushButton*>(button)->click();
        idle();
    }
    void idle() { window_->waitUntilIdle(); }
    QAction* item(QWidget* w, const QString& text) {
        for (QAction* a : w->findChildren<QAction*>())
            if (a->text() == text) return a;
        ADD_FAILURE() << "no item " << text.toStdString();
        return nullptr;
    }

    TempSettings settings_;
    std::unique_ptr<MainWindow> window_;
    std::optional<std::string> nextFile_;
    vek::uitest::PromptAnswers prompts_{
        [this](const vek::ui::FilePrompt&) { return nextFile_ ? QString::fromStdString(*nextFile_) : QString(); }};
};

TEST_F(PlotWindowsTest, PlotButtonsOpenOneSpecimenWindowAndSwitchIt) {
    loadFish();
    click("PlotDataButton");
    SpecimenWindow* w = plots().specimen();
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->windowTitle(), "Plot specimens");
    EXPECT_EQ(w->findChild<QLabel*>("PlotLabel")->text(), "Plot specimen:");
    EXPECT_TRUE(w->specimenSpin()->isVisible());
    EXPECT_EQ(w->specimenSpin()->maximum(), 30);
    w->specimenSpin()->setValue(7);
    idle();
    EXPECT_EQ(w->form(), 7);

    click("PlotRefButton");
    EXPECT_EQ(plots().specimen(), w);  // the same window
    EXPECT_EQ(w->form(), 0);
    EXPECT_EQ(w->findChild<QLabel*>("PlotLabel")->text(), "Reference");
    EXPECT_FALSE(w->specimenSpin()->isVisible());
    // Landmarks, unmapped: twenty dots.
    vek::RecordingCanvas c;
    w->draw(c, 400, 300);
    EXPECT_EQ(c.OpsOf(vek::CanvasOp::Ellipse).size(), 20u);
}

TEST_F(PlotWindowsTest, PlotSurroundFollowsTheWindowStyle) {
    loadFish();
    click("PlotRefButton");
    SpecimenWindow* w = plots().specimen();
    w->resize(500, 400);
    w->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(w));
    for (const QString& style : {QString("Midnight Graphite"), QString(vek::ui::kDefaultStyleName)}) {
        SCOPED_TRACE(style.toStdString());
        vek::ui::ApplyStyle(style);
        // Lets the events that follow a style change reach the widgets before the plot area is
        // rendered.
        QApplication::processEvents();
        const QImage shot = w->plotArea()->grab().toImage();
        // The corners lie outside the centred plot rectangle.
        const QColor face = vek::ui::StylePalette(style).color(QPalette::Window);
        // The positions come from the image and not from the widget, since a grabbed image has
        // more pixels than the widget has units when the screen's pixel ratio is above 1.
        for (QPoint at : {QPoint(1, 1), QPoint(1, shot.height() - 2), QPoint(shot.width() - 2, shot.height() - 2)})
            EXPECT_EQ(QColor(shot.pixel(at)), face) << at.x() << ", " << at.y();
    }
    // The style belongs to the whole application, so it would carry over into the tests that run
    // later in this process.
    vek::ui::ApplyStyle(vek::ui::kDefaultStyleName);
}

TEST_F(PlotWindowsTest, SpinBoxIsHiddenWithOneSpecimen) {
    load(example("fish-reference.vek"), write(
                                            "one.vek", "LM=20\n" + [] {
                                                std::ifstream in(example("fish-reference.vek"));
                                                std::string line, body;
                                                std::getline(in, line);
                                                while (std::getline(in, line))
                                                    if (!line.empty() && line[0] != 'L') body += line + "\n";
                                                return body;
                                            }()));
    ASSERT_EQ(window_->state().nSpec, 1);
    click("PlotDataButton");
    EXPECT_EQ(plots().specimen()->findChild<QLabel*>("PlotLabel")->text(), "Plot specimen:");
    EXPECT_FALSE(plots().specimen()->specimenSpin()->isVisible());
}

TEST_F(PlotWindowsTest, SplineWindowDisablesDistanceItemAndSameFormsDrawARegularGrid) {
    loadFish();
    // Fetched before the spline window opens, so the same action can be watched through the
    // window's whole life: off while it is open, on again once it is gone.
    QAction* distances = item(window_.get(), "Compute distance mxs.");
    click("SplinesButton");
    SplineWindow* s = plots().spline();
    ASSERT_NE(s, nullptr);
    EXPECT_FALSE(distances->isEnabled());
    EXPECT_TRUE(s->partialWarpButton()->isEnabled());
    EXPECT_TRUE(s->energyLabel()->text().startsWith("Energy = 0.0"));
    EXPECT_TRUE(s->energyLabel()->text().contains("d²"));

    // Mapping a form onto itself bends nothing, so the energy is zero, there are no partial warps
    // to show and the grid has to stay regular.
    s->secondSpin()->setValue(0);  // reference to reference
    idle();
    EXPECT_FALSE(s->partialWarpButton()->isEnabled());
    // Eighteen characters are "Energy = " (9), "0.00000" (7) and two blanks, so the comparison
    // ends before the distance that follows.
    EXPECT_EQ(s->energyLabel()->text().toStdString().substr(0, 18), "Energy = 0.00000  ");
    vek::RecordingCanvas c;
    s->draw(c, 500, 400);
    int gridLines = 0;
    for (const vek::Polyline& line : c.Polylines()) {
        // The grid is told from the other lines by its pen colour, so the comparison uses the
        // options the window draws with.
        if (line.pen.color != window_->plotOptions().PlotSplineOp.GridColor) continue;
        ++gridLines;
        bool straight = true;
        // A point passes if it shares x or y with the first point of its line. For (3,0), (3,5),
        // (3,9) that is x = 3 throughout; a bent line has some point that shares neither.
        for (const auto& p : line.points)
            straight = straight && (p.x == line.points.front().x || p.y == line.points.front().y);
        EXPECT_TRUE(straight);
    }
    // Without a minimum count the loop would pass even if no grid had been drawn.
    EXPECT_GT(gridLines, 4);

    s->close();
    // Closing only schedules the deletion. The item's return and the null pointer checked next are
    // seen once it has been carried out.
    vek::uitest::FlushDeletes();
    EXPECT_TRUE(distances->isEnabled());
    EXPECT_EQ(plots().spline(), nullptr);
}

// In the files written here the last two landmarks are 0.0001 apart in the reference and 3 apart
// in the target, a stretch by a factor of 30000 over a tiny distance.
TEST_F(PlotWindowsTest, LargeEnergiesKeepTheirLastDigitsInView) {
    // Two landmarks almost on one another in the reference and apart in the
    // target: a bending energy of many digits.
    load(write("refE.vek", "LM=6\n0 0\n10 0\n10 10\n0 10\n5 5\n5.0001 5\n"),
         write("dataE.vek", "LM=6\n0 0\n10 0\n10 10\n0 10\n5 5\n5 8\n"));
    click("SplinesButton");
    SplineWindow* s = plots().spline();
    ASSERT_NE(s, nullptr);
    s->secondSpin()->setValue(1);
    idle();
    // Gives the layout a chance to react to the longer text before any geometry is read.
    QCoreApplication::processEvents();
    QLabel* label = s->energyLabel();
    const QString text = label->text();
    ASSERT_TRUE(text.startsWith("Energy = "));
    // Width of a text with ordinary numbers in the label's own font. The check after it requires
    // the present text to be wider, so that the fit tested below is not met by a label of the
    // usual size.
    const int usual = label->fontMetrics().horizontalAdvance(QString::fromUtf8("Energy = 0.00000    d² = 0.00000"));
    ASSERT_GT(label->fontMetrics().horizontalAdvance(text), usual) << text.toStdString();
    // The whole text fits the label, and the label ends before the button.
    EXPECT_GE(label->contentsRect().width(), label->fontMetrics().horizontalAdvance(text)) << text.toStdString();
    EXPECT_LT(label->geometry().right(), s->partialWarpButton()->geometry().left());
    s->close();
}

TEST_F(PlotWindowsTest, PartialWarpsOfFourLandmarks) {
    load(write("ref4.vek", "LM=4\n0 0\n10 0\n10 10\n0 10\n"),
         write("data4.vek", "LM=4\n0 0\n11 1\n10 12\n-1 9\nLM=4\n1 0\n10 -1\n9 10\n0 11\n"));
    click("SplinesButton");
    plots().spline()->partialWarpButton()->click();
    idle();
    PartialWarpsWindow* p = plots().partial();
    ASSERT_NE(p, nullptr);
    const std::vector<std::string> want = {"Affine", "Non-affine", "1"};
    EXPECT_EQ(p->selection().Items(), want);
    EXPECT_EQ(p->itemEdit()->text(), "Affine");
    for (int i = 0; i < 4; ++i) {
        p->stepItem(+1);
        idle();
    }
    EXPECT_EQ(p->pwNo(), 3);  // the up button stops at the last item
    EXPECT_EQ(p->itemEdit()->text(), "1");
    EXPECT_TRUE(p->findChild<QLabel*>("lambdaLabel")->isVisibleTo(p));
    // The values carry the weighting factor: the caption and the window say so (two specimens: c = 2).
    // The caption names the forms by number and ID, as the command line's.
    EXPECT_EQ(p->printCaption(),
              "Partial warps: 1 for the spline from 0 (Ref) to 1 (0), weighted by c = 2 (the number of specimens, 2 "
              "for one)");
    EXPECT_EQ(p->weightingLabel()->text(), "Weighted by c = 2 (the number of specimens, 2 for one)");
    p->stepItem(-5);
    idle();
    EXPECT_EQ(p->pwNo(), 3);

    // The spline window closes the partial warps window when it recomputes.
    QPointer<PartialWarpsWindow> guard(p);
    plots().spline()->secondSpin()->setValue(2);
    idle();
    vek::uitest::FlushDeletes();
    EXPECT_TRUE(guard.isNull());
    EXPECT_FALSE(plots().partial());
}

TEST_F(PlotWindowsTest, DefaultsEraseTheSectionAndTheClosingSaveWritesItBack) {
    loadFish();
    click("PlotRefButton");
    click("PrinWarpsButton");
    vek::PlotOptionsSet& ws = window_->plotOptions();
    ws.PlotSpecimensOp.radius = 8;
    ws.PlotPrinWarpsOp.nX = 33;
    ws.Save(window_->settings());
    ASSERT_NE(section(settings_.contents(), "PlotPrinWarpsOp").find("nX=33"), std::string::npos);

    plots().principal()->openOptions();
    auto* nX = plots().principal()->optionsDialog()->findChild<QSpinBox*>("nXspin");
    EXPECT_EQ(nX->value(), 33);
    item(plots().principal(), "&Defaults")->trigger();
    idle();
    EXPECT_EQ(section(settings_.contents(), "PlotPrinWarpsOp"), "");
    EXPECT_EQ(ws.PlotPrinWarpsOp.nX, 10);
    EXPECT_EQ(nX->value(), 10);  // the open dialog is refilled
    item(plots().specimen(), "Defaults")->trigger();
    idle();
    EXPECT_EQ(ws.PlotSpecimensOp.radius, 3);

    closeMain();
    const std::string ini = settings_.contents();
    EXPECT_NE(section(ini, "PlotPrinWarpsOp").find("nX=10"), std::string::npos) << ini;
    const std::string specimen = section(ini, "PlotSpecimensOp");
    EXPECT_NE(specimen.find("Radius=3"), std::string::npos) << ini;
    EXPECT_NE(specimen.find("Image="), std::string::npos);
    EXPECT_EQ(specimen.find("Grid"), std::string::npos);
    EXPECT_EQ(specimen.find("Vectors"), std::string::npos);
}

TEST_F(PlotWindowsTest, PrincipalWarpsStartAtWarpOneAndFollowTheScaleBar) {
    loadFish();
    click("PrinWarpsButton");
    PrincipalWarpsWindow* p = plots().principal();
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->warpSpin()->maximum(), 17);
    EXPECT_TRUE(p->warpSpin()->isVisible());
    p->warpSpin()->setValue(4);
    idle();
    EXPECT_TRUE(p->findChild<QLabel*>("EigenvalueLabel")->text().startsWith("[4] = "));
    // A right-button click on the plot opens the dialog.
    QTest::mouseClick(p->plotArea(), Qt::RightButton);
    ASSERT_NE(p->optionsDialog(), nullptr);
    EXPECT_EQ(p->optionsDialog()->findChild<QScrollBar*>("ScaleScroll")->value(), 250);
    p->optionsDialog()->findChild<QScrollBar*>("ScaleScroll")->setValue(100);
    idle();
    EXPECT_DOUBLE_EQ(p->scale(), 0.2);
    // Scale 0: the reference undeformed over a regular grid.
    p->optionsDialog()->findChild<QScrollBar*>("ScaleScroll")->setValue(0);
    idle();
    vek::RecordingCanvas c;
    p->draw(c, 400, 300);
    for (const vek::Polyline& line : c.Polylines())
        if (line.pen.color == window_->plotOptions().PlotPrinWarpsOp.GridColor) {
            for (const auto& q : line.points) EXPECT_TRUE(q.x == line.points.front().x || q.y == line.points.front().y);
        }
    // Vector mode switches the open dialog's layout.
    item(p, "Vector mode")->trigger();
    idle();
    EXPECT_TRUE(p->optionsDialog()->vectorLayout());

    click("PrinWarpsButton");  // opened again: warp 1 at scale 0.5
    EXPECT_EQ(p->warpNo(), 1);
    EXPECT_EQ(p->warpSpin()->value(), 1);
    EXPECT_DOUBLE_EQ(p->scale(), 0.5);
    p->close();
    vek::uitest::FlushDeletes();
    EXPECT_TRUE(window_->plotOptions().PlotPrinWarpsOp.Vectors);  // stored at close
}

// The page of a printed PDF rasterised at 100 pixels an inch.
QImage pageAt100(const QString& pdf) {
    // With -singlefile the tool adds no page number, so "a.pdf" becomes "a.pdf-100.png". The call
    // blocks until the tool has ended; if that fails the image is null, which callers have to
    // check.
    QProcess::execute("pdftoppm", {"-png", "-r", "100", "-f", "1", "-l", "1", "-singlefile", pdf, pdf + "-100"});
    return QImage(pdf + "-100.png");
}

TEST_F(PlotWindowsTest, PrincipalWarpArrowsFollowTheVectorModeOfTheOpenWindow) {
    loadFish();
    click("PrinWarpsButton");
    PrincipalWarpsWindow* p = plots().principal();
    ASSERT_NE(p, nullptr);
    // The comparison needs a first opening in grid mode, since the later steps assume that one
    // toggle leads to arrows and the next one back.
    ASSERT_FALSE(window_->plotOptions().PlotPrinWarpsOp.Vectors);
    // Captures p by reference because p is set to the reopened window further down, and the same
    // lambda must then draw that one.
    auto picture = [&p] {
        vek::RecordingCanvas c;
        p->draw(c, 400, 300);
        return geometry(c);
    };
    const auto grid = picture();
    // Toggled while open: the warp is recomputed for arrows at once...
    item(p, "Vector mode")->trigger();
    idle();
    const auto toggled = picture();
    EXPECT_NE(toggled, grid);
    // ... and looks as it does when the window opens in vector mode.
    p->close();
    // The old window has to be gone, so that the next click builds a new one from the stored
    // options and does not reuse this one.
    vek::uitest::FlushDeletes();
    ASSERT_TRUE(window_->plotOptions().PlotPrinWarpsOp.Vectors);
    click("PrinWarpsButton");
    p = plots().principal();
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(picture(), toggled);
    // Back to the grid: the grid of the first opening.
    item(p, "Vector mode")->trigger();
    idle();
    EXPECT_EQ(picture(), grid);
}

TEST_F(PlotWindowsTest, SavePictureByExtension) {
    loadFish();
    click("SplinesButton");
    SplineWindow* s = plots().spline();
    s->resize(500, 420);
    s->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(s));
    struct Case {
        const char* name;
        const char* format;  // nullptr: refused
    };
    const Case cases[] = {{"picture.bmp", "bmp"}, {"PICTURE.BMP", "bmp"}, {"picture.png", "png"},
                          {"picture.svg", "svg"}, {"picture.pdf", "pdf"}, {"picture.xyz", nullptr}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = settings_.path(c.name).toStdString();
        const std::string format = c.format ? c.format : "";
        if (format == "pdf" || format == "svg") {
            EXPECT_TRUE(s->savePicture(path));
            std::ifstream in(path);
            const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
            if (format == "pdf") {
                EXPECT_EQ(text.substr(0, 4), "%PDF");
                // White paper around the plot: no band of the window's face colour.
                const QImage page = pageAt100(QString::fromStdString(path));
                ASSERT_FALSE(page.isNull());
                const QColor face = s->palette().color(QPalette::Window);
                int faced = 0;
                for (int y = 0; y < page.height(); ++y)
                    for (int x = 0; x < page.width(); ++x) faced += page.pixelColor(x, y) == face;
                EXPECT_LT(faced, page.width() * page.height() / 100) << face.name().toStdString();
            } else {
                const std::string box = "viewBox=\"0 0 " + std::to_string(s->plotExtent().x) + " " +
                                        std::to_string(s->plotExtent().y) + "\"";
                EXPECT_NE(text.find(box), std::string::npos) << box;
            }
            continue;
        }
        if (!c.format) {
            SeenBox seen;
            {
                ModalAnswers answers({RecordBox(seen)});
                EXPECT_FALSE(s->savePicture(path));
            }
            // The fixed text, then the choices.
            EXPECT_TRUE(seen.text.startsWith("Unsupported file type for pictures of screen\n"))
                << seen.text.toStdString();
            EXPECT_TRUE(seen.text.endsWith("use .png, .bmp, .svg or .pdf")) << seen.text.toStdString();
            EXPECT_FALSE(std::filesystem::exists(path));
            continue;
        }
        EXPECT_TRUE(s->savePicture(path));
        QImageReader reader(QString::fromStdString(path));
        EXPECT_EQ(reader.format().toStdString(), c.format);
        const QImage image = reader.read();
        // BMP and PNG alike: the plot extent at the screen's pixel ratio (2 under QT_SCALE_FACTOR=2).
        const qreal ratio = s->plotArea()->devicePixelRatioF();
        EXPECT_EQ(image.width(), qRound(s->plotExtent().x * ratio));
        EXPECT_EQ(image.height(), qRound(s->plotExtent().y * ratio));
    }
    EXPECT_EQ(window_->settings().ReadString("files", "directory", ""),
              QFileInfo(settings_.path("x")).absolutePath().toStdString());
}

TEST_F(PlotWindowsTest, CopyPutsSvgAndPictureOfThePlotExtent) {
    loadFish();
    click("PlotRefButton");
    SpecimenWindow* w = plots().specimen();
    w->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(w));
    std::unique_ptr<QMimeData> data(w->plotMimeData());
    ASSERT_TRUE(data->hasFormat("image/svg+xml"));
    EXPECT_TRUE(data->data("image/svg+xml").contains("<svg"));
    // As many pixels as a saved picture: the extent at the screen's pixel
    // ratio (2 under QT_SCALE_FACTOR=2, a test of its own).
    const QImage image = qvariant_cast<QImage>(data->imageData());
    const qreal ratio = w->plotArea()->devicePixelRatioF();
    EXPECT_EQ(image.width(), qRound(w->plotExtent().x * ratio));
    EXPECT_EQ(image.height(), qRound(w->plotExtent().y * ratio));
    const std::string png = settings_.path("copied.png").toStdString();
    ASSERT_TRUE(w->savePicture(png));
    EXPECT_EQ(QImage(QString::fromStdString(png)).size(), image.size());
}

// Green pixels of the first page of a PDF, and its text.
std::pair<int, std::string> pdfPage(const QString& pdf) {
    // Rasterises the first page only. If that fails the page is null and has no rows, so the green
    // count is 0.
    QProcess::execute("pdftoppm", {"-png", "-r", "96", "-f", "1", "-l", "1", "-singlefile", pdf, pdf + "-page"});
    const QImage page(pdf + "-page.png");
    int green = 0;
    for (int y = 0; y < page.height(); ++y)
        for (int x = 0; x < page.width(); ++x) {
            const QColor c = page.pixelColor(x, y);
            // A pixel counts when green clearly dominates: (0, 128, 0) does, white fails on red
            // and blue, and so does a pale green at the edge of a line. The truth value adds 0 or
            // 1.
            green += c.green() > 90 && c.red() < 80 && c.blue() < 80;
        }
    QProcess text;
    // The dash sends the text to standard output, which is read in one go after the process has
    // ended.
    text.start("pdftotext", {pdf, "-"});
    text.waitForFinished();
    return {green, text.readAllStandardOutput().toStdString()};
}

TEST_F(PlotWindowsTest, PrintedPageHasTheCaptionAndThePlotAsShown) {
    loadFish();
    click("SplinesButton");
    SplineWindow* s = plots().spline();
    std::map<bool, std::pair<int, std::string>> pages;
    for (const bool vectors : {false, true}) {
        s->setVectorMode(vectors);
        QPrinter printer(QPrinter::ScreenResolution);
        printer.setOutputFormat(QPrinter::PdfFormat);
        const QString pdf = settings_.path(vectors ? "vectors.pdf" : "grid.pdf");
        printer.setOutputFileName(pdf);
        s->printPlot(printer);
        pages[vectors] = pdfPage(pdf);
        EXPECT_NE(pages[vectors].second.find("Spline from 0 (mean form) to 1 (fish01)"), std::string::npos)
            << pages[vectors].second;
    }
    // Arrows at the landmarks only, the grid across the whole plot.
    EXPECT_GT(pages[true].first, 0);
    EXPECT_LT(pages[true].first * 2, pages[false].first);
}

TEST_F(PlotWindowsTest, PrintedPlotIsTheSameOnPaperAtAnyPrinterResolution) {
    loadFish();
    click("SplinesButton");
    SplineWindow* s = plots().spline();
    struct Ink {
        int pixels = 0;                                              // not white
        int left = 1 << 30, top = 1 << 30, right = -1, bottom = -1;  // their box above the caption
    };
    std::map<int, Ink> inks;
    QSize size;
    for (const int dpi : {150, 600}) {
        SCOPED_TRACE(dpi);
        QPrinter printer(QPrinter::HighResolution);
        printer.setResolution(dpi);
        printer.setOutputFormat(QPrinter::PdfFormat);
        const QString pdf = settings_.path(QString("page-%1.pdf").arg(dpi));
        printer.setOutputFileName(pdf);
        s->printPlot(printer);
        const QImage page = pageAt100(pdf);
        ASSERT_FALSE(page.isNull());
        size = page.size();
        Ink& ink = inks[dpi];
        // The caption stands in the bottom inch.
        for (int y = 0; y < page.height() - 100; ++y)
            for (int x = 0; x < page.width(); ++x) {
                if (page.pixelColor(x, y).lightness() > 235) continue;
                ++ink.pixels;
                ink.left = std::min(ink.left, x), ink.right = std::max(ink.right, x);
                ink.top = std::min(ink.top, y), ink.bottom = std::max(ink.bottom, y);
            }
        ASSERT_GT(ink.pixels, 0);
        // White paper around the plot, which stands centred across the page
        // and in the height above the caption.
        EXPECT_NEAR(ink.left, size.width() - 1 - ink.right, 0.02 * size.width());
        EXPECT_GT(ink.top, 0.1 * size.height()) << "centred, not pinned to the top";
    }
    // A pen of one screen pixel is 1/96 inch on any printer: the same ink.
    EXPECT_NEAR(inks[600].pixels, inks[150].pixels, 0.2 * inks[150].pixels);
    EXPECT_NEAR(inks[600].left, inks[150].left, 3);
    EXPECT_NEAR(inks[600].top, inks[150].top, 3);
}

// Close stays usable while the window computes: it stops the run, and the
// window goes once the run has stopped.
TEST_F(PlotWindowsTest, ClosingTheSplineWindowWhileItComputesStopsTheRunAndCloses) {
    loadFish();
    // The first spline computes the comparisons on the worker: the click returns
    // at once, and the command ends only when this thread handles its events.
    window_->findChild<QPushButton*>("SplinesButton")->click();
    QPointer<SplineWindow> s = plots().spline();
    ASSERT_TRUE(s);
    ASSERT_TRUE(window_->isRunning());
    EXPECT_TRUE(s->busy());
    EXPECT_FALSE(s->firstSpin()->isEnabled());
    QPushButton* close = s->findChild<QPushButton*>("CloseButton");
    ASSERT_NE(close, nullptr);
    EXPECT_TRUE(close->isEnabled());
    close->click();
    EXPECT_TRUE(vek::uitest::WaitUntil([&] { return !s || !s->isVisible(); }));
    idle();
    vek::uitest::FlushDeletes();
    EXPECT_FALSE(s);
    EXPECT_FALSE(window_->isRunning());
    // The main window's commands are back, and the window opens again.
    click("SplinesButton");
    ASSERT_NE(plots().spline(), nullptr);
    EXPECT_TRUE(plots().spline()->hasContent());
}

TEST_F(PlotWindowsTest, CancelledFirstSplineLeavesTheWindowEmptyAndUsable) {
    loadFish();
    window_->findChild<QPushButton*>("SplinesButton")->click();
    ASSERT_TRUE(window_->isRunning());
    window_->cancelCommand();
    idle();
    SplineWindow* s = plots().spline();
    EXPECT_FALSE(s->busy());
    // The small fish may finish before the worker reaches a progress point;
    // either way the window must show exactly what the command left.
    const bool cancelled = window_->state().status.message.rfind("Cancelled", 0) == 0;
    EXPECT_EQ(s->hasContent(), !cancelled);
    EXPECT_TRUE(s->firstSpin()->isEnabled());
    click("SplinesButton");
    EXPECT_TRUE(s->hasContent());
}

TEST_F(PlotWindowsTest, CancelledLaterSplineKeepsThePreviousPictureAndWorkspace) {
    // 150 landmarks: a spline step takes long enough to stop at its first progress point.
    load(write("ring-ref.vek", ring(1, 150)), write("ring.vek", ring(4, 150)));
    click("SplinesButton");
    SplineWindow* s = plots().spline();
    ASSERT_TRUE(s->hasContent());
    const vek::SessionState& w = window_->state();
    // After the first spline and after a later, completed step.
    for (int shown : {1, 2}) {
        SCOPED_TRACE(shown);
        ASSERT_EQ(s->secondSpin()->value(), shown);
        vek::RecordingCanvas before;
        s->draw(before, 400, 300);
        const QString energy = s->energyLabel()->text();
        const double splineEnergy = w.spline.SplineEnergy;
        const vek::Tcoords last = w.SplineTargetSpec->GetXY(150);

        // Cancelled as it starts: a loaded machine could otherwise let the
        // worker finish before the Cancel below reaches it.
        window_->cancelNextCommandAtStart();
        QTest::keyClick(s->secondSpin(), Qt::Key_Up);
        ASSERT_TRUE(window_->isRunning());
        window_->cancelCommand();
        idle();
        ASSERT_EQ(w.status.message.rfind("Cancelled", 0), 0u) << w.status.message;
        EXPECT_EQ(s->secondSpin()->value(), shown);
        EXPECT_EQ(w.TargetNo, shown);
        EXPECT_EQ(w.SplineRefNo, 0);
        EXPECT_TRUE(w.SplineReady);
        EXPECT_EQ(w.spline.SplineEnergy, splineEnergy);
        EXPECT_EQ(w.SplineTargetSpec->GetXY(150).x, last.x);
        EXPECT_EQ(w.SplineTargetSpec->GetXY(150).y, last.y);
        EXPECT_EQ(s->energyLabel()->text(), energy);
        EXPECT_TRUE(s->hasContent());
        EXPECT_TRUE(s->secondSpin()->isEnabled());
        vek::RecordingCanvas after;
        s->draw(after, 400, 300);
        EXPECT_EQ(geometry(after), geometry(before));

        // The next step runs to its end and shows the new spline.
        QTest::keyClick(s->secondSpin(), Qt::Key_Up);
        idle();
        EXPECT_EQ(w.TargetNo, shown + 1);
        EXPECT_NE(s->energyLabel()->text(), energy);
        vek::RecordingCanvas next;
        s->draw(next, 400, 300);
        EXPECT_NE(geometry(next), geometry(before));
    }
}

TEST_F(PlotWindowsTest, ControlsOfEveryPlotWindowAreOffWhileACommandRuns) {
    loadFish();
    click("PlotDataButton");
    click("SplinesButton");
    click("PrinWarpsButton");
    SpecimenWindow* specimen = plots().specimen();
    QPointer<PrincipalWarpsWindow> principal = plots().principal();
    ASSERT_NE(specimen, nullptr);
    ASSERT_NE(principal, nullptr);
    specimen->openOptions();
    ASSERT_NE(specimen->optionsDialog(), nullptr);
    const vek::SessionState& w = window_->state();
    ASSERT_EQ(w.TargetNo, 1);
    // A spline on the worker: the command ends only when this thread handles
    // its events again.
    QTest::keyClick(plots().spline()->secondSpin(), Qt::Key_Up);
    ASSERT_TRUE(window_->isRunning());
    ASSERT_FALSE(principal.isNull());  // a spline keeps it open
    const int warp = principal->warpSpin()->value();
    struct Control {
        const char* name;
        QWidget* widget;
    } controls[] = {{"specimen spin box", specimen->specimenSpin()},
                    {"specimen options", specimen->optionsDialog()},
                    {"principal warp spin box", principal->warpSpin()},
                    {"principal warps menu", principal->menuBar()}};
    for (const Control& c : controls) EXPECT_FALSE(c.widget->isEnabled()) << c.name;
    QTest::keyClick(specimen->specimenSpin(), Qt::Key_Up);
    QTest::keyClick(principal->warpSpin(), Qt::Key_Up);
    QTest::mouseClick(principal->plotArea(), Qt::RightButton);  // its options stay closed
    EXPECT_EQ(principal->optionsDialog(), nullptr);
    // The copy key draws nothing from the workspace the worker uses.
    QApplication::clipboard()->clear();
    QApplication::setActiveWindow(principal);
    QTest::keySequence(principal, QKeySequence::Copy);
    const QMimeData* copied = QApplication::clipboard()->mimeData();
    EXPECT_TRUE(!copied || !copied->hasImage());
    EXPECT_EQ(specimen->specimenSpin()->value(), 1);
    EXPECT_EQ(principal->warpSpin()->value(), warp);
    EXPECT_EQ(w.TargetNo, 1);  // the spline's second form, read by the worker
    idle();
    for (const Control& c : controls) EXPECT_TRUE(c.widget->isEnabled()) << c.name;
    QApplication::setActiveWindow(principal);
    QTest::keySequence(principal, QKeySequence::Copy);
    copied = QApplication::clipboard()->mimeData();
    EXPECT_TRUE(copied && copied->hasImage());
    QTest::mouseClick(principal->plotArea(), Qt::RightButton);
    EXPECT_NE(principal->optionsDialog(), nullptr);
    EXPECT_TRUE(w.SplineReady);
    EXPECT_EQ(w.TargetNo, 2);
    QTest::keyClick(specimen->specimenSpin(), Qt::Key_Up);
    idle();
    EXPECT_EQ(specimen->form(), 2);
    EXPECT_EQ(w.TargetNo, 2);  // the spline's, which the specimen window leaves alone
}

// The items of one menu of the bar, by its title; a submenu as "title > item, item".
QStringList menuItems(QMainWindow* w, const QString& title) {
    const auto itemsOf = [](const QMenu* m, auto& self) -> QStringList {
        QStringList out;
        for (QAction* a : m->actions()) {
            if (a->isSeparator()) continue;
            if (a->menu())
                out << a->text() + " > " + self(a->menu(), self).join(", ");
            else
                out << a->text();
        }
        return out;
    };
    for (QAction* a : w->menuBar()->actions())
        if (a->text() == title) return itemsOf(a->menu(), itemsOf);
    return {};
}

TEST_F(PlotWindowsTest, MenusHoldTheirItemsInOrder) {
    loadFish();
    click("PlotRefButton");
    click("SplinesButton");
    // The partial warps window is reached only through the spline window, so that one has to be
    // open first.
    plots().spline()->partialWarpButton()->click();
    idle();
    click("PrinWarpsButton");
    // The expected texts include the ampersands, which differ from window to window. The pointers
    // are read when the table is built, so all four windows must be open by then.
    const struct {
        QMainWindow* window;
        QStringList file, options;
    } cases[] = {
        {plots().specimen(),
         {"Save plot...", "&View report...", "&Print...", "E&xit"},
         {"Plot options...", "Defaults", "Show links"}},
        {plots().spline(),
         {"&View report...", "&Save > Plot..., Procrustes distance, Geodesic distance", "&Print plot", "E&xit"},
         {"Plot options", "Defaults", "Vector mode", "Scale factor > 1, 2, 3, 4, 5, 10, 20, 30, 50", "Show links"}},
        {plots().partial(),
         {"Save > Plot..., Weight matrix...", "&View report...", "&Print plot...", "E&xit"},
         {"&Plot options...", "Defaults", "Sort by > Eigenvalue, Energy, Magnitude", "Vector mode", "Show links"}},
        {plots().principal(),
         {"Save > Plot..., Principal warps, Principal values", "&View report...", "&Print plot", "E&xit"},
         {"&Plot options...", "&Defaults", "Vector mode", "Show links"}},
    };
    for (const auto& c : cases) {
        // Stops before the title of a missing window is read.
        ASSERT_NE(c.window, nullptr);
        SCOPED_TRACE(c.window->windowTitle().toStdString());
        EXPECT_EQ(menuItems(c.window, "&File"), c.file);
        EXPECT_EQ(menuItems(c.window, "&Options"), c.options);
        EXPECT_EQ(menuItems(c.window, "&Edit"), QStringList{"&Copy as metafile"});
        EXPECT_EQ(menuItems(c.window, "&Help"), (QStringList{"&Contents", "Search &topic...", "&About..."}));
    }
}

TEST_F(PlotWindowsTest, ClosingTheMainWindowClosesThePlotWindowsAndSavesTheirPlacement) {
    loadFish();
    click("PlotRefButton");
    click("SplinesButton");
    click("PrinWarpsButton");
    closeMain();
    vek::uitest::FlushDeletes();
    const std::string winPos = section(settings_.contents(), "WinPos");
    for (const char* name : {"vekpF", "veksF", "vekPlF"}) {
        EXPECT_NE(winPos.find(name), std::string::npos) << name;
        EXPECT_FALSE(FormExists(name)) << name;
    }
}

}  // namespace

namespace {

TEST_F(PlotWindowsTest, PictureErrorsAreShownOnceAndTheWindowStaysUsable) {
    QImage picture(40, 30, QImage::Format_RGB32);
    picture.fill(Qt::blue);
    picture.save(settings_.path("fish.png"));
    const std::string shape = "LM=4\n5 5\n35 5\n35 25\n5 25\nIMAGE=fish.png\n";
    load(write("pictured.vek", shape), "");
    window_->plotOptions().PlotSpecimensOp.ShowImage = true;
    click("PlotRefButton");
    SpecimenWindow* w = plots().specimen();
    vek::RecordingCanvas c;
    w->markFrameChanged();
    w->draw(c, 200, 150);
    EXPECT_EQ(c.OpsOf(vek::CanvasOp::Picture).size(), 1u);  // the picture, from beside the landmark file

    load(write("missing.vek", "LM=4\n5 5\n35 5\n35 25\n5 25\nIMAGE=nowhere.png\n"), "");
    click("PlotRefButton");
    w = plots().specimen();
    SeenBox seen;
    {
        ModalAnswers answers({RecordBox(seen)});
        w->show();
        w->plotArea()->repaint();
        EXPECT_TRUE(vek::uitest::WaitUntil([&] { return answers.answered() == 1; }));
        w->plotArea()->repaint();  // drawn blank, not reported again: a second box would come now
        QCoreApplication::processEvents();
        EXPECT_EQ(answers.answered(), 1);
    }
    EXPECT_NE(seen.text.indexOf("nowhere.png"), -1) << seen.text.toStdString();
    // Without the picture the same window draws again.
    window_->plotOptions().PlotSpecimensOp.ShowImage = false;
    item(w, "Show links")->trigger();
    w->plotArea()->repaint();
    EXPECT_GT(w->plotExtent().x, 0);
}

TEST_F(PlotWindowsTest, ClosingAWindowWhileAnotherComputesIsHarmless) {
    loadFish();
    click("PlotRefButton");
    click("PrinWarpsButton");
    QPointer<QWidget> specimen(plots().specimen()), principal(plots().principal());
    // Handled as soon as the window's thread is free again.
    QTimer::singleShot(0, window_.get(), [&] {
        // The timer fires while the click below is waiting, as that wait handles events. The
        // lambda refers to local variables, so it must have run before the test returns.
        if (specimen) specimen->close();
        if (principal) principal->close();
    });
    click("SplinesButton");
    // Handles the timer here at the latest, should the wait have ended before it fired.
    QCoreApplication::processEvents();
    vek::uitest::FlushDeletes();
    EXPECT_TRUE(specimen.isNull());
    EXPECT_TRUE(principal.isNull());
    ASSERT_NE(plots().spline(), nullptr);
    // Losing the other windows must not disturb the command, which finishes with a usable spline.
    EXPECT_TRUE(window_->state().SplineReady);
    click("PlotRefButton");  // opens anew
    EXPECT_NE(plots().specimen(), nullptr);
}

}  // namespace

namespace {

TEST_F(PlotWindowsTest, MatrixSaveItemsWriteTheirFiles) {
    loadFish();
    click("SplinesButton");
    // Without "Compute distance mxs." there is no matrix of pairs to save.
    EXPECT_FALSE(item(plots().spline(), "Procrustes distance")->isEnabled());
    EXPECT_FALSE(item(plots().spline(), "Geodesic distance")->isEnabled());

    click("PrinWarpsButton");
    nextFile_ = settings_.path("values.dxm").toStdString();
    item(plots().principal(), "Principal values")->trigger();
    std::ifstream values(*nextFile_);
    std::vector<std::string> lines;
    for (std::string line; std::getline(values, line);) lines.push_back(line);
    ASSERT_EQ(lines.size(), 3u + 17u);
    EXPECT_EQ(lines[2], "1 17 1 0");
    EXPECT_GT(std::stod(lines[3]), std::stod(lines[19]));  // the largest first

    nextFile_ = settings_.path("warps.dxm").toStdString();
    item(plots().principal(), "Principal warps")->trigger();
    EXPECT_TRUE(std::filesystem::exists(*nextFile_));

    // A file that cannot be written is reported, with the cursor restored before the box.
    nextFile_ = settings_.path("missing/warps.dxm").toStdString();
    SeenBox seen;
    int depthAtBox = -1;
    {
        ModalAnswers answers({[&](QWidget* box) {
            depthAtBox = BusyCursorDepth();
            RecordBox(seen)(box);
        }});
        item(plots().principal(), "Principal warps")->trigger();
        EXPECT_EQ(answers.answered(), 1);
    }
    EXPECT_TRUE(seen.text.startsWith("Cannot create file " + QString::fromStdString(*nextFile_)))
        << seen.text.toStdString();
    EXPECT_EQ(depthAtBox, 0);
    EXPECT_EQ(BusyCursorDepth(), 0);

    // Never over a loaded input: a copy of the data, loaded, then chosen as
    // the file for the warps.
    const std::string data = write("data-copy.vek", "");
    std::filesystem::copy_file(example("fish.vek"), data, std::filesystem::copy_options::overwrite_existing);
    nextFile_ = data;
    window_->dataCommand();
    idle();
    click("PrinWarpsButton");
    const std::uintmax_t size = std::filesystem::file_size(data);
    SeenBox refused;
    {
        ModalAnswers answers({RecordBox(refused)});
        item(plots().principal(), "Principal warps")->trigger();
        EXPECT_EQ(answers.answered(), 1);
    }
    EXPECT_NE(refused.text.indexOf("is the data file loaded now"), -1) << refused.text.toStdString();
    EXPECT_EQ(std::filesystem::file_size(data), size);
}

// The report of a desktop session, compared byte for byte with the one kept
// in tests/data/reports (written by the program before its analyses and
// report writing were reorganised). VEK_WRITE_REPORTS=1 writes it anew.
TEST_F(PlotWindowsTest, ReportOfASessionIsTheKeptOne) {
    loadFishWithLinksAndSliders();
    click("SplinesButton");
    plots().spline()->secondSpin()->setValue(4);
    idle();
    plots().spline()->partialWarpButton()->click();
    idle();
    plots().partial()->stepItem(+1);
    idle();
    click("PrinWarpsButton");
    plots().spline()->firstSpin()->setValue(2);
    idle();
    // Consensus mode: the data file again, now with the GPA.
    item(window_.get(), "Compute reference")->trigger();
    idle();
    nextFile_ = example("fish.vek");
    window_->dataCommand();
    idle();
    click("SplinesButton");

    // From the first result on: the header holds the date and time.
    std::string report = window_->reportWindow()->editor()->toPlainText().toStdString();
    report = report.substr(report.find("Links read from file"));
    const std::string examples = VEK_EXAMPLES;
    for (std::size_t at = report.find(examples); at != std::string::npos; at = report.find(examples, at))
        report.replace(at, examples.size(), "<examples>");
    const std::string kept = std::string(VEK_TEST_DATA) + "/reports/desktop-session.txt";
    if (std::getenv("VEK_WRITE_REPORTS")) {
        std::ofstream(kept, std::ios::binary) << report;
        GTEST_SKIP() << "report written to " << kept;
    }
    std::ifstream in(kept, std::ios::binary);
    ASSERT_TRUE(in) << kept;
    std::ostringstream want;
    want << in.rdbuf();
    EXPECT_EQ(report, want.str());
}

// A command works on a copy of the session: while it runs, every open plot
// window paints again and again exactly what it showed before, from the
// state the window thread sees, which stays as it was until the command has
// ended. Two commands: a spline step (the partial warps window closes for
// it), then the partial warps window's own step with all four windows open.
TEST_F(PlotWindowsTest, WindowsPaintWhatWasCommittedWhileACommandRuns) {
    // 600 landmarks: a spline step takes long enough to paint the four windows many times.
    load(write("ring-ref.vek", ring(1, 600)), write("ring.vek", ring(3, 600)));
    click("PlotDataButton");
    click("SplinesButton");
    click("PrinWarpsButton");
    plots().spline()->partialWarpButton()->click();
    idle();
    const vek::SessionState& w = window_->state();

    const auto paintsWhileRunning = [&](const std::function<void()>& start) {
        std::vector<QPointer<PlotWindow>> open;
        for (PlotWindow* p : std::initializer_list<PlotWindow*>{plots().specimen(), plots().spline(),
                                                                plots().principal(), plots().partial()})
            if (p) open.push_back(p);
        std::vector<QImage> before;
        for (PlotWindow* p : open) before.push_back(p->plotArea()->grab().toImage());
        const void* slidTarget = w.SplineTargetSpec.get();
        const void* warps = w.spline.PrinWarps.get();
        const int target = w.TargetNo;
        start();
        int rounds = 0;
        while (window_->isRunning()) {
            for (std::size_t k = 0; k < open.size(); ++k) {
                if (open[k] && open[k]->isVisible()) {
                    EXPECT_EQ(open[k]->plotArea()->grab().toImage(), before[k]) << open[k]->objectName().toStdString();
                }
            }
            EXPECT_EQ(w.SplineTargetSpec.get(), slidTarget);
            EXPECT_EQ(w.spline.PrinWarps.get(), warps);
            EXPECT_EQ(w.TargetNo, target);
            ++rounds;
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        }
        idle();
        return rounds;
    };

    // The partial warps window shows its spline until the new one is in place (then it closes).
    const int stepRounds = paintsWhileRunning([&] { plots().spline()->secondSpin()->setValue(2); });
    EXPECT_GE(stepRounds, 2);
    EXPECT_EQ(w.TargetNo, 2);
    ASSERT_TRUE(plots().spline()->hasContent());
    vek::uitest::FlushDeletes();
    EXPECT_EQ(plots().partial(), nullptr);

    plots().spline()->partialWarpButton()->click();
    idle();
    ASSERT_NE(plots().partial(), nullptr);
    const std::string before = plots().partial()->itemEdit()->text().toStdString();
    const int warpRounds = paintsWhileRunning([&] { plots().partial()->stepItem(+1); });
    EXPECT_GE(warpRounds, 1);
    EXPECT_NE(plots().partial()->itemEdit()->text().toStdString(), before);
}

// The sliders, "Slide semilandmarks" and the slide method recompute an open
// spline with the settings just chosen.
TEST_F(PlotWindowsTest, SlidingSettingsRecomputeTheOpenSplineWithTheNewSettings) {
    loadFish();
    click("SplinesButton");
    SplineWindow* s = plots().spline();
    const QString unslid = s->energyLabel()->text();
    const auto lastLines = [this](int count) {
        const QStringList lines = window_->reportWindow()->editor()->toPlainText().split('\n');
        return lines.mid(std::max(0, static_cast<int>(lines.size()) - count)).join('|').toStdString();
    };
    nextFile_ = example("fish-sliders.dxm");
    window_->slidersCommand();
    idle();
    EXPECT_NE(lastLines(6).find("Reference = 0, target = 1|Sliding method = 2"), std::string::npos) << lastLines(6);
    EXPECT_NE(s->energyLabel()->text(), unslid);

    item(window_.get(), "Slide semilandmarks")->trigger();
    idle();
    EXPECT_FALSE(item(window_.get(), "Slide semilandmarks")->isChecked());
    EXPECT_EQ(s->energyLabel()->text(), unslid);
    EXPECT_EQ(lastLines(2).find("Sliding method"), std::string::npos) << lastLines(2);

    item(window_.get(), "Adjacent - min BE")->trigger();
    idle();
    EXPECT_EQ(s->energyLabel()->text(), unslid);  // still not sliding
    item(window_.get(), "Slide semilandmarks")->trigger();
    idle();
    EXPECT_NE(lastLines(6).find("Sliding method = 4"), std::string::npos) << lastLines(6);

    // Cancelling the sliders dialog keeps them; "Remove sliders" drops them and the sliding.
    const QString slid = s->energyLabel()->text();
    nextFile_ = std::nullopt;
    window_->slidersCommand();
    idle();
    EXPECT_TRUE(item(window_.get(), "Slide semilandmarks")->isEnabled());
    EXPECT_EQ(s->energyLabel()->text(), slid);
    item(window_.get(), "Remove sliders")->trigger();
    idle();
    EXPECT_FALSE(item(window_.get(), "Slide semilandmarks")->isEnabled());
    EXPECT_EQ(s->energyLabel()->text(), unslid);
}

}  // namespace

namespace {

// What the workspace holds, by identity: a load that did not happen leaves
// every part the very same object.
struct Held {
    const void *reference, *data, *links, *sliders, *warps;
    int first, second;
    bool operator==(const Held&) const = default;
};
Held held(const vek::SessionState& s, SplineWindow* spline) {
    return {s.RefSpecimen.get(),
            s.DataList.get(),
            s.links.LinksMx.get(),
            s.links.SlidersMx.get(),
            s.ref.RefPrinWarps.get(),
            spline ? spline->firstSpin()->value() : -1,
            spline ? spline->secondSpin()->value() : -1};
}

// Esc in each load dialog, and a load that fails, keep the reference, the
// data, the links and sliders, the windows and the spline's pair.
TEST_F(PlotWindowsTest, ACancelledOrFailedLoadKeepsTheWorkAndItsWindows) {
    loadFishWithLinksAndSliders();
    click("PlotDataButton");
    click("SplinesButton");
    plots().spline()->secondSpin()->setValue(5);
    idle();
    click("PrinWarpsButton");
    plots().spline()->partialWarpButton()->click();
    idle();
    QPointer<PlotWindow> windows[] = {plots().specimen(), plots().spline(), plots().principal(), plots().partial()};
    for (const auto& w : windows) ASSERT_TRUE(w);
    const Held before = held(window_->state(), plots().spline());
    ASSERT_EQ(before.second, 5);
    const std::string report = window_->reportWindow()->editor()->toPlainText().toStdString();

    const std::string text = write("text.vek", "just some text\nmore text\n");
    const std::string four = write("four.vek", "LM=4\n0 0\n1 0\n1 1\n0 1\n");
    const std::string wide = write("wide.dxm", "\" links\n1 1 3 0\n1 2 3\n");
    const struct {
        const char* what;
        std::function<void()> command;
        std::optional<std::string> file;
        int boxes;
    } cases[] = {
        {"Esc in the reference dialog", [this] { window_->referenceCommand(); }, std::nullopt, 0},
        {"Esc in the data dialog", [this] { window_->dataCommand(); }, std::nullopt, 0},
        {"Esc in the links dialog", [this] { window_->linksCommand(); }, std::nullopt, 0},
        {"Esc in the sliders dialog", [this] { window_->slidersCommand(); }, std::nullopt, 0},
        {"a text file as reference", [this] { window_->referenceCommand(); }, text, 1},
        {"a text file as data", [this] { window_->dataCommand(); }, text, 1},
        {"data of another landmark count", [this] { window_->dataCommand(); }, four, 1},
        {"a reference that is not there", [this] { window_->referenceCommand(); },
         settings_.path("gone.vek").toStdString(), 1},
        {"links of three columns", [this] { window_->linksCommand(); }, wide, 1},
        {"sliders of another shape", [this] { window_->slidersCommand(); }, example("fish-links.dxm"), 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        nextFile_ = c.file;
        std::vector<SeenBox> seen(2);
        {
            ModalAnswers answers({RecordBox(seen[0]), RecordBox(seen[1])});
            c.command();
            idle();
            // One box for a file that cannot be used: the reader's notice goes in it.
            EXPECT_EQ(answers.answered(), c.boxes);
        }
        EXPECT_TRUE(held(window_->state(), plots().spline()) == before);
        for (const auto& w : windows) EXPECT_TRUE(w && w->isVisible());
        EXPECT_TRUE(plots().spline()->hasContent());
        EXPECT_EQ(window_->reportWindow()->editor()->toPlainText().toStdString(), report);
        EXPECT_EQ(window_->state().status.stage, vek::Stage::R2);
    }
}

TEST_F(PlotWindowsTest, ATextFileReadAsAReferenceGivesOneBoxThatSaysWhy) {
    nextFile_ = write("text.vek", "just some text\nmore text\n");
    SeenBox seen;
    {
        ModalAnswers answers({RecordBox(seen)});
        window_->referenceCommand();
        idle();
        // One box, not a notice and then an error.
        EXPECT_EQ(answers.answered(), 1);
    }
    EXPECT_TRUE(seen.text.startsWith("Invalid format: a vek file must begin with LM= or LM3="))
        << seen.text.toStdString();
    EXPECT_TRUE(seen.text.contains("text.vek, line 1")) << seen.text.toStdString();
    EXPECT_FALSE(window_->state().RefSpecimen);
}

// The spline is computed to the number typed, not to its first digit. The
// pause is long here and its timer's signal ends it: no test waits on the clock.
TEST_F(PlotWindowsTest, TypedTwoDigitNumbersComputeTheSplineToThatSpecimen) {
    // Longer than the gap between two keys of a number typed at any usual speed (150 ms).
    EXPECT_GE(TypingPause(), std::chrono::milliseconds(500));
    const auto usual = TypingPause();
    SetTypingPause(std::chrono::hours(1));
    struct Restore {
        std::chrono::milliseconds pause;
        ~Restore() { SetTypingPause(pause); }
    } restore{usual};
    loadFish();
    click("SplinesButton");
    SplineWindow* s = plots().spline();
    QSpinBox* to = s->secondSpin();
    QTimer* pause = TypingPauseTimer(to);
    ASSERT_NE(pause, nullptr);
    const vek::SessionState& w = window_->state();
    ASSERT_EQ(w.data.RefEnergies.size(), 30u);
    for (const char* typed : {"15", "30", "12", "21"}) {
        SCOPED_TRACE(typed);
        const int target = std::atoi(typed);
        to->setFocus();
        to->selectAll();
        QTest::keyClick(to, typed[0]);
        // The first digit alone starts nothing: the box waits for the next key.
        EXPECT_TRUE(pause->isActive());
        EXPECT_FALSE(window_->isRunning());
        EXPECT_EQ(w.TargetNo, s->secondSpin()->value());
        QTest::keyClick(to, typed[1]);
        EXPECT_TRUE(pause->isActive());
        EXPECT_FALSE(window_->isRunning());
        // The pause after the last key ends (its timer's own signal).
        pause->start(0);
        ASSERT_TRUE(vek::uitest::WaitUntil([&] { return !pause->isActive(); }));
        idle();
        EXPECT_EQ(to->value(), target);
        EXPECT_EQ(w.TargetNo, target);
        EXPECT_EQ(w.SplineRefNo, 0);
        // The spline of that specimen: its energy is the one the comparisons
        // computed for it on their own, and its target has its coordinates.
        EXPECT_NEAR(w.spline.SplineEnergy, w.data.RefEnergies[static_cast<std::size_t>(target - 1)], 1e-9);
        EXPECT_EQ(w.SplineTargetSpec->GetXY(7).x, (*w.DataList)[target - 1].GetXY(7).x);
        EXPECT_TRUE(s->energyLabel()->text().startsWith(QString::fromStdString(
            vek::Format("Energy = %-10.5f", w.data.RefEnergies[static_cast<std::size_t>(target - 1)]))));
    }
    // Enter takes the number at once; so do the arrows.
    to->selectAll();
    QTest::keyClicks(to, "9");
    QTest::keyClick(to, Qt::Key_Return);
    EXPECT_TRUE(window_->isRunning());
    idle();
    EXPECT_EQ(w.TargetNo, 9);
    QTest::keyClick(to, Qt::Key_Up);
    EXPECT_TRUE(window_->isRunning());
    EXPECT_FALSE(pause->isActive());
    idle();
    EXPECT_EQ(w.TargetNo, 10);

    // The principal warp box too.
    click("PrinWarpsButton");
    QSpinBox* warp = plots().principal()->warpSpin();
    warp->setFocus();
    warp->selectAll();
    QTest::keyClicks(warp, "12");
    EXPECT_FALSE(window_->isRunning());
    TypingPauseTimer(warp)->start(0);
    ASSERT_TRUE(vek::uitest::WaitUntil([&] { return !TypingPauseTimer(warp)->isActive(); }));
    idle();
    EXPECT_EQ(plots().principal()->warpNo(), 12);
    EXPECT_TRUE(plots().principal()->findChild<QLabel*>("EigenvalueLabel")->text().startsWith("[12] = "));
}

// Opened again, the spline window keeps the pair; it closes no other window
// but the partial warps window, whose spline it replaced, and says so.
TEST_F(PlotWindowsTest, WindowsKeepTheirContentWhileItHolds) {
    loadFish();
    click("PrinWarpsButton");
    click("SplinesButton");  // the first spline of the data
    ASSERT_NE(plots().principal(), nullptr);
    plots().principal()->warpSpin()->setValue(3);
    idle();
    SplineWindow* s = plots().spline();
    s->secondSpin()->setValue(5);
    idle();
    const QString energy = s->energyLabel()->text();
    click("SplinesButton");
    EXPECT_FALSE(window_->isRunning());
    EXPECT_EQ(s->firstSpin()->value(), 0);
    EXPECT_EQ(s->secondSpin()->value(), 5);
    EXPECT_EQ(s->energyLabel()->text(), energy);
    ASSERT_NE(plots().principal(), nullptr);
    EXPECT_EQ(plots().principal()->warpNo(), 3);
    // Another first form keeps the principal warps too: they are the reference's own.
    s->firstSpin()->setValue(2);
    idle();
    vek::uitest::FlushDeletes();
    ASSERT_NE(plots().principal(), nullptr);
    EXPECT_EQ(plots().principal()->warpNo(), 3);

    s->partialWarpButton()->click();
    idle();
    ASSERT_NE(plots().partial(), nullptr);
    s->secondSpin()->setValue(7);
    idle();
    vek::uitest::FlushDeletes();
    EXPECT_EQ(plots().partial(), nullptr);
    EXPECT_EQ(window_->state().status.message, "Partial warps window closed: its spline 2 to 5 was replaced");
}

TEST_F(PlotWindowsTest, TheEnergyLineKeepsItsDistanceAndTheCaptionItsFactor) {
    loadFish();
    click("SplinesButton");
    SplineWindow* s = plots().spline();
    const QString line = s->energyLabel()->text();
    ASSERT_TRUE(line.contains("d²"));
    for (const bool vectors : {true, false}) {
        s->setVectorMode(vectors);
        s->plotArea()->repaint();
        EXPECT_EQ(s->energyLabel()->text(), line) << vectors;
    }
    // The forms by number and ID, as the command line names them; exaggerated,
    // the second line says that the forms' rotation and scaling grow too.
    EXPECT_EQ(s->printCaption(), "Spline from 0 (mean form) to 1 (fish01)");
    s->setScaleFactor(3);
    EXPECT_EQ(s->printCaption(), "Spline from 0 (mean form) to 1 (fish01), exaggerated 3 times\n" +
                                     vek::ExaggerationWarning(*window_->state().SplineForms.first,
                                                              *window_->state().SplineForms.second, 3));
    EXPECT_NE(s->printCaption().find("differ by -2.6 degrees in orientation"), std::string::npos);
    // On paper too, a third of an inch (24 points) from the page's edge.
    const QString pdf = settings_.path("spline.pdf");
    ASSERT_TRUE(s->savePicture(pdf.toStdString()));
    QProcess p;
    p.start("pdftotext", {"-bbox", pdf, "-"});
    if (!p.waitForStarted()) GTEST_SKIP() << "pdftotext not found";
    p.waitForFinished(60000);
    const QString html = QString::fromUtf8(p.readAllStandardOutput());
    const QRegularExpression first("<word xMin=\"([0-9.]+)\"[^>]*>Spline</word>");
    const auto m = first.match(html);
    ASSERT_TRUE(m.hasMatch()) << html.toStdString();
    EXPECT_GE(m.captured(1).toDouble(), 18.0);
    EXPECT_TRUE(html.contains(">exaggerated</word>"));
    // The warning broken into lines that the page holds to its last word,
    // saved and printed.
    EXPECT_TRUE(html.contains(">alone.</word>")) << html.toStdString();
    QPrinter printer(QPrinter::ScreenResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    const QString printed = settings_.path("printed.pdf");
    printer.setOutputFileName(printed);
    s->printPlot(printer);
    const std::string page = pdfPage(printed).second;
    EXPECT_NE(page.find("Spline from 0 (mean form) to 1 (fish01), exaggerated 3 times"), std::string::npos) << page;
    EXPECT_NE(page.find("difference alone."), std::string::npos) << page;
}

}  // namespace
