/*
 * Checks the linear model fit against an oracle that computes the same tables the slow way, by
 * building explicit design matrices and refitting them with Eigen for each permutation. A seeded
 * synthetic study goes both through FitLinearModel, by way of a spec, and through the oracle, and
 * the two tables are compared term by term. The two sides share PermutationOrder, so they
 * randomize identically and even z and p can be compared closely; that function has a test of its
 * own. Further tests cover thread count, specimen order, refusal messages, formula parsing and the
 * simple regression.
 */
#include "analysis/LinearModel.h"

#include <gtest/gtest.h>

#include <Eigen/Dense>
#include <algorithm>
#include <random>

#include "core/EvekException.h"
#include "linalg/Threads.h"

namespace vek {
namespace {

// A small study: n specimens of p shape variables, a factor "group" of
// three levels, a factor "side" of two, a covariate "size"; the shapes
// depend on group and size, with noise.
struct Study {
    // Y holds n rows of p values, one specimen after another, so value j of specimen i is Y[i * p
    // + j]. The positions in variables are the indices that the term lists below use: 0 is size, 1
    // is group, 2 is side.
    int n = 0, p = 0;
    std::vector<double> Y;
    std::vector<ModelVariable> variables;  // size, group, side
};

// The draws come from one generator in a fixed order (effects, slopes, then per specimen its size
// and its p noises), so adding or moving a draw changes the data of every test that uses the same
// seed.
Study MakeStudy(int n, int p, unsigned seed, int groups = 3) {
    std::mt19937 gen(seed);
    std::normal_distribution<double> noise(0.0, 1.0);
    Study s;
    s.n = n, s.p = p;
    ModelVariable size{"size", {}, {}, {}}, group{"group", {}, {}, {}}, side{"side", {"left", "right"}, {}, {}};
    for (int g = 0; g < groups; ++g) group.levels.push_back(std::string(1, static_cast<char>('a' + g)));
    std::vector<double> effect(static_cast<std::size_t>(groups * p)), slope(static_cast<std::size_t>(p));
    for (double& e : effect) e = 0.3 * noise(gen);
    for (double& b : slope) b = 0.2 * noise(gen);
    for (int i = 0; i < n; ++i) {
        // Groups cycle with i while side changes after each full cycle, which crosses the two
        // factors. With 30 specimens and 3 groups, each group gets 10 specimens and each group and
        // side cell gets 5.
        const int g = i % groups;
        // Size grows with i on top of its noise, so it varies within every group and is not a
        // function of the group.
        const double x = 1.0 + 0.1 * i + noise(gen);
        group.level.push_back(g);
        side.level.push_back((i / groups) % 2);
        size.value.push_back(x);
        for (int j = 0; j < p; ++j)
            s.Y.push_back(effect[static_cast<std::size_t>(g * p + j)] + slope[static_cast<std::size_t>(j)] * x + noise(gen));
    }
    s.variables = {size, group, side};
    return s;
}

// ---- The oracle: the plain way, from the definitions ------------------------

using Eigen::MatrixXd;

// Treatment coding: a factor's levels 2..L as indicator columns; a term is
// the products of its variables' columns.
MatrixXd Columns(const Study& s, const std::vector<int>& vars) {
    // The product starts from a column of ones, so the first variable's columns come through
    // unchanged.
    MatrixXd cols = MatrixXd::Ones(s.n, 1);
    for (int v : vars) {
        const ModelVariable& var = s.variables[static_cast<std::size_t>(v)];
        // A factor of L levels gives L - 1 columns; level 0 is the reference and has zeros in all
        // of them. A covariate gives one column, its values.
        const int m = var.IsFactor() ? static_cast<int>(var.levels.size()) - 1 : 1;
        MatrixXd next(s.n, cols.cols() * m);
        for (int c = 0; c < cols.cols(); ++c)
            for (int l = 0; l < m; ++l)
                for (int i = 0; i < s.n; ++i) {
                    const double x = var.IsFactor() ? (var.level[static_cast<std::size_t>(i)] == l + 1 ? 1.0 : 0.0)
                                                    : var.value[static_cast<std::size_t>(i)];
                    // Every column so far is multiplied by each column of the new variable, the
                    // new one running fastest. For size then group (3 levels) the one size column
                    // becomes two: size in group b and size in group c, zero elsewhere.
                    next(i, c * m + l) = cols(i, c) * x;
                }
        cols = next;
    }
    return cols;
}

MatrixXd Design(const Study& s, const std::vector<std::vector<int>>& terms) {
    MatrixXd X = MatrixXd::Ones(s.n, 1);
    for (const auto& t : terms) {
        const MatrixXd c = Columns(s, t);
        MatrixXd next(s.n, X.cols() + c.cols());
        next << X, c;
        X = next;
    }
    return X;
}

// Pivoted QR also copes with a design whose columns are dependent: the coefficients are then not
// unique, but the fitted values are, and the sums of squares need nothing else.
MatrixXd Fit(const MatrixXd& X, const MatrixXd& Y) { return X * X.colPivHouseholderQr().solve(Y); }
double Rss(const MatrixXd& X, const MatrixXd& Y) { return (Y - Fit(X, Y)).squaredNorm(); }
// Degrees of freedom come from numerical rank rather than from column counts, so dependent columns
// are not counted twice.
int Rank(const MatrixXd& X) { return static_cast<int>(X.colPivHouseholderQr().rank()); }

// Copies the row-by-row vector into Eigen's matrix, which is stored by columns by default, so
// elements are placed by index and not by a block copy.
MatrixXd Response(const Study& s) {
    MatrixXd Y(s.n, s.p);
    for (int i = 0; i < s.n; ++i)
        for (int j = 0; j < s.p; ++j) Y(i, j) = s.Y[static_cast<std::size_t>(i) * s.p + j];
    return Y;
}

// Row i of the result is row order[i] of E. Whole rows move, so the p values of one specimen stay
// together and their covariance is kept.
MatrixXd Permuted(const MatrixXd& E, const std::vector<int>& order) {
    MatrixXd P(E.rows(), E.cols());
    for (int i = 0; i < E.rows(); ++i) P.row(i) = E.row(order[static_cast<std::size_t>(i)]);
    return P;
}

struct OracleRow {
    int df;
    double ss, f, z, p;
};

// The p value: the share of values at least as large as the observed one in v[0], which counts
// itself, so the result is at least 1 / v.size(). The small relative margin keeps ties that differ
// by rounding. For {3, 1, 4, 3} three of four values qualify and the result is 0.75.
double Share(const std::vector<double>& v) {
    int c = 0;
    for (double x : v) c += x >= v[0] - 1e-9 * std::abs(v[0]) ? 1 : 0;
    return static_cast<double>(c) / static_cast<double>(v.size());
}
// Standardizes the observed v[0] by the mean and deviation of the permuted values alone, dividing
// the variance by their number N and not by N - 1. For {5, 1, 3} without logs the mean is 2, the
// variance 1 and z is 3. With logs the values must be positive; the F ratios are treated this way,
// the distances are not.
double Z(const std::vector<double>& v, bool logs) {
    const auto f = [&](double x) { return logs ? std::log(x) : x; };
    double mean = 0.0, var = 0.0;
    const double N = static_cast<double>(v.size() - 1);
    for (std::size_t k = 1; k < v.size(); ++k) mean += f(v[k]) / N;
    for (std::size_t k = 1; k < v.size(); ++k) var += (f(v[k]) - mean) * (f(v[k]) - mean) / N;
    return (f(v[0]) - mean) / std::sqrt(var);
}

// Each term's row: reduced and reduced + term designs by the SS type, then
// the randomization of the reduced model's residuals.
std::vector<OracleRow> Oracle(const Study& s, const std::vector<std::vector<int>>& terms, SsType type, int N,
                              std::uint64_t seed) {
    const MatrixXd Y = Response(s);
    const MatrixXd full = Design(s, terms);
    // The error degrees of freedom belong to the full model and serve all terms, whatever the type
    // of sums of squares.
    const int dfRes = s.n - Rank(full);
    std::vector<OracleRow> rows;
    for (std::size_t t = 0; t < terms.size(); ++t) {
        std::vector<std::vector<int>> reduced;
        for (std::size_t u = 0; u < terms.size(); ++u) {
            if (u == t) continue;
            // std::includes needs both index lists in ascending order, so the terms passed in must
            // be written as {0, 1} and not {1, 0}.
            const bool contains = std::includes(terms[u].begin(), terms[u].end(), terms[t].begin(), terms[t].end());
            if (type == SsType::I ? u < t : type == SsType::II ? !contains : true) reduced.push_back(terms[u]);
        }
        std::vector<std::vector<int>> withTerm = reduced;
        withTerm.push_back(terms[t]);
        const MatrixXd Xr = Design(s, reduced), Xf = Design(s, withTerm);
        // The rank gained by adding the term: 2 for a three-level factor after the intercept, 1
        // for a covariate.
        const int df = Rank(Xf) - Rank(Xr);
        const MatrixXd fitted = Fit(Xr, Y), E = Y - fitted;
        std::vector<double> F;
        double ss0 = 0.0;
        for (int k = 0; k <= N; ++k) {
            // Residuals of the reduced model are shuffled and added back to its fitted values, so
            // the effects of the other terms stay in place while the tested one is randomized.
            // Order 0 is the identity, which restores the data and makes F[0] the observed ratio.
            const MatrixXd Ys = fitted + Permuted(E, PermutationOrder(seed, k, s.n));
            // The term's sum of squares is the drop in residual sum of squares when its columns
            // join the reduced model.
            const double ss = Rss(Xr, Ys) - Rss(Xf, Ys);
            if (k == 0) ss0 = ss;
            F.push_back((ss / df) / (Rss(full, Ys) / dfRes));
        }
        rows.push_back({df, ss0, F[0], Z(F, true), Share(F)});
    }
    return rows;
}

LinearModelSpec Spec(const Study& s, const std::vector<std::vector<int>>& terms, SsType type, int N) {
    LinearModelSpec spec;
    spec.variables = s.variables;
    for (const auto& t : terms) {
        ModelTerm term;
        term.variables = t;
        for (int v : t) term.name += (term.name.empty() ? "" : ":") + s.variables[static_cast<std::size_t>(v)].name;
        spec.terms.push_back(term);
    }
    spec.ssType = type;
    spec.permutations = N;
    spec.seed = 2024;
    return spec;
}

// The tolerance is relative for expected values above 1 and absolute below, so a value near zero
// does not demand impossible precision: 250 with 1e-12 allows 2.5e-10.
void ExpectRelative(double expected, double actual, double tol, const char* what) {
    EXPECT_NEAR(actual, expected, tol * std::max(1.0, std::abs(expected))) << what;
}

TEST(LinearModel, SumsOfSquaresFAndPermutationsAgreeWithThePlainComputationForEveryType) {
    const Study s = MakeStudy(30, 12, 7);
    const struct {
        std::vector<std::vector<int>> terms;
        SsType type;
    } cases[] = {
        {{{0}, {1}, {0, 1}}, SsType::I},    // size * group
        {{{0}, {1}, {0, 1}}, SsType::II},
        {{{0}, {1}, {0, 1}}, SsType::III},
        {{{1}, {2}, {1, 2}}, SsType::I},    // group * side
        {{{1}, {2}, {1, 2}}, SsType::III},
        {{{1}}, SsType::I},                 // one factor
        {{{0}}, SsType::I},                 // regression
    };
    // With the observed order there are 50 values per term, so p moves in steps of 0.02.
    const int N = 49;
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "type " << static_cast<int>(c.type) << ", " << c.terms.size() << " terms");
        const LinearModelSpec spec = Spec(s, c.terms, c.type, N);
        const LinearModelResult r = FitLinearModel(s.Y, s.p, spec, NoProgress());
        const std::vector<OracleRow> o = Oracle(s, c.terms, c.type, N, spec.seed);
        ASSERT_EQ(r.terms.size(), o.size());
        const MatrixXd Y = Response(s);
        // Total sum of squares about the column means, which is also the residual sum of squares
        // of the intercept-only model.
        const double sst = (Y.rowwise() - Y.colwise().mean()).squaredNorm();
        const MatrixXd full = Design(s, c.terms);
        ExpectRelative(sst, r.totalSS, 1e-12, "SS total");
        ExpectRelative(Rss(full, Y), r.residualSS, 1e-10, "residual SS");
        EXPECT_EQ(r.residualDf, s.n - Rank(full));
        for (std::size_t t = 0; t < o.size(); ++t) {
            SCOPED_TRACE(r.terms[t].term);
            EXPECT_EQ(r.terms[t].df, o[t].df);
            EXPECT_NEAR(r.terms[t].ss, o[t].ss, 1e-10 * o[t].ss);
            EXPECT_NEAR(r.terms[t].rsq, o[t].ss / sst, 1e-10 * o[t].ss / sst);
            EXPECT_NEAR(r.terms[t].ms, o[t].ss / o[t].df, 1e-10 * o[t].ss / o[t].df);
            EXPECT_NEAR(r.terms[t].f, o[t].f, 1e-10 * o[t].f);
            // Compared exactly because the oracle's p is a count divided by 50: one permutation
            // judged differently shows as a whole step. The z below gets a looser bound, as it
            // gathers rounding from logs, mean and variance.
            EXPECT_EQ(r.terms[t].p, o[t].p);
            EXPECT_NEAR(r.terms[t].z, o[t].z, 1e-8);
        }
    }
}

