#pragma once
// The forms as the analyses take them, made from the forms as read: with
// the user's choices, negative coordinates become missing landmarks, curves
// become semilandmarks (with their sliders), and missing landmarks are
// estimated; otherwise a form with a missing landmark is refused.
#include <memory>
#include <optional>
#include <string>

#include "AnalysisOptions.h"
#include "analysis/Curves.h"
#include "analysis/Missing.h"
#include "core/Progress.h"
#include "core/Specimen.h"

namespace vek {

struct PreparedForms {
    // The curves made semilandmarks (forms moved into the list).
    std::optional<SemilandmarkForms> curves;
    // The landmarks estimated (the completed list moved into the list).
    std::optional<MissingEstimate> missing;
};

// Changes list in place. Raises, naming fileName, each specimen and its
// missing landmarks when they may not be estimated, and the errors of the
// curves and of the estimation.
PreparedForms PrepareForms(std::unique_ptr<TdataList>& list, const AnalysisOptions& options,
                           const std::string& fileName, ProgressSpan progress);

}  // namespace vek
