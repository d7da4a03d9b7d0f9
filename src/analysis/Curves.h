#pragma once
// Curves as semilandmarks: each curve of each specimen, optionally resampled
// to points equally spaced along it, appended after the fixed landmarks,
// with the sliders (before, slider, after) that follow from the curve's
// order. An open curve's end points stay fixed (an end that lies exactly on
// a fixed landmark is that landmark); a closed curve, whose first point is
// its last, slides all round.
#include <array>
#include <memory>
#include <vector>

#include "core/Specimen.h"
#include "core/Vectors.h"

namespace vek {

// Whether the curve is closed: its first point is its last.
bool IsClosedCurve(const Txy& curve);

// n points equally spaced along the curve by arc length: for an open curve
// from its first to its last point, for a closed one n distinct points
// around it from its first. Raises when the curve has no length.
Txy ResampleCurve(const Txy& curve, int n, bool closed);

struct SemilandmarkForms {
    std::unique_ptr<TdataList> forms;        // landmarks, then the curve points; no curves left
    std::vector<std::array<int, 3>> sliders;  // 1-based landmark numbers: before, slider, after
    int fixedLandmarks = 0;
    std::vector<int> pointsPerCurve;  // landmarks each curve added
    std::vector<bool> closed;        // per curve
};

// resample: empty keeps the curves as digitized, one count resamples every
// curve, otherwise one count per curve. Every specimen must have the same
// curves with (after resampling) the same numbers of points; a specimen
// that differs is refused by number and ID.
SemilandmarkForms CurvesToSemilandmarks(const TdataList& list, const std::vector<int>& resample);

// to := from with its curves carried along by the similarity that takes
// from's landmarks onto to's (a superimposition moved, turned and scaled
// the landmarks but not the curves).
void CarryCurves(const TSpecimen& from, TSpecimen& to);

}  // namespace vek
