#pragma once
// Scalar helpers of the eigen and singular value routines.

namespace vek {

// |a| if b >= 0, otherwise -|a|.
double SignOf(double a, double b);
// a if a > b, otherwise b.
double MaxOf(double a, double b);
// sqrt(a^2 + b^2) without overflow or destructive underflow.
double Pythag(double a, double b);

}  // namespace vek
