#pragma once
// Internal vector loops on contiguous doubles, written with two-lane
// vectors so that a portable -O2 build runs them two elements at a time.
#include <cstring>

namespace vek::detail {

typedef double v2d __attribute__((vector_size(16)));

inline v2d Load2(const double* p) {
    v2d v;
    std::memcpy(&v, p, sizeof v);
    return v;
}
inline void Store2(double* p, v2d v) { std::memcpy(p, &v, sizeof v); }

// y[i] -= a * x[i]; element by element, so exactly the scalar result.
inline void SubScaled(double* __restrict y, double a, const double* __restrict x, int n) {
    const v2d av = {a, a};
    int i = 0;
    for (; i + 4 <= n; i += 4) {
        Store2(y + i, Load2(y + i) - av * Load2(x + i));
        Store2(y + i + 2, Load2(y + i + 2) - av * Load2(x + i + 2));
    }
    for (; i < n; ++i) y[i] -= a * x[i];
}

// y[i] += a * x[i]; element by element.
inline void AddScaled(double* __restrict y, double a, const double* __restrict x, int n) {
    const v2d av = {a, a};
    int i = 0;
    for (; i + 4 <= n; i += 4) {
        Store2(y + i, Load2(y + i) + av * Load2(x + i));
        Store2(y + i + 2, Load2(y + i + 2) + av * Load2(x + i + 2));
    }
    for (; i < n; ++i) y[i] += a * x[i];
}

// Sum of x[i]*y[i] with several partial sums (rounding differs from a
// single running sum).
inline double Dot(const double* __restrict x, const double* __restrict y, int n) {
    v2d s0 = {0.0, 0.0}, s1 = {0.0, 0.0};
    int i = 0;
    for (; i + 4 <= n; i += 4) {
        s0 += Load2(x + i) * Load2(y + i);
        s1 += Load2(x + i + 2) * Load2(y + i + 2);
    }
    s0 += s1;
    double s = s0[0] + s0[1];
    for (; i < n; ++i) s += x[i] * y[i];
    return s;
}

}  // namespace vek::detail
