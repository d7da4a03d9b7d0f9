#pragma once
// The partial-warp and principal-warp plots: one spline on a configuration,
// as a deformation grid or as arrows.
#include "Canvas.h"
#include "PlotCommon.h"
#include "core/Specimen.h"

namespace vek {

struct PartialWarpsPlotInput {
    const TSpecimen* specimen = nullptr;  // PwSpec, the base of coefs
    const Txy* coefs = nullptr;           // PwCoefs
    PlotLinks links;
    TColor plotBackColor = WindowFaceColor;
    bool setFrame = true;  // PartialWarpPlotChanged
};

struct PrincipalWarpsPlotInput {
    const TSpecimen* specimen = nullptr;  // PrinWarpSpec, the base of coefs
    const Txy* coefs = nullptr;           // PrinWarpCoefs
    PlotLinks links;
    TColor plotBackColor = WindowFaceColor;
    bool setFrame = true;  // PrinWarpPlotChanged
};

// Each returns the plot extent; the frame is recomputed only with setFrame.
Ticoords DrawPartialWarpGrid(Canvas& c, const PartialWarpsPlotInput& in, TOptionsGrid& op, int width, int height);
// The arrows end at the mapped landmarks fitted back onto specimen, so that a
// similarity shows no arrows.
Ticoords DrawPartialWarpVectors(Canvas& c, const PartialWarpsPlotInput& in, TOptionsGrid& op, int width, int height);
Ticoords DrawPrincipalWarpGrid(Canvas& c, const PrincipalWarpsPlotInput& in, TOptionsGrid& op, int width, int height);
// The arrows are the coefficients of each landmark, as displacements.
Ticoords DrawPrincipalWarpVectors(Canvas& c, const PrincipalWarpsPlotInput& in, TOptionsGrid& op, int width,
                                  int height);

}  // namespace vek
