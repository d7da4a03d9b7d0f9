#pragma once
// Every line the analyses and the loading commands write to the report, made
// from their results: the one place that formats report text. Each function
// appends its lines through add (nothing when add is empty).
#include <string>
#include <vector>

#include "analysis/Comparisons.h"
#include "analysis/Consensus.h"
#include "analysis/RelativeWarps.h"
#include "core/Hooks.h"
#include "core/Matrix.h"
#include "core/Specimen.h"
#include "core/Vectors.h"

namespace vek {

// After a reference was read and processed.
void ReportReference(const AddProc& add, const std::string& fileName, const TSpecimen& reference);
// After a data file was read: its name, the count and the IDs.
void ReportData(const AddProc& add, const std::string& fileName, const TdataList& list);
// The GPA iterations and the consensus configuration.
void ReportConsensus(const AddProc& add, const ConsensusResult& result);
// Which specimens consensus mode goes on with.
void ReportConsensusUse(const AddProc& add, bool aligned);

// The eigenvalue table of positions 1..nLM-3 with cumulative percentages.
void ReportPrincipalWarps(const AddProc& add, const TVect& PrinValues, int nLM);

// The table of each specimen against the reference for the specimens
// compared so far and, when they were computed, the pair tables (printed up
// to 14 specimens).
void ReportComparisons(const AddProc& add, const ComparisonResult& result);

// Each specimen's contribution table for the first `rows` rows of the
// weight matrix, the closing rule when all rows are there.
void ReportWeights(const AddProc& add, const Tmatrix& WeightMx, int rows, const TdataList& list,
                   const TVect& PrinValues, int nLM);

// The spline's first lines: the pair, and the method when it slides.
// "Relative warps (alpha = A)": the counts, the table of components
// (singular value, percent, cumulative percent) and, for alpha != 0, the
// uniform component's share of the total variance.
void ReportRelativeWarps(const AddProc& add, const RelativeWarpsResult& result);

void ReportSplinePair(const AddProc& add, int refNo, int targetNo);
void ReportSlideMethod(const AddProc& add, unsigned method);
// "Energy = ... d² = ..." as the spline window shows it: the bending energy
// and the square of the Procrustes distance.
std::string EnergyLine(double energy, double distance);

// The partial warps' energies, magnitudes and drawings carry the weighting
// factor c (WeightingFactor): a short line that says so with its value, and
// the longer note behind it.
std::string PartialWarpWeightingLine(double c);
std::string PartialWarpWeightingNote();

void ReportLinks(const AddProc& add, const std::string& fileName, int nLinks);
void ReportSliders(const AddProc& add, const std::string& fileName, int nSliders);

}  // namespace vek
