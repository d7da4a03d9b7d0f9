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
    std::vector<double> changes;           // of the consensus, one per iteration of the first loop
    // Converged: the iterations after the first loop, and the last change.
    int convergingIterations = 0;
    double finalChange = 0.0;
};

// When the iterations stop. The first loop ends once the change of the
// consensus (the sum of its squared movements) falls below 1e-7, or after
// 16 iterations; the specimens' order then still shows in the last digits
// (1e-9 in distances, 1e-6 points in percentages). Converged goes on until
// the consensus no longer moves (by less than 1e-14, a few units of
// rounding, or once the change stops getting smaller), so that any order of
// the same specimens gives the same shapes; FirstLoop stops where the first
// loop does.
enum class ConsensusStop { Converged, FirstLoop };

// Superimposes every specimen of data on the iterated consensus; the data
// specimens are left centred at unit centroid size. Raises "Out of memory
// allocating arrays" when memory runs out, and the errors of the input
// (landmark counts, coincident landmarks) before any specimen changes.
ConsensusResult ComputeConsensus(TdataList& data, ProgressSpan progress,
                                 ConsensusStop stop = ConsensusStop::Converged);

}  // namespace vek
