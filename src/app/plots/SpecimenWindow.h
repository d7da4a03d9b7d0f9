#pragma once
#include <memory>
#include <string>
// The specimen plot window: the reference or one specimen, undeformed.
#include <map>

#include "PlotWindow.h"
#include "analysis/WarpImage.h"

class QLabel;
class QSpinBox;

namespace vek {
class TSpecimen;
}

namespace vek::ui {

// A picture of a configuration, by its file name taken relative to the
// folder of the file it was read from; raises when it cannot be read.
// Kept between drawings.
class PictureCache {
public:
    const RgbImage& load(const std::string& imageFn, const std::string& sourceFile);

private:
    std::string path_;
    RgbImage image_;
};

class SpecimenWindow : public PlotWindow {
public:
    static constexpr const char* kKind = "specimen";
    explicit SpecimenWindow(PlotWindows& windows);

    // Shows configuration form (0 the reference, k the k-th specimen). The
    // window keeps its own form: the session's TargetNo is the spline's.
    bool showSpecimen(int form);
    int form() const { return shownForm_; }

    Ticoords draw(Canvas& c, int width, int height) override;
    bool hasContent() const override { return specimen_ != nullptr; }

    QSpinBox* specimenSpin() const { return spin_; }

protected:
    const char* sessionKind() const override { return kKind; }
    void writeRecord(Json& record) const override;
    void readRecord(const Json& record) override;

private:
    int shownForm_ = 0;
    std::shared_ptr<const TSpecimen> specimen_;  // the form on show, kept whatever the session does next
    std::string pictureSource_;                  // the landmark file it came from
    QLabel* plotLabel_ = nullptr;
    QSpinBox* spin_ = nullptr;
    PictureCache pictures_;
};



}  // namespace vek::ui
