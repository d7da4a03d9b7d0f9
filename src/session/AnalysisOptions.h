#pragma once
// What the user chose for the analyses: the session's input besides the
// files. The desktop fills it from its menu check marks, the command-line
// tool from its options.
#include <vector>

#include "analysis/Consensus.h"

namespace vek {

struct AnalysisOptions {
    // Consensus mode: the reference is the GPA consensus of the data.
    bool computeReference = false;
    // In consensus mode, the data are replaced by the aligned specimens.
    bool useAlignedData = false;
    // The comparisons include the tables of all pairs.
    bool distanceMatrices = false;
    // Semilandmarks slide before a spline (when sliders are loaded).
    bool slide = true;
    unsigned slideMethod = 2;  // 1 to 4, see SlideMethodName
    // Each configuration read is multiplied by its SCALE= (when present and not 0).
    bool applyScale = false;
    // In consensus mode the aligned specimens are kept beside the data as
    // read (for the table of aligned specimens).
    bool keepAlignedList = false;
    // The curves of each specimen become semilandmarks after its landmarks,
    // with the sliders that follow from their order.
    bool curvesAsSemilandmarks = false;
    // Points per curve: none keeps the curves as digitized, one count
    // resamples every curve, otherwise one count per curve.
    std::vector<int> resampleCurves;
    // A landmark with a negative coordinate is missing ("NA" always is).
    bool negativeMissing = false;
    // Missing landmarks are estimated instead of refused.
    bool estimateMissing = false;
    // When the GPA's iterations stop.
    ConsensusStop consensusStop = ConsensusStop::Converged;
};

}  // namespace vek
