#pragma once
// Procrustes distance and angle between two configurations, and the table
// of energies, distances and angles between the reference, the specimens
// and all pairs of specimens.
#include <memory>
#include <vector>

#include "core/Matrix.h"
#include "core/Progress.h"
#include "core/Specimen.h"

namespace vek {

// The Procrustes distance d = 2 sin(rho/2) and angle rho (radians) between two shapes.
struct ProcrustesMeasures {
    double d = 0.0;
    double rho = 0.0;
};

// rho = arccos of the cosine between the two shapes (0 when rounding takes
// it to 1 or beyond). Uses the stored centroids and centroid sizes. Raises
// EvekException when a centroid size is 0 (all landmarks coincide: the angle
// is undefined) and the subscript error when the landmark counts differ.
ProcrustesMeasures ProcrustesDistance(const TSpecimen& A, const TSpecimen& B);

// The energies, distances and angles of CompareSpecimens.
struct ComparisonResult {
    int specimens = 0;  // in the data set
    // Specimen i + 1 against the reference at i, for the specimens compared so far.
    std::vector<double> energies, distances, angles;
    // Between all pairs, when asked for and there are at least two specimens.
    std::shared_ptr<const Tmatrix> EnergyMx;    // "Bending energies between all pairs:"
    std::shared_ptr<const Tmatrix> ProcDistMx;  // "Procrustes distances between all pairs:"
    std::shared_ptr<const Tmatrix> AngleMx;     // "Angles (radians) between all pairs:"
};

// The energies, distances and angles between RefSpecimen and every
// specimen and, with allPairs and at least two specimens, between all pairs.
// Energies use the bending-energy block of RefLinvMx throughout. result is
// filled as the work goes: after an error it holds the specimens compared
// before it and no pair tables. Says when it goes on to the pairs through
// progress.
void CompareSpecimens(const TSpecimen& RefSpecimen, const TdataList& DataList, const Tmatrix& RefLinvMx, bool allPairs,
                      ComparisonResult& result, ProgressSpan progress);

}  // namespace vek