TEST(LinearModel, AStrongEffectIsSignificantAndNoEffectIsNot) {
    Study s = MakeStudy(40, 6, 3);
    // A fourth variable that has nothing to do with the shapes.
    ModelVariable noise{"noise", {"u", "v"}, {}, {}};
    std::mt19937 gen(99);
    // Levels are drawn after the shapes were made and from another generator, so no shape value
    // depends on them.
    for (int i = 0; i < s.n; ++i) noise.level.push_back(static_cast<int>(gen() % 2));
    s.variables.push_back(noise);
    // Adds 0, 3 or 6 to the first shape variable for groups a, b and c, several times the unit
    // noise.
    for (int i = 0; i < s.n; ++i) s.Y[static_cast<std::size_t>(i) * s.p] += 3.0 * s.variables[1].level[static_cast<std::size_t>(i)];
    const LinearModelResult r = FitLinearModel(s.Y, s.p, Spec(s, {{1}, {3}}, SsType::I, 199), NoProgress());
    // The smallest p that 199 permutations can give: the observed F is counted and no permuted one
    // reaches it.
    EXPECT_EQ(r.terms[0].p, 1.0 / 200);
    EXPECT_GT(r.terms[0].z, 3.0);
    EXPECT_GT(r.terms[1].p, 0.05);
}

