#pragma once
// Procrustes distance and angle between two configurations, and the table
// of energies, distances and angles between the reference, the specimens
// and all pairs of specimens.
#include "AnalysisState.h"
#include "AnalysisUi.h"
#include "core/Hooks.h"
#include "core/Progress.h"
#include "core/Specimen.h"

namespace vek {

// rho = arccos of the cosine between the two shapes (0 when rounding takes
// it to 1 or beyond), d = 2 sin(rho/2); d is also returned. Uses the stored
// centroids and centroid sizes. Raises EvekException when a centroid size is
// 0 (all landmarks coincide: the angle is undefined) and the subscript error
// when the landmark counts differ.
double ProcrustesDistance(const TSpecimen& A, const TSpecimen& B, double& d, double& rho);

// Writes the energies, distances and angles between RefSpecimen and every
// specimen and, when computeDistanceMxs is set and there are at least two
// specimens, fills data.ProcDistMx and data.AngleMx with those between all
// pairs (printed when there are at most 14 specimens). Energies use the
// bending-energy block of RefLinvMx throughout. Sets data.ComparisonsReported
// on success; after an error both matrices are absent.
void CompareSpecimens(const TSpecimen& RefSpecimen, const TdataList& DataList, const Tmatrix& RefLinvMx,
                      bool computeDistanceMxs, DataAnalysis& data, const AddProc& ReportAdd,
                      AnalysisUi& ui = NoAnalysisUi(), ProgressSpan progress = {});

}  // namespace vek
