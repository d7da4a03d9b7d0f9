#pragma once
// Pixel comparisons and printing for the plot tests.
#include <ostream>

#include "core/Vectors.h"

namespace vek {

inline bool operator==(Ticoords a, Ticoords b) { return a.x == b.x && a.y == b.y; }
inline void PrintTo(Ticoords p, std::ostream* os) { *os << "(" << p.x << ", " << p.y << ")"; }

}  // namespace vek
