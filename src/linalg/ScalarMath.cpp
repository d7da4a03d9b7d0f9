/*
 * Plain arithmetic on two doubles, with no state and no error reporting.
 */
#include "ScalarMath.h"

#include <cmath>

namespace vek {

double SignOf(double a, double b) { return b >= 0.0 ? std::fabs(a) : -std::fabs(a); }

double MaxOf(double a, double b) { return a > b ? a : b; }

double Pythag(double a, double b) {
    const double p = std::fabs(a), q = std::fabs(b);
    if (p > q) {
        const double r = q / p;
        return p * std::sqrt(1.0 + r * r);
    }
    // With both arguments zero the ratio below would be 0/0, a NaN.
    if (q == 0.0) return 0.0;
    const double r = p / q;
    return q * std::sqrt(1.0 + r * r);
}

}  // namespace vek
