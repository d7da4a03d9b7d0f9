#include <gtest/gtest.h>

#include <csignal>

#include <QAction>
#include <QApplication>
#include <QFontDatabase>
#include <QFontInfo>
#include <QImage>
#include <QProcess>
#include <QScreen>
#include <QTemporaryDir>
#include <QStatusTipEvent>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QProgressBar>
#include <QPushButton>
#include <QPointer>
#include <QTest>
#include <QTextEdit>
#include <QTimer>
#include <QWidget>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <set>

#include "UiTestSupport.h"
#include "io/FileFormats.h"
#include "app/desktop/MainWindow.h"
#include "app/ui/Messages.h"
#include "app/ui/ReportWindow.h"
#include "app/ui/StyleDialog.h"
#include "app/ui/Styles.h"

namespace {

using vek::uitest::ModalAnswers;
using vek::uitest::RecordBox;
using vek::uitest::SeenBox;
using vek::uitest::TempSettings;

std::string example(const char* name) { return std::string(VEK_EXAMPLES) + "/" + name; }

// A data file of similar quadrilaterals with extra landmarks on a circle:
// large enough that loading it, or its consensus, is still running when the
// window handles its next events.
void writeSpecimens(const std::string& fileName, int specimens, int landmarks) {
    std::ofstream out(fileName);
    for (int s = 0; s < specimens; ++s) {
        out << "LM=" << landmarks << "\n";
        for (int i = 0; i < landmarks; ++i) {
            // One full turn split evenly: with 60 landmarks, landmark 15 stands at a quarter turn,
            // the point (0, 1) before stretching.
            const double a = 6.283185307179586 * i / landmarks;
            // The stretches repeat after 7 and 5 specimens and one landmark per specimen is moved
            // by 0.05 in x, so neighbours differ in shape and a consensus has something to fit.
            // Specimen 8 is stretched by 1.01 in x and 1.03 in y, with landmark 8 moved.
            out << std::cos(a) * (1 + (s % 7) * 0.01) + (i == s % landmarks ? 0.05 : 0.0) << " "
                << std::sin(a) * (1 + (s % 5) * 0.01) << "\n";
        }
        // IDs count from 0, so the 4000th specimen is s3999.
        out << "ID=s" << s << "\n";
    }
}

// Handles events until cond holds or the command ends.
template <class F>
bool waitFor(vek::ui::MainWindow& w, F cond) {
    while (!cond()) {
        // The command may have made cond true in its last events, so it is asked once more instead
        // of giving up at once.
        if (!w.isRunning()) return cond();
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    }
    return true;
}

// Filled by position in shown() and in the stage constants, so the order of the fields must not
// change alone.
struct Controls {
    bool ref, data, plotRef, prinWarps, plotData, splines, saveRef;
};

class MainWindowTest : public ::testing::Test {
protected:
    void SetUp() override {
        window_ = std::make_unique<vek::ui::MainWindow>(false, settings_.path("vekWarp.ini").toStdString());
    }

    QPushButton* button(const char* name) { return window_->findChild<QPushButton*>(name); }
    QString text(const char* name) { return window_->findChild<QLabel*>(name)->text(); }
    QAction* menuItem(const QString& caption) {
        for (QAction* a : window_->findChildren<QAction*>())
            if (a->text() == caption) return a;
        ADD_FAILURE() << "no menu item " << caption.toStdString();
        return nullptr;
    }
    Controls shown() {
        return {button("RefButton")->isEnabled(),          button("DataButton")->isEnabled(),
                button("PlotRefButton")->isEnabled(),      button("PrinWarpsButton")->isEnabled(),
                button("PlotDataButton")->isEnabled(),     button("SplinesButton")->isEnabled(),
                menuItem("Save reference...")->isEnabled()};
    }
    void expectStage(const Controls& want, const char* when) {
        const Controls got = shown();
        SCOPED_TRACE(when);
        EXPECT_EQ(got.ref, want.ref);
        EXPECT_EQ(got.data, want.data);
        EXPECT_EQ(got.plotRef, want.plotRef);
        EXPECT_EQ(got.prinWarps, want.prinWarps);
        EXPECT_EQ(got.plotData, want.plotData);
        EXPECT_EQ(got.splines, want.splines);
        EXPECT_EQ(got.saveRef, want.saveRef);
        // The menu twins follow their buttons.
        EXPECT_EQ(menuItem("Load &reference...")->isEnabled(), want.ref);
        EXPECT_EQ(menuItem("Load &data...")->isEnabled(), want.data);
    }
    void click(const char* name, std::optional<std::string> file) {
        nextFile_ = std::move(file);
        QTest::mouseClick(button(name), Qt::LeftButton);
        window_->waitUntilIdle();
    }
    void trigger(const QString& caption) {
        menuItem(caption)->trigger();
        window_->waitUntilIdle();
    }

    // The expected controls of the five stages, in the field order of Controls. In the R stages
    // the reference comes from a file, in the C stages it is computed from the data.
    static constexpr Controls R0{true, false, false, false, false, false, false};
    static constexpr Controls R1{true, true, true, true, false, false, false};
    static constexpr Controls R2{true, true, true, true, true, true, false};
    static constexpr Controls C0{false, true, false, false, false, false, false};
    static constexpr Controls C1{false, true, true, true, true, true, true};

