#pragma once
// The specimen plot: one configuration undeformed, over its picture.
#include "Canvas.h"
#include "PlotCommon.h"
#include "core/Specimen.h"

namespace vek {

struct SpecimenPlotInput {
    const TSpecimen* specimen = nullptr;
    // The specimen's picture when ShowImage is on and it was loaded; then the
    // landmarks are picture pixels counted from its bottom-left corner.
    const RgbImage* image = nullptr;
    PlotLinks links;
    TColor plotBackColor = WindowFaceColor;
    bool setFrame = true;  // the window's frame-changed flag
};

// Draws on a width x height surface and returns the plot extent. The
// frame in op is recomputed only when setFrame is on.
Ticoords DrawSpecimen(Canvas& c, const SpecimenPlotInput& in, TOptions& op, int width, int height);

}  // namespace vek
