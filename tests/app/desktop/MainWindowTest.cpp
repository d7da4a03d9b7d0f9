#include <gtest/gtest.h>

#include <QAction>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QProgressBar>
#include <QPushButton>
#include <QTest>
#include <QTextEdit>

#include <filesystem>
#include <fstream>

#include "UiTestSupport.h"
#include "app/desktop/MainWindow.h"
#include "app/ui/ReportWindow.h"

namespace {

using vek::uitest::ModalAnswers;
using vek::uitest::RecordBox;
using vek::uitest::SeenBox;
using vek::uitest::TempSettings;

std::string example(const char* name) { return std::string(VEK_EXAMPLES) + "/" + name; }

struct Controls {
    bool ref, data, plotRef, prinWarps, plotData, splines, saveRef;
};

class MainWindowTest : public ::testing::Test {
protected:
    void SetUp() override {
        window_ = std::make_unique<vek::ui::MainWindow>(false, settings_.path("vekWarp.ini").toStdString());
        window_->setFileChooser([this](const QString&, const QString&) { return nextFile_; });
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
        return {button("RefButton")->isEnabled(),      button("DataButton")->isEnabled(),
                button("PlotRefButton")->isEnabled(),  button("PrinWarpsButton")->isEnabled(),
                button("PlotDataButton")->isEnabled(), button("SplinesButton")->isEnabled(),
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
    }

    static constexpr Controls R0{true, false, false, false, false, false, false};
    static constexpr Controls R1{true, true, true, true, false, false, false};
    static constexpr Controls R2{true, true, true, true, true, true, false};
    static constexpr Controls C0{false, true, false, false, false, false, false};
    static constexpr Controls C1{false, true, true, true, true, true, true};

    TempSettings settings_;
    std::unique_ptr<vek::ui::MainWindow> window_;
    std::optional<std::string> nextFile_;
};

TEST_F(MainWindowTest, StartsInReferenceModeAndWritesTheProgramSection) {
    EXPECT_EQ(window_->windowTitle(), QString("vekWarp ver. %1 64 bits").arg(VEK_VERSION));
    expectStage(R0, "start");
    EXPECT_EQ(text("Ref_lab"), "<-select file");
    EXPECT_EQ(text("OtherLab"), "");
    const std::string ini = settings_.contents();
    const std::string lines[] = {"[Prog]", "ProgName=vekWarp", "Bits=64 bits", std::string("ProgVersion=") + VEK_VERSION};
    for (const std::string& line : lines)
        EXPECT_NE(ini.find(line), std::string::npos) << line << "\n" << ini;
    EXPECT_FALSE(menuItem("Slide semilandmarks")->isEnabled());
    EXPECT_TRUE(menuItem("Chord - min BE")->isChecked());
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

    // A data file that does not match the reference: an error box, back to R1.
    const std::string four = settings_.path("four.vek").toStdString();
    std::ofstream(four) << "LM=4\n0 0\n1 0\n1 1\n0 1\n";
    SeenBox seen;
    {
        ModalAnswers answers({RecordBox(seen)});
        click("DataButton", four);
        EXPECT_EQ(answers.answered(), 1);
    }
    EXPECT_EQ(seen.text, "Number of landmarks in data\nnot the same as in reference");
    expectStage(R1, "data failed");
    EXPECT_EQ(text("Data_lab"), "<-select file");

    click("RefButton", std::nullopt);  // cancelled
    expectStage(R0, "reference cancelled");
    EXPECT_EQ(text("Ref_lab"), "<-select file");
}

TEST_F(MainWindowTest, ConsensusModeIsStoredAndSavesTheReference) {
    menuItem("Compute reference")->trigger();
    expectStage(C0, "consensus mode");
    EXPECT_EQ(text("Ref_lab2"), "GLS reference will be used");
    click("DataButton", example("fish.vek"));
    expectStage(C1, "consensus computed");
    EXPECT_FALSE(window_->findChild<QProgressBar*>("Gauge")->isVisible());

    const std::string saved = settings_.path("consensus.dxm").toStdString();
    window_->setSaveChooser([&](const QString&, const QString&) { return std::optional<std::string>(saved); });
    menuItem("Save reference...")->trigger();
    std::ifstream in(saved);
    std::string comment, header;
    std::getline(in, comment);
    std::getline(in, header);
    EXPECT_EQ(comment, "\" consensus");
    EXPECT_EQ(header, "1 20 2 0");

    // Links and sliders update their label and the sliding menu.
    nextFile_ = example("fish-links.dxm");
    menuItem("Load links ...")->trigger();
    nextFile_ = example("fish-sliders.dxm");
    menuItem("Open sliders file ...")->trigger();
    EXPECT_EQ(text("OtherLab"), "19 links, 8 sliders");
    EXPECT_TRUE(menuItem("Slide semilandmarks")->isEnabled());
    EXPECT_TRUE(menuItem("Slide semilandmarks")->isChecked());
    menuItem("Adjacent - min BE")->trigger();
    EXPECT_EQ(window_->workspace().links.SlideMethod, 4u);

    window_->close();
    window_.reset();
    // The next start enters consensus mode from the settings.
    vek::ui::MainWindow again(false, settings_.path("vekWarp.ini").toStdString());
    EXPECT_EQ(again.findChild<QLabel*>("Ref_lab2")->text(), "GPA reference will be used");
    EXPECT_FALSE(again.findChild<QPushButton*>("RefButton")->isEnabled());
    EXPECT_TRUE(again.findChild<QPushButton*>("DataButton")->isEnabled());
}

// Counts what the window is asked to show while a long command runs.
class WatchedWindow : public vek::ui::MainWindow {
public:
    using MainWindow::MainWindow;
    void ProcessEvents() override {
        ++events;
        MainWindow::ProcessEvents();
    }
    void SetProgress(int percent) override {
        progress.push_back(percent);
        gaugeShown = gaugeShown || findChild<QProgressBar*>("Gauge")->isVisibleTo(this);
        MainWindow::SetProgress(percent);
        gaugeShown = gaugeShown || findChild<QProgressBar*>("Gauge")->isVisibleTo(this);
    }
    int events = 0;
    std::vector<int> progress;
    bool gaugeShown = false;
};

TEST(MainWindowLongCommands, ThousandSpecimenConsensusRepaintsAndShowsProgress) {
    TempSettings settings;
    const std::string data = settings.path("many.vek").toStdString();
    {
        std::ofstream out(data);
        for (int s = 0; s < 1000; ++s)
            out << "LM=4\n0 0\n" << 1 + s % 7 * 0.01 << " 0\n1 1\n0 " << 1 + s % 5 * 0.01 << "\n";
    }
    WatchedWindow w(false, settings.path("vekWarp.ini").toStdString());
    w.setFileChooser([&](const QString&, const QString&) { return std::optional<std::string>(data); });
    w.computeReferenceCommand();
    w.show();
    w.dataCommand();
    EXPECT_GE(w.events, 1000);  // once per specimen read, at least
    ASSERT_FALSE(w.progress.empty());
    EXPECT_TRUE(w.gaugeShown);
    EXPECT_FALSE(w.findChild<QProgressBar*>("Gauge")->isVisible());  // hidden again at the end
    EXPECT_EQ(w.findChild<QLabel*>("Data_lab2")->text(), "1000 specimens, 4 landmarks");
}

TEST(MainWindowStart, OnlyAFirstDashEKeepsTheSettingsBesideTheProgram) {
    const std::pair<QStringList, bool> cases[] = {
        {{"vekwarp", "-E"}, true}, {{"vekwarp", "-e"}, true}, {{"vekwarp", "x", "-E"}, false}, {{"vekwarp"}, false},
        {{"vekwarp", "-Ex"}, false}};
    for (const auto& [args, expected] : cases)
        EXPECT_EQ(vek::ui::MainWindow::SettingsInProgramFolder(args), expected) << args.join(' ').toStdString();
}

}  // namespace