    TempSettings settings_;
    std::unique_ptr<vek::ui::MainWindow> window_;
    std::optional<std::string> nextFile_;
    // The file prompts: opens are answered by open_, saves by save_; nothing cancels.
    std::function<std::optional<std::string>()> open_ = [this] { return nextFile_; };
    std::function<std::optional<std::string>()> save_;
    vek::uitest::PromptAnswers prompts_{[this](const vek::ui::FilePrompt& p) {
        const auto& answer = p.save ? save_ : open_;
        const std::optional<std::string> file = answer ? answer() : std::nullopt;
        return file ? QString::fromStdString(*file) : QString();
    }};
};

TEST_F(MainWindowTest, OpensCentredAndFullyOnScreen) {
    window_->show();
    const QRect area = window_->screen()->availableGeometry();
    EXPECT_TRUE(area.contains(window_->frameGeometry()));
    // Integer halves in QRect::center can put the two centres a pixel apart in each direction.
    EXPECT_LE((window_->frameGeometry().center() - area.center()).manhattanLength(), 2);
}

TEST_F(MainWindowTest, StartsInReferenceModeAndWritesTheProgramSection) {
    EXPECT_EQ(window_->windowTitle(), QString("vekWarp ver. %1 64 bits").arg(VEK_VERSION));
    expectStage(R0, "start");
    EXPECT_EQ(text("Ref_lab"), "<-select file");
    EXPECT_EQ(text("Data_lab"), "");
    EXPECT_EQ(text("OtherLab"), "");
    EXPECT_TRUE(menuItem("Slide semilandmarks")->isChecked());
    const std::string ini = settings_.contents();
    const std::string lines[] = {"[Prog]", "ProgName=vekWarp", "Bits=64 bits",
                                 std::string("ProgVersion=") + VEK_VERSION};
    for (const std::string& line : lines) EXPECT_NE(ini.find(line), std::string::npos) << line << "\n" << ini;
    EXPECT_FALSE(menuItem("Slide semilandmarks")->isEnabled());
    EXPECT_TRUE(menuItem("Chord - min BE")->isChecked());
}

TEST_F(MainWindowTest, DesignedFontsResolveToInstalledFontsOfTheSameMetrics) {
    // The window is its parent and would delete it if an assertion ends the test early; otherwise
    // it is deleted by hand below.
    auto* styles = new vek::ui::StyleDialog(&settings_.ini(), window_.get());
    // The first of each list that is installed: the metric-compatible font, then the stand-in.
    const struct {
        const QWidget* window;
        std::vector<QString> families;
    } cases[] = {{window_.get(), {"Liberation Sans"}}, {styles, {"Tahoma", "DejaVu Sans"}}};
    for (const auto& c : cases) {
        const auto family = std::find_if(c.families.begin(), c.families.end(),
                                         [](const QString& f) { return QFontDatabase::families().contains(f); });
        // None of the listed fonts is installed here, so there is nothing to compare.
        if (family == c.families.end()) continue;
        // QFontInfo names the font Qt really uses, whereas the font itself only repeats the name
        // that was asked for.
        EXPECT_EQ(QFontInfo(c.window->font()).family(), *family);
        // The controls inside follow their window.
        const auto* control = c.window->findChild<QPushButton*>();
        ASSERT_NE(control, nullptr);
        EXPECT_EQ(QFontInfo(control->font()).family(), *family);
    }
    delete styles;
}

TEST_F(MainWindowTest, ButtonsFollowTheStagesOfReferenceMode) {
    click("RefButton", example("fish-reference.vek"));
    expectStage(R1, "reference loaded");
    EXPECT_EQ(text("Ref_lab"), "fish-reference.vek");
    EXPECT_EQ(text("Ref_lab2"), "20 landmarks");
    click("DataButton", example("fish.vek"));
    expectStage(R2, "data loaded");
    EXPECT_EQ(text("Data_lab2"), "30 specimens, 20 landmarks");
    const QString report = window_->reportWindow()->editor()->toPlainText();
    EXPECT_TRUE(report.contains("Reference file: " + QString::fromStdString(example("fish-reference.vek"))));
    EXPECT_TRUE(report.contains("containing 30 specimens"));

    // A data file that does not match the reference: an error box with both
    // counts, and the data loaded stay.
    const std::string four = settings_.path("four.vek").toStdString();
    std::ofstream(four) << "LM=4\n0 0\n1 0\n1 1\n0 1\n";
    SeenBox seen;
    {
        ModalAnswers answers({RecordBox(seen)});
        click("DataButton", four);
        EXPECT_EQ(answers.answered(), 1);
    }
    EXPECT_EQ(seen.text,
              "Number of landmarks in data\nnot the same as in reference\n(4 in the data, 20 in the reference)");
    expectStage(R2, "data failed");
    EXPECT_EQ(text("Data_lab"), "fish.vek");
    EXPECT_EQ(text("Data_lab2"), "30 specimens, 20 landmarks");

    click("RefButton", std::nullopt);  // cancelled: nothing changes
    expectStage(R2, "reference cancelled");
    EXPECT_EQ(text("Ref_lab"), "fish-reference.vek");
    EXPECT_EQ(text("Data_lab"), "fish.vek");
}

TEST_F(MainWindowTest, LongFileNamesAreShortenedInTheMiddleWithTheFullPathInATooltip) {
    window_->show();
    const int width = window_->width();
    const std::string longName = settings_.path(QString("fish-%1-reference.vek").arg(QString(200, 'x'))).toStdString();
    std::filesystem::copy_file(example("fish-reference.vek"), longName);
    click("RefButton", longName);
    QLabel* label = window_->findChild<QLabel*>("Ref_lab");
    EXPECT_TRUE(label->text().startsWith("fish-xxx")) << label->text().toStdString();
    EXPECT_TRUE(label->text().endsWith("xxx-reference.vek")) << label->text().toStdString();
    EXPECT_TRUE(label->text().contains(QChar(0x2026)));
    EXPECT_LE(label->fontMetrics().horizontalAdvance(label->text()), label->contentsRect().width());
    EXPECT_EQ(label->toolTip(), QString::fromStdString(longName));
    EXPECT_EQ(window_->width(), width);

    // Wider room shows more of the name; a short name is shown whole.
    const QString narrow = label->text();
    label->resize(label->width() + 300, label->height());
    EXPECT_GT(label->text().size(), narrow.size());
    click("DataButton", example("fish.vek"));
    EXPECT_EQ(text("Data_lab"), "fish.vek");
}

TEST_F(MainWindowTest, TheCloseIconStandsOutFromTheButtonInEveryStyle) {
    for (const QString& style : vek::ui::NamedStyleNames()) {
        vek::ui::ApplyStyle(style);
        const QImage icon = button("CloseButton")->icon().pixmap(16, 16).toImage();
        const int buttonLightness = QApplication::palette().color(QPalette::Button).lightness();
        int strongest = 0;  // the largest lightness difference of a drawn pixel from the button
        for (int y = 0; y < icon.height(); ++y)
            for (int x = 0; x < icon.width(); ++x) {
                const QColor c = icon.pixelColor(x, y);
                // Fainter pixels, such as those at smooth edges, are left out. Lightness runs from
                // 0 to 255, and one pixel that differs by more than 100 is enough to pass.
                if (c.alpha() > 160) strongest = std::max(strongest, std::abs(c.lightness() - buttonLightness));
            }
        EXPECT_GT(strongest, 100) << style.toStdString();
    }
    // The style belongs to the application, not to this window, so later tests need the default
    // back.
    vek::ui::ApplyStyle(vek::ui::kDefaultStyleName);
}

TEST_F(MainWindowTest, TheFocusedButtonHasARingThatStandsOutInEveryStyle) {
    window_->show();
    window_->activateWindow();
    // A widget has the keyboard focus only in the active window, so hasFocus() below would fail
    // without this.
    ASSERT_TRUE(QTest::qWaitForWindowActive(window_.get()));
    QPushButton* close = button("CloseButton");
    QPushButton* other = button("RefButton");
    for (const QString& style : vek::ui::NamedStyleNames()) {
        vek::ui::ApplyStyle(style);
        // From the second round on, the focus is still on the Close button, so it is moved away
        // before the plain picture is taken.
        other->setFocus();
        const QImage plain = close->grab().toImage();
        close->setFocus();
        ASSERT_TRUE(close->hasFocus());
        const QImage focused = close->grab().toImage();
        // The second pixel column: inside any rounding of the corner, on a 2-pixel ring.
        const QColor ring = focused.pixelColor(1, focused.height() / 2);
        const int window = QApplication::palette().color(QPalette::Window).lightness();
        // The ring is compared twice: with the same pixel unfocused, to show that it belongs to
        // the focus, and with the window's colour, to show that it can be seen.
        EXPECT_NE(ring, plain.pixelColor(1, plain.height() / 2)) << style.toStdString();
        EXPECT_GT(std::abs(ring.lightness() - window), 60) << style.toStdString();
        // A button that grew with its ring would shift the layout whenever the focus moves.
        EXPECT_EQ(focused.size(), plain.size()) << style.toStdString();
    }
    vek::ui::ApplyStyle(vek::ui::kDefaultStyleName);
}

// The dialogs offer what the format table holds, a format added to it too.
TEST_F(MainWindowTest, FileDialogsOfferTheFormatsOfTheTable) {
    vek::FileFormat zzz;
    zzz.name = "ZZZ";
    zzz.extensions = {".zzz"};
    zzz.readReference = [](vek::TextReader&, vek::ProgressSpan) {
        return std::optional<std::unique_ptr<vek::TSpecimen>>();
    };
    zzz.readData = [](vek::TextReader&, vek::ProgressSpan) { return std::optional<std::unique_ptr<vek::TdataList>>(); };
    zzz.writeForm = [](const vek::Txy&, const std::string&, const std::string&) {};
    vek::ScopedFileFormatForTesting added(zzz);
    click("RefButton", std::nullopt);
    trigger("Load links ...");
    menuItem("Compute reference")->trigger();
    click("DataButton", example("fish.vek"));
    menuItem("Save reference...")->trigger();
    const auto& asked = prompts_.filePrompts();
    ASSERT_EQ(asked.size(), 4u);
    EXPECT_EQ(asked[0].title, "Open file");
    // Any file may be tried: "All files" comes last.
    EXPECT_EQ(asked[0].filter,
              "VEK files (*.VEK *.vek);;DXM files (*.DXM *.dxm);;TPS files (*.TPS *.tps);;NTS files (*.NTS *.nts);;"
              "Morphologika files (*.TXT *.txt);;MorphoJ table files (*.CSV *.csv *.TSV *.tsv *.TXT *.txt);;"
              "ZZZ files (*.ZZZ *.zzz);;All files (*)");
    EXPECT_EQ(asked[1].title, "Link file");
    EXPECT_EQ(asked[1].filter, "DXM files (*.DXM *.dxm);;All files (*)");  // ZZZ reads no matrices
    EXPECT_EQ(asked[2].filter, asked[0].filter);
    EXPECT_TRUE(asked[3].save);
    EXPECT_EQ(asked[3].filter,
              "DXM files (*.DXM *.dxm);;VEK files (*.VEK *.vek);;TPS files (*.TPS *.tps);;NTS files (*.NTS *.nts);;"
              "MATLAB files (*.M *.m);;Morphologika files (*.TXT *.txt);;"
              "MorphoJ table files (*.CSV *.csv *.TSV *.tsv *.TXT *.txt);;ZZZ files (*.ZZZ *.zzz)");
}

// A TPS file with a curve: read as it is, the curve stays a curve; with
// Options > Curves as semilandmarks its points become landmarks with their
// sliders, and sliding can be switched on.
TEST_F(MainWindowTest, CurvesOfATpsFileBecomeSemilandmarksWithTheirSliders) {
    menuItem("Compute reference")->trigger();
    click("DataButton", example("fish.tps"));
    EXPECT_EQ(text("Data_lab2"), "30 specimens, 12 landmarks");
    EXPECT_FALSE(menuItem("Slide semilandmarks")->isEnabled());
    menuItem("Curves as semilandmarks")->trigger();
    click("DataButton", example("fish.tps"));
    EXPECT_EQ(text("Data_lab2"), "30 specimens, 20 landmarks");
    EXPECT_EQ(text("OtherLab"), "0 links, 8 sliders");
    EXPECT_TRUE(menuItem("Slide semilandmarks")->isEnabled());
    menuItem("15 points")->trigger();
    click("DataButton", example("fish.tps"));
    EXPECT_EQ(text("Data_lab2"), "30 specimens, 25 landmarks");
    EXPECT_EQ(text("OtherLab"), "0 links, 13 sliders");
    ModalAnswers answers({vek::uitest::PressButton(QMessageBox::Discard)});  // the report's results
    window_->close();
}

TEST_F(MainWindowTest, ConsensusModeIsStoredAndSavesTheReference) {
    menuItem("Compute reference")->trigger();
    expectStage(C0, "consensus mode");
    EXPECT_EQ(text("Ref_lab2"), "GLS reference will be used");
    click("DataButton", example("fish.vek"));
    expectStage(C1, "consensus computed");
    EXPECT_FALSE(window_->findChild<QProgressBar*>("Gauge")->isVisible());

    const std::string saved = settings_.path("consensus.dxm").toStdString();
    save_ = [&] { return std::optional<std::string>(saved); };
    menuItem("Save reference...")->trigger();
    std::ifstream in(saved);
    std::string comment, header;
    std::getline(in, comment);
    std::getline(in, header);
    EXPECT_EQ(comment, "\" consensus");
    EXPECT_EQ(header, "1 20 2 0");
    // A file that cannot be written: the error box comes with the busy cursor already restored.
    const std::string nowhere = settings_.path("missing/consensus.dxm").toStdString();
    save_ = [&] { return std::optional<std::string>(nowhere); };
    SeenBox box;
    int depthAtBox = -1;
    {
        ModalAnswers answers({[&](QWidget* w) {
            depthAtBox = vek::ui::BusyCursorDepth();
            RecordBox(box)(w);
        }});
        menuItem("Save reference...")->trigger();
        EXPECT_EQ(answers.answered(), 1);
    }
    EXPECT_TRUE(box.text.startsWith("Cannot create file")) << box.text.toStdString();
    EXPECT_EQ(depthAtBox, 0);
    EXPECT_EQ(vek::ui::BusyCursorDepth(), 0);

    // Links and sliders update their label and the sliding menu.
    nextFile_ = example("fish-links.dxm");
    trigger("Load links ...");
    nextFile_ = example("fish-sliders.dxm");
    trigger("Open sliders file ...");
    EXPECT_EQ(text("OtherLab"), "19 links, 8 sliders");
    EXPECT_TRUE(menuItem("Slide semilandmarks")->isEnabled());
    EXPECT_TRUE(menuItem("Slide semilandmarks")->isChecked());
    menuItem("Adjacent - min BE")->trigger();
    EXPECT_EQ(window_->controls().SlideMethod, 4u);

    {
        // The report's results were saved nowhere: the close asks first.
        SeenBox asked;
        ModalAnswers answers({vek::uitest::PressButton(QMessageBox::Discard, &asked)});
        window_->close();
        EXPECT_EQ(answers.answered(), 1);
        EXPECT_TRUE(asked.text.startsWith("The report holds results that are not saved anywhere"));
    }
    window_.reset();
    // The next start enters consensus mode from the settings.
    vek::ui::MainWindow again(false, settings_.path("vekWarp.ini").toStdString());
    EXPECT_EQ(again.findChild<QLabel*>("Ref_lab2")->text(), "GPA reference will be used");
    EXPECT_FALSE(again.findChild<QPushButton*>("RefButton")->isEnabled());
    EXPECT_TRUE(again.findChild<QPushButton*>("DataButton")->isEnabled());
}

TEST_F(MainWindowTest, LongCommandRunsOffTheWindowThreadWithEveryCommandDisabled) {
    const std::string data = settings_.path("many.vek").toStdString();
    writeSpecimens(data, 4000, 60);
    menuItem("Compute reference")->trigger();
    int dialogs = 0;
    open_ = [&] {
        ++dialogs;
        return std::optional<std::string>(data);
    };
    window_->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window_.get()));
    const QSize before = window_->size();
    window_->dataCommand();
    ASSERT_TRUE(window_->isRunning());
    // The window's own events run meanwhile: a timer fires, the bar moves.
    bool timerFired = false;
    QTimer::singleShot(0, window_.get(), [&] { timerFired = true; });
    auto* gauge = window_->findChild<QProgressBar*>("Gauge");
    EXPECT_TRUE(waitFor(*window_, [&] { return timerFired && gauge->isVisible() && gauge->value() > 0; }));
    EXPECT_TRUE(window_->findChild<QPushButton*>("CancelButton")->isVisible());
    // The bar and Cancel take room kept for them: the window keeps its size.
    EXPECT_EQ(window_->size(), before);
    for (const char* name : {"RefButton", "DataButton", "PlotRefButton", "PrinWarpsButton"})
        EXPECT_FALSE(button(name)->isEnabled()) << name;
    for (const char* caption :
         {"Load &data...", "Load links ...", "Open sliders file ...", "Compute reference", "Use aligned data"})
        EXPECT_FALSE(menuItem(caption)->isEnabled()) << caption;
    EXPECT_TRUE(menuItem("&View report...")->isEnabled());
    // Clicks and menu commands while it runs start nothing, now or later.
    QTest::mouseClick(button("DataButton"), Qt::LeftButton);
    window_->dataCommand();
    window_->referenceCommand();
    window_->waitUntilIdle();
    EXPECT_EQ(dialogs, 1);
    expectStage(C1, "consensus of many");
    EXPECT_EQ(text("Data_lab2"), "4000 specimens, 60 landmarks");
    EXPECT_FALSE(gauge->isVisible());
    EXPECT_FALSE(window_->findChild<QPushButton*>("CancelButton")->isVisible());
    QCoreApplication::processEvents();
    EXPECT_EQ(window_->size(), before);
    // The report lines came from the worker in order.
    const QString report = window_->reportWindow()->editor()->toPlainText();
    EXPECT_LT(report.indexOf("ID[4000]: s3999"), report.indexOf("GPA consensus will be used."));
}

