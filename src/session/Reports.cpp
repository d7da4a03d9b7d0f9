/*
 * Turns analysis results into lines of text and hands them one by one to the caller's add
 * function. With an empty add nothing is written. The functions keep no state between calls, so
 * writing a section once per data set is up to the caller, as the principal warps flag in the
 * session shows. Tables are made of a heading format and a row format whose widths have to agree,
 * and items stored from 0 are shown numbered from 1.
 */
#include "Reports.h"

#include <algorithm>

#include "analysis/PartialWarps.h"
#include "core/Format.h"
#include "core/TextUtil.h"

namespace vek {

namespace {

// Above this many specimens the pair tables only go to files.
constexpr int kMaxPairsShown = 14;

// The two escaped bytes are the UTF-8 form of the superscript 2. The space after them also ends
// the escape: a hex digit directly behind it would be read as part of it.
const char* const kEnergyLine = "Energy = %-10.5f d\xC2\xB2 = %9.5f";

}  // namespace

void ReportReference(const AddProc& add, const std::string& fileName, const TSpecimen& reference) {
    if (!add) return;
    add("Reference file: " + fileName);
    add(Format("%d landmarks", reference.nLM()));
    if (!reference.ID().empty()) add(Format("ID: %s", reference.ID()));
    add("");
}

void ReportData(const AddProc& add, const std::string& fileName, const TdataList& list) {
    if (!add) return;
    const int nSpec = list.Count();
    add("@HData file: " + fileName);
    add(nSpec == 1 ? Format("with %d specimen", nSpec) : Format("containing %d specimens", nSpec));
    for (int k = 1; k <= nSpec; ++k) {
        const std::string& id = list[k - 1].ID();
        if (!id.empty()) add(Format("ID[%d]: %s", k, id));
    }
    add("");
}

void ReportConsensus(const AddProc& add, const ConsensusResult& result) {
    if (!add) return;
    add("@H.....GPA iterations .....");
    add(Format("%5s %10s", "iter", "change"));
    // One row per recorded change, numbered from 1. An empty list leaves just the table heading.
    for (std::size_t i = 0; i < result.changes.size(); ++i)
        add(Format("%5d %10.8f", static_cast<int>(i) + 1, result.changes[i]));
    if (result.convergingIterations > 0)
        add(Format("Converged in %d more iteration%s, until the consensus no longer moved: the order of the "
                   "specimens changes nothing.",
                   result.convergingIterations, result.convergingIterations == 1 ? "" : "s"));
    // A result without a consensus ends the section after the iterations, as there is nothing to
    // print.
    if (!result.consensus) return;
    add(" ");
    add("Consensus configuration:");
    add(" ");
    result.consensus->print(add, 10, 5);
}

void ReportConsensusUse(const AddProc& add, bool aligned) {
    if (!add) return;
    add("GPA consensus will be used.");
    add(aligned ? "GPA aligned specimens will be used." : "Original, not GPA aligned, specimens will be used.");
}

void ReportPrincipalWarps(const AddProc& add, const TVect& PrinValues, int nLM) {
    const int k = nLM - 3;
    // Comes before the test of add, so a vector that is too short is met whether or not a report
    // is wanted. With 10 landmarks 7 values are needed: if there are 5, element 6 is asked for and
    // the answer is left to geti.
    if (k > PrinValues.n()) (void)PrinValues.geti(PrinValues.n() + 1);
    if (!add) return;
    add("Principal warps for reference specimen");
    add("");
    double total = 0.0;
    // The total is needed before the first row, since each row shows its share of it. With 3
    // landmarks or fewer the loop does not run and the table stays empty.
    for (int m = 1; m <= k; ++m) total += PrinValues.geti(m);
    add("Eigenvalues:");
    add(Format("%4s %12s %8s", "i", "Root", "Cum%"));
    double cum = 0.0;
    for (int m = 1; m <= k; ++m) {
        // Running sum for the Cum% column: roots 3 and 1 show 75% and then 100%.
        cum += PrinValues.geti(m);
        // A zero total (no bending at all) shows 0, not a division by zero.
        const double pct = total != 0.0 ? cum * 100.0 / total : 0.0;
        add(Format("%4d %12.5f %8.2f%%", m, PrinValues.geti(m), pct));
    }
    add(" ");
}

void ReportComparisons(const AddProc& add, const ComparisonResult& result) {
    if (!add) return;
    add("");
    add("Bending energy, Procrustes distances, and angles (radians)");
    add("Between each specimen and reference (no sliding):");
    add(Format("%6s | %10s %8s %8s", "Spec.", "Energy", "d", "Angle"));
    // The number of rows follows the energies, so distances and angles must be at least as long.
    const int compared = static_cast<int>(result.energies.size());
    for (int i = 0; i < compared; ++i)
        add(Format("%6d | %10.5f %8.5f %8.5f", i + 1, result.energies[i], result.distances[i], result.angles[i]));
    // Fewer rows than specimens mean an incomplete comparison: with 3 energies for 5 specimens the
    // three rows are shown and the pair matrices are left out.
    if (compared < result.specimens) return;
    add("");
    if (!result.ProcDistMx || !result.AngleMx || !result.EnergyMx) return;
    if (result.specimens > kMaxPairsShown) {
        add("Energy, Proc. dist., and angle mxs. too large to show.");
        add("See File|Save menu to save to a file.");
        return;
    }
    result.EnergyMx->print(add, 10, 5);
    result.ProcDistMx->print(add, 8, 5);
    result.AngleMx->print(add, 8, 5);
    add("");
}

void ReportWeights(const AddProc& add, const Tmatrix& WeightMx, int rows, const TdataList& list,
                   const TVect& PrinValues, int nLM) {
    if (!add) return;
    // Never negative, so that with fewer than 3 landmarks the score list is empty instead of
    // getting a negative size.
    const int k = std::max(nLM - 3, 0);
    // Taken from the whole list and not from rows, so a partly reported set shows the same
    // weighting as a complete one.
    const double c = WeightingFactor(list.Count());
    add("");
    // Said once, above the tables: the factor surprises every reader.
    add("Energies and magnitudes " + PartialWarpWeightingLine(c) + ".");
    add("");
    Txy S(k);
    for (int s = 1; s <= rows; ++s) {
        // Start of the specimen's row in a matrix stored row by row: with 4 columns, specimen 3
        // starts at element 8. Warp j then reads elements 2j and 2j + 1, the same pairs that
        // PartialWarpsOfSpline reads with 1-based columns. The matrix needs at least 2k columns.
        const double* row = WeightMx.data() + static_cast<std::size_t>(s - 1) * WeightMx.nCols();
        for (int j = 0; j < k; ++j) S.data()[j] = {row[2 * j], row[2 * j + 1]};
        const PartialWarpMeasures m = MeasurePartialWarps(S, PrinValues, nLM, c);
        // The rows follow the order of the list, so rows must not exceed its count.
        const TSpecimen& specimen = list[s - 1];
        std::string title = Format("--- Partial warps for specimen %d", s);
        if (!specimen.ID().empty()) title += ": " + specimen.ID();
        add(title + " ---");
        add("");
        add("Contribution of each partial warp:");
        add(Format("%3s %12s %5s  %12s", "i", "Energy", "%E", "Magnitude"));
        for (int j = 0; j < k; ++j)
            add(Format("%3d %12.5e %5.2f %12.5e", j + 1, m.energy[j], m.share[j], m.magnitude[j]));
        add("");
    }
    // The closing rule is written only when every specimen has been reported.
    if (rows < list.Count()) return;
    add("--------------------------------------");
    add("");
}

void ReportRelativeWarps(const AddProc& add, const RelativeWarpsResult& r) {
    if (!add) return;
    add("");
    add(Format("@HRelative warps (alpha = %g)", r.alpha));
    add(Format("%d specimens, %d landmarks, tangent coordinates at the GPA consensus", r.specimens, r.landmarks));
    // The base of the percentages depends on this: with a uniform component they are shares of the
    // non-affine variation alone, and the uniform share of the total is given after the table.
    if (r.HasUniform()) {
        add("Non-affine part: partial warps weighted by eigenvalue^(-alpha/2);");
        add("percentages of the non-affine variation.");
    } else {
        add("Principal components of the shape variation; percentages of the total.");
    }
    add("");
    add(Format("%4s %14s %8s %8s", "RW", "Singular value", "%", "Cum%"));
    for (int j = 0; j < r.components; ++j)
        add(Format("%4d %14.6f %7.2f%% %7.2f%%", j + 1, r.singularValue[j], r.percent[j], r.cumulativePercent[j]));
    if (r.components == 0) add("No non-affine variation.");
    if (r.HasUniform()) {
        add("");
        add(Format("Uniform component: %.2f%% of the total shape variation", r.uniformPercent));
    }
    add(" ");
}

void ReportVariables(const AddProc& add, const SpecimenVariables& v) {
    if (!add) return;
    add("");
    add("@HSpecimens' variables: " + v.source);
    for (const SpecimenVariables::Column& c : v.columns) {
        if (!c.IsFactor()) {
            // A covariate must hold at least one value, because both iterators are dereferenced on
            // the next line.
            const auto [lo, hi] = std::minmax_element(c.value.begin(), c.value.end());
            add(Format("%s: covariate from %g to %g", c.name, *lo, *hi));
            continue;
        }
        std::vector<int> count(c.levels.size(), 0);
        // Each entry of level is a 0-based index into levels. Levels F and M with entries 0, 1, 1
        // give "F (1), M (2)", and a level that no specimen has is listed with 0.
        for (int l : c.level) ++count[static_cast<std::size_t>(l)];
        std::string levels;
        for (std::size_t l = 0; l < c.levels.size(); ++l)
            levels += Format("%s%s (%d)", l ? ", " : "", c.levels[l], count[l]);
        add(Format("%s: factor of %d level%s: %s", c.name, static_cast<int>(c.levels.size()),
                   c.levels.size() == 1 ? "" : "s", levels));
    }
    if (const SpecimenVariables::Column* g = v.Group()) add("Groups: " + g->name);
    add(" ");
}

namespace {

std::string padded(const std::string& s, std::size_t width) {
    // Pads on the right and never cuts, so columns have to be sized beforehand for the longest
    // text. The width counts bytes, not characters.
    return s.size() >= width ? s : s + std::string(width - s.size(), ' ');
}

const char* ssTypeText(SsType t) {
    // There is no default case, so a compiler that checks enum switches can point out an
    // enumerator without a text. The empty string below answers values outside the enum.
    switch (t) {
        case SsType::I: return "Type I (sequential) sums of squares";
        case SsType::II: return "Type II sums of squares";
        case SsType::III: return "Type III sums of squares";
    }
    return "";
}

}  // namespace

void ReportStatistics(const AddProc& add, const LinearModelResult& r) {
    if (!add) return;
    // Ten is "Residuals" plus one space. Longer terms widen the column, always with at least one
    // space before the numbers.
    std::size_t w = 10;
    for (const AnovaRow& row : r.terms) w = std::max(w, row.term.size() + 1);
    add("");
    add("@HProcrustes ANOVA: " + r.formula);
    add(Format("%d specimens, %d shape variables (tangent coordinates at the GPA consensus)", r.specimens, r.variables));
    add(Format("%s; residual randomization, %d permutations (seed %s)", ssTypeText(r.ssType), r.permutations,
               std::to_string(r.seed)));
    add("");
    add(padded("Term", w) + Format("%4s %12s %12s %8s %10s %8s %7s", "Df", "SS", "MS", "Rsq", "F", "Z", "P"));
    for (const AnovaRow& row : r.terms)
        add(padded(row.term, w) +
            Format("%4d %12.6g %12.6g %8.5f %10.4f %8.4f %7.4f", row.df, row.ss, row.ms, row.rsq, row.f, row.z, row.p));
    // The mean square and Rsq are worked out here: a residual SS of 0.06 on 12 degrees of freedom
    // with a total of 0.10 shows 0.005 and 0.6. F, Z and P belong to the model terms and stay
    // blank. Neither divisor is tested, so both must be nonzero.
    add(padded("Residuals", w) + Format("%4d %12.6g %12.6g %8.5f", r.residualDf, r.residualSS,
                                        r.residualSS / r.residualDf, r.residualSS / r.totalSS));
    add(padded("Total", w) + Format("%4d %12.6g", r.specimens - 1, r.totalSS));
    // Nine is "Group A" plus two spaces. The width is shared by the pairwise and disparity tables,
    // so it is found before either is written.
    std::size_t g = 9;
    for (const std::string& l : r.groupLevels) g = std::max(g, l.size() + 2);
    // Both group sections are optional and independent: a result without pairs or disparities ends
    // after the ANOVA table.
    if (!r.pairwise.empty()) {
        add("");
        add("@HPairwise tests of " + r.groupName);
        add("Procrustes distances between least-squares means; residuals of the model without " + r.groupName +
            Format(" randomized, %d permutations", r.permutations));
        add("");
        add(padded("Group A", g) + padded("Group B", g) + Format("%12s %12s %8s %7s", "d", "UCL95", "Z", "P"));
        // The members a and b of a pair are 0-based indices into groupLevels.
        for (const PairRow& p : r.pairwise)
            add(padded(r.groupLevels[static_cast<std::size_t>(p.a)], g) + padded(r.groupLevels[static_cast<std::size_t>(p.b)], g) +
                Format("%12.6g %12.6g %8.4f %7.4f", p.d, p.ucl95, p.z, p.p));
    }
    if (!r.disparity.empty()) {
        add("");
        add("@HDisparity of " + r.groupName);
        add("Procrustes variances of the model's residuals");
        add("");
        add(padded("Group", g) + Format("%5s %14s", "n", "Variance"));
        // Group sizes and variances run parallel to groupLevels and must have an entry for each
        // level.
        for (std::size_t l = 0; l < r.groupLevels.size(); ++l)
            add(padded(r.groupLevels[l], g) + Format("%5d %14.6g", r.groupSize[l], r.procrustesVariance[l]));
        add("");
        add(Format("Absolute differences; residuals permuted among the groups, %d permutations", r.permutations));
        add(padded("Group A", g) + padded("Group B", g) + Format("%12s %8s %7s", "|diff|", "Z", "P"));
        // The same row type as in the pairwise tests, but d is now the absolute difference of two
        // variances. Its upper limit is not shown in this table.
        for (const PairRow& p : r.disparity)
            add(padded(r.groupLevels[static_cast<std::size_t>(p.a)], g) + padded(r.groupLevels[static_cast<std::size_t>(p.b)], g) +
                Format("%12.6g %8.4f %7.4f", p.d, p.z, p.p));
    }
    add(" ");
}

void ReportFormSpline(const AddProc& add, const std::string& pair, double energy, double distance,
                      const std::string& warning) {
    if (!add) return;
    add("Spline from " + pair);
    // Takes the plain distance; EnergyLine squares it, so a distance of 0.1 is shown as 0.01000.
    // Callers must not square it first.
    add(EnergyLine(energy, distance));
    if (!warning.empty()) add(warning);
}

void ReportSplinePair(const AddProc& add, const std::string& first, const std::string& second) {
    if (add) add(Format("Reference = %s, target = %s", first, second));
}

void ReportSlideMethod(const AddProc& add, unsigned method) {
    if (add) add(Format("Sliding method = %d", method));
}

// The label names the squared distance, so the square is printed: the
// distance itself under that label was easy to quote wrongly.
std::string EnergyLine(double energy, double distance) { return Format(kEnergyLine, energy, distance * distance); }

std::string PartialWarpWeightingLine(double c) {
    return Format("weighted by c = %g (the number of specimens, 2 for one)", c);
}

std::string PartialWarpWeightingNote() {
    // States in words the rule that PartialWarpWeightingLine gives in short. If the weighting
    // factor is ever defined differently, both texts have to change with it.
    return "The energies and magnitudes of the partial warps, and their plots, are multiplied by the weighting "
           "factor c: the number of specimens in the data file, or 2 when it holds one. They change when specimens "
           "are added to the file, and one partial warp can show more energy than its whole spline.";
}

void ReportLinks(const AddProc& add, const std::string& fileName, int nLinks) {
    if (!add) return;
    add(Format("Links read from file: %s", fileName));
    add(Format("  %d links read", nLinks));
}

void ReportSliders(const AddProc& add, const std::string& fileName, int nSliders) {
    if (!add) return;
    add(Format("Sliding semilandmarks definitions read from file: %s", fileName));
    add(Format("  %d semilandmarks defined", nSliders));
}

void ReportFileLinks(const AddProc& add, const std::string& fileName, int nLinks) {
    if (!add) return;
    add(Format("Links (wireframe) read from file: %s", fileName));
    add(Format("  %d links read", nLinks));
}

void ReportCurveSemilandmarks(const AddProc& add, const std::string& fileName, const SemilandmarkForms& curves) {
    if (!add) return;
    int added = 0;
    for (int n : curves.pointsPerCurve) added += n;
    add(Format("Curves made semilandmarks: %s", fileName));
    // Curve points are numbered straight after the fixed landmarks, curve by curve. With 5 fixed
    // landmarks and curves of 4 and 3 points, the ranges are 6 to 9 and 10 to 12, and the total
    // below is 12. The flags in closed run parallel to pointsPerCurve.
    int first = curves.fixedLandmarks + 1;
    for (std::size_t c = 0; c < curves.pointsPerCurve.size(); ++c) {
        const int n = curves.pointsPerCurve[c];
        add(Format("  curve %d (%s): %d semilandmarks, landmarks %d to %d", static_cast<int>(c) + 1,
                   curves.closed[c] ? "closed" : "open", n, first, first + n - 1));
        first += n;
    }
    add(Format("  %d landmarks: %d fixed, %d on curves; %d sliders", curves.fixedLandmarks + added,
               curves.fixedLandmarks, added, static_cast<int>(curves.sliders.size())));
    add("");
}

void ReportEstimatedLandmarks(const AddProc& add, const std::string& fileName, const MissingEstimate& estimate,
                              const TdataList& forms) {
    if (!add) return;
    add(Format("Missing landmarks estimated: %s", fileName));
    add(Format("  %d landmarks, by the thin-plate spline from the mean of the %d complete specimens",
               static_cast<int>(estimate.estimates.size()), estimate.completeSpecimens));
    add("  specimen  ID                    landmark            x            y");
    for (const EstimatedLandmark& e : estimate.estimates) {
        // Specimen numbers in the estimate are 1-based, so forms must be the list, in the same
        // order, that the estimate was made from. The ID is padded to 20 places but not cut, so a
        // longer one shifts the numbers of its row.
        const std::string id(Trim(forms[e.specimen - 1].ID()));
        add(Format("  %8d  %-20s  %8d %12.4f %12.4f", e.specimen, id, e.landmark, e.value.x, e.value.y));
    }
    add("");
}

}  // namespace vek
