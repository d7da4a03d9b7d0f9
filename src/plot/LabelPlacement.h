#pragma once
// Where point labels go: beside their dots, overlapping neither each other
// nor any dot where there is a place for that.
#include <vector>

#include "core/Vectors.h"

namespace vek {

// The top-left corner of each label (sizes[i] wide and high) beside the
// dot at dots[i] of radius r, inside the box (left, top)-(right, bottom),
// right and bottom exclusive: of the places around the dot (first right of
// it and above, as labels always went), the first that overlaps no label
// placed before it and no dot; where none does, the one that overlaps
// least. A place reaching out of the box is taken only when no place lies
// inside it. Labels are placed in order.
std::vector<Ticoords> PlaceLabels(const std::vector<Ticoords>& dots, const std::vector<Ticoords>& sizes, int r,
                                  int left, int top, int right, int bottom);

}  // namespace vek