TEST_F(MainWindowTest, CancelReturnsToThePreviousStageWithNothingHalfBuilt) {
    const std::string data = settings_.path("many.vek").toStdString();
    writeSpecimens(data, 4000, 60);
    menuItem("Compute reference")->trigger();
    struct Case {
        const char* what;
        bool fishFirst;  // C1 with the fish's consensus before, else C0
        bool escape;
    } cases[] = {{"from C0 with Cancel", false, false}, {"from C1 with Esc", true, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        if (c.fishFirst) click("DataButton", example("fish.vek"));
        const auto* before = window_->state().RefSpecimen.get();
        const double firstX = before ? before->xy()->data()[0].x : 0.0;
        const QString reportBefore = window_->reportWindow()->editor()->toPlainText();
        nextFile_ = data;
        window_->show();
        QTest::mouseClick(button("DataButton"), Qt::LeftButton);
        // Cancelled at once: the command stops at its first progress point.
        // (Every later point is covered by the workflow's tests.)
        if (c.escape) {
            window_->activateWindow();
            ASSERT_TRUE(QTest::qWaitForWindowActive(window_.get()));
            QTest::keyClick(window_.get(), Qt::Key_Escape);
        } else
            QTest::mouseClick(window_->findChild<QPushButton*>("CancelButton"), Qt::LeftButton);
        window_->waitUntilIdle();
        const vek::SessionState& ws = window_->state();
        EXPECT_EQ(text("MsgLabel"), "Cancelled: the workspace is as it was before the command");
        if (c.fishFirst) {
            expectStage(C1, "fish consensus kept");
            EXPECT_EQ(text("Data_lab"), "fish.vek");
            EXPECT_EQ(ws.nSpec, 30);
            ASSERT_TRUE(ws.RefSpecimen && ws.ref.RefPrinWarps);
            EXPECT_EQ(ws.RefSpecimen->xy()->data()[0].x, firstX);
            EXPECT_EQ(ws.RefSpecimen->nLM(), 20);
        } else {
            expectStage(C0, "no consensus");
            EXPECT_EQ(text("Data_lab"), "<-select file");
            EXPECT_FALSE(ws.RefSpecimen);
            EXPECT_FALSE(ws.DataList);
            EXPECT_FALSE(ws.AlignedList);
            EXPECT_FALSE(ws.ref.RefLmx);
        }
        EXPECT_TRUE(window_->reportWindow()->editor()->toPlainText().startsWith(reportBefore));
    }
    // The window works on as before.
    click("DataButton", example("fish.vek"));
    expectStage(C1, "fish after the cancels");
}

// The program's own settings are never refused: values out of range are
// brought into range (a hand-edited nX cannot ask for a million grid lines).
TEST_F(MainWindowTest, StoredPlotOptionsOutOfRangeAreClampedAtStart) {
    // The first window is gone before the file is written, so nothing it might save can overwrite
    // the test's values.
    window_.reset();
    std::ofstream(settings_.path("vekWarp.ini").toStdString())
        << "[PlotSplineOp]\nnX=100000\nnY=-3\nRadius=7\n[plotspecimensop]\nLabelSize=500\n";
    window_ = std::make_unique<vek::ui::MainWindow>(false, settings_.path("vekWarp.ini").toStdString());
    const vek::PlotOptionsSet& o = window_->plotOptions();
    // 100000 comes down to 100, -3 goes up to 2 and 500 down to 72; 7 is in range and stays. The
    // lower-case section name is found too, and a section that is not in the file gives the
    // default 10.
    EXPECT_EQ(o.PlotSplineOp.nX, 100);
    EXPECT_EQ(o.PlotSplineOp.nY, 2);
    EXPECT_EQ(o.PlotSplineOp.radius, 7);
    EXPECT_EQ(o.PlotSpecimensOp.LabelSize, 72);
    EXPECT_EQ(o.PlotPrinWarpsOp.nX, 10);
}

// The cancel notice speaks of the cancelled command: the next command clears
// it, also one that shows again what the message line showed before it.
TEST_F(MainWindowTest, TheCancelNoticeGoesWhenTheNextCommandStarts) {
    const char* notice = "Cancelled: the workspace is as it was before the command";
    const std::string many = settings_.path("many.vek").toStdString();
    writeSpecimens(many, 4000, 20);  // as many landmarks as the fish
    click("RefButton", example("fish-reference.vek"));
    window_->show();
    nextFile_ = many;
    QTest::mouseClick(button("DataButton"), Qt::LeftButton);
    QTest::mouseClick(window_->findChild<QPushButton*>("CancelButton"), Qt::LeftButton);
    window_->waitUntilIdle();
    ASSERT_EQ(text("MsgLabel").toStdString(), notice);
    // Reading the data file shows "reading" and then the line as it was.
    click("DataButton", example("fish.vek"));
    expectStage(R2, "fish data on the fish reference");
    EXPECT_NE(text("MsgLabel").toStdString(), notice);
    EXPECT_NE(window_->state().status.message, notice);
    // A command on the window thread clears it too.
    nextFile_ = many;
    QTest::mouseClick(button("DataButton"), Qt::LeftButton);
    QTest::mouseClick(window_->findChild<QPushButton*>("CancelButton"), Qt::LeftButton);
    window_->waitUntilIdle();
    ASSERT_EQ(text("MsgLabel").toStdString(), notice);
    nextFile_ = example("fish-links.dxm");
    trigger("Load links ...");
    EXPECT_NE(text("MsgLabel").toStdString(), notice);
}

TEST_F(MainWindowTest, ClosingWhileDataLoadsAsksAndKeepsTheWorkspaceWhole) {
    const std::string data = settings_.path("four-hundred.vek").toStdString();
    writeSpecimens(data, 400, 300);
    const struct { bool cancel; } cases[] = {{false}, {true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.cancel ? "cancel and close" : "keep running");
        window_ = std::make_unique<vek::ui::MainWindow>(false, settings_.path("vekWarp.ini").toStdString());
        std::optional<std::string> file;
        open_ = [&] { return file; };
        int asked = 0;
        window_->setCloseQuestion([&] {
            ++asked;
            return c.cancel;
        });
        window_->show();
        // A reference of the data's landmark count: the first specimen.
        {
            std::ifstream in(data);
            std::ofstream ref(settings_.path("ref.vek").toStdString());
            std::string line;
            for (int k = 0; k < 301 && std::getline(in, line); ++k) ref << line << "\n";
        }
        file = settings_.path("ref.vek").toStdString();
        window_->referenceCommand();
        window_->waitUntilIdle();
        expectStage(R1, "reference");
        file = data;
        window_->dataCommand();
        // The close arrives queued, as from the title bar while the file is read;
        // after the cancel it asks about the report's results.
        ModalAnswers answers(
            c.cancel ? std::vector<std::function<void(QWidget*)>>{vek::uitest::PressButton(QMessageBox::Discard)}
                     : std::vector<std::function<void(QWidget*)>>{});
        QMetaObject::invokeMethod(
            window_.get(), [this] { window_->close(); }, Qt::QueuedConnection);
        window_->waitUntilIdle();
        if (c.cancel) vek::uitest::WaitUntil([&] { return !window_->isVisible(); });
        EXPECT_EQ(asked, 1);
        const vek::SessionState& ws = window_->state();
        if (c.cancel) {
            EXPECT_FALSE(window_->isVisible());
            EXPECT_FALSE(ws.DataList);  // released at close, not half read
        } else {
            EXPECT_TRUE(window_->isVisible());
            expectStage(R2, "data loaded");
            ASSERT_TRUE(ws.DataList);
            EXPECT_EQ(ws.DataList->Count(), 400);
            EXPECT_EQ(ws.nSpec, 400);
            ASSERT_TRUE(ws.RefSpecimen);
            EXPECT_EQ(ws.RefSpecimen->nLM(), 300);
        }
    }
}

TEST_F(MainWindowTest, ClosingTheMainWindowWithTheStyleDialogOpenEndsTheProgram) {
    window_->show();
    menuItem("Windows style options")->trigger();
    // A QPointer turns null if the dialog is deleted, so it can still be tested after the loop.
    QPointer<QWidget> dialog;
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->objectName() == "AvailableStylesF" && w->isVisible()) dialog = w;
    ASSERT_TRUE(dialog);
    ASSERT_TRUE(dialog->windowHandle());
    // Qt ends the loop when the last visible window without a transient parent closes; a dialog
    // that had none would keep the program running.
    EXPECT_EQ(dialog->windowHandle()->transientParent(), window_->windowHandle());
    // The program's loop ends when the main window closes; a fail-safe ends it otherwise.
    QTimer::singleShot(0, window_.get(), [this] { window_->close(); });
    QTimer failSafe;
    failSafe.setSingleShot(true);
    // Exit code 7 tells this way out apart from the normal 0, so a hang becomes a failed check
    // after 10 seconds.
    QObject::connect(&failSafe, &QTimer::timeout, [] { QCoreApplication::exit(7); });
    failSafe.start(10000);
    EXPECT_EQ(QCoreApplication::exec(), 0);
    vek::uitest::FlushDeletes();
    EXPECT_TRUE(!dialog || !dialog->isVisible());
}

