#pragma once
// What the four plot windows share: the plot area, the bottom panel with its
// Close button, the option dialog, Defaults, and the plot output (print,
// copy as SVG and picture, save picture).
#include <QMainWindow>
#include <QPoint>
#include <QPointer>
#include <QString>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "PlotOptionsDialog.h"
#include "core/Vectors.h"
#include "plot/PlotCommon.h"

class QAction;
class QHBoxLayout;
class QMenu;
class QMimeData;
class QPrinter;
class QPushButton;

#include "PlotWindows.h"

namespace vek {
class Tmatrix;
class Canvas;
}  // namespace vek

namespace vek::ui {

class PlotWindows;

class PlotWindow : public QMainWindow {
public:
    PlotWindow(PlotKind kind, PlotWindows& windows, const char* formName, const char* caption);
    ~PlotWindow() override;

    PlotKind kind() const { return kind_; }
    QWidget* plotArea() const;
    PlotOptionsDialog* optionsDialog() const { return dialog_; }
    TOptions& options() const;
    // The plot extent of the last drawing (plot rectangle with margins).
    Ticoords plotExtent() const { return extent_; }
    bool busy() const { return busy_; }

    // Draws the plot on any surface of width x height pixels; returns the extent.
    virtual Ticoords draw(Canvas& c, int width, int height) = 0;
    virtual bool hasContent() const = 0;
    // The caption printed under the plot; empty: no caption band.
    virtual std::string printCaption() const { return {}; }
    // The frame of the next drawing is computed anew.
    void markFrameChanged() { frameChanged_ = true; }

    // Commands.
    void openOptions();
    void restoreDefaults();
    void printPlot(QPrinter& printer);  // on the printer as set up, no dialog
    void printCommand();
    QMimeData* plotMimeData();  // SVG and PNG at the plot extent
    void copyCommand();
    // Saves the picture to fileName by its extension; false, with the message,
    // for an extension that is not a picture format.
    bool savePicture(const std::string& fileName);
    void savePictureCommand();

    // Repaints the plot area now.
    void redraw();

    // Runs work on the main window's worker (its progress bar and Cancel;
    // a window with a bar of its own gets the percent through PlotWindows)
    // over a copy of the session, then apply here once the copy is
    // committed. Meanwhile the window is busy and its controls are off but
    // Close, which cancels the run and closes the window once it has stopped
    // (so does Esc, without closing); it keeps drawing what it shows. A
    // cancelled or failed run calls undo.
    void runComputation(PlotWindows::Work work, std::function<void()> apply, std::function<void()> undo = {});
    // Asks the window's own run to stop.
    void cancelComputation();

    // What a session keeps of the window: its kind, place, vector mode and
    // links, and what the window adds (writeRecord); null for a window a
    // session does not keep.
    Json sessionRecord() const;
    // The window's choices from a record, then its computation (readRecord).
    void restoreRecord(const Json& record);
    // Its controls and its options dialog are usable only while neither this
    // window nor any other command computes: they start commands or change
    // the session.
    // The plot stays as drawn meanwhile; it is not repainted for the change.
    bool locked() const;
    void updateEnabled();

protected:
    void closeEvent(QCloseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    // The window's kind in a session; none: a session does not keep it.
    virtual const char* sessionKind() const { return nullptr; }
    virtual void writeRecord(Json& record) const { (void)record; }
    // Sets the window's own choices and starts what shows them.
    virtual void readRecord(const Json& record) { (void)record; }
    // What the plot area says while it has nothing to draw (empty: nothing).
    virtual QString emptyText() const { return {}; }
    // Puts a control beside Close, usable while the window computes (its Cancel).
    void keepEnabledWhileBusy(QWidget* w);
    // Called when the window really closes (not refused).
    virtual void closing() {}
    // The mouse over the plot (with tracking on) and a left click, at a
    // point of the plot's own surface.
    virtual void plotHovered(QPoint) {}
    virtual void plotClicked(QPoint) {}
    // A new options dialog: the windows connect what is theirs.
    virtual void dialogCreated(PlotOptionsDialog*) {}
    // The vector-mode item of the grid windows: switches the dialog's layout.
    void vectorModeChanged(bool on);
    bool vectorMode() const;

    // Menus: the standard items; the windows add theirs around them.
    QMenu* fileMenu() const { return fileMenu_; }
    QMenu* optionsMenu() const { return optionsMenu_; }
    QAction* addSaveSubmenu(QMenu* menu, const char* text);  // text > "Plot..."
    QAction* addPrintItem(QMenu* menu, const char* text);
    QAction* addViewReport(QMenu* menu);
    void addExit(QMenu* menu);
    void addStandardEdit();
    QAction* addOptionsItem(const char* text, const char* hint);
    QAction* addDefaultsItem(const char* text, const char* hint);
    QAction* addVectorModeItem();
    QAction* addShowLinksItem();
    // The items of a window that draws a grid, after its File menu's own:
    // View report, Print plot and Exit, the Edit menu, and Plot options,
    // Defaults, Vector mode and Show links (optionsHint: Plot options' hint).
    void addGridWindowItems(QMenu* file, const char* optionsHint);
    // The help topic of "Search topic..."; 0: the one of the window's kind.
    void addHelpMenu(int topic = 0);
    // The bottom panel's row, before the Close button.
    QHBoxLayout* panelRow() const { return panelRow_; }
    QPushButton* closeButton() const { return closeButton_; }
    void setPlotHint(const char* hint);
    // Saves the matrix to a file chosen in the save dialog; nothing without one.
    // Saves the matrix in a format of the user's choice (DXM offered first);
    // allFiles adds "All files (*)" to the dialog's filter.
    void saveMatrixCommand(const Tmatrix* m, const QString& title, bool allFiles = false);
    // The busy flag, set for the scope's lifetime: the window refuses to close meanwhile.
    class BusyScope {
    public:
        explicit BusyScope(PlotWindow& w) : busy_(w.busy_) { busy_ = true; }
        ~BusyScope() { busy_ = false; }
        BusyScope(const BusyScope&) = delete;
        BusyScope& operator=(const BusyScope&) = delete;

    private:
        bool& busy_;
    };

    PlotWindows& windows_;
    // The committed session, read on the window thread.
    SessionState& state() const;
    // The workspace's links, drawn when Show links is checked.
    PlotLinks shownLinks() const;
    bool frameChanged_ = true;
    bool busy_ = false;
    QAction* vectorItem_ = nullptr;
    QAction* linksItem_ = nullptr;

private:
    class PlotArea;
    PlotKind kind_;
    PlotArea* plotArea_ = nullptr;
    QWidget* panel_ = nullptr;
    QHBoxLayout* panelRow_ = nullptr;
    QHBoxLayout* outerRow_ = nullptr;
    QPushButton* closeButton_ = nullptr;
    QMenu* fileMenu_ = nullptr;
    QMenu* optionsMenu_ = nullptr;
    QPointer<PlotOptionsDialog> dialog_;
    bool closeWhenDone_ = false;
    Ticoords extent_{0, 0};
    TColor plotBackColor_ = 0;
    friend class PlotArea;

protected:
    // The colour around the plot rectangle: the window face (in the colour
    // of the window style in force), or the plot's background after
    // printing until new content is computed.
    TColor plotBackColor() const;
    void resetPlotBackColor();
};

}  // namespace vek::ui
