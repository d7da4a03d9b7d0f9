#pragma once
// The spline window: the thin-plate spline from a first form to a second
// form, as a deformation grid or as arrows, with its bending energy.
#include <memory>

#include "PlotWindow.h"
#include "SpecimenWindow.h"
#include "plot/PlotComputations.h"
#include "session/SplineComputation.h"

class QActionGroup;
class QLabel;
class QSpinBox;

namespace vek::ui {

class SplineWindow : public PlotWindow {
public:
    static constexpr const char* kKind = "spline";
    explicit SplineWindow(PlotWindows& windows);

    // Recomputes everything for the session's SplineRefNo and TargetNo, or
    // for the forms given (numbered as in session/Forms.h: the group means
    // after the specimens), and redraws.
    bool plotSpline();
    bool plotSpline(int first, int second);
    // The groups changed: the form boxes offer their means; a spline of
    // group means is computed again for the new ones.
    void groupsChanged();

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
    const char* sessionKind() const override { return kKind; }
    void writeRecord(Json& record) const override;
    void readRecord(const Json& record) override;

private:
    void spinChanged();
    // The form boxes' choices: the reference, the specimens, the group means.
    void setFormChoices();
    // The exaggerated spline of the current forms, kept until they or the factor change.
    const ExaggeratedSpline& exaggerated();
    void saveMatrix(bool distances);

    // The spline on show, as it was committed: kept here, so that it is
    // drawn whatever the session does next.
    struct Shown {
        int first = 0, second = 0;
        std::shared_ptr<const TSpecimen> base, target;  // the forms as computed (slid)
        std::shared_ptr<const Tmatrix> lu;
        std::shared_ptr<const TiVect> indx;
        TSetOfByte sliders;
        bool slideChecked = false;
        std::string pictureSource;  // the landmark file the first form came from
        std::string firstName, secondName;  // for the caption (session/Forms.h)
        std::shared_ptr<const TSpecimen> firstForm, secondForm;  // as chosen, before sliding
    };
    double scaleFactor_ = 1.0;
    Shown shown_;
    std::unique_ptr<ExaggeratedSpline> exaggerated_;
    std::unique_ptr<InverseSpline> inverse_;
    PictureCache pictures_;
    double energy_ = 0.0;
    QSpinBox* spin1_ = nullptr;
    QSpinBox* spin2_ = nullptr;
    QLabel* energyLabel_ = nullptr;
    void showEnergy(const QString& text);
    QPushButton* partialButton_ = nullptr;
    QAction* saveDistances_ = nullptr;
    QAction* saveAngles_ = nullptr;
    QActionGroup* factors_ = nullptr;
};

}  // namespace vek::ui