TEST_F(MainWindowTest, MenuHintsShowOnTheMessageLineAndGiveItBackAfterwards) {
    window_->show();
    click("RefButton", example("fish.vek"));
    const QString message = text("MsgLabel");
    const struct {
        const char* item;
        const char* hint;
    } cases[] = {{"Load &reference...", "Load configuration for reference"},
                 {"Load &data...", "Load configurations for specimens"},
                 {"E&xit", "Quit the VEK program"}};
    for (const auto& c : cases) {
        menuItem(c.item)->showStatusText(window_.get());  // as when the pointer rests on the item
        EXPECT_EQ(text("MsgLabel"), c.hint);
        // Qt sends an empty status tip when the pointer leaves an item; it is sent by hand here.
        QStatusTipEvent away{QString()};
        QApplication::sendEvent(window_.get(), &away);
        EXPECT_EQ(text("MsgLabel"), message) << c.item;
    }
}

TEST_F(MainWindowTest, ControlKeysRunTheMainCommandsOnlyWhileTheyAreEnabled) {
    // No two commands of the window share a key: Qt would run neither.
    std::set<QString> keys;
    for (QAction* a : window_->findChildren<QAction*>()) {
        QObject* owner = a->parent();  // the window the key works in, past its menus
        while (owner &&
               !(owner->isWidgetType() && static_cast<QWidget*>(owner)->isWindow() && !qobject_cast<QMenu*>(owner)))
            owner = owner->parent();
        if (owner != window_.get()) continue;
        for (const QKeySequence& k : a->shortcuts())
            EXPECT_TRUE(keys.insert(k.toString()).second) << k.toString().toStdString();
    }
    EXPECT_GE(keys.size(), 4u);
    window_->show();
    window_->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window_.get()));
    int opened = 0, saved = 0;
    open_ = [&] {
        ++opened;
        return std::optional<std::string>(example("fish.vek"));
    };
    save_ = [&] {
        ++saved;
        return std::optional<std::string>();
    };
    const struct {
        bool consensusModeFirst;
        QKeySequence key;
        int opened, saved;
        Controls stage;
    } steps[] = {
        {false, QKeySequence("Ctrl+D"), 0, 0, R0},  // no reference yet: Data is off
        {false, QKeySequence("Ctrl+O"), 1, 0, R1}, {false, QKeySequence("Ctrl+D"), 2, 0, R2},
        {false, QKeySequence("Ctrl+S"), 2, 0, R2},  // no consensus to save
        {true, QKeySequence("Ctrl+O"), 2, 0, C0},   // Reference is off
        {false, QKeySequence("Ctrl+D"), 3, 0, C1}, {false, QKeySequence("Ctrl+S"), 3, 1, C1},
    };
    for (const auto& s : steps) {
        SCOPED_TRACE(s.key.toString().toStdString());
        if (s.consensusModeFirst) {
            // The switch unloads the reference and the data: asked first.
            ModalAnswers answers({vek::uitest::PressButton(QMessageBox::Yes)});
            trigger("Compute reference");
            EXPECT_EQ(answers.answered(), 1);
            window_->activateWindow();  // the keys go to the active window
            ASSERT_TRUE(QTest::qWaitForWindowActive(window_.get()));
        }
        QTest::keySequence(window_.get(), s.key);
        window_->waitUntilIdle();
        EXPECT_EQ(opened, s.opened);
        EXPECT_EQ(saved, s.saved);
        expectStage(s.stage, "after the key");
    }
    ModalAnswers answers({vek::uitest::PressButton(QMessageBox::Discard)});  // the report's results
    QTest::keySequence(window_.get(), QKeySequence("Ctrl+Q"));
    EXPECT_FALSE(window_->isVisible());
}

