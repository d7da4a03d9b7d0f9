#pragma once
// Generalized Procrustes analysis: the consensus of a data set and the
// specimens superimposed on it.
#include <memory>

#include "AnalysisUi.h"
#include "core/Hooks.h"
#include "core/Progress.h"
#include "core/Specimen.h"

namespace vek {

// Superimposes every specimen of data on the iterated consensus (at most 16
// iterations, until the change falls below 1e-7). On success consensus holds
// a new "Consensus configuration" and aligned a new list of the superimposed
// specimens, and the data specimens are left centred at unit centroid size.
// Returns false after running out of memory ("Out of memory allocating
// arrays" goes to ui.ShowError); other errors propagate. On any failure
// consensus and aligned are absent and the data specimens are unchanged
// whenever the failure lies in the input (landmark counts, coincident
// landmarks). report may be empty.
bool ComputeConsensus(std::unique_ptr<TSpecimen>& consensus, TdataList& data, std::unique_ptr<TdataList>& aligned,
                      const AddProc& report = {}, AnalysisUi& ui = NoAnalysisUi(), ProgressSpan progress = {});

}  // namespace vek
