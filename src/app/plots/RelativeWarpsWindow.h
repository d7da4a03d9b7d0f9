#pragma once
// The relative warps window: the specimens' scores on two relative warps
// (alpha chosen here; 0 is the shape PCA), or their uniform scores, above a
// scree plot of the components, beside the deformation grid from the
// consensus to a shape: the shape at a slider's position along the
// horizontal axis' warp, the specimen the mouse points at or clicked, or
// the shape at any point clicked in the scores' scatter. The analysis runs
// with the window's own progress bar and Cancel.
#include <QPoint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "PlotWindow.h"
#include "plot/ScatterPlot.h"
#include "session/RelativeWarpsCommand.h"

class QComboBox;
class QDoubleSpinBox;
class QLabel;
class QProgressBar;
class QPushButton;
class QSlider;
class QSpinBox;

namespace vek::ui {

class RelativeWarpsWindow : public PlotWindow {
public:
    static constexpr const char* kKind = "relative";
    explicit RelativeWarpsWindow(PlotWindows& windows);

    // Computes the relative warps at the alpha of the alpha box on the
    // worker, then draws them. An alpha that is not a number is refused, and
    // the alpha drawn already is not computed again.
    void compute();

    Ticoords draw(Canvas& c, int width, int height) override;
    bool hasContent() const override { return result_ != nullptr; }
    std::string printCaption() const override;

    QComboBox* alphaBox() const { return alpha_; }
    QSpinBox* xSpin() const { return xSpin_; }
    QSpinBox* ySpin() const { return ySpin_; }
    QSlider* slider() const { return slider_; }
    QLabel* shapeLabel() const { return shapeLabel_; }
    QDoubleSpinBox* magnificationBox() const { return magnification_; }
    QProgressBar* progressBar() const { return bar_; }
    // The running command's percent, while the window's own analysis runs.
    void progress(int percent);
    QPushButton* cancelButton() const { return cancel_; }
    const RelativeWarpsResult* result() const { return result_.get(); }
    // The specimen whose grid is shown (0-based), -1 for the slider's shape,
    // -2 for the shape at a clicked point.
    int shownSpecimen() const { return shown_; }
    // Where specimen i was drawn in the last drawing, on the plot's surface.
    std::optional<QPoint> specimenPixel(int i) const;
    // The scores of a pixel of the last drawing's scatter, and the pixel of scores.
    std::optional<Tcoords> scoresAt(QPoint p) const;
    std::optional<QPoint> pixelOf(Tcoords scores) const;
    // Where the slider's marker was drawn: its x on the plot's surface, and
    // whether it lay beyond the scatter's frame (drawn at its edge).
    std::optional<int> markerX() const { return markerX_; }
    bool markerBeyond() const { return markerBeyond_; }
    // The shape the grid shows.
    const RelativeWarpShape& shape() const { return shape_; }
    bool showsUniformScores() const;

    static constexpr const char* kSection = "RelativeWarps";

protected:
    void plotHovered(QPoint p) override;
    void plotClicked(QPoint p) override;
    void closing() override;
    QString emptyText() const override;
    const char* sessionKind() const override { return kKind; }
    void writeRecord(Json& record) const override;
    void readRecord(const Json& record) override;

private:
    int xComponent() const;
    int yComponent() const;
    double sliderSd() const;
    double magnification() const;
    // The grid's shape: along the slider, specimen i, or the clicked point.
    void showSlider();
    void showSpecimen(int i);
    void showPoint(Tcoords scores);
    // The shape on show again (new axes, magnification).
    void showAgain();
    int specimenAt(QPoint p) const;
    void exportTable(int which);
    void running(bool on);
    Ticoords drawScree(Canvas& c, int left, int top, int width, int height);
    // Each specimen's group and the legend's names, when groups are loaded.
    void addGroups(ScatterPlotInput& in) const;
    // "PC" at alpha 0, where the components are the shape's principal components, else "RW".
    const char* axisName() const;
    // "fish03" or "fish03 (females)": the specimen's name, with its group when groups are loaded.
    std::string nameOf(int i) const;

    std::shared_ptr<const RelativeWarpsResult> result_;
    std::shared_ptr<const TdataList> aligned_;
    std::shared_ptr<const TdataList> data_;  // the specimens as loaded, for the tables' names
    std::vector<std::string> names_;
    RelativeWarpShape shape_;
    int shown_ = -1;
    Tcoords point_{0.0, 0.0};  // the clicked scores
    std::vector<QPoint> pixels_;  // the scatter's points, last drawing
    // The scatter's frame in the last drawing, and where it stood.
    TOptions scatterFrame_{"Scatter"};
    QPoint scatterAt_{0, 0};
    bool scatterDrawn_ = false;
    std::optional<int> markerX_;
    bool markerBeyond_ = false;
    double drawnAlpha_ = 0.0;
    std::function<void()> keepShape_;  // a session's shape, once its analysis is in
    QString validAlpha_ = "1";  // the last alpha text that was a number

    QComboBox* alpha_ = nullptr;
    QSpinBox* xSpin_ = nullptr;
    QSpinBox* ySpin_ = nullptr;
    QSlider* slider_ = nullptr;
    QLabel* shapeLabel_ = nullptr;
    QDoubleSpinBox* magnification_ = nullptr;
    QProgressBar* bar_ = nullptr;
    QPushButton* cancel_ = nullptr;
    QAction* uniformItem_ = nullptr;
    QAction* screeItem_ = nullptr;
    QAction* exports_[3] = {nullptr, nullptr, nullptr};
};

}  // namespace vek::ui