// "vekwarp FILE" and "vekwarp REFERENCE DATA": the files load as the File
// menu loads them, in the mode their number asks for, kept in the settings.
TEST_F(MainWindowTest, FilesOfTheCommandLineLoadInTheModeTheirNumberAsksFor) {
    const struct {
        bool consensusBefore;
        std::vector<std::string> files;
        Controls stage;
        QString refLabel, dataLabel;
        bool consensusAfter;
    } cases[] = {
        {false, {example("fish.vek")}, C1, "", "fish.vek", true},
        {true, {example("fish.vek")}, C1, "", "fish.vek", true},
        {true, {example("fish-reference.vek"), example("fish.vek")}, R2, "fish-reference.vek", "fish.vek", false},
        {false, {example("fish-reference.vek"), example("fish.vek")}, R2, "fish-reference.vek", "fish.vek", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.files.size() == 1 ? "one file" : "two files");
        SCOPED_TRACE(c.consensusBefore ? "in consensus mode" : "in reference mode");
        TempSettings settings;
        vek::IniWriteBool(settings.ini(), "Options", "ComputeReference", c.consensusBefore);
        window_.reset();  // a window's run settings (its message hook) end with it: one at a time
        window_ = std::make_unique<vek::ui::MainWindow>(false, settings.path("vekWarp.ini").toStdString());
        window_->show();
        window_->openFiles(c.files);
        window_->waitUntilIdle();
        expectStage(c.stage, "after the files");
        if (!c.refLabel.isEmpty()) {
            EXPECT_EQ(text("Ref_lab"), c.refLabel);
        }
        EXPECT_EQ(text("Data_lab"), c.dataLabel);
        EXPECT_EQ(text("Data_lab2"), "30 specimens, 20 landmarks");
        EXPECT_EQ(menuItem("Compute reference")->isChecked(), c.consensusAfter);
        EXPECT_EQ(window_->state().nSpec, 30);
        window_.reset();
        const std::string stored = settings.contents();
        EXPECT_NE(stored.find(std::string("ComputeReference=") + (c.consensusAfter ? "True" : "False")),
                  std::string::npos)
            << stored;
    }
}

