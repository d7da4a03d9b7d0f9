#pragma once
// The forms a spline goes between, by number: 0 the reference (the
// consensus in consensus mode), 1..nSpec the specimens of the data and,
// after them, in consensus mode with a group factor, the mean of each of
// its groups from the pooled superimposition (nSpec + 1 .. nSpec + G, in
// the order of the factor's levels). The specimens keep their numbers
// whether there are groups or not.
#include <memory>
#include <string>
#include <vector>

#include "AnalysisOptions.h"
#include "SessionState.h"

namespace vek {

// The groups whose means follow the specimens; none outside consensus mode
// or without a group factor.
std::vector<std::string> GroupMeanForms(const SessionState& s);
// The number of the last form: nSpec plus the group means.
int LastForm(const SessionState& s);
// Form k; a group mean is computed from the aligned specimens. Raises for a
// number beyond LastForm.
std::shared_ptr<const TSpecimen> FormOf(const SessionState& s, const AnalysisOptions& options, int k);

// A form's name for captions: "0 (the consensus)", "0 (the reference)" or
// "0 (ID)"; "K (ID)" or "K"; "the mean of A".
std::string FormName(const SessionState& s, int k);
// A form as it is chosen and reported: "K", or "mean:A" as --spline takes it.
std::string FormChoice(const SessionState& s, int k);
// The choice text of a group mean.
std::string GroupMeanChoice(const std::string& group);

}  // namespace vek
