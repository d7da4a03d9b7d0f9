#pragma once
// The digitizing window: a list of pictures, the one on show with its
// landmarks, curves and ruler, the template and the current picture's
// landmarks beside it. The work goes to a landmark file (and a session file
// beside it) whenever the picture changes, after a pause in the editing, on
// Ctrl+S and on closing; opening that file again resumes it. "Use as data"
// loads the file into the main window.
#include <QMainWindow>

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "DigitizeProject.h"
#include "ImageView.h"

class QAction;
class QCheckBox;
class QComboBox;
class QDoubleSpinBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QSpinBox;
class QTableWidget;
class QTimer;

namespace vek {
class TIniFile;
}

namespace vek::digitize {

class DigitizeWindow : public QMainWindow {
public:
    struct Services {
        // Loads the landmark file into the main window as its data, and the
        // sliders file when given.
        std::function<void(const std::string& landmarkFile, const std::optional<std::string>& sliders)> useAsData;
    };
    enum class Tool { Landmarks, Curve, Ruler };

    DigitizeWindow(TIniFile* settings, Services services, QWidget* parent = nullptr);
    ~DigitizeWindow() override;

    // Opens the pictures (files, and the pictures of folders) with the
    // landmark file to write (empty: asked for at the first save); an
    // existing landmark file is resumed. landmarks > 0 sets the template's
    // count for a new file. False, with the error shown, when the landmark
    // file or its session file cannot be read: nothing changes then.
    bool open(const std::vector<std::string>& filesOrFolders, const std::string& landmarkFile, int landmarks);

    // The commands of the menus.
    bool save();
    bool saveAs();
    void useAsData();
    void goToImage(int index);
    void nextImage() { goToImage(project_.current + 1); }
    void previousImage() { goToImage(project_.current - 1); }
    void undo();
    void redo();
    void deleteSelected();
    void markNextMissing();
    void copyPrevious();
    void finishCurve();
    void setTool(Tool tool);
    void sameScaleForAll();
    void setLandmarkCount(int count);
    void loadNames();
    void addCurve();
    void removeCurve();

    const Project& project() const { return project_; }
    Tool tool() const { return tool_; }
    int currentCurve() const { return currentCurve_; }
    ViewItem selected() const { return selected_; }
    bool dirty() const { return dirty_; }
    ImageView* view() const { return view_; }
    // What the status line says.
    QString statusText() const;

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void buildWidgets();
    void buildMenus();
    // Records the work as it was before a change, then shows the change.
    void changed(const Work& before, bool record = true);
    void refresh();
    void refreshLists();
    void refreshOverlay();
    void refreshStatus();
    void showPicture();
    void markDirty();
    // Undo (or redo) one step.
    void step(bool forward);
    bool saveIfNeeded(bool askForFile);
    void setTemplate(Template t, const QString& note = {});
    ImageWork& here();
    const ImageWork* shown() const;

    // The view's mouse.
    ViewItem pressed(QPointF at);
    void taken(ViewItem item);
    void dragged(ViewItem item, QPointF at);
    void released(ViewItem item);
    void moveItem(ImageWork& im, ViewItem item, QPointF at);
    void applyRuler(ImageWork& im);

    TIniFile* settings_;
    Services services_;
    Project project_;
    History history_;
    Tool tool_ = Tool::Landmarks;
    int currentCurve_ = 0;
    ViewItem selected_;
    bool rulerPending_ = false;  // the first end clicked
    QPointF rulerFirst_;
    Work beforeDrag_;
    bool dragRecorded_ = false;
    bool dirty_ = false;
    bool askedForFile_ = false;
    bool refreshing_ = false;
    QString note_;  // a passing note on the status line, until the next change

    ImageView* view_ = nullptr;
    QListWidget* images_ = nullptr;
    QLineEdit* idEdit_ = nullptr;
    QLabel* scaleLabel_ = nullptr;
    QDoubleSpinBox* rulerLength_ = nullptr;
    QSpinBox* count_ = nullptr;
    QTableWidget* landmarks_ = nullptr;
    QTableWidget* curves_ = nullptr;
    QComboBox* missingAs_ = nullptr;
    QComboBox* curvesAs_ = nullptr;
    QCheckBox* startFromPrevious_ = nullptr;
    QLabel* statusLabel_ = nullptr;
    QLabel* pointerLabel_ = nullptr;
    QLabel* zoomLabel_ = nullptr;
    QAction* undoAction_ = nullptr;
    QAction* redoAction_ = nullptr;
    QAction* toolActions_[3] = {};
    QTimer* autosave_ = nullptr;
};

}  // namespace vek::digitize