// A file that cannot be read: the messages the File menu gives for it, and
// the window stays with nothing loaded in its place.
TEST_F(MainWindowTest, AFileOfTheCommandLineThatCannotBeReadIsReportedAsTheMenuReportsIt) {
    const std::string missing = settings_.path("missing.vek").toStdString();
    const std::string notLandmarks = settings_.path("notes.vek").toStdString();
    std::ofstream(notLandmarks) << "shopping list\n";
    const struct {
        std::vector<std::string> files;
        Controls stage;
    } cases[] = {
        {{missing}, C0},
        {{notLandmarks}, C0},
        {{missing, example("fish.vek")}, R0},  // no reference, so the data are not read
        {{example("fish-reference.vek"), notLandmarks}, R1},
    };
    // The texts of the message boxes that action opens, in order.
    const auto boxesOf = [this](const std::function<void()>& action) {
        std::vector<SeenBox> seen(4);
        ModalAnswers answers({RecordBox(seen[0]), RecordBox(seen[1]), RecordBox(seen[2]), RecordBox(seen[3])});
        action();
        window_->waitUntilIdle();
        QStringList texts;
        for (int i = 0; i < answers.answered(); ++i) {
            EXPECT_EQ(seen[i].icon, QMessageBox::Critical) << seen[i].text.toStdString();
            texts << seen[i].text;
        }
        return texts;
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.files.front() + (c.files.size() > 1 ? " " + c.files.back() : std::string()));
        TempSettings fromCommandLine, fromMenu;
        window_.reset();  // a window's run settings (its message hook) end with it: one at a time
        window_ = std::make_unique<vek::ui::MainWindow>(false, fromCommandLine.path("vekWarp.ini").toStdString());
        window_->show();
        const QStringList shown = boxesOf([&] { window_->openFiles(c.files); });
        EXPECT_TRUE(window_->isVisible());
        expectStage(c.stage, "after the files failed");
        EXPECT_EQ(window_->state().nSpec, 0);
        EXPECT_FALSE(shown.isEmpty());

        window_.reset();  // a window's run settings (its message hook) end with it: one at a time
        window_ = std::make_unique<vek::ui::MainWindow>(false, fromMenu.path("vekWarp.ini").toStdString());
        open_ = [this] { return nextFile_; };
        window_->show();
        const QStringList menu = boxesOf([&] {
            if (c.files.size() == 1) {
                trigger("Compute reference");
                click("DataButton", c.files.front());
                return;
            }
            click("RefButton", c.files.front());
            if (button("DataButton")->isEnabled()) click("DataButton", c.files.back());
        });
        EXPECT_EQ(shown, menu) << shown.join(" | ").toStdString() << "\nthe menu: " << menu.join(" | ").toStdString();
        expectStage(c.stage, "after the menu");
        window_.reset();
    }
}

