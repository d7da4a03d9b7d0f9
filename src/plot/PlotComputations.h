#pragma once
// The computing halves of the spline, partial-warps and principal-warps
// plots from explicit inputs: everything a plot needs before it draws,
// without any drawing. The session gathers the inputs from its state.
#include <memory>
#include <string>
#include <vector>

#include "analysis/PartialWarps.h"
#include "core/Matrix.h"
#include "core/Progress.h"
#include "core/Specimen.h"
#include "core/Vectors.h"

namespace vek {

// ---- Spline plot -----------------------------------------------------------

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
ExaggeratedSpline SplineToExaggeratedTarget(const TSpecimen& B, const TSpecimen& target, double factor,
                                            const Tmatrix* LU, const TiVect* indx, ProgressSpan progress);

// The spline used to warp a picture into the grid plot. A picture pixel lies
// in the drawn (warped) space, so its colour comes from the first form: the
// inverse runs from the exaggerated target T back to B, base T. It is exact
// at the landmarks and close to the true inverse between them. Raises
// BuildLMatrix's errors when T has coincident or collinear landmarks.
struct InverseSpline {
    std::unique_ptr<TSpecimen> base;  // T
    std::unique_ptr<Txy> coefs;       // T -> B
};
InverseSpline InverseSplineFor(const TSpecimen& B, const ExaggeratedSpline& forward, ProgressSpan progress);

// ---- Partial warps ---------------------------------------------------------

enum class WarpOrder { Eigenvalue, Energy, Magnitude };

// "Sorting by eigenvalue", "Sorting by energy" or "Sorting by magnitude".
std::string SortLabel(WarpOrder order);

// What the partial warps of one spline start from.
struct PartialWarpInput {
    std::shared_ptr<const TSpecimen> specimen;  // the spline's first form, as loaded
    std::shared_ptr<const TSpecimen> target;    // its second form
    std::shared_ptr<const Tmatrix> warps;       // principal warps of the first form
    std::shared_ptr<const TVect> values;        // their eigenvalues
    Txy scores;                                 // warp j at j, for j = 1..nLM - 3
    double c = 2.0;                             // the weighting factor
    double splineEnergy = 0.0;
};

// Warp selection of the partial warps window for one spline.
class PartialWarpSelection {
public:
    // Items, the full, affine and non-affine coefficients, magnitudes,
    // energies and the orders. Raises with fewer than 4 landmarks.
    void Compute(PartialWarpInput input, ProgressSpan progress);

    // Item pwNo: 1 "Affine", 2 "Non-affine", 2 + k the k-th partial warp in
    // the order; sets the coefficients and the label texts. Raises for an
    // item outside 1..nLM - 1.
    void Select(int pwNo, WarpOrder order);

    // The item number of an item's name ("affine", "non-affine" in any
    // letter case, or a warp position 1..nLM - 3); 0 when there is none.
    int ItemNumber(const std::string& name) const;

    const std::vector<std::string>& Items() const { return items_; }
    int nLM() const { return n_; }
    double c() const { return in_.c; }
    const TSpecimen& Specimen() const { return *in_.specimen; }
    const TSpecimen& TargetSpec() const { return *in_.target; }
    const Txy& AffineCoefs() const { return affine_; }
    const Txy& NonAffineCoefs() const { return nonAffine_; }
    const Txy& Coefs() const { return coefs_; }  // PwCoefs, base Specimen()
    const Txy& Scores() const { return in_.scores; }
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
    PartialWarpInput in_;
    std::vector<std::string> items_;
    int n_ = 0;
    Txy full_, affine_, nonAffine_, coefs_;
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
// non-zero eigenvalue) of a reference at amplitude scale, base the
// reference.
struct PrincipalWarpPlot {
    int warpNo = 0;
    int j = 0;                                   // eigen position of the warp
    std::shared_ptr<const TSpecimen> reference;  // the base, set by the caller that owns it
    std::unique_ptr<Txy> coefs;
    std::string eigenvalueLabel;
};
// E and lambda: the principal warps and eigenvalues of reference. Raises for
// a warp outside 1..nLM - 3.
PrincipalWarpPlot PrincipalWarpCoefs(const TSpecimen& reference, const Tmatrix& E, const TVect& lambda, int warpNo,
                                     double scale, bool vectors);

}  // namespace vek
