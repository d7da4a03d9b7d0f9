#pragma once
// The computing halves of the spline, partial-warps and principal-warps
// plots, shared by the windows and the command-line tool: everything a plot
// needs before it draws, computed over the workspace without any drawing.
#include <memory>
#include <string>
#include <vector>

#include "analysis/PartialWarps.h"
#include "app/SplineComputation.h"
#include "app/Workspace.h"
#include "app/WorkflowUi.h"

namespace vek {

// ---- Spline plot -----------------------------------------------------------

// Plot spline: copies of both forms, the report lines, sliding, the spline
// matrices of the first form, energy, distance and, the first time for a
// data set, the comparisons (see ComputeSpline).
inline SplineResult PlotSpline(Workspace& ws, WorkflowUi& ui, int refNo, int targetNo) {
    return ComputeSpline(ws, ui, refNo, targetNo);
}

// The energy line of a vector plot, which has no distance part.
std::string VectorEnergyLabel(double energy);

// T = B (1 - factor) + target factor, landmark by landmark; T has B's
// landmark count and two coordinates, nothing else.
std::unique_ptr<TSpecimen> ExaggeratedTarget(const TSpecimen& B, const TSpecimen& target, double factor);

// The spline a grid or vector plot draws: from B to the exaggerated target.
struct ExaggeratedSpline {
    std::unique_ptr<TSpecimen> target;  // T
    std::unique_ptr<Txy> coefs;         // B -> T, base B
};
// With the factorised L matrix of B (LU, indx) when given, else B's own.
ExaggeratedSpline ExaggerateSpline(const TSpecimen& B, const TSpecimen& target, double factor,
                                   const Tmatrix* LU = nullptr, const TiVect* indx = nullptr);
// The spline plot's: B = SplineRefSpec (also for the vector plot, so that the
// arrows start where the exaggerated target was built from), with the
// spline matrices held for it.
ExaggeratedSpline ExaggerateSpline(const Workspace& ws, double factor);

// The spline used to warp a picture into the grid plot. A picture pixel lies
// in the drawn (warped) space, so its colour comes from the first form: the
// inverse runs from the exaggerated target T back to B, base T. It is exact
// at the landmarks and close to the true inverse between them. Raises
// BuildLMatrix's errors when T has coincident or collinear landmarks.
struct InverseSpline {
    std::unique_ptr<TSpecimen> base;  // T
    std::unique_ptr<Txy> coefs;       // T -> B
};
InverseSpline InverseSplineFor(const TSpecimen& B, const ExaggeratedSpline& forward);

// ---- Partial warps ---------------------------------------------------------

enum class WarpOrder { Eigenvalue, Energy, Magnitude };

// "Sorting by eigenvalue", "Sorting by energy" or "Sorting by magnitude".
std::string SortLabel(WarpOrder order);

// Warp selection of the partial warps window for the spline window's pair of
// forms (SplineRefNo, TargetNo).
class PartialWarpSelection {
public:
    // Items, weights (computed and reported once per data set), the full,
    // affine and non-affine coefficients, scores, magnitudes, energies and
    // the orders. Raises when there is no spline, when both forms are the
    // same, or with fewer than 4 landmarks.
    void Compute(Workspace& ws, WorkflowUi& ui);

    // Item pwNo: 1 "Affine", 2 "Non-affine", 2 + k the k-th partial warp in
    // the order; sets the coefficients and the label texts. Raises for an
    // item outside 1..nLM - 1.
    void Select(int pwNo, WarpOrder order);

    // The item number of an item's name ("affine", "non-affine" in any
    // letter case, or a warp position 1..nLM - 3); 0 when there is none.
    int ItemNumber(const std::string& name) const;

    const std::vector<std::string>& Items() const { return items_; }
    int nLM() const { return n_; }
    double c() const { return c_; }
    const TSpecimen& Specimen() const { return *specimen_; }
    const TSpecimen& TargetSpec() const { return *target_; }
    const Txy& AffineCoefs() const { return affine_; }
    const Txy& NonAffineCoefs() const { return nonAffine_; }
    const Txy& Coefs() const { return coefs_; }  // PwCoefs, base Spec()
    const Txy& Scores() const { return scores_; }
    const PartialWarpMeasures& Measures() const { return measures_; }
    // Warp positions j (eigenvalue order, 1-based) by decreasing magnitude and energy.
    const std::vector<int>& ByMagnitude() const { return byMagnitude_; }
    const std::vector<int>& ByEnergy() const { return byEnergy_; }

    // State of the shown item.
    int PwNo() const { return pwNo_; }
    int WarpIndex() const { return warp_; }  // j of the shown partial warp, 0 for the two other items
    bool ShowLambda() const { return warp_ != 0; }
    const std::string& EnergyLabel() const { return energyLabel_; }
    const std::string& MagnitudeLabel() const { return magnitudeLabel_; }
    const std::string& PwNumLabel() const { return pwnumLabel_; }

private:
    std::vector<std::string> items_;
    int n_ = 0;
    double c_ = 2.0;
    double splineEnergy_ = 0.0;
    const TSpecimen* specimen_ = nullptr;
    const TSpecimen* target_ = nullptr;
    std::unique_ptr<Tmatrix> warps_;
    std::unique_ptr<TVect> values_;
    Txy full_, affine_, nonAffine_, coefs_, scores_;
    PartialWarpMeasures measures_;
    std::vector<int> byMagnitude_, byEnergy_;
    int pwNo_ = 0;
    int warp_ = 0;
    std::string energyLabel_ = "Energy = 0";
    std::string magnitudeLabel_ = "Magnitude = 0";
    std::string pwnumLabel_;
};

// ---- Principal warps -------------------------------------------------------

// Warp plot: the coefficients of principal warp warpNo (1 = smallest
// non-zero eigenvalue) of the reference at amplitude scale, base the
// reference. The warps and eigenvalues are the reference's own, so that the
// warps drawn on the reference always belong to it, whatever the spline
// window's last first form was.
struct PrincipalWarpPlot {
    int warpNo = 0;
    int j = 0;  // eigen position of the warp
    std::unique_ptr<Txy> coefs;
    std::string eigenvalueLabel;
};
// Also writes the principal warps report the first time. Raises for a warp
// outside 1..nLM - 3 or without a processed reference.
PrincipalWarpPlot WarpPlot(Workspace& ws, int warpNo, double scale, bool vectors);

}  // namespace vek