// "Compute reference" unloads everything: asked first; No keeps it all, and
// "Do not ask again" with Yes is kept in the settings.
TEST_F(MainWindowTest, SwitchingComputeReferenceAsksBeforeItUnloads) {
    click("RefButton", example("fish-reference.vek"));
    click("DataButton", example("fish.vek"));
    SeenBox asked;
    {
        ModalAnswers answers({vek::uitest::PressButton(QMessageBox::No, &asked)});
        trigger("Compute reference");
        EXPECT_EQ(answers.answered(), 1);
    }
    EXPECT_TRUE(asked.text.startsWith("Switching \"Compute reference\" unloads the reference and the data"))
        << asked.text.toStdString();
    expectStage(R2, "kept");
    EXPECT_FALSE(menuItem("Compute reference")->isChecked());
    EXPECT_EQ(window_->state().nSpec, 30);
    {
        ModalAnswers answers({vek::uitest::PressButton(QMessageBox::Yes, nullptr, true)});
        trigger("Compute reference");
        EXPECT_EQ(answers.answered(), 1);
    }
    expectStage(C0, "switched");
    EXPECT_EQ(settings_.ini().ReadString("Questions", "AskBeforeDiscarding", ""), "False");
    click("DataButton", example("fish.vek"));
    {
        ModalAnswers none({});  // not asked again
        trigger("Compute reference");
    }
    expectStage(R0, "switched back without a question");
}