// Fits the same spec on one thread and then with the helpers pinned, and asks for equality without
// tolerance. Since floating-point addition depends on order, the fit must combine its sums in an
// order that does not vary with the number of threads.
TEST(LinearModel, ResultsDoNotDependOnTheThreadCountAndTheSeedRepeatsThem) {
    const Study s = MakeStudy(300, 40, 11);
    LinearModelSpec spec = Spec(s, {{0}, {1}, {0, 1}}, SsType::I, 199);
    spec.group = 1;
    spec.pairwise = spec.disparity = true;
    SetThreadCount(1);
    const LinearModelResult one = FitLinearModel(s.Y, s.p, spec, NoProgress());
    SetThreadCount(0);
    detail::PinHelpersForTesting(true);
    const LinearModelResult all = FitLinearModel(s.Y, s.p, spec, NoProgress());
    // Switched off straight after the fit it is meant for, so that the later fits here and in
    // other tests run without it.
    detail::PinHelpersForTesting(false);
    for (std::size_t t = 0; t < one.terms.size(); ++t) {
        EXPECT_EQ(one.terms[t].f, all.terms[t].f);
        EXPECT_EQ(one.terms[t].z, all.terms[t].z);
        EXPECT_EQ(one.terms[t].p, all.terms[t].p);
    }
    // One index serves both lists, because pairwise tests and disparities have one row for each
    // pair of groups.
    for (std::size_t q = 0; q < one.pairwise.size(); ++q) {
        EXPECT_EQ(one.pairwise[q].z, all.pairwise[q].z);
        EXPECT_EQ(one.pairwise[q].ucl95, all.pairwise[q].ucl95);
        EXPECT_EQ(one.disparity[q].p, all.disparity[q].p);
    }
    spec.seed = 2025;
    const LinearModelResult other = FitLinearModel(s.Y, s.p, spec, NoProgress());
    // A new seed gives other permutations and so another z, while the observed F comes from the
    // unpermuted data and must stay the same.
    EXPECT_NE(other.terms[0].z, one.terms[0].z);
    EXPECT_EQ(other.terms[0].f, one.terms[0].f);
}

