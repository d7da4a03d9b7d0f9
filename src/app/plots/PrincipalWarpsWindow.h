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
    static constexpr const char* kKind = "principal";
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
    const char* sessionKind() const override { return kKind; }
    void writeRecord(Json& record) const override;
    void readRecord(const Json& record) override;

private:
    bool ready_ = false;  // a warp is shown; the spinner and the scale redraw it
    // A new opening starts at warp 1 and scale 0.5, or where a session left it.
    int firstWarp_ = 1;
    double firstScale_ = 0.5;
    int warpNo_ = 1;
    double scale_ = 0.5;
    PrincipalWarpPlot plot_;
    QSpinBox* spin_ = nullptr;
    QLabel* eigenvalue_ = nullptr;
};

}  // namespace vek::ui
