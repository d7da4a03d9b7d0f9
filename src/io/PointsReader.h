#pragma once
// Readers of points to map through a spline: x y rows of a matrix file, or
// of a plain text file.
#include <vector>

#include "core/Vectors.h"

namespace vek {

class TextReader;

// A DXM matrix of exactly two columns, its rows the points.
std::vector<Tcoords> ReadMatrixPoints(TextReader& f);
// Lines of two numbers; blank lines and lines that begin with a quote, an
// apostrophe or # are skipped.
std::vector<Tcoords> ReadTextPoints(TextReader& f);

}  // namespace vek