TEST(LinearModel, PermutationOrdersAreUniformPermutationsOfTheirOwnStream) {
    // Order 0 is the identity whatever the seed; the observed statistics rest on this. Other
    // orders are fixed by seed and k together, so they can be made in any sequence or on any
    // thread.
    EXPECT_EQ(PermutationOrder(5, 0, 6), (std::vector<int>{0, 1, 2, 3, 4, 5}));
    EXPECT_EQ(PermutationOrder(5, 3, 50), PermutationOrder(5, 3, 50));
    EXPECT_NE(PermutationOrder(5, 3, 50), PermutationOrder(5, 4, 50));
    EXPECT_NE(PermutationOrder(5, 3, 50), PermutationOrder(6, 3, 50));
    // Each of the 6 orders of 3 about equally often.
    std::map<std::vector<int>, int> seen;
    // The expected count is 6000 / 6 = 1000 with a standard deviation of about 29, so a margin of
    // 120 is roughly four deviations. The seed is fixed, so the outcome does not vary between
    // runs.
    for (int k = 1; k <= 6000; ++k) ++seen[PermutationOrder(1, k, 3)];
    ASSERT_EQ(seen.size(), 6u);
    for (const auto& [order, count] : seen) EXPECT_NEAR(count, 1000, 120);
}

