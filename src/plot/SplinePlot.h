#pragma once
// The spline plot: the deformation grid from the first form to the
// (exaggerated) target, or arrows from landmark to landmark.
#include "Canvas.h"
#include "PlotCommon.h"
#include "core/Progress.h"
#include "core/Specimen.h"

namespace vek {

struct SplinePlotInput {
    const TSpecimen* first = nullptr;     // SplineRefSpec: the base of coefs
    const TSpecimen* target = nullptr;    // the exaggerated target T
    const Txy* coefs = nullptr;           // SplineCoefs: the spline from first to T
    const TSetOfByte* sliders = nullptr;  // SliderSet
    bool slideChecked = false;            // "Slide semilandmarks" is checked
    PlotLinks links;
    TColor plotBackColor = WindowFaceColor;
    // Grid plot with ShowImage: the first form's picture; with two different
    // forms it is warped through the inverse spline (base invBase, e.g. T,
    // coefficients invCoefs back to the first form), else stretched.
    const RgbImage* image = nullptr;
    bool sameForms = false;
    const TSpecimen* invBase = nullptr;
    const Txy* invCoefs = nullptr;
    int threads = 0;            // for the warp; 1: this thread alone, else the program's ThreadCount()
    ProgressSpan warpProgress;  // the warp's progress and cancel
};

// Both return the plot extent; the spline plot frames at every drawing.
Ticoords DrawSplineGrid(Canvas& c, const SplinePlotInput& in, TOptionsGrid& op, int width, int height);
Ticoords DrawSplineVectors(Canvas& c, const SplinePlotInput& in, TOptionsGrid& op, int width, int height);

}  // namespace vek
