#include "Consensus.h"

#include <algorithm>
#include <cmath>
#include <new>

#include "Detail.h"
#include "Superimpose.h"
#include "core/EvekException.h"
#include "core/Format.h"
#include "core/Subscript.h"

namespace vek {

namespace {

constexpr double kTolerance = 1e-7;
constexpr int kMaxIteration = 15;  // the loop ends after the first iteration above this
// The change is a sum of squares: this is a movement of 1e-14, a few units
// of rounding of coordinates of unit size.
constexpr double kConverged = 1e-28;
constexpr int kMaxConverging = 200;    // far beyond what a change halving each time needs

// The errors the iterations would meet, raised before the first specimen is
// normalised so that a bad data set leaves the data as it was.
void checkData(const TdataList& data) {
    // An empty set must stop here, because data[0] is read on the next line to fix the landmark
    // count and dimension that the others have to match.
    if (data.Count() == 0) throw EvekException("List index out of bounds (0)");
    const int n = data[0].nLM(), dims = data[0].nDims();
    for (int j = 0; j < data.Count(); ++j) {
        const TSpecimen& s = data[j];
        if (s.nDims() != dims) RaiseSubscript("TSpecimen.GetXY3", 1, std::max(s.nDims(), dims));
        if (s.nLM() > n) RaiseSubscript("TSpecimen.GetXYc", n + 1);
        // The index reported is the first missing landmark: with n = 5 and a specimen of 3
        // landmarks it is 4.
        if (s.nLM() < n) RaiseSubscript("TSpecimen.GetXY3", s.nLM() + 1, 1);
        if (dims == 2 && n > 0 && detail::AllCoincide(*s.xy()))
            throw EvekException(Format("All landmarks of specimen %d coincide: it cannot be fitted.", j + 1));
    }
}

// Adds landmark by landmark without any size check, so sum must have the dimension of s and at
// least as many landmarks; checkData guarantees this.
void addTo(TSpecimen& sum, const TSpecimen& s) {
    const int n = s.nLM();
    if (s.nDims() == 2) {
        Tcoords* m = sum.xy()->data();
        const Tcoords* p = s.xy()->data();
        for (int i = 0; i < n; ++i) {
            m[i].x += p[i].x;
            m[i].y += p[i].y;
        }
    } else {
        Tcoords3* m = sum.xyz()->data();
        const Tcoords3* p = s.xyz()->data();
        for (int i = 0; i < n; ++i) {
            m[i].x += p[i].x;
            m[i].y += p[i].y;
            m[i].z += p[i].z;
        }
    }
}

void copyCoordinates(const TSpecimen& from, TSpecimen& to) {
    if (from.nDims() == 2)
        from.xy()->CopyTo(*to.xy());
    else
        std::copy_n(from.xyz()->data(), from.nLM(), to.xyz()->data());
}

}  // namespace

ConsensusResult ComputeConsensus(TdataList& data, ProgressSpan progress, ConsensusStop stop) {
    // Each possible iteration of the first loop has an equal share of the
    // bar, so that it moves with the specimens even when one iteration is
    // long; convergence ends it.
    const std::int64_t nSpec = std::max(data.Count(), 1);
    ProgressScope scope(progress, (kMaxIteration + 1) * nSpec);
    try {
        checkData(data);
        ConsensusResult result;
        const int n = data[0].nLM(), dims = data[0].nDims();
        auto cons = std::make_unique<TSpecimen>(n, dims);
        if (n > 0) copyCoordinates(data[0], *cons);
        cons->setID("Consensus configuration");
        cons->Normalize();
        auto list = std::make_unique<TdataList>();
        TSpecimen mean(n, dims);
        // One iteration: every specimen fitted to the consensus, their mean
        // the next consensus; returns how far it moved.
        const auto iterate = [&](int iter, bool showProgress) {
            mean.clear();
            for (int j = 0; j < data.Count(); ++j) {
                if (showProgress && j % 16 == 0) scope.Set((iter - 1) * nSpec + j);
                if (!showProgress && j % 16 == 0) progress.CheckCancel();
                TSpecimen& s = data[j];
                if (iter == 1) {
                    s.Normalize();
                    auto a = std::make_unique<TSpecimen>(n, dims);
                    a->setID(s.ID().empty() ? Format("Aligned %d", j + 1) : s.ID());
                    a->setComment(s.comment());
                    a->setOrigScale(s.OrigScale());
                    list->Add(std::move(a));
                }
                TSpecimen& al = (*list)[j];
                if (n > 0) {
                    if (dims == 2) {
                        detail::FitConfigurationInto(*s.xy(), *cons, *al.xy());
                        al.Normalize();
                    } else {
                        detail::FitRotate3DInto(n, *s.xyz(), *cons->xyz(), *al.xyz());
                    }
                }
                al.Centroids();
                if (n > 0) addTo(mean, al);
            }
            mean.Normalize();
            const double change = mean.Diff(*cons);
            cons->Copy(mean);
            return change;
        };
        for (int iter = 1;; ++iter) {
            const double change = iterate(iter, true);
            result.changes.push_back(change);
            if (change < kTolerance || iter > kMaxIteration) break;
            scope.Set(iter * nSpec);
        }
        scope.Set((kMaxIteration + 1) * nSpec);
        if (stop == ConsensusStop::Converged) {
            double last = result.changes.back();
            while (last >= kConverged && result.convergingIterations < kMaxConverging) {
                const double change = iterate(static_cast<int>(result.changes.size()) + 1, false);
                ++result.convergingIterations;
                // At rounding the change no longer falls: the consensus stands.
                const bool stalled = change >= last;
                last = change;
                if (stalled) break;
            }
            result.finalChange = last;
        } else {
            result.finalChange = result.changes.back();
        }
        for (int j = 0; j < list->Count(); ++j) {
            (*list)[j].MinMax();
            (*list)[j].Centroids();
        }
        result.consensus = std::move(cons);
        result.aligned = std::move(list);
        return result;
    } catch (const std::bad_alloc&) {
        throw EvekException("Out of memory allocating arrays");
    }
}

}  // namespace vek
