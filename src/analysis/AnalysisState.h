#pragma once
// The workspace variables that the analyses compute, grouped by what
// invalidates them, under the names the workspace uses. The workspace holds
// these records; the operations fill them and release what they replace.
#include <memory>
#include <vector>

#include "core/Matrix.h"
#include "core/Vectors.h"

namespace vek {

// Matrices of the current reference configuration (ProcessNewReference).
struct ReferenceAnalysis {
    std::unique_ptr<Tmatrix> RefLmx;        // "L matrix", LU form
    std::unique_ptr<TiVect> RefLindx;       // its pivot rows
    std::unique_ptr<Tmatrix> RefLinvMx;     // "L inverse matrix"
    std::unique_ptr<Tmatrix> RefPrinWarps;  // "Principal warps", nLM x nLM
    std::unique_ptr<TVect> RefPrinValues;   // eigenvalues, descending

    void Release() {
        RefLmx.reset();
        RefLindx.reset();
        RefLinvMx.reset();
        RefPrinWarps.reset();
        RefPrinValues.reset();
    }
};

// Matrices of the configuration that is the spline's first form. PrinWarps
// and PrinValues are a copy of the reference's until a spline is computed.
struct SplineAnalysis {
    std::unique_ptr<Tmatrix> SplineLmx;
    std::unique_ptr<TiVect> SplineLindx;
    std::unique_ptr<Tmatrix> SplineLinvMx;
    std::unique_ptr<Tmatrix> PrinWarps;
    std::unique_ptr<TVect> PrinValues;
    double SplineEnergy = 0.0;
};

// Results derived from the loaded data set; released with a new data file
// or a new reference.
struct DataAnalysis {
    std::unique_ptr<Tmatrix> ProcDistMx;  // "Procrustes distances between all pairs:"
    std::unique_ptr<Tmatrix> AngleMx;     // "Angles (radians) between all pairs:"
    std::unique_ptr<Tmatrix> WeightMx;    // partial-warp scores, one row per specimen
    // Each specimen against the reference, as the comparisons report them.
    std::vector<double> RefEnergies, RefDistances, RefAngles;
    bool ComparisonsReported = false;
    bool WeightsReported = false;

    void Release() {
        ProcDistMx.reset();
        AngleMx.reset();
        WeightMx.reset();
        RefEnergies.clear();
        RefDistances.clear();
        RefAngles.clear();
        ComparisonsReported = false;
        WeightsReported = false;
    }
};

}  // namespace vek