TEST(LinearModel, TablesDoNotChangeWhenTheSpecimensAreListedInAnotherOrder) {
    const Study s = MakeStudy(24, 8, 5);
    LinearModelSpec spec = Spec(s, {{0}, {1}, {0, 1}}, SsType::I, 99);
    spec.group = 1;
    spec.pairwise = spec.disparity = true;
    const LinearModelResult a = FitLinearModel(s.Y, s.p, spec, NoProgress());
    Study t = s;
    // Borrows a permutation under an unrelated seed as the shuffle of the specimens.
    const std::vector<int> order = PermutationOrder(77, 1, s.n);
    for (int i = 0; i < s.n; ++i) {
        const int from = order[static_cast<std::size_t>(i)];
        // Shapes, size and group must move together. Side keeps its old order, which does no harm
        // as no term of this model uses it.
        std::copy_n(s.Y.data() + static_cast<std::size_t>(from) * s.p, s.p, t.Y.data() + static_cast<std::size_t>(i) * s.p);
        t.variables[0].value[static_cast<std::size_t>(i)] = s.variables[0].value[static_cast<std::size_t>(from)];
        t.variables[1].level[static_cast<std::size_t>(i)] = s.variables[1].level[static_cast<std::size_t>(from)];
    }
    LinearModelSpec spec2 = spec;
    // The spec carries its own copy of the variables, so the reordered ones have to be put in or
    // they would no longer match the rows of t.Y.
    spec2.variables = t.variables;
    const LinearModelResult b = FitLinearModel(t.Y, t.p, spec2, NoProgress());
    // Only observed quantities are compared, and with a tolerance, since sums run in another
    // order. z and p are left out: permutations act on row positions, so the same seed now
    // shuffles different specimens.
    for (std::size_t k = 0; k < a.terms.size(); ++k) {
        EXPECT_NEAR(a.terms[k].ss, b.terms[k].ss, 1e-12 * a.terms[k].ss);
        EXPECT_NEAR(a.terms[k].f, b.terms[k].f, 1e-12 * a.terms[k].f);
        EXPECT_NEAR(a.terms[k].rsq, b.terms[k].rsq, 1e-12);
    }
    for (std::size_t q = 0; q < a.pairwise.size(); ++q) EXPECT_NEAR(a.pairwise[q].d, b.pairwise[q].d, 1e-12);
    for (std::size_t l = 0; l < a.procrustesVariance.size(); ++l)
        EXPECT_NEAR(a.procrustesVariance[l], b.procrustesVariance[l], 1e-12);
}

