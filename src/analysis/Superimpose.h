#pragma once
// Least-squares fits of one configuration onto another: rotation and
// uniform scale in two dimensions, rotation alone in three. No reflection
// is ever applied.
#include <memory>

#include "core/Specimen.h"

namespace vek {

// t rotated and scaled onto target by least squares and moved to target's
// stored centroid (t's point count). Raises EvekException when all points of
// t coincide (the fit is undefined then).
Txy FitConfiguration(const Txy& t, const TSpecimen& target);

// Normalises P and Q in place, then returns P rotated onto Q and scaled by
// the cosine of their Procrustes angle (P's landmark count, two
// coordinates), with P's ID, comment and variables.
std::unique_ptr<TSpecimen> SuperimposeScaled(TSpecimen& P, TSpecimen& Q);

// The first n points of X rotated onto Y (no translation or scaling).
Txyz FitRotate3D(int n, const Txyz& X, const Txyz& Y);

}  // namespace vek
