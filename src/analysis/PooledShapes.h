#pragma once
// The shape variables of a pooled superimposition, for the linear models.
//
// The GPA stops when its consensus moves by less than its tolerance, which
// leaves differences of about 1e-8 between runs on the same shapes given in
// another position or order. Statistics that must not change with those
// superimpose the specimens here to the end: each (centred, unit size) is
// turned onto the first, then onto the mean of all, again and again until
// no turn exceeds rounding. The result is the same superimposition whatever
// the specimens' positions, sizes, orientations and order, up to one
// rotation of the whole, which no statistic sees; the specimens need not
// be aligned beforehand.
#include <vector>

#include "core/Specimen.h"

namespace vek {

struct PooledShapes {
    int specimens = 0, landmarks = 0;
    // n rows of x1, y1, x2, ...: each specimen X projected onto the tangent
    // space at the unit-size mean m, X - (X . m) m + m.
    std::vector<double> Y;
    std::vector<double> mean;  // m, 2k coordinates
};

// Raises EvekException for 3-D or unequal specimens, fewer than two
// landmarks, or a specimen whose landmarks all coincide.
PooledShapes ShapeVariablesOf(const TdataList& specimens);

}  // namespace vek