// Least-squares means by the plain fit: the prediction at each level with
// the covariate at its mean; the distances under the model without the
// group; the disparities of the full model's residuals.
TEST(LinearModel, LeastSquaresMeansPairwiseDistancesAndDisparitiesAgreeWithThePlainComputation) {
    // 27 specimens in three cycling groups make 9 per group, the divisor 9.0 used further down.
    const Study s = MakeStudy(27, 6, 21);
    const int N = 39;
    for (const bool withSize : {false, true}) {
        SCOPED_TRACE(withSize ? "shape ~ size + group" : "shape ~ group");
        const std::vector<std::vector<int>> terms = withSize ? std::vector<std::vector<int>>{{0}, {1}}
                                                             : std::vector<std::vector<int>>{{1}};
        LinearModelSpec spec = Spec(s, terms, SsType::I, N);
        spec.group = 1;
        spec.pairwise = spec.disparity = true;
        const LinearModelResult r = FitLinearModel(s.Y, s.p, spec, NoProgress());

        const MatrixXd Y = Response(s), X = Design(s, terms);
        // The null model drops group: size alone, or the bare intercept.
        const MatrixXd Xnull = Design(s, withSize ? std::vector<std::vector<int>>{{0}} : std::vector<std::vector<int>>{});
        double meanSize = 0.0;
        for (double x : s.variables[0].value) meanSize += x / s.n;
        // Design rows at each level: [1, size?, indicators of b, c].
        MatrixXd rows = MatrixXd::Zero(3, X.cols());
        for (int l = 0; l < 3; ++l) {
            rows(l, 0) = 1.0;
            if (withSize) rows(l, 1) = meanSize;
            // The indicators of b and c are the last two columns whether or not size is present:
            // with 4 columns, b is column 2 and c is column 3.
            if (l > 0) rows(l, X.cols() - 3 + l) = 1.0;
        }
        // Refits the full design to the given data and predicts at the three level rows, giving
        // one row of means per group.
        const auto means = [&](const MatrixXd& Ys) { return MatrixXd(rows * X.colPivHouseholderQr().solve(Ys)); };
        const MatrixXd L = means(Y);
        ASSERT_EQ(r.groupLevels.size(), 3u);
        for (int l = 0; l < 3; ++l)
            for (int j = 0; j < s.p; ++j) EXPECT_NEAR(r.LsMean(l)[j], L(l, j), 1e-12);
        if (!withSize)  // without a covariate they are the groups' means
            for (int j = 0; j < s.p; ++j) {
                double m = 0.0;
                // Group a holds specimens 0, 3, ..., 24, nine in number.
                for (int i = 0; i < s.n; i += 3) m += Y(i, j) / 9.0;
                EXPECT_NEAR(r.LsMean(0)[j], m, 1e-12);
            }
        const MatrixXd fitted = Fit(Xnull, Y), E = Y - fitted;
        const MatrixXd residual = Y - Fit(X, Y);
        std::vector<std::vector<double>> d(3), v(3);
        for (int k = 0; k <= N; ++k) {
            const std::vector<int> order = PermutationOrder(spec.seed, k, s.n);
            // Two different sets of residuals are shuffled by the same order: those of the null
            // model for the distances between means, and those of the full model for the
            // disparities.
            const MatrixXd m = means(fitted + Permuted(E, order));
            const MatrixXd pr = Permuted(residual, order);
            double pv[3] = {0, 0, 0};
            // A group's variance is the mean squared length of its residual rows. Groups stay with
            // the positions while the residuals move between them.
            for (int i = 0; i < s.n; ++i) pv[s.variables[1].level[static_cast<std::size_t>(i)]] += pr.row(i).squaredNorm() / 9.0;
            int q = 0;
            for (int a = 0; a < 3; ++a)
                for (int b = a + 1; b < 3; ++b, ++q) {
                    d[static_cast<std::size_t>(q)].push_back((m.row(a) - m.row(b)).norm());
                    v[static_cast<std::size_t>(q)].push_back(std::abs(pv[a] - pv[b]));
                }
            if (k == 0) {
                for (int l = 0; l < 3; ++l) EXPECT_NEAR(r.procrustesVariance[static_cast<std::size_t>(l)], pv[l], 1e-12);
                // The residuals are orthogonal to every column of the design.
                EXPECT_LT((X.transpose() * residual).cwiseAbs().maxCoeff(), 1e-12);
            }
        }
        ASSERT_EQ(r.pairwise.size(), 3u);
        for (std::size_t q = 0; q < 3; ++q) {
            std::vector<double> sorted = d[q];
            std::sort(sorted.begin(), sorted.end());
            // The 95% limit interpolates between sorted values, the observed one included. With N
            // = 39 there are 40 values and h = 37.05, so the limit is sorted[37] plus 0.05 of the
            // step to sorted[38].
            const double h = 0.95 * N;
            const double ucl = sorted[static_cast<std::size_t>(h)] + (h - std::floor(h)) * (sorted[static_cast<std::size_t>(h) + 1] - sorted[static_cast<std::size_t>(h)]);
            EXPECT_NEAR(r.pairwise[q].d, d[q][0], 1e-12);
            EXPECT_NEAR(r.pairwise[q].ucl95, ucl, 1e-12);
            EXPECT_EQ(r.pairwise[q].p, Share(d[q]));
            EXPECT_NEAR(r.pairwise[q].z, Z(d[q], false), 1e-8);
            EXPECT_NEAR(r.disparity[q].d, v[q][0], 1e-12);
            EXPECT_EQ(r.disparity[q].p, Share(v[q]));
        }
    }
}

