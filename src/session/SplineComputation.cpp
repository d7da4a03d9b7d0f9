/*
 * Computes the thin-plate spline between two chosen forms, keeps it in the session, and runs the
 * comparisons and partial-warp scores of the whole data set. ComputeSpline works on copies of the
 * two forms, slides them when asked, builds the matrices from the outcome and only then hands
 * everything to SessionState, marking it ready last. It calls RunComparisons itself as long as
 * ComparisonsReported is unset; RunWeights stands apart and needs the reference's own principal
 * warps. MapPoint combines the base form left in the session with the coefficients in the returned
 * SplineResult, so the two must come from the same computation.
 */
#include "SplineComputation.h"

#include "Forms.h"
#include "Reports.h"
#include "analysis/BendingEnergy.h"
#include "analysis/Comparisons.h"
#include "analysis/PartialWarps.h"
#include "analysis/Sliding.h"
#include "analysis/Spline.h"
#include "core/EvekException.h"
#include "core/MemoryCheck.h"
#include "core/Format.h"
#include "linalg/SymmetricEigen.h"

namespace vek {

namespace {

std::unique_ptr<TSpecimen> copyOf(const TSpecimen& s) {
    std::unique_ptr<TSpecimen> copy;
    s.CopyTo(copy);
    return copy;
}

// Normalize changes the specimen it is called on, so both forms are copied first and the caller's
// stay as they were. Returns the distance d and hands back rho through angle.
double procrustesDistance(const TSpecimen& first, const TSpecimen& second, double& angle) {
    std::unique_ptr<TSpecimen> a = copyOf(first), b = copyOf(second);
    a->Normalize();
    b->Normalize();
    const ProcrustesMeasures m = ProcrustesDistance(*a, *b);
    angle = m.rho;
    return m.d;
}

// Energy and distance of the spline from first to second, each with its own L matrix.
void energyAndDistance(const TSpecimen& first, const TSpecimen& second, double& energy, double& distance) {
    const FactorisedL L = BuildLMatrix(first, NoProgress());
    const Tmatrix Linv = InvertLMatrix(first.nLM(), L.LU, L.indx, NoProgress());
    energy = BendingEnergy(first, second, Linv);
    // Needed only to fill the parameter: the figures before sliding are an energy and a distance,
    // without an angle.
    double angle = 0.0;
    distance = procrustesDistance(first, second, angle);
}

}  // namespace

std::string SplineResult::EnergyLabel() const { return EnergyLine(energy, distance); }

std::vector<std::string> SplineResult::ReportLines() const {
    std::vector<std::string> lines{EnergyLabel()};
    // Without sliding the two "before" figures still hold their initial 0.0, so the line is left
    // out.
    if (slid) lines.push_back("Before sliding: " + EnergyLine(energyBeforeSliding, distanceBeforeSliding));
    return lines;
}

SplineResult ComputeSpline(SessionState& s, const AnalysisOptions& options, SessionUi& ui, int refNo, int targetNo,
                           bool reportEnergy) {
    // This check and the range check below throw before anything in s is written, so a bad request
    // leaves the previous spline usable.
    if (!s.RefSpecimen || !s.ref.RefLmx) throw EvekException("No reference has been processed");
    // With 10 specimens and 2 group means, last is 12: 0 is the reference, 1 to 10 the specimens,
    // 11 and 12 the means.
    const int last = LastForm(s), nSpec = s.DataList ? s.DataList->Count() : 0;
    if (refNo < 0 || refNo > last || targetNo < 0 || targetNo > last)
        throw EvekException(last > nSpec ? Format("Forms are numbered 0 (the reference) to %d, then %d to %d the group means",
                                                  nSpec, nSpec + 1, last)
                                         : Format("Forms are numbered 0 (the reference) to %d", nSpec));
    const std::shared_ptr<const TSpecimen> firstForm = FormOf(s, options, refNo), secondForm = FormOf(s, options, targetNo);
    s.SplineRefNo = refNo;
    s.TargetNo = targetNo;
    // Stays false until everything below is stored, so an error or a cancel midway does not leave
    // the new form numbers marked as having a finished spline.
    s.SplineReady = false;

    // Copies: sliding moves the semilandmarks of both.
    std::unique_ptr<TSpecimen> first = copyOf(*firstForm);
    std::unique_ptr<TSpecimen> second = copyOf(*secondForm);
    const AddProc report = ui.ReportSink();
    ReportSplinePair(report, FormChoice(s, refNo), FormChoice(s, targetNo));

    SplineResult result;
    const int n = first->nLM();
    // Sliding, the factorisation, the inverse and the eigen-decomposition.
    auto progress = std::make_unique<ProgressScope>(ui.Progress(), 100);
    // A form paired with itself is not slid; slid then stays false and the report has one energy
    // line.
    if (refNo != targetNo && s.links.SlidingOn(options)) {
        const unsigned method = options.slideMethod;
        ReportSlideMethod(report, method);
        // Must come before SlideSemilandmarks, which moves the points these figures are taken
        // from.
        energyAndDistance(*first, *second, result.energyBeforeSliding, result.distanceBeforeSliding);
        std::unique_ptr<Tmatrix> bigL;
        // Only methods 2 and 4 get this matrix, built from the first form before it slides; for
        // the others bigL.get() passes null.
        if (method == 2 || method == 4) bigL = std::make_unique<Tmatrix>(BuildBigL(*first, progress->Steps(0, 25)));
        SlideSemilandmarks(method, *first, *second, *s.links.SlidersMx, bigL.get(), s.links.SliderSet,
                           progress->Steps(25, 30));
        result.slid = true;
    }

    // Asked before the large matrices are allocated, so that a form with too many landmarks ends
    // in a readable message.
    RequireMemory(ReferenceAnalysisBytes(n),
                  Format("The spline from a form of %d landmarks", n) + " (its bending-energy matrices)",
                  "use forms with fewer landmarks, or a machine with more memory.");
    // Built from the first form as it is after sliding; the L matrix used for the figures before
    // sliding no longer fits it. The progress ranges follow on from one another, 30 to 34, 34 to
    // 45 and 45 to 100, the total given to the ProgressScope.
    FactorisedL L = BuildLMatrix(*first, progress->Steps(30, 34));
    // The factorisation depends on the first form alone and the second supplies the right-hand
    // side. L is also needed for the inverse, so it can be moved away only after both.
    auto coefs = std::make_unique<Txy>(SolveSplineCoefs(*second, L.LU, L.indx));
    Tmatrix Linv = InvertLMatrix(n, L.LU, L.indx, progress->Steps(34, 45));
    EigenResult warps = EigenDecompose(n, Linv, progress->Steps(45, 100));
    warps.vectors.setComment("Principal warps");
    result.energy = BendingEnergy(*first, *second, Linv);
    result.distance = procrustesDistance(*first, *second, result.angle);
    result.coefs = std::move(coefs);

    // Gathered in a local and assigned in one step, so s.spline never mixes matrices of two
    // computations. L, Linv and warps are moved from here and must not be read below; the energy
    // and coefficients were taken from them above.
    SplineAnalysis fresh;
    fresh.SplineEnergy = result.energy;
    fresh.SplineLmx = std::make_shared<const Tmatrix>(std::move(L.LU));
    fresh.SplineLindx = std::make_shared<const TiVect>(std::move(L.indx));
    fresh.SplineLinvMx = std::make_shared<const Tmatrix>(std::move(Linv));
    fresh.PrinWarps = std::make_shared<const Tmatrix>(std::move(warps.vectors));
    fresh.PrinValues = std::make_shared<const TVect>(std::move(warps.values));
    fresh.Slid = result.slid;
    s.spline = std::move(fresh);
    // The session keeps the copies, slid or not, because the coefficients are relative to this
    // base. SplineForms below keeps the two forms as they were chosen, before any sliding.
    s.SplineRefSpec = std::move(first);
    s.SplineTargetSpec = std::move(second);
    s.SplineForms = {firstForm, secondForm};
    s.SplineLmxOf = refNo;
    s.SplineReady = true;
    progress.reset();  // the comparisons have a bar of their own
    if (reportEnergy)
        for (const std::string& line : result.ReportLines()) report(line);

    // Comes after the spline is stored and marked ready, so if the comparisons fail or are
    // cancelled, s already holds the complete new spline.
    if (!s.data.ComparisonsReported) RunComparisons(s, options, ui);
    return result;
}

void RunComparisons(SessionState& s, const AnalysisOptions& options, SessionUi& ui) {
    // Returns quietly with ComparisonsReported still unset, so a later ComputeSpline tries again.
    if (!s.RefSpecimen || !s.DataList || !s.ref.RefLinvMx) return;
    // Dropped before the work starts: a run that fails leaves no pair matrices from an earlier
    // one.
    s.data.ProcDistMx.reset();
    s.data.AngleMx.reset();
    ComparisonResult result;
    {
        MessageScope message(ui, "Comparing specimens to ref. ...");
        try {
            CompareSpecimens(*s.RefSpecimen, *s.DataList, *s.ref.RefLinvMx, options.distanceMatrices, result,
                             ui.Progress());
        } catch (const CancelledException&) {
            // Caught ahead of the catch-all, which would otherwise print a partial report for a
            // run the user cancelled.
            throw;
        } catch (...) {
            // The report keeps what was compared before the error.
            ReportComparisons(ui.ReportSink(), result);
            throw;
        }
    }
    // The report reads result, so it has to precede the moves below.
    ReportComparisons(ui.ReportSink(), result);
    s.data.RefEnergies = std::move(result.energies);
    s.data.RefDistances = std::move(result.distances);
    s.data.RefAngles = std::move(result.angles);
    s.data.ProcDistMx = std::move(result.ProcDistMx);
    s.data.AngleMx = std::move(result.AngleMx);
    // Set last: after an error or a cancel the next ComputeSpline runs the comparisons again.
    s.data.ComparisonsReported = true;
}

void RunWeights(SessionState& s, SessionUi& ui) {
    if (!s.DataList || !s.RefSpecimen) throw EvekException("Partial warps need data");
    // The scores are taken on the reference as loaded, so the warps and
    // eigenvalues must be the reference's own, whatever the spline window's
    // first form was and whether it was slid.
    if (!s.ref.RefPrinWarps || !s.ref.RefPrinValues) throw EvekException("No principal warps");
    // The old scores go first, so a failed run leaves none behind.
    s.data.WeightMx.reset();
    WeightsResult result;
    {
        MessageScope message(ui, "Computing weights ...");
        try {
            ComputeWeights(*s.DataList, *s.RefSpecimen, *s.ref.RefPrinWarps, result, ui.Progress());
        } catch (const CancelledException&) {
            throw;
        } catch (...) {
            // The error may have come before the matrix was made; then there are no finished rows
            // to report.
            if (result.WeightMx)
                ReportWeights(ui.ReportSink(), *result.WeightMx, result.rows, *s.DataList, *s.ref.RefPrinValues,
                              s.RefSpecimen->nLM());
            throw;
        }
    }
    ReportWeights(ui.ReportSink(), *result.WeightMx, result.rows, *s.DataList, *s.ref.RefPrinValues,
                  s.RefSpecimen->nLM());
    s.data.WeightMx = std::move(result.WeightMx);
    // Set here but not tested here, so a second call computes and reports the scores again.
    s.data.WeightsReported = true;
}

Tcoords MapPoint(const SessionState& s, const SplineResult& spline, Tcoords p) {
    // Without a stored base form the point comes back unmoved. Otherwise spline must be the result
    // of the computation that stored SplineRefSpec, as its coefficients mean nothing with another
    // base.
    return s.SplineRefSpec ? EvalSpline(*s.SplineRefSpec, spline.coefs.get(), p) : p;
}

}  // namespace vek
