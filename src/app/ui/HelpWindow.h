#pragma once
// The user guide, an HTML page compiled into the program, shown in a
// browser window. Topics are numbered sections of the guide.
#include <QMainWindow>

class QLineEdit;
class QTextBrowser;

namespace vek::ui {

// Topic numbers; each is the anchor "topic-N" of a section of the guide.
namespace HelpTopic {
constexpr int Contents = 1;
constexpr int LoadingData = 2;
constexpr int LandmarkFiles = 3;
constexpr int MatrixFiles = 4;
constexpr int LinksAndSliders = 5;
constexpr int Consensus = 6;
constexpr int PrincipalWarps = 7;
constexpr int ThinPlateSplines = 8;
constexpr int PartialWarps = 9;
constexpr int SlidingSemilandmarks = 10;
constexpr int Comparisons = 11;
constexpr int SpecimenPlotWindow = 12;
constexpr int SplineWindow = 13;
constexpr int PartialWarpsWindow = 14;
constexpr int MainWindow = 15;
constexpr int ReportWindow = 16;
constexpr int PrincipalWarpsWindow = 17;
constexpr int PlotOptions = 18;
constexpr int WindowStyles = 19;
constexpr int SettingsFile = 20;
constexpr int PlotOutput = 21;
constexpr int RelativeWarps = 22;
constexpr int Digitizing = 23;
}  // namespace HelpTopic

class HelpWindow : public QMainWindow {
    Q_OBJECT
public:
    // The one help window ("HelpF"), created on first use and then reused.
    static HelpWindow* Instance();

    // Shows the guide at the section of the topic; an unknown topic shows
    // the table of contents.
    void showTopic(int topic);
    void showContents();
    // Shows the window with the search box ready; a keyword is looked up at
    // once.
    void showSearch(const QString& keyword = {});
    // Finds the next occurrence of text (from the top after the last one);
    // false when the guide does not contain it.
    bool find(const QString& text);

    QTextBrowser* browser() const { return browser_; }
    static bool TopicExists(int topic);

private:
    HelpWindow();
    void present();

    QTextBrowser* browser_;
    QLineEdit* searchEdit_;
};

// Shortcuts for the windows' Help menus.
void ShowHelpTopic(int topic);
void ShowHelpContents();

}  // namespace vek::ui
