#pragma once
// The spline window: the thin-plate spline from a first form to a second
// form, as a deformation grid or as arrows, with its bending energy.
#include <memory>

#include "PlotWindow.h"
#include "SpecimenWindow.h"
#include "plot/PlotSteps.h"

class QActionGroup;
class QLabel;
class QSpinBox;

namespace vek::ui {

class SplineWindow : public PlotWindow {
public:
    explicit SplineWindow(PlotWindows& windows);

    // Recomputes everything for the workspace's SplineRefNo and TargetNo
    // and redraws.
    bool plotSpline();

    Ticoords draw(Canvas& c, int width, int height) override;
    bool hasContent() const override;
    std::string printCaption() const override;

    double scaleFactor() const { return scaleFactor_; }
    void setScaleFactor(double factor);
    void setVectorMode(bool on);
    QSpinBox* firstSpin() const { return spin1_; }
    QSpinBox* secondSpin() const { return spin2_; }
    QLabel* energyLabel() const { return energyLabel_; }
    QPushButton* partialWarpButton() const { return partialButton_; }

protected:
    void closing() override;

private:
    void spinChanged();
    // The exaggerated spline of the current forms, kept until they or the factor change.
    const ExaggeratedSpline& exaggerated();
    void saveMatrix(bool distances);

    double scaleFactor_ = 1.0;
    int shownFirst_ = 0, shownSecond_ = 0;  // the forms of the spline on show
    std::unique_ptr<ExaggeratedSpline> exaggerated_;
    std::unique_ptr<InverseSpline> inverse_;
    PictureCache pictures_;
    double energy_ = 0.0;
    QSpinBox* spin1_ = nullptr;
    QSpinBox* spin2_ = nullptr;
    QLabel* energyLabel_ = nullptr;
    QPushButton* partialButton_ = nullptr;
    QAction* saveDistances_ = nullptr;
    QAction* saveAngles_ = nullptr;
    QActionGroup* factors_ = nullptr;
};

}  // namespace vek::ui
