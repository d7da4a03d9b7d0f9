#pragma once
// The principal warps window: one principal warp of the reference at a
// time, as a deformation grid or as arrows.
#include "PlotWindow.h"
#include "plot/PlotComputations.h"

class QLabel;
class QSpinBox;

namespace vek::ui {

class PrincipalWarpsWindow : public PlotWindow {
public:
    explicit PrincipalWarpsWindow(PlotWindows& windows);

    // Computes the current warp at the current amplitude and redraws.
    bool warpPlot();
    // Opened anew from the main window: the next plot starts at warp 1.
    void startOver() { ready_ = false; }
    void setScale(double scale);

    Ticoords draw(Canvas& c, int width, int height) override;
    bool hasContent() const override { return ready_ && plot_.coefs != nullptr; }
    std::string printCaption() const override;

    int warpNo() const { return warpNo_; }
    double scale() const { return scale_; }
    QSpinBox* warpSpin() const { return spin_; }

protected:
    void closing() override;
    void dialogCreated(PlotOptionsDialog* dialog) override;

private:
    bool ready_ = false;  // a warp is shown; the spinner and the scale redraw it
    int warpNo_ = 1;
    double scale_ = 0.5;
    PrincipalWarpPlot plot_;
    QSpinBox* spin_ = nullptr;
    QLabel* eigenvalue_ = nullptr;
};

}  // namespace vek::ui