// Yes to "Cancel it and close the program?" closes it, also when the command
// has ended while the question was open.
TEST_F(MainWindowTest, YesClosesTheProgramWhenTheCommandEndedWhileAsked) {
    const std::string data = settings_.path("many.vek").toStdString();
    writeSpecimens(data, 2000, 60);
    trigger("Compute reference");
    window_->show();
    nextFile_ = data;
    window_->dataCommand();
    ASSERT_TRUE(window_->isRunning());
    window_->setCloseQuestion([this] {
        // The command ends while the user reads the question.
        EXPECT_TRUE(vek::uitest::WaitUntil([this] { return !window_->isRunning(); }));
        return true;
    });
    // Then the report's results not saved anywhere: discarded.
    ModalAnswers answers({vek::uitest::PressButton(QMessageBox::Discard)});
    window_->close();
    EXPECT_FALSE(window_->isVisible());
    EXPECT_EQ(answers.answered(), 1);
}

// A settings file that is a folder: the window comes up, says once that the
// settings cannot be saved and where, and keeps its settings until it ends.
TEST(MainWindowStart, AnUnusableSettingsFileIsToldOnceAndTheWindowWorks) {
    QTemporaryDir dir;
    const QString folder = dir.filePath("vekWarp.ini");
    ASSERT_TRUE(QDir().mkpath(folder));
    SeenBox seen;
    ModalAnswers answers({RecordBox(seen)});
    auto window = std::make_unique<vek::ui::MainWindow>(false, folder.toStdString());
    window->show();
    ASSERT_TRUE(vek::uitest::WaitUntil([&] { return answers.answered() == 1; }));
    EXPECT_TRUE(seen.text.contains(folder)) << seen.text.toStdString();
    EXPECT_TRUE(seen.text.contains("cannot be saved")) << seen.text.toStdString();
    // Switched on and read back: kept in memory, no further box.
    window->computeReferenceCommand();
    window->waitUntilIdle();
    EXPECT_TRUE(window->controls().ComputereferenceChecked);
    EXPECT_TRUE(window->settings().InMemory());
    EXPECT_EQ(window->settings().ReadString("Options", "ComputeReference", ""), "True");
    QCoreApplication::processEvents();
    EXPECT_EQ(answers.answered(), 1);
    EXPECT_TRUE(QFileInfo(folder).isDir());
}

TEST(MainWindowStart, OnlyAFirstDashEKeepsTheSettingsBesideTheProgram) {
    const std::pair<QStringList, bool> cases[] = {{{"vekwarp", "-E"}, true},
                                                  {{"vekwarp", "-e"}, true},
                                                  {{"vekwarp", "x", "-E"}, false},
                                                  {{"vekwarp"}, false},
                                                  {{"vekwarp", "-Ex"}, false}};
    for (const auto& [args, expected] : cases)
        EXPECT_EQ(vek::ui::MainWindow::SettingsInProgramFolder(args), expected) << args.join(' ').toStdString();
}

// Ctrl-C in the terminal and SIGTERM end the program with 128 + the signal,
// through the handler that removes the temporary files of a save in progress.
// The signal comes once the program says its window is shown: its handler
// is in place by then.
TEST(DesktopProgram, EndsOnSignalsWithTheirStatus) {
    for (const int signal : {SIGTERM, SIGINT}) {
        SCOPED_TRACE(signal);
        QTemporaryDir config;
        QProcess program;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("QT_QPA_PLATFORM", "offscreen");
        env.insert("XDG_CONFIG_HOME", config.path());
        env.insert("VEK_TEST_STAGES", "announce");
        program.setProcessEnvironment(env);
        program.setReadChannel(QProcess::StandardError);
        program.start(QStringLiteral(VEK_DESKTOP_BINARY), {});
        ASSERT_TRUE(program.waitForStarted());
        QByteArray err;
        while (!err.contains("vekwarp: stage shown\n")) {
            ASSERT_TRUE(program.waitForReadyRead(30000)) << "the window never came: " << err.toStdString();
            err += program.readAllStandardError();
        }
        ::kill(static_cast<pid_t>(program.processId()), signal);
        ASSERT_TRUE(program.waitForFinished(30000));
        EXPECT_EQ(program.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(program.exitCode(), 128 + signal);
    }
}

}  // namespace
