#pragma once
// Least-squares fits of one configuration onto another: rotation and
// uniform scale in two dimensions, rotation alone in three. No reflection
// is ever applied.
#include <memory>

#include "core/Specimen.h"

namespace vek {

// out := t rotated and scaled onto target by least squares and moved to
// target's stored centroid. out is created with t's size when absent and
// may be t itself. Raises EvekException when all points of t coincide (the
// fit is undefined then).
void FitConfiguration(const Txy& t, const TSpecimen& target, std::unique_ptr<Txy>& out);
void FitConfiguration(const Txy& t, const TSpecimen& target, Txy& out);

// Normalises P and Q in place, then R := P rotated onto Q and scaled by the
// cosine of their Procrustes angle, with P's ID, comment and variables. R is
// created (P's landmark count, two coordinates) when absent and may be P.
void SuperimposeScaled(TSpecimen& P, TSpecimen& Q, std::unique_ptr<TSpecimen>& R);
void SuperimposeScaled(TSpecimen& P, TSpecimen& Q, TSpecimen& R);

// out := the first n points of X rotated onto Y (no translation or scaling).
void FitRotate3D(int n, const Txyz& X, const Txyz& Y, Txyz& out);

}  // namespace vek
