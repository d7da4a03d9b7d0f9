#include "Reports.h"

#include <algorithm>

#include "analysis/PartialWarps.h"
#include "core/Format.h"

namespace vek {

namespace {

// Above this many specimens the pair tables only go to files.
constexpr int kMaxPairsShown = 14;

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
    for (std::size_t i = 0; i < result.changes.size(); ++i)
        add(Format("%5d %10.8f", static_cast<int>(i) + 1, result.changes[i]));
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
    if (k > PrinValues.n()) (void)PrinValues.geti(PrinValues.n() + 1);
    if (!add) return;
    add("Principal warps for reference specimen");
    add("");
    double total = 0.0;
    for (int m = 1; m <= k; ++m) total += PrinValues.geti(m);
    add("Eigenvalues:");
    add(Format("%4s %12s %8s", "i", "Root", "Cum%"));
    double cum = 0.0;
    for (int m = 1; m <= k; ++m) {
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
    const int compared = static_cast<int>(result.energies.size());
    for (int i = 0; i < compared; ++i)
        add(Format("%6d | %10.5f %8.5f %8.5f", i + 1, result.energies[i], result.distances[i], result.angles[i]));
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
    const int k = std::max(nLM - 3, 0);
    const double c = WeightingFactor(list.Count());
    add("");
    Txy S(k);
    for (int s = 1; s <= rows; ++s) {
        const double* row = WeightMx.data() + static_cast<std::size_t>(s - 1) * WeightMx.nCols();
        for (int j = 0; j < k; ++j) S.data()[j] = {row[2 * j], row[2 * j + 1]};
        const PartialWarpMeasures m = MeasurePartialWarps(S, PrinValues, nLM, c);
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
    if (rows < list.Count()) return;
    add("--------------------------------------");
    add("");
}

void ReportRelativeWarps(const AddProc& add, const RelativeWarpsResult& r) {
    if (!add) return;
    add("");
    add(Format("@HRelative warps (alpha = %g)", r.alpha));
    add(Format("%d specimens, %d landmarks, tangent coordinates at the GPA consensus", r.specimens, r.landmarks));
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

void ReportSplinePair(const AddProc& add, int refNo, int targetNo) {
    if (add) add(Format("Reference = %d, target = %d", refNo, targetNo));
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

}  // namespace vek
