#pragma once
// Linear models of shape variables with residual randomization: Procrustes
// ANOVA and regression, least-squares means of a factor's levels with their
// pairwise distances, and the Procrustes variance of each level.
//
// The response Y holds one row of p shape variables per specimen. The
// design has an intercept and, per term, the products of its variables'
// columns: a covariate is one column, a factor of L levels L - 1 indicator
// columns (levels 2..L against the first). Columns that earlier ones
// already span are dropped (aliased), so a term's df is the number of
// columns it adds.
//
// Sums of squares: for each term, SS = RSS(reduced) - RSS(reduced + term).
// Type I (sequential): the reduced model holds the terms before it;
// type II: every term that does not contain it; type III: every other term.
// F = (SS / df) / (RSS(full) / (n - columns)); Rsq = SS / SS total.
//
// Randomization: permutation k (1..N) of the specimens, the same for every
// term and test, replaces row i of the reduced model's residuals by row
// order[i] and adds the result to the reduced model's fitted values; the
// statistics are computed again on those data. P = share of the N + 1
// values (the observed one among them) at least as large as the observed
// one (within 1e-9 of it, relative); Z = (log F - mean) / sd over the N
// random log F (sd with divisor N). The same orders serve the pairwise
// distances (reduced model: the model without the group factor and the
// terms that contain it) and the disparities (the full model's residuals
// permuted among specimens).
//
// Only projections are computed per permutation: with Q an orthonormal
// basis of the full design, every statistic follows from Q'PY and Q'PQ
// (c x p and c x c for c columns), thin products over the specimens that
// read the rows of Y in the permuted order.
// Permutations are cut into fixed blocks, so the numbers do not depend on
// the thread count.
#include <cstdint>
#include <string>
#include <vector>

#include "core/Progress.h"

namespace vek {

// One variable of the specimens.
struct ModelVariable {
    std::string name;
    std::vector<std::string> levels;  // a factor's levels in order; empty for a covariate
    std::vector<int> level;           // factor: each specimen's level, 0-based
    std::vector<double> value;        // covariate: each specimen's value

    bool IsFactor() const { return !levels.empty(); }
};

// A term: the product of variables, by position in the variable list.
struct ModelTerm {
    std::string name;            // as the tables show it: "log(size):group"
    std::vector<int> variables;  // ascending, distinct
};

// "shape ~ A + B*C + A:B" as terms of variable names, in the order of the
// formula, A*B expanded to A + B + A:B, repeated terms once. Raises
// EvekException for text that is no such formula.
struct ParsedFormula {
    std::vector<std::vector<std::string>> terms;  // each term's names, in the formula's order
};
ParsedFormula ParseModelFormula(const std::string& text);
// "A:B" for the names of a term.
std::string TermName(const std::vector<std::string>& names);

enum class SsType { I = 1, II = 2, III = 3 };

struct LinearModelSpec {
    std::string formula;  // for the tables
    std::vector<ModelVariable> variables;
    std::vector<ModelTerm> terms;
    SsType ssType = SsType::I;
    int permutations = 999;
    std::uint64_t seed = 999;
    // The factor (a variable position) whose levels the least-squares
    // means, the pairwise tests and the disparities are of; -1: none.
    int group = -1;
    bool pairwise = false;
    bool disparity = false;
};

struct AnovaRow {
    std::string term;
    int df = 0;
    double ss = 0.0, ms = 0.0, rsq = 0.0, f = 0.0, z = 0.0, p = 0.0;
};

// A pair of levels (positions in groupLevels): the statistic, its 95th
// percentile over the N + 1 values (d only), Z and P.
struct PairRow {
    int a = 0, b = 0;
    double d = 0.0, ucl95 = 0.0, z = 0.0, p = 0.0;
};

struct LinearModelResult {
    std::string formula;
    int specimens = 0, variables = 0;  // n, p
    int permutations = 0;
    std::uint64_t seed = 0;
    SsType ssType = SsType::I;
    int columns = 0;  // of the full design, aliased ones dropped
    std::vector<AnovaRow> terms;
    int residualDf = 0;
    double residualSS = 0.0, totalSS = 0.0;

    // With a group factor.
    std::string groupName;
    std::vector<std::string> groupLevels;
    std::vector<int> groupSize;
    // Least-squares means, one row of p per level (covariates at their
    // means, other factors averaged over their levels with equal weights).
    std::vector<double> lsMeans;
    std::vector<PairRow> pairwise;  // d: Euclidean distance between the means
    // Mean squared norm of the full model's residuals in each level.
    std::vector<double> procrustesVariance;
    std::vector<PairRow> disparity;  // d: |variance a - variance b| (ucl95 unused)

    // The full model's fitted values and residuals are not kept: n x p each.
    const double* LsMean(int level) const { return lsMeans.data() + static_cast<std::size_t>(level) * variables; }
};

// Order k of n specimens under seed: row i takes the residuals of
// specimen order[i]. Order 0 is the identity; every other is a uniform
// random permutation drawn from its own stream (seed, k).
std::vector<int> PermutationOrder(std::uint64_t seed, int k, int n);

// Fits the model to Y (n x p, row-major; taken over, as it may be large)
// and runs the randomization.
// Raises EvekException with the reason for: a factor of the model with one
// level, a covariate that does not vary, a term whose columns earlier ones
// span, as many columns as specimens or more, a group with fewer than two
// specimens (pairwise tests, disparity), a group factor the model lacks
// (pairwise tests), values that are not finite. A cancel surfaces as
// CancelledException.
LinearModelResult FitLinearModel(std::vector<double> Y, int p, const LinearModelSpec& spec, ProgressSpan progress);

// The least-squares fit of y (one value per specimen) on the design of the
// model's variables and terms (with its intercept, aliased columns
// dropped): the fitted values. A score of the shape variables, Y u for a
// direction u, gives the model's fitted shapes scored the same way, the
// fit being linear. Raises EvekException when y or a variable has not one
// value per specimen.
std::vector<double> FittedValues(const std::vector<double>& y, const LinearModelSpec& spec);

// The least-squares regression of Y (n x p) on one variable x: the slope b
// (p), the intercept (p) and each specimen's regression score
// (Y_i - mean Y) . b / |b|.
struct SimpleRegression {
    std::vector<double> slope, intercept, scores;
};
SimpleRegression RegressOn(const std::vector<double>& Y, int p, const std::vector<double>& x);

}  // namespace vek
