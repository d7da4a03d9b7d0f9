#pragma once
// Every line the analyses and the loading commands write to the report, made
// from their results: the one place that formats report text. Each function
// appends its lines through add (nothing when add is empty).
#include <string>
#include <vector>

#include "analysis/Comparisons.h"
#include "analysis/Consensus.h"
#include "analysis/Curves.h"
#include "analysis/Missing.h"
#include "analysis/LinearModel.h"
#include "analysis/RelativeWarps.h"
#include "core/Hooks.h"
#include "core/Matrix.h"
#include "core/Specimen.h"
#include "core/Vectors.h"
#include "session/Variables.h"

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

// The specimens' variables as loaded: each column, a factor's levels with
// their counts, a covariate's range, and the group factor.
void ReportVariables(const AddProc& add, const SpecimenVariables& variables);
// "Procrustes ANOVA: shape ~ ...": the table Df, SS, MS, Rsq, F, Z, P with
// the Residuals and Total rows; then the pairwise tests and the
// disparities when they were run.
void ReportStatistics(const AddProc& add, const LinearModelResult& result);
// "Spline from mean:A to mean:B" with its energy line, and the warning of a
// rotation or scaling that the exaggeration magnifies.
void ReportFormSpline(const AddProc& add, const std::string& pair, double energy, double distance,
                      const std::string& warning);

void ReportSplinePair(const AddProc& add, const std::string& first, const std::string& second);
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
// The links a data file brought (a Morphologika wireframe).
void ReportFileLinks(const AddProc& add, const std::string& fileName, int nLinks);
// The curves of a file made semilandmarks: how many points each gave, the
// landmarks they became and the sliders made of them.
void ReportCurveSemilandmarks(const AddProc& add, const std::string& fileName, const SemilandmarkForms& curves);
// Every landmark estimated, with its specimen (forms is the completed list).
void ReportEstimatedLandmarks(const AddProc& add, const std::string& fileName, const MissingEstimate& estimate,
                              const TdataList& forms);
void ReportSliders(const AddProc& add, const std::string& fileName, int nSliders);

}  // namespace vek
