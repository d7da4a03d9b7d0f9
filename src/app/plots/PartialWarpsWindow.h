#pragma once
// The partial warps window: the affine part, the non-affine part and each
// partial warp of the spline window's spline.
#include "PlotWindow.h"
#include "plot/PlotComputations.h"

class QActionGroup;
class QLabel;
class QLineEdit;
class QToolButton;

namespace vek::ui {

class PartialWarpsWindow : public PlotWindow {
public:
    static constexpr const char* kKind = "partial";
    explicit PartialWarpsWindow(PlotWindows& windows);

    // (Re)computes the current item's coefficients and redraws.
    bool warpSelection();
    // Opened anew from the spline window: the next selection starts at "Affine".
    void startOver() { ready_ = false; }
    // The up/down button: one item further or back, within the items.
    void stepItem(int delta);
    void setOrder(WarpOrder order);

    Ticoords draw(Canvas& c, int width, int height) override;
    bool hasContent() const override;
    std::string printCaption() const override;

    int pwNo() const { return pwNo_; }
    WarpOrder order() const { return order_; }
    // "from 0 (the consensus) to 3 (fish03)" and "0 to 3" (a group mean
    // "the mean of A" and "mean:A"): the spline of the selection on show.
    std::string splineText() const;
    std::string splinePair() const;
    // The weighting factor c the energies, magnitudes and drawings carry.
    QLabel* weightingLabel() const { return weighting_; }
    const PartialWarpSelection& selection() const { return sel_; }
    QLineEdit* itemEdit() const { return edit_; }

protected:
    void closing() override;
    const char* sessionKind() const override { return kKind; }
    void writeRecord(Json& record) const override;
    void readRecord(const Json& record) override;

private:
    PartialWarpSelection sel_;
    bool computed_ = false;
    bool ready_ = false;  // a selection is shown; the items step through it
    // The spline of the selection: its forms as chosen and by name.
    std::string shownFirst_ = "0", shownSecond_ = "0", firstName_ = "0", secondName_ = "0";
    int pwNo_ = 1;
    int firstItem_ = 1;  // the item a new opening starts at
    WarpOrder order_ = WarpOrder::Eigenvalue;
    QLineEdit* edit_ = nullptr;
    QToolButton* up_ = nullptr;
    QToolButton* down_ = nullptr;
    QLabel* lambda_ = nullptr;
    QLabel* pwnum_ = nullptr;
    QLabel* energy_ = nullptr;
    QLabel* magnitude_ = nullptr;
    QLabel* sort_ = nullptr;
    QLabel* weighting_ = nullptr;
    QActionGroup* orders_ = nullptr;
};

}  // namespace vek::ui
