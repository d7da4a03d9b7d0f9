/*
 * Runs the relative warps analysis on aligned specimens and turns its components into shapes that
 * can be plotted. The run first requires consensus mode, then picks or rebuilds the aligned list,
 * computes, reports and stores the result in the session. The shape functions need only that
 * result: each one describes a displacement per landmark, and a shared helper adds it to the
 * consensus and solves the spline between the two.
 */
#include "RelativeWarpsCommand.h"

#include "Reports.h"
#include "analysis/Spline.h"
#include "analysis/Superimpose.h"
#include "core/EvekException.h"
#include "core/Format.h"

namespace vek {

namespace {

// The data fitted once more onto the consensus, at unit size: what the
// GPA's last iteration made of them, when its list was not kept.
std::unique_ptr<TdataList> superimposed(const TdataList& data, const TSpecimen& consensus) {
    auto list = std::make_unique<TdataList>();
    for (int k = 0; k < data.Count(); ++k) {
        const TSpecimen& s = data[k];
        // Checked for each specimen before fitting, so a mixed list raises here and the half-built
        // list is simply dropped.
        if (s.nDims() != 2 || s.nLM() != consensus.nLM())
            throw EvekException("Relative warps work on 2-D landmarks only.");
        auto a = std::make_unique<TSpecimen>(s.nLM(), 2);
        FitConfiguration(*s.xy(), consensus).CopyTo(*a->xy());
        a->Normalize();
        list->Add(std::move(a));
    }
    return list;
}

}  // namespace

std::shared_ptr<const TdataList> AlignedForRelativeWarps(const SessionState& s, const AnalysisOptions& options) {
    return AlignedSpecimens(s, options, "Relative warps");
}

void RequireConsensusData(const SessionState& s, const std::string& what) {
    if (!s.ConsensusIsReference || !s.RefSpecimen || !s.DataList)
        throw EvekException(what + " need data and the GPA consensus as reference (Compute reference).");
}

std::shared_ptr<const TdataList> AlignedSpecimens(const SessionState& s, const AnalysisOptions& options,
                                                  const std::string& what) {
    RequireConsensusData(s, what);
    // DataList was checked above, so the pointer can be null only when the data are not used as
    // aligned and no aligned list was kept. The rebuilt list is not stored in the session: the
    // next call fits again.
    std::shared_ptr<const TdataList> aligned = options.useAlignedData ? s.DataList : s.AlignedList;
    if (!aligned) aligned = superimposed(*s.DataList, *s.RefSpecimen);
    return aligned;
}

std::shared_ptr<const RelativeWarpsResult> RunRelativeWarps(SessionState& s, const AnalysisOptions& options,
                                                            double alpha, SessionUi& ui) {
    const std::shared_ptr<const TdataList> aligned = AlignedForRelativeWarps(s, options);
    ReferenceWarps warps;
    // The reference's warps are lent to the analysis only when their rows match the landmarks of
    // the present reference. The pointers are borrowed, so s.ref must stay unchanged until the
    // computation returns.
    if (s.ref.RefPrinWarps && s.ref.RefPrinValues && s.ref.RefPrinWarps->nRows() == s.RefSpecimen->nLM()) {
        warps.warps = s.ref.RefPrinWarps.get();
        warps.values = s.ref.RefPrinValues.get();
    }
    auto result = std::make_shared<RelativeWarpsResult>();
    {
        MessageScope message(ui, "Computing relative warps ...");
        *result = ComputeRelativeWarps(*aligned, *s.RefSpecimen, alpha, warps, ui.Progress());
    }
    ReportRelativeWarps(ui.ReportSink(), *result);
    // Stored last: when the analysis raises or is cancelled, the session keeps its earlier result.
    s.data.RelWarps = result;
    return result;
}

namespace {

void requireComponent(const RelativeWarpsResult& result, int j) {
    // Components are 0-based here and 1-based in messages: with 3 components, j = 3 is refused and
    // the text says 1 to 3.
    if (j < 0 || j >= result.components)
        throw EvekException(result.components == 0
                                ? std::string("There are no relative warps: the sample has no non-affine variation.")
                                : Format("The relative warps are numbered 1 to %d.", result.components));
}

std::shared_ptr<TSpecimen> consensusOf(const RelativeWarpsResult& result) {
    auto consensus = std::make_shared<TSpecimen>(result.landmarks, 2);
    for (int i = 0; i < result.landmarks; ++i) consensus->xy()->data()[i] = result.consensus[static_cast<std::size_t>(i)];
    consensus->setID("Consensus");
    // The derived values are brought up to date after the coordinates were written directly
    // through data(), and before the form is handed out as const.
    consensus->Centroids();
    consensus->MinMax();
    return consensus;
}

// The consensus plus m times each landmark's displacement d(i).
template <class Displacement>
RelativeWarpShape shapeOf(const RelativeWarpsResult& result, double m, const std::string& id, Displacement d) {
    RelativeWarpShape out;
    std::shared_ptr<TSpecimen> consensus = consensusOf(result);
    auto shape = std::make_shared<TSpecimen>(result.landmarks, 2);
    for (int i = 0; i < result.landmarks; ++i) {
        const Tcoords c = result.consensus[static_cast<std::size_t>(i)], v = d(i);
        // Only the departure is magnified: a consensus x of 0.2 with a displacement of 0.05 and m
        // = 3 gives 0.35, and m = 0 gives the consensus itself.
        shape->xy()->data()[i] = {c.x + m * v.x, c.y + m * v.y};
    }
    shape->setID(id);
    shape->Centroids();
    shape->MinMax();
    // Must come before the moves below, which leave both local pointers empty.
    out.coefs = SplineCoefsFor(*consensus, *shape, NoProgress());
    out.consensus = std::move(consensus);
    out.shape = std::move(shape);
    return out;
}

}  // namespace

RelativeWarpShape ShapeAlongRelativeWarp(const RelativeWarpsResult& result, int j, double sd, double m) {
    requireComponent(result, j);
    // With m = 1 exactly the result's own ShapeAt.
    const double f = sd * result.StandardDeviation(j);
    return shapeOf(result, m, Format("RW%d at %g SD", j + 1, sd), [&](int i) {
        // Loadings are stored with x and y interleaved by landmark: landmark i = 3 uses rows 6 and
        // 7. With sd = 2 and a standard deviation of 0.03, each is multiplied by 0.06.
        return Tcoords{f * result.Loading(2 * i, j), f * result.Loading(2 * i + 1, j)};
    });
}

RelativeWarpShape ShapeAtScores(const RelativeWarpsResult& result, int jx, double sx, int jy, double sy, double m) {
    requireComponent(result, jx);
    requireComponent(result, jy);
    return shapeOf(result, m, Format("RW%d = %g, RW%d = %g", jx + 1, sx, jy + 1, sy), [&](int i) {
        Tcoords v{sx * result.Loading(2 * i, jx), sx * result.Loading(2 * i + 1, jx)};
        // With the same component on both axes the score counts once: sx = sy = 0.04 moves the
        // shape by 0.04 times the loading, not 0.08.
        if (jy != jx) v = {v.x + sy * result.Loading(2 * i, jy), v.y + sy * result.Loading(2 * i + 1, jy)};
        return v;
    });
}

RelativeWarpShape ShapeFromConsensus(const RelativeWarpsResult& result, const TSpecimen& shape, double m) {
    if (shape.nLM() != result.landmarks || !shape.xy())
        throw EvekException(Format("A shape of %d landmarks against a consensus of %d", shape.nLM(), result.landmarks));
    RelativeWarpShape out = shapeOf(result, m, shape.ID(), [&](int i) {
        const Tcoords p = shape.xy()->data()[i], c = result.consensus[static_cast<std::size_t>(i)];
        // The displacement is shape minus consensus, so m = 1 gives back the shape up to rounding
        // and m = 2 doubles its departure.
        return Tcoords{p.x - c.x, p.y - c.y};
    });
    return out;
}

}  // namespace vek