TEST(LinearModel, RefusesModelsItCannotFitWithTheReason) {
    const Study s = MakeStudy(12, 4, 1);
    // Takes the spec by value and returns the message of the refusal; a fit that succeeds yields
    // "no error", so the comparison fails with readable text.
    const auto refusal = [&](LinearModelSpec spec) {
        try {
            FitLinearModel(s.Y, s.p, spec, NoProgress());
        } catch (const EvekException& e) {
            return std::string(e.what());
        }
        return std::string("no error");
    };
    LinearModelSpec one = Spec(s, {{1}}, SsType::I, 9);
    one.variables[1].levels = {"a"};
    one.variables[1].level.assign(12, 0);
    EXPECT_EQ(refusal(one), "The factor group has one level (a): a factor of the model needs two or more.");

    LinearModelSpec constant = Spec(s, {{0}}, SsType::I, 9);
    constant.variables[0].value.assign(12, 2.0);
    EXPECT_EQ(refusal(constant), "The covariate size has the same value for every specimen.");

    // group * side * size: 12 columns for 12 specimens.
    EXPECT_EQ(refusal(Spec(s, {{0}, {1}, {2}, {0, 1}, {0, 2}, {1, 2}, {0, 1, 2}}, SsType::I, 9)),
              "The model has 12 columns for 12 specimens: it needs fewer columns than specimens (a simpler model, or "
              "more specimens).");

    LinearModelSpec small = Spec(s, {{1}}, SsType::I, 9);
    small.group = 1;
    small.pairwise = true;
    // Group a starts with specimens 0, 3, 6 and 9; moving three of them to b leaves specimen 9.
    small.variables[1].level[0] = 1;
    small.variables[1].level[3] = 1;
    small.variables[1].level[6] = 1;  // group a keeps one specimen
    EXPECT_EQ(refusal(small),
              "Group a of group has 1 specimen: pairwise tests and disparities need at least two in each group.");

    LinearModelSpec absent = Spec(s, {{0}}, SsType::I, 9);
    absent.group = 1;
    absent.pairwise = true;
    EXPECT_EQ(refusal(absent), "Pairwise tests of group: the model has no term with that factor.");

    // A term that earlier ones span: side twice over under another name.
    Study twice = s;
    // The copy becomes variable 3. It is renamed so that the message can tell which of the two
    // identical terms was refused.
    twice.variables.push_back(s.variables[2]);
    twice.variables.back().name = "side2";
    const LinearModelSpec aliased = Spec(twice, {{1}, {2}, {3}}, SsType::I, 9);
    EXPECT_EQ(refusal(aliased), "The term side2 adds nothing to the model: the terms before it span its columns.");
}

