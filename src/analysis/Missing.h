#pragma once
// Missing landmarks (NaN coordinates, core/Specimen.h): finding them, and
// estimating them by the thin-plate spline from the mean of the complete
// specimens, superimposed on the incomplete specimen over its present
// landmarks, to that specimen.
#include <memory>
#include <vector>

#include "core/Progress.h"
#include "core/Specimen.h"

namespace vek {

struct MissingLandmark {
    int specimen = 0;  // 1-based, in list order
    int landmark = 0;  // 1-based
};

// Every missing landmark, by specimen and landmark.
std::vector<MissingLandmark> FindMissingLandmarks(const TdataList& list);

struct EstimatedLandmark {
    int specimen = 0;
    int landmark = 0;
    Tcoords value;
};

struct MissingEstimate {
    std::unique_ptr<TdataList> completed;     // the list with every missing landmark estimated
    std::vector<EstimatedLandmark> estimates;  // in specimen, then landmark order
    int completeSpecimens = 0;                // the specimens the mean was taken of
};

// The mean of the complete specimens is their GPA consensus (the one
// specimen itself when only one is complete). For each incomplete specimen
// it is fitted onto the specimen's present landmarks by rotation, scale and
// translation (least squares); the spline from those fitted landmarks to the
// specimen's then maps the fitted mean's other landmarks to the estimates.
// Raises when no specimen is complete, when a specimen has fewer than 3
// landmarks present, and with the spline's errors (present landmarks on a
// line, or two at one place), naming the specimen.
MissingEstimate EstimateMissingLandmarks(const TdataList& list, ProgressSpan progress);

}  // namespace vek
