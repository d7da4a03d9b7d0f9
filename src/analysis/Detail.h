#pragma once
// Internal helpers of the analyses.
#include <cmath>
#include <string>
#include <utility>

#include "core/Matrix.h"
#include "core/Specimen.h"

namespace vek::detail {

// The spline kernel U(r) = r^2 ln r^2, given r^2; U(0) = 0.
inline double Kernel(double r2) { return r2 > 0.0 ? r2 * std::log(r2) : 0.0; }

// Runs f when the scope ends, also when an exception leaves it.
template <class F>
class ScopeExit {
public:
    explicit ScopeExit(F f) : f_(std::move(f)) {}
    ~ScopeExit() { f_(); }
    ScopeExit(const ScopeExit&) = delete;
    ScopeExit& operator=(const ScopeExit&) = delete;

private:
    F f_;
};

// The subscript error of Tmatrix::Putij / Getij for a matrix that does not exist yet.
[[noreturn]] void RaiseMatrixSubscript(const char* accessor, long long i, long long j, const std::string& comment);

// Raises the subscript error of TSpecimen::GetXY unless s has at least n
// two-coordinate landmarks.
void RequireLandmarks(const TSpecimen& s, int n);

// True when every landmark sits on the first one (or there are none).
bool AllCoincide(const Txy& xy);

// The fits of Superimpose.h written into storage of the caller's, for the
// loops that fit many configurations. out must hold the points (t's count,
// or n) and may be the input itself; for SuperimposeScaledInto R may be P
// (then only its coordinates change).
void FitConfigurationInto(const Txy& t, const TSpecimen& target, Txy& out);
void SuperimposeScaledInto(TSpecimen& P, TSpecimen& Q, TSpecimen& R);
void FitRotate3DInto(int n, const Txyz& X, const Txyz& Y, Txyz& out);

}  // namespace vek::detail
