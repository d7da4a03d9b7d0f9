/*
 * Computes the thin-plate spline from one form of the workspace to another and stores what the
 * plots and reports need. ComputeSpline copies both forms, slides the second step's input when
 * sliding is on, then factorises, solves, inverts and decomposes, and moves the results into the
 * workspace at the end. It needs a processed reference even when neither form is the reference.
 * MapPoint later evaluates the stored first form with the coefficients of the returned
 * SplineResult, so the two belong together.
 */
#include "SplineComputation.h"

#include "ControlsUi.h"
#include "analysis/BendingEnergy.h"
#include "analysis/Comparisons.h"
#include "analysis/Sliding.h"
#include "analysis/Spline.h"
#include "core/EvekException.h"
#include "core/Format.h"
#include "linalg/SymmetricEigen.h"

namespace vek {

namespace {

const char* const kEnergyLine = "Energy = %-10.5f d\xC2\xB2 = %9.5f";

std::unique_ptr<TSpecimen> copyOf(const TSpecimen& s) {
    std::unique_ptr<TSpecimen> copy;
    s.CopyTo(copy);
    return copy;
}

double procrustesDistance(const TSpecimen& first, const TSpecimen& second, double& angle) {
    std::unique_ptr<TSpecimen> a = copyOf(first), b = copyOf(second);
    // Normalize changes the specimen it is called on, so both forms are copied first and the
    // caller's configurations keep their size and position.
    a->Normalize();
    b->Normalize();
    double d = 0.0;
    ProcrustesDistance(*a, *b, d, angle);
    return d;
}

// Energy and distance of the spline from first to second, each with its own L matrix.
void energyAndDistance(const TSpecimen& first, const TSpecimen& second, double& energy, double& distance) {
    SplineAnalysis work;
    BuildLMatrix(first, work.SplineLmx, work.SplineLindx);
    InvertLMatrix(first.nLM(), *work.SplineLmx, work.SplineLinvMx, *work.SplineLindx);
    energy = BendingEnergy(first, second, *work.SplineLinvMx);
    double angle = 0.0;
    distance = procrustesDistance(first, second, angle);
}

}  // namespace

std::string SplineResult::EnergyLabel() const { return Format(kEnergyLine, energy, distance); }

std::vector<std::string> SplineResult::ReportLines() const {
    std::vector<std::string> lines{EnergyLabel()};
    if (slid) lines.push_back("Before sliding: " + Format(kEnergyLine, energyBeforeSliding, distanceBeforeSliding));
    return lines;
}

SplineResult ComputeSpline(Workspace& ws, WorkflowUi& ui, int refNo, int targetNo, bool reportEnergy) {
    if (!ws.RefSpecimen || !ws.ref.RefLmx) throw EvekException("No reference has been processed");
    const int nSpec = ws.DataList ? ws.DataList->Count() : 0;
    // The upper bound is inclusive because form 0 is the reference: with 30 specimens the numbers
    // 0 to 30 are valid, and without data 0 alone is.
    if (refNo < 0 || refNo > nSpec || targetNo < 0 || targetNo > nSpec)
        throw EvekException(Format("Forms are numbered 0 (the reference) to %d", nSpec));
    ws.SplineRefNo = refNo;
    ws.TargetNo = targetNo;
    // Stays false until the new results are moved in, so after an error the earlier matrices are
    // still held but not marked as ready.
    ws.SplineReady = false;

    // Work on copies, so that a failure leaves the workspace's spline state as it was.
    std::unique_ptr<TSpecimen> first = copyOf(ws.Form(refNo));
    std::unique_ptr<TSpecimen> second = copyOf(ws.Form(targetNo));
    ws.Report(Format("Reference = %d, target = %d", refNo, targetNo));

    SplineResult result;
    const int n = first->nLM();
    // Sliding, the factorisation, the inverse and the eigen-decomposition.
    auto progress = std::make_unique<ProgressScope>(ui.Progress(), 100);
    // A form is not slid against itself, so equal numbers skip this block and result.slid keeps
    // its initial value.
    if (refNo != targetNo && ws.links.SlidingOn()) {
        const unsigned method = ws.links.SlideMethod;
        ws.Report(Format("Sliding method = %d", method));
        // Measured before the slide works on the two copies, because the report gives these values
        // next to the final ones.
        energyAndDistance(*first, *second, result.energyBeforeSliding, result.distanceBeforeSliding);
        std::unique_ptr<Tmatrix> bigL;
        // Methods 2 and 4 get the big L matrix; for the others bigL stays null and
        // SlideSemilandmarks receives a null pointer.
        if (method == 2 || method == 4) BuildBigL(*first, bigL, progress->Steps(0, 25));
        SlideSemilandmarks(method, *first, *second, *ws.links.SlidersMx, bigL.get(), ws.links.SliderSet,
                           progress->Steps(25, 30));
        result.slid = true;
    }

    SplineAnalysis fresh;
    // Built after sliding, so that the matrix, the coefficients and the energy all belong to the
    // forms as they are stored below.
    BuildLMatrix(*first, fresh.SplineLmx, fresh.SplineLindx, progress->Steps(30, 34));
    // One row for each of the n landmarks and three for the affine part: 20 landmarks give 23
    // rows.
    result.coefs = std::make_unique<Txy>(n + 3);
    SolveSplineCoefs(*second, *fresh.SplineLmx, *fresh.SplineLindx, *result.coefs);
    InvertLMatrix(n, *fresh.SplineLmx, fresh.SplineLinvMx, *fresh.SplineLindx, progress->Steps(34, 45));
    fresh.PrinWarps = std::make_unique<Tmatrix>("Principal warps", Tkind::Rectangular, n, n);
    fresh.PrinValues = std::make_unique<TVect>(n);
    // The last step takes 55 of the bar's 100 units; without sliding the bar starts at 30.
    EigenDecompose(n, *fresh.SplineLinvMx, *fresh.PrinWarps, *fresh.PrinValues, progress->Steps(45, 100));
    fresh.SplineEnergy = BendingEnergy(*first, *second, *fresh.SplineLinvMx);
    result.energy = fresh.SplineEnergy;

    result.distance = procrustesDistance(*first, *second, result.angle);

    // The moves must follow the energy and the distance, since they leave first and second empty.
    ws.spline = std::move(fresh);
    ws.SplineRefSpec = std::move(first);
    ws.SplineTargetSpec = std::move(second);
    ws.SplineLmxOf = refNo;
    ws.SplineReady = true;
    progress.reset();  // the comparisons have a bar of their own
    if (reportEnergy)
        for (const std::string& line : result.ReportLines()) ws.Report(line);

    // An error raised by the comparisons reaches the caller with the spline already stored and
    // marked ready.
    if (!ws.data.ComparisonsReported) RunComparisons(ws, ui);
    return result;
}

void RunComparisons(Workspace& ws, WorkflowUi& ui) {
    if (!ws.RefSpecimen || !ws.DataList || !ws.ref.RefLinvMx) return;
    ControlsUi analysisUi(ws, ui);
    CompareSpecimens(*ws.RefSpecimen, *ws.DataList, *ws.ref.RefLinvMx, ws.controls.ComputedistancemxsChecked,
                     ws.data, ws.ReportAdd, analysisUi, ui.Progress());
}

Tcoords MapPoint(const Workspace& ws, const SplineResult& spline, Tcoords p) {
    Tcoords out = p;
    // The coefficients were solved on this first form, so spline must come from the latest
    // ComputeSpline on ws; without a stored form the point comes back unchanged.
    if (ws.SplineRefSpec) EvalSpline(*ws.SplineRefSpec, spline.coefs.get(), p, out);
    return out;
}

}  // namespace vek