TEST(LinearModel, FormulasExpandProductsAndPutMainEffectsFirst) {
    // Terms come out by number of variables and, within one size, in the order they arise. Repeats
    // are dropped even when written the other way round, and the first spelling stays: b:a then
    // a:b leaves {"b", "a"}. A transformed name such as log(size) counts as one variable.
    const struct {
        const char* text;
        std::vector<std::vector<std::string>> terms;
    } cases[] = {
        {"shape ~ log(size) * group", {{"log(size)"}, {"group"}, {"log(size)", "group"}}},
        {"shape~a+b", {{"a"}, {"b"}}},
        {"shape ~ a:b + a", {{"a"}, {"a", "b"}}},
        {"shape ~ a*b*c", {{"a"}, {"b"}, {"c"}, {"a", "b"}, {"a", "c"}, {"b", "c"}, {"a", "b", "c"}}},
        {"shape ~ a + a + b:a + a:b", {{"a"}, {"b", "a"}}},
    };
    for (const auto& c : cases) EXPECT_EQ(ParseModelFormula(c.text).terms, c.terms) << c.text;
    // The left side must be shape, a single ~ must follow, operators need operands on both sides,
    // and names need an operator between them and closed parentheses.
    for (const char* bad : {"group", "size ~ group", "shape ~ ", "shape ~ a +", "shape ~ a * ", "shape ~ a b",
                            "shape ~ a ~ b", "shape ~ log(size"})
        EXPECT_THROW(ParseModelFormula(bad), EvekException) << bad;
}

TEST(LinearModel, RegressionScoresProjectTheCentredShapesOnTheSlope) {
    const Study s = MakeStudy(20, 5, 8);
    const SimpleRegression r = RegressOn(s.Y, s.p, s.variables[0].value);
    const MatrixXd Y = Response(s);
    MatrixXd X(s.n, 2);
    // An intercept column and the covariate, so row 0 of the solution is the intercept and row 1
    // the slope of each shape variable.
    for (int i = 0; i < s.n; ++i) X(i, 0) = 1.0, X(i, 1) = s.variables[0].value[static_cast<std::size_t>(i)];
    const MatrixXd beta = X.colPivHouseholderQr().solve(Y);
    const Eigen::VectorXd b = beta.row(1).transpose();
    for (int j = 0; j < s.p; ++j) {
        EXPECT_NEAR(r.slope[static_cast<std::size_t>(j)], b(j), 1e-12);
        EXPECT_NEAR(r.intercept[static_cast<std::size_t>(j)], beta(0, j), 1e-12);
    }
    const Eigen::VectorXd mean = Y.colwise().mean().transpose();
    // A score is the signed length of the centred shape along the unit slope vector. Dividing by
    // the slope's norm makes it independent of the slope's size, though not of its sign.
    for (int i = 0; i < s.n; ++i)
        EXPECT_NEAR(r.scores[static_cast<std::size_t>(i)], (Y.row(i).transpose() - mean).dot(b) / b.norm(), 1e-12);
}

}  // namespace
}  // namespace vek
