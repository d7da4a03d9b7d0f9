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
    std::shared_ptr<const TdataList> aligned = options.useAlignedData ? s.DataList : s.AlignedList;
    if (!aligned) aligned = superimposed(*s.DataList, *s.RefSpecimen);
    return aligned;
}

std::shared_ptr<const RelativeWarpsResult> RunRelativeWarps(SessionState& s, const AnalysisOptions& options,
                                                            double alpha, SessionUi& ui) {
    const std::shared_ptr<const TdataList> aligned = AlignedForRelativeWarps(s, options);
    ReferenceWarps warps;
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
    s.data.RelWarps = result;
    return result;
}

RelativeWarpShape ShapeAlongRelativeWarp(const RelativeWarpsResult& result, int j, double sd) {
    if (j < 0 || j >= result.components)
        throw EvekException(result.components == 0
                                ? std::string("There are no relative warps: the sample has no non-affine variation.")
                                : Format("The relative warps are numbered 1 to %d.", result.components));
    RelativeWarpShape out;
    auto consensus = std::make_shared<TSpecimen>(result.landmarks, 2);
    for (int i = 0; i < result.landmarks; ++i) consensus->xy()->data()[i] = result.consensus[static_cast<std::size_t>(i)];
    consensus->setID("Consensus");
    consensus->Centroids();
    consensus->MinMax();
    std::shared_ptr<TSpecimen> shape = result.ShapeAt(j, sd);
    out.coefs = SplineCoefsFor(*consensus, *shape, NoProgress());
    out.consensus = std::move(consensus);
    out.shape = std::move(shape);
    return out;
}

}  // namespace vek
