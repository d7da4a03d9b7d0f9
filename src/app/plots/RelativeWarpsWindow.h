#pragma once
// The relative warps window: the specimens' scores on two relative warps
// (alpha chosen here; 0 is the shape PCA) beside the deformation grid from
// the consensus to a shape: the shape at a slider's position along the
// horizontal axis' warp, or the specimen the mouse points at or clicked.
#include <QPoint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "PlotWindow.h"
#include "plot/ScatterPlot.h"
#include "session/RelativeWarpsCommand.h"

class QComboBox;
class QLabel;
class QSlider;
class QSpinBox;

namespace vek::ui {

class RelativeWarpsWindow : public PlotWindow {
public:
    explicit RelativeWarpsWindow(PlotWindows& windows);

    // Computes the relative warps at the alpha of the alpha box on the
    // worker, then draws them. An alpha that is not a number is refused.
    void compute();

    Ticoords draw(Canvas& c, int width, int height) override;
    bool hasContent() const override { return result_ != nullptr; }
    std::string printCaption() const override;

    QComboBox* alphaBox() const { return alpha_; }
    QSpinBox* xSpin() const { return xSpin_; }
    QSpinBox* ySpin() const { return ySpin_; }
    QSlider* slider() const { return slider_; }
    QLabel* shapeLabel() const { return shapeLabel_; }
    const RelativeWarpsResult* result() const { return result_.get(); }
    // The specimen whose grid is shown (0-based), or -1 for the slider's shape.
    int shownSpecimen() const { return shown_; }
    // Where specimen i was drawn in the last drawing, on the plot's surface.
    std::optional<QPoint> specimenPixel(int i) const;
    // The shape the grid shows.
    const RelativeWarpShape& shape() const { return shape_; }

    static constexpr const char* kSection = "RelativeWarps";

protected:
    void plotHovered(QPoint p) override;
    void plotClicked(QPoint p) override;
    void closing() override;

private:
    int xComponent() const;
    int yComponent() const;
    double sliderSd() const;
    // The grid's shape: along the slider, or specimen i.
    void showSlider();
    void showSpecimen(int i);
    int specimenAt(QPoint p) const;
    void componentsChanged();
    // Each specimen's group and the legend's names, when groups are loaded.
    void addGroups(ScatterPlotInput& in) const;
    // "PC" at alpha 0, where the components are the shape's principal components, else "RW".
    const char* axisName() const;

    std::shared_ptr<const RelativeWarpsResult> result_;
    std::shared_ptr<const TdataList> aligned_;
    std::vector<std::string> names_;
    RelativeWarpShape shape_;
    int shown_ = -1;
    std::vector<QPoint> pixels_;  // the scatter's points, last drawing
    double drawnAlpha_ = 0.0;

    QComboBox* alpha_ = nullptr;
    QSpinBox* xSpin_ = nullptr;
    QSpinBox* ySpin_ = nullptr;
    QSlider* slider_ = nullptr;
    QLabel* shapeLabel_ = nullptr;
};

}  // namespace vek::ui
