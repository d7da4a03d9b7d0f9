#pragma once
// Generalized Procrustes analysis: the consensus of a data set and the
// specimens superimposed on it.
#include <memory>
#include <vector>

#include "core/Progress.h"
#include "core/Specimen.h"

namespace vek {

struct ConsensusResult {
    std::unique_ptr<TSpecimen> consensus;  // "Consensus configuration"
    std::unique_ptr<TdataList> aligned;    // the specimens superimposed on it
    std::vector<double> changes;           // of the consensus, one per iteration
};

// Superimposes every specimen of data on the iterated consensus (at most 16
// iterations, until the change falls below 1e-7); the data specimens are
// left centred at unit centroid size. Raises "Out of memory allocating
// arrays" when memory runs out, and the errors of the input (landmark
// counts, coincident landmarks) before any specimen changes.
ConsensusResult ComputeConsensus(TdataList& data, ProgressSpan progress);

}  // namespace vek
