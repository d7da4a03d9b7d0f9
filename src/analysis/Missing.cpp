/*
 * Reports NaN landmarks and fills them in on a copy of the list, leaving the caller's list as it
 * was. The mean is computed once, before the specimen loop, and every estimate then depends only
 * on that mean and the specimen's own present landmarks, so filling one specimen cannot influence
 * another. Inside the loop a similarity fit brings the mean into the specimen's frame, and a
 * spline built on the present landmarks carries the fitted absent ones over.
 */
#include "Missing.h"

#include "Consensus.h"
#include "Spline.h"
#include "core/EvekException.h"
#include "core/Format.h"
#include "core/TextUtil.h"

namespace vek {

namespace {

bool complete(const TSpecimen& s) {
    for (int i = 1; i <= s.nLM(); ++i)
        if (IsMissingPoint(s.GetXY(i))) return false;
    return true;
}

// k is the 1-based position in the list; an ID that is blank after trimming leaves the number
// alone.
std::string specimenText(const TSpecimen& s, int k) {
    const std::string id(Trim(s.ID()));
    return id.empty() ? Format("specimen %d", k) : Format("specimen %d (ID=%s)", k, id);
}

}  // namespace

std::vector<MissingLandmark> FindMissingLandmarks(const TdataList& list) {
    std::vector<MissingLandmark> missing;
    for (int k = 0; k < list.Count(); ++k) {
        const TSpecimen& s = list[k];
        // Specimens that are not two-dimensional contribute no entries.
        if (s.nDims() != 2) continue;
        for (int i = 1; i <= s.nLM(); ++i)
            if (IsMissingPoint(s.GetXY(i))) missing.push_back({k + 1, i});
    }
    return missing;
}

MissingEstimate EstimateMissingLandmarks(const TdataList& list, ProgressSpan progress) {
    MissingEstimate result;
    // One step for the mean plus one per specimen, so Set(k + 1) in the loop starts just past the
    // mean's step.
    ProgressScope scope(progress, list.Count() + 1);
    auto completeOnes = std::make_unique<TdataList>();
    for (int k = 0; k < list.Count(); ++k)
        if (complete(list[k])) {
            std::unique_ptr<TSpecimen> copy;
            list[k].CopyTo(copy);
            completeOnes->Add(std::move(copy));
        }
    result.completeSpecimens = completeOnes->Count();
    if (completeOnes->Count() == 0)
        throw EvekException("No specimen has all its landmarks: missing landmarks are estimated from the mean of the "
                            "complete specimens, and there is none");
    std::unique_ptr<TSpecimen> mean;
    if (completeOnes->Count() == 1) {
        mean = completeOnes->Release(0);
    } else {
        mean = std::move(ComputeConsensus(*completeOnes, scope.Steps(0, 1)).consensus);
    }
    // The loops below index every specimen by the mean's landmark count, so the specimens must
    // share that count.
    const int n = mean->nLM();
    list.CopyTo(result.completed);
    for (int k = 0; k < list.Count(); ++k) {
        scope.Set(k + 1);
        TSpecimen& s = (*result.completed)[k];
        if (complete(s)) continue;
        const std::string who = specimenText(s, k + 1);
        std::vector<int> present, absent;
        for (int i = 1; i <= n; ++i) (IsMissingPoint(s.GetXY(i)) ? absent : present).push_back(i);
        // The affine part of a plane spline has three coefficients per coordinate, which fewer
        // than three points cannot fix.
        if (present.size() < 3)
            throw EvekException(Format("The missing landmarks of %s cannot be estimated: it has %d landmarks present, "
                                       "at least 3 are needed",
                                       who, static_cast<int>(present.size())));
        // The mean onto the specimen over the present landmarks: x -> c_s + [a -b; b a](x - c_m).
        const double m = static_cast<double>(present.size());
        Tcoords cm{}, cs{};
        for (int i : present) {
            cm.x += mean->GetXY(i).x / m;
            cm.y += mean->GetXY(i).y / m;
            cs.x += s.GetXY(i).x / m;
            cs.y += s.GetXY(i).y / m;
        }
        // Closed-form least squares on centred points. For mean points (-1,0), (0,0), (1,0) and
        // specimen points (0,-2), (0,0), (0,2): ss = 2, a = 0, b = 4, so after division a = 0 and
        // b = 2, a quarter turn at double size. The matrix form cannot produce a reflection.
        double ss = 0.0, a = 0.0, b = 0.0;
        for (int i : present) {
            const double px = mean->GetXY(i).x - cm.x, py = mean->GetXY(i).y - cm.y;
            const double qx = s.GetXY(i).x - cs.x, qy = s.GetXY(i).y - cs.y;
            ss += px * px + py * py;
            a += px * qx + py * qy;
            b += px * qy - py * qx;
        }
        // Written as a negation so that a NaN sum is refused as well as zero, before the divisions
        // by ss.
        if (!(ss > 0.0))
            throw EvekException("The missing landmarks of " + who +
                                " cannot be estimated: the mean's landmarks present in it all lie at one place");
        a /= ss;
        b /= ss;
        const auto fitted = [&](int i) {
            const double x = mean->GetXY(i).x - cm.x, y = mean->GetXY(i).y - cm.y;
            return Tcoords{cs.x + a * x - b * y, cs.y + b * x + a * y};
        };
        // The spline's points are numbered without gaps: with landmarks 1, 2 and 4 present,
        // landmark 4 becomes point 3 in both source and target.
        TSpecimen source(static_cast<int>(present.size()), 2), target(static_cast<int>(present.size()), 2);
        for (std::size_t j = 0; j < present.size(); ++j) {
            source.PutXY(static_cast<int>(j) + 1, fitted(present[j]));
            target.PutXY(static_cast<int>(j) + 1, s.GetXY(present[j]));
        }
        const std::unique_ptr<Txy> W = WithContext([&] { return "estimating the missing landmarks of " + who; },
                                                   [&] { return SplineCoefsFor(source, target, NoProgress()); });
        // The query point is the mean's landmark in the fitted frame, the same frame as source.
        // Only absent landmarks are written, so the measured ones keep their values.
        for (int i : absent) {
            const Tcoords q = EvalSpline(source, W.get(), fitted(i));
            s.PutXY(i, q);
            result.estimates.push_back({k + 1, i, q});
        }
        // These run after the last PutXY so that they work on the estimated points too.
        s.Centroids();
        s.MinMax();
    }
    return result;
}

}  // namespace vek
