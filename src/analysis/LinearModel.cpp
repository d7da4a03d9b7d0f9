/*
 * Fits a linear model of many response columns on factors and covariates and tests it by permuting
 * residuals. FitLinearModel hands the table to a Model, which centres it, turns the design into an
 * orthonormal basis Q and then works in the c coordinates of that basis, so a permutation costs
 * two thin products instead of a refit. Permutation 0 is the unpermuted data, so slot 0 of a
 * distribution holds the observed statistic. Run has to finish the reduced models, mean rows and
 * residual norms before the permutation tasks start, because the tasks share them and write to
 * their own slots. Formula parsing, FittedValues and RegressOn work without a Model.
 */
#include "LinearModel.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <new>
#include <numeric>

#include "core/EvekException.h"
#include "core/Format.h"
#include "core/MemoryCheck.h"
#include "linalg/Threads.h"

namespace vek {

namespace {

using Vec = std::vector<double>;

// A column whose part outside the earlier columns' span is below this share
// of its norm is aliased.
constexpr double kAliasTolerance = 1e-9;
// Statistics within this share of the observed one count as at least as large.
constexpr double kTieTolerance = 1e-9;
// Permutations per task, and tasks per round between progress points.
constexpr int kBlock = 8;
// A full round is 60 * 8 = 480 permutations. With 999 permutations plus the observed order there
// are 125 blocks, run as rounds of 60, 60 and 5.
constexpr int kRound = 60;
// Specimens per slice of the thin product: their rows stay in cache while
// every tile of the product takes them.
constexpr int kSlice = 64;
// Combinations of other factors' levels averaged for a least-squares mean.
constexpr int kMaxCells = 100000;

// A string of blanks alone comes back empty, which is how the formula parser recognises a missing
// term or name.
std::string trim(const std::string& s) {
    const std::size_t a = s.find_first_not_of(" \t\r\n");
    if (a == std::string::npos) return {};
    const std::size_t b = s.find_last_not_of(" \t\r\n");
    return s.substr(a, b - a + 1);
}

// Separators inside parentheses do not split, and empty parts are kept: "a++b" at '+' gives "a",
// "" and "b", so the caller can refuse the gap. The result has at least one part, even for an
// empty string.
std::vector<std::string> split(const std::string& s, char sep) {
    std::vector<std::string> parts;
    int depth = 0;
    std::string cur;
    for (char c : s) {
        if (c == '(') ++depth;
        if (c == ')') --depth;
        if (c == sep && depth == 0) {
            parts.push_back(cur);
            cur.clear();
        } else {
            cur.push_back(c);
        }
    }
    parts.push_back(cur);
    return parts;
}

// Operators and blanks are refused inside parentheses too. So log(CS) is a name, while log(a+b) is
// left whole by split and then refused here, which lets the message quote it in full.
bool validName(const std::string& name) {
    if (name.empty()) return false;
    int depth = 0;
    for (char c : name) {
        if (c == '(') ++depth;
        else if (c == ')' && --depth < 0) return false;
        else if (c == '~' || c == '+' || c == '*' || c == ':' || c == ' ' || c == '\t') return false;
    }
    return depth == 0;
}

// ---- Design ------------------------------------------------------------------

// The columns of a term for count rows: the products of its variables'
// columns. level(v, i) and value(v, i) give row i's level or value.
template <class Level, class Value>
std::vector<Vec> termColumns(const LinearModelSpec& s, const ModelTerm& t, int count, const Level& level,
                             const Value& value) {
    // The start is one column of ones, and each variable multiplies the set. A factor of L levels
    // turns a column into L - 1 columns, with level 0 as the reference that has none; a covariate
    // keeps the number. Factors of 3 and 2 levels with a covariate give 2 * 1 * 1 = 2 columns.
    // leastSquaresRows finds columns by their index, so this order has to be the same for any
    // count of rows.
    std::vector<Vec> cols{Vec(static_cast<std::size_t>(count), 1.0)};
    for (int v : t.variables) {
        const ModelVariable& var = s.variables[static_cast<std::size_t>(v)];
        std::vector<Vec> next;
        for (const Vec& c : cols) {
            if (var.IsFactor()) {
                for (int l = 1; l < static_cast<int>(var.levels.size()); ++l) {
                    Vec col(c);
                    // Zeroing the rows of the other levels is the product with the level's 0/1
                    // indicator, so what earlier variables put into the column survives where the
                    // level matches.
                    for (int i = 0; i < count; ++i)
                        if (level(v, i) != l) col[static_cast<std::size_t>(i)] = 0.0;
                    next.push_back(std::move(col));
                }
            } else {
                Vec col(c);
                for (int i = 0; i < count; ++i) col[static_cast<std::size_t>(i)] *= value(v, i);
                next.push_back(std::move(col));
            }
        }
        cols = std::move(next);
    }
    return cols;
}

// The length is taken from a; b must be at least as long.
double dot(const Vec& a, const Vec& b) {
    double s = 0.0;
    for (std::size_t i = 0; i < a.size(); ++i) s += a[i] * b[i];
    return s;
}

// Adds x to the orthonormal basis unless the basis spans it; twice
// orthogonalised for accuracy. Returns whether it was added.
bool extendBasis(std::vector<Vec>& basis, Vec x) {
    // Written as a negated comparison so that a norm that is not a number is turned away along
    // with a zero column.
    const double norm0 = std::sqrt(dot(x, x));
    if (!(norm0 > 0.0)) return false;
    for (int pass = 0; pass < 2; ++pass)
        for (const Vec& q : basis) {
            // The coefficient is taken from the already reduced x, not from the original column.
            // The second pass removes what rounding left of the basis in a column that nearly lies
            // in its span.
            const double r = dot(q, x);
            for (std::size_t i = 0; i < x.size(); ++i) x[i] -= r * q[i];
        }
    const double norm = std::sqrt(dot(x, x));
    // The test is relative to the column's own length, so the units of a covariate do not matter:
    // a column of norm 10 needs a remainder above 1e-8. On refusal the basis is unchanged.
    if (!(norm > kAliasTolerance * norm0)) return false;
    for (double& v : x) v /= norm;
    basis.push_back(std::move(x));
    return true;
}

// ---- The thin product -------------------------------------------------------

// C (m x n, row stride n) += the sum over rows i of A[i]' B[order[i]], for
// rows of A of m (stride lda) and of B of n (stride ldb). Every element
// takes its terms in ascending i, so neither the tiles nor the processor's
// vector width change a sum's order.
__attribute__((target_clones("arch=x86-64-v3", "default"))) void addGatheredProduct(int m, int n, int rows,
                                                                                   const double* A, int lda,
                                                                                   const double* B, int ldb,
                                                                                   const int* order, double* C) {
    // C is computed in tiles of 4 x 8 elements, whose sums stay in a small local array while the
    // rows run past.
    constexpr int TJ = 4, TX = 8;
    for (int j0 = 0; j0 < m; j0 += TJ) {
        const int tj = std::min(TJ, m - j0);
        for (int x0 = 0; x0 < n; x0 += TX) {
            const int tx = std::min(TX, n - x0);
            double acc[TJ][TX] = {};
            // The sums start from what C already holds, so calls for successive slices continue
            // one another. The caller has to clear C before the first slice.
            for (int q = 0; q < tj; ++q)
                for (int v = 0; v < tx; ++v) acc[q][v] = C[static_cast<std::size_t>(j0 + q) * n + x0 + v];
            // Both branches do the same arithmetic. Full tiles have loop bounds known at compile
            // time, which lets the compiler unroll and vectorise them; the other branch takes the
            // right and bottom edges.
            if (tj == TJ && tx == TX) {
                for (int i = 0; i < rows; ++i) {
                    const double* a = A + static_cast<std::size_t>(i) * lda + j0;
                    // The entries of order are row numbers of the whole of B, whereas A is
                    // addressed from the start of the slice.
                    const double* b = B + static_cast<std::size_t>(order[i]) * ldb + x0;
                    for (int q = 0; q < TJ; ++q)
                        for (int v = 0; v < TX; ++v) acc[q][v] += a[q] * b[v];
                }
            } else {
                for (int i = 0; i < rows; ++i) {
                    const double* a = A + static_cast<std::size_t>(i) * lda + j0;
                    const double* b = B + static_cast<std::size_t>(order[i]) * ldb + x0;
                    for (int q = 0; q < tj; ++q)
                        for (int v = 0; v < tx; ++v) acc[q][v] += a[q] * b[v];
                }
            }
            for (int q = 0; q < tj; ++q)
                for (int v = 0; v < tx; ++v) C[static_cast<std::size_t>(j0 + q) * n + x0 + v] = acc[q][v];
        }
    }
}

// ---- Random orders ----------------------------------------------------------

std::uint64_t splitmix(std::uint64_t& state) {
    // Advances the state by a fixed odd step and scrambles a copy of it. The arithmetic is
    // unsigned, so the wrap at 64 bits is defined and the sequence is the same on every platform.
    std::uint64_t z = (state += 0x9E3779B97F4A7C15ULL);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ULL;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBULL;
    return z ^ (z >> 31);
}

// Writes order number k of 0 .. n - 1. It depends on seed, k and n alone, so tasks can produce
// their orders independently and the results do not change with the number of threads or the block
// size.
void fillOrder(std::uint64_t seed, int k, int n, int* order) {
    for (int i = 0; i < n; ++i) order[i] = i;
    // Number 0 stays the identity: it yields the observed statistics.
    if (k == 0) return;
    std::uint64_t state = seed * 0xD1B54A32D192ED03ULL + static_cast<std::uint64_t>(k) * 0x8CB92BA72F3D8DD7ULL;
    (void)splitmix(state);
    // A Fisher-Yates shuffle from the top: position i swaps with a position in 0 .. i, itself
    // included. For n of 0 or 1 there is no step.
    for (int i = n - 1; i > 0; --i) {
        const std::uint64_t r = splitmix(state);
        // The high 64 bits of r * (i + 1) scale r to 0 .. i without a division. For r = 2^63 and i
        // = 9 the result is 5.
        const int j = static_cast<int>((static_cast<unsigned __int128>(r) * static_cast<unsigned>(i + 1)) >> 64);
        std::swap(order[i], order[j]);
    }
}

// ---- Statistics of a distribution -------------------------------------------

// Share of all values (observed first) at least as large as the observed.
double shareAtLeast(const Vec& v) {
    const double obs = v[0];
    // Taking the tolerance from the absolute value keeps the bar below the observed value for
    // negative statistics too. It makes permutations that reproduce the observed grouping count as
    // ties despite rounding. As the observed value itself is counted, 999 permutations give a p of
    // at least 1 / 1000.
    const double bar = obs - kTieTolerance * std::abs(obs);
    std::size_t count = 0;
    for (double x : v)
        if (x >= bar) ++count;
    return static_cast<double>(count) / static_cast<double>(v.size());
}

// (f(observed) - mean) / sd of f over the random values (divisor N).
template <class F>
double effectSize(const Vec& v, const F& f) {
    // Slot 0 is the observed value and stays out of the mean and the spread. Fewer than two random
    // values give no spread, hence not-a-number.
    const std::size_t N = v.size() - 1;
    if (N < 2) return std::nan("");
    double mean = 0.0;
    for (std::size_t k = 1; k <= N; ++k) mean += f(v[k]);
    mean /= static_cast<double>(N);
    double var = 0.0;
    for (std::size_t k = 1; k <= N; ++k) var += (f(v[k]) - mean) * (f(v[k]) - mean);
    var /= static_cast<double>(N);
    const double sd = std::sqrt(var);
    const double z = (f(v[0]) - mean) / sd;
    // Equal random values make sd zero, and the division then gives an infinity or not-a-number.
    // Both are returned as not-a-number, so callers have a single value for "no effect size".
    return std::isfinite(z) ? z : std::nan("");
}

// The 95th percentile of all values, interpolated between order statistics.
double percentile95(Vec v) {
    // The vector is taken by value because sorting the caller's copy would move the observed value
    // out of slot 0.
    std::sort(v.begin(), v.end());
    // For 1000 values h = 0.95 * 999 = 949.05, so the result lies 0.05 of the way from v[949] to
    // v[950]. With one value lo and hi are both 0 and that value is returned.
    const double h = 0.95 * static_cast<double>(v.size() - 1);
    const std::size_t lo = static_cast<std::size_t>(std::floor(h));
    const std::size_t hi = std::min(lo + 1, v.size() - 1);
    return v[lo] + (h - static_cast<double>(lo)) * (v[hi] - v[lo]);
}

// ---- The fitted model, in the coordinates of Q ------------------------------

// Q' of a reduced model's fit: G = A A' B, and what the term adds (rows of
// D, an orthonormal basis in the c coordinates).
struct Nested {
    // Coefficients of the reduced fit on the columns of Q, so Q G is the reduced model's fitted
    // table.
    Vec G;               // c x p
    std::vector<Vec> D;  // df vectors of c
    double residualSS = 0.0;  // of the reduced model
};

// Holds one fit from the raw table to the result. The design, basis and reduced models are built
// once and are only read while permutations run.
class Model {
public:
    Model(std::vector<double> Y, int p, const LinearModelSpec& spec);
    // To be called once per object: it appends to the design, the basis, the terms and the pairs
    // without clearing them first.
    LinearModelResult Run(ProgressSpan progress);

private:
    void checkVariables() const;
    void buildDesign();
    Nested nested(const std::vector<int>& reduced, const std::vector<int>& added) const;
    void leastSquaresRows();
    void permutationBlock(int first, int count);

    // A reference, not a copy: the specification has to outlive the Model.
    const LinearModelSpec& s_;
    int n_, p_, c_ = 0;
    Vec Y_;  // n x p, centred
    // Kept because the least-squares means are reported in the original coordinates and need it
    // added back.
    Vec mean_;  // the column means taken out
    double sst_ = 0.0;
    // The design's columns by term (0: the intercept), and the basis of the
    // kept columns: by column (c of n) and by row (n x c).
    std::vector<std::vector<Vec>> termCols_;
    // The same basis is stored twice: by column for inner products with design columns, by row for
    // the slices of the permutation product.
    std::vector<Vec> Q_;
    Vec Qrows_;
    Vec B_;  // Q'Y, c x p
    std::vector<Nested> terms_;
    Nested null_;
    bool groups_ = false;
    int levels_ = 0;
    // Filled for pairwise tests only. The product of a row with the fit's coefficients is that
    // level's least-squares mean.
    std::vector<Vec> meanRows_;  // per level, c coordinates
    // Squared lengths of the full model's residual rows, not the lengths. It stays empty unless
    // disparities are asked for, and permutationBlock takes that as the switch.
    Vec residualNorms_;          // per specimen
    std::vector<int> groupOf_;
    std::vector<int> groupSize_;
    // Per permutation: F of each term, d of each pair, disparity of each pair.
    std::vector<Vec> F_, D_, V_;
    // Level numbers with the smaller first; the position here is also the first index of D_ and
    // V_.
    std::vector<std::pair<int, int>> pairs_;
};

Model::Model(std::vector<double> Y, int p, const LinearModelSpec& spec) : s_(spec), p_(p) {
    if (p < 1 || Y.empty() || Y.size() % static_cast<std::size_t>(p) != 0)
        throw EvekException("Linear model: the shape variables do not form a table of specimens.");
    // The table is row by row, a specimen's p values together, so the number of specimens follows
    // from its size.
    n_ = static_cast<int>(Y.size() / static_cast<std::size_t>(p));
    for (double v : Y)
        if (!std::isfinite(v)) throw EvekException("Linear model: the shape variables hold a value that is not finite.");
    // Centred: the intercept is in every model, so no sum of squares changes.
    Y_ = std::move(Y);
    mean_.assign(static_cast<std::size_t>(p_), 0.0);
    for (int j = 0; j < p_; ++j) {
        double m = 0.0;
        for (int i = 0; i < n_; ++i) m += Y_[static_cast<std::size_t>(i) * p_ + j];
        m /= n_;
        mean_[static_cast<std::size_t>(j)] = m;
        for (int i = 0; i < n_; ++i) Y_[static_cast<std::size_t>(i) * p_ + j] -= m;
    }
    // Summed after the centring, so this is the total sum of squares about the mean.
    for (double v : Y_) sst_ += v * v;
}

// Has to run before buildDesign, whose accessors index variables, levels and values without a
// check. Lengths are checked for every variable, also one that no term uses; the need for two
// levels applies to factors that occur in a term.
void Model::checkVariables() const {
    for (const ModelVariable& v : s_.variables) {
        if (v.IsFactor() ? static_cast<int>(v.level.size()) != n_ : static_cast<int>(v.value.size()) != n_)
            throw EvekException(Format("Linear model: the variable %s has no value for every specimen.", v.name));
        if (!v.IsFactor())
            for (double x : v.value)
                if (!std::isfinite(x))
                    throw EvekException(Format("Linear model: the covariate %s has a value that is not finite.", v.name));
    }
    for (const ModelTerm& t : s_.terms)
        for (int v : t.variables) {
            if (v < 0 || v >= static_cast<int>(s_.variables.size()))
                throw EvekException("Linear model: a term names no variable.");
            const ModelVariable& var = s_.variables[static_cast<std::size_t>(v)];
            if (var.IsFactor() && var.levels.size() < 2)
                throw EvekException(Format("The factor %s has one level (%s): a factor of the model needs two or more.",
                                           var.name, var.levels[0]));
        }
}

void Model::buildDesign() {
    const auto level = [&](int v, int i) { return s_.variables[static_cast<std::size_t>(v)].level[static_cast<std::size_t>(i)]; };
    const auto value = [&](int v, int i) { return s_.variables[static_cast<std::size_t>(v)].value[static_cast<std::size_t>(i)]; };
    // The intercept takes slot 0, so term t of the specification is slot t + 1 here and in the
    // lists given to nested.
    termCols_.push_back({Vec(static_cast<std::size_t>(n_), 1.0)});
    for (const ModelTerm& t : s_.terms) termCols_.push_back(termColumns(s_, t, n_, level, value));
    // The basis of the full design, terms in order (type I's nesting).
    for (std::size_t t = 0; t < termCols_.size(); ++t) {
        int added = 0;
        // Single aliased columns are dropped without an error, for example those of an interaction
        // with a combination of levels that no specimen has. A term is refused only when none of
        // its columns adds anything.
        for (const Vec& col : termCols_[t]) added += extendBasis(Q_, col) ? 1 : 0;
        if (t > 0 && added == 0) {
            const ModelTerm& term = s_.terms[t - 1];
            if (term.variables.size() == 1 && !s_.variables[static_cast<std::size_t>(term.variables[0])].IsFactor())
                throw EvekException(Format("The covariate %s has the same value for every specimen.", term.name));
            throw EvekException(Format("The term %s adds nothing to the model: the terms before it span its columns.",
                                       term.name));
        }
    }
    c_ = static_cast<int>(Q_.size());
    // With as many columns as specimens no residual degrees of freedom would remain, and F would
    // divide by zero.
    if (c_ >= n_)
        throw EvekException(Format("The model has %d columns for %d specimens: it needs fewer columns than specimens "
                                   "(a simpler model, or more specimens).",
                                   c_, n_));
    Qrows_.assign(static_cast<std::size_t>(n_) * c_, 0.0);
    for (int i = 0; i < n_; ++i)
        for (int j = 0; j < c_; ++j) Qrows_[static_cast<std::size_t>(i) * c_ + j] = Q_[static_cast<std::size_t>(j)][static_cast<std::size_t>(i)];
    // B = Q'Y holds the full fit's coefficients. As Q is orthonormal, its squared sum is the sum
    // of squares the model explains, and no system has to be solved.
    B_.assign(static_cast<std::size_t>(c_) * p_, 0.0);
    for (int j = 0; j < c_; ++j) {
        double* b = B_.data() + static_cast<std::size_t>(j) * p_;
        const Vec& q = Q_[static_cast<std::size_t>(j)];
        for (int i = 0; i < n_; ++i) {
            const double w = q[static_cast<std::size_t>(i)];
            const double* y = Y_.data() + static_cast<std::size_t>(i) * p_;
            for (int k = 0; k < p_; ++k) b[k] += w * y[k];
        }
    }
}

// The coordinates in Q of the columns of the listed terms (0: intercept).
Nested Model::nested(const std::vector<int>& reduced, const std::vector<int>& added) const {
    // A design column lies in the span of Q within the alias tolerance, so its c inner products
    // with Q stand for it. Lengths and angles carry over, and the work below is in c dimensions
    // instead of n.
    const auto coords = [&](const Vec& col) {
        Vec r(static_cast<std::size_t>(c_));
        for (int j = 0; j < c_; ++j) r[static_cast<std::size_t>(j)] = dot(Q_[static_cast<std::size_t>(j)], col);
        return r;
    };
    std::vector<Vec> A;
    for (int t : reduced)
        for (const Vec& col : termCols_[static_cast<std::size_t>(t)]) extendBasis(A, coords(col));
    Nested out;
    out.G.assign(static_cast<std::size_t>(c_) * p_, 0.0);
    double fitted = 0.0;
    Vec proj(static_cast<std::size_t>(p_));
    // For each basis vector a, proj = a'B is the fit along a, and a times proj is added to G. The
    // vectors are orthonormal, so their squared projections simply add up to the fitted sum of
    // squares.
    for (const Vec& a : A) {
        std::fill(proj.begin(), proj.end(), 0.0);
        for (int j = 0; j < c_; ++j)
            for (int k = 0; k < p_; ++k) proj[static_cast<std::size_t>(k)] += a[static_cast<std::size_t>(j)] * B_[static_cast<std::size_t>(j) * p_ + k];
        for (int j = 0; j < c_; ++j)
            for (int k = 0; k < p_; ++k) out.G[static_cast<std::size_t>(j) * p_ + k] += a[static_cast<std::size_t>(j)] * proj[static_cast<std::size_t>(k)];
        fitted += dot(proj, proj);
    }
    out.residualSS = sst_ - fitted;
    // Vectors added from here on are orthogonal to the reduced model, so they span just what the
    // new terms contribute, and their number is the degrees of freedom. A factor of three levels
    // added to the intercept alone gives two.
    const std::size_t before = A.size();
    for (int t : added)
        for (const Vec& col : termCols_[static_cast<std::size_t>(t)]) extendBasis(A, coords(col));
    out.D.assign(A.begin() + static_cast<std::ptrdiff_t>(before), A.end());
    return out;
}

// Each level's design row (covariates at their means, other factors
// averaged over their levels) in the coordinates of Q.
void Model::leastSquaresRows() {
    // Needs the finished basis and a group that was checked to be a factor, as Run ensures by
    // calling it after both.
    const int g = s_.group;
    const int nv = static_cast<int>(s_.variables.size());
    std::vector<double> means(static_cast<std::size_t>(nv), 0.0);
    std::vector<int> others;
    long long cells = 1;
    for (int v = 0; v < nv; ++v) {
        const ModelVariable& var = s_.variables[static_cast<std::size_t>(v)];
        if (!var.IsFactor()) {
            for (double x : var.value) means[static_cast<std::size_t>(v)] += x;
            means[static_cast<std::size_t>(v)] /= n_;
        } else if (v != g) {
            others.push_back(v);
            // Other factors of 3 and 4 levels make 12 cells. The limit is tested after each
            // factor, so the product is refused long before it could overflow.
            cells *= static_cast<long long>(var.levels.size());
            if (cells > kMaxCells)
                throw EvekException("Least-squares means: the other factors have too many combinations of levels.");
        }
    }
    // The kept columns' raw design rows X_kept = Q R: R upper triangular.
    // A row x of the design has coordinates q with q R = x_kept.
    std::vector<Vec> keptCols;
    std::vector<std::pair<int, int>> keptIndex;  // term, column
    {
        // Repeats the basis construction of buildDesign in the same order, so the same columns are
        // kept and keptCols[b] belongs to Q_[b]. A change to the order or the alias rule there has
        // to be made here too.
        std::vector<Vec> basis;
        for (std::size_t t = 0; t < termCols_.size(); ++t)
            for (std::size_t j = 0; j < termCols_[t].size(); ++j)
                if (extendBasis(basis, termCols_[t][j])) {
                    keptCols.push_back(termCols_[t][j]);
                    keptIndex.emplace_back(static_cast<int>(t), static_cast<int>(j));
                }
    }
    Vec R(static_cast<std::size_t>(c_) * c_, 0.0);
    // Entries below the diagonal stay zero, because a later basis vector is orthogonal to the kept
    // columns before it.
    for (int a = 0; a < c_; ++a)
        for (int b = a; b < c_; ++b)
            R[static_cast<std::size_t>(a) * c_ + b] = dot(Q_[static_cast<std::size_t>(a)], keptCols[static_cast<std::size_t>(b)]);
    const ModelVariable& group = s_.variables[static_cast<std::size_t>(g)];
    levels_ = static_cast<int>(group.levels.size());
    for (int l = 0; l < levels_; ++l) {
        Vec x(static_cast<std::size_t>(c_), 0.0);
        std::vector<int> cell(others.size(), 0);
        for (long long k = 0; k < cells; ++k) {
            // The levels of this cell, then one row of every term.
            long long rest = k;
            // The cell number is read as digits in mixed base, the first factor fastest. With 3
            // and 2 levels, k = 4 gives levels 4 % 3 = 1 and then 1 % 2 = 1.
            for (std::size_t o = 0; o < others.size(); ++o) {
                const int L = static_cast<int>(s_.variables[static_cast<std::size_t>(others[o])].levels.size());
                cell[o] = static_cast<int>(rest % L);
                rest /= L;
            }
            const auto level = [&](int v, int) {
                if (v == g) return l;
                for (std::size_t o = 0; o < others.size(); ++o)
                    if (others[o] == v) return cell[o];
                return 0;
            };
            // Each covariate stands at its mean, so an interaction of two covariates uses the
            // product of their means, not the mean of their products.
            const auto value = [&](int v, int) { return means[static_cast<std::size_t>(v)]; };
            for (int j = 0; j < c_; ++j) {
                const auto [t, col] = keptIndex[static_cast<std::size_t>(j)];
                const double xv =
                    t == 0 ? 1.0
                           : termColumns(s_, s_.terms[static_cast<std::size_t>(t - 1)], 1, level, value)[static_cast<std::size_t>(col)][0];
                // Cells weigh the same however many specimens they hold, which is what sets a
                // least-squares mean apart from the plain group mean. Without other factors there
                // is one cell.
                x[static_cast<std::size_t>(j)] += xv / static_cast<double>(cells);
            }
        }
        // Forward substitution: R' q = x.
        Vec q(static_cast<std::size_t>(c_), 0.0);
        // The rows of R' are solved from the top, each using the q already found. The diagonal
        // cannot be zero, since a kept column had a part outside the earlier ones.
        for (int b = 0; b < c_; ++b) {
            double v = x[static_cast<std::size_t>(b)];
            for (int a = 0; a < b; ++a) v -= R[static_cast<std::size_t>(a) * c_ + b] * q[static_cast<std::size_t>(a)];
            q[static_cast<std::size_t>(b)] = v / R[static_cast<std::size_t>(b) * c_ + b];
        }
        meanRows_.push_back(std::move(q));
    }
}

// Permutations first .. first + count - 1: for each, N = Q'PY and
// K = Q'PQ over slices of the specimens, then every statistic.
void Model::permutationBlock(int first, int count) {
    // The work arrays belong to the call, and results go only to slot k of F_, D_ and V_, which
    // are sized beforehand. Blocks can therefore run at the same time without a lock.
    std::vector<int> order(static_cast<std::size_t>(n_));
    Vec NK(static_cast<std::size_t>(c_) * p_), K(static_cast<std::size_t>(c_) * c_);
    Vec M(static_cast<std::size_t>(c_) * p_), row(static_cast<std::size_t>(p_));
    // The permuted residuals are P(Y - QG), and Q' applied to them is Q'PY - Q'PQ G. One pair of
    // products thus serves every term; only G differs. For the identity order K is the unit matrix
    // and M = B - G.
    const auto residualOf = [&](const Nested& t) {
        // M = N - K G: Q'P times the reduced model's residuals.
        for (int j = 0; j < c_; ++j) {
            double* mj = M.data() + static_cast<std::size_t>(j) * p_;
            std::copy_n(NK.data() + static_cast<std::size_t>(j) * p_, p_, mj);
            for (int a = 0; a < c_; ++a) {
                const double k = K[static_cast<std::size_t>(j) * c_ + a];
                const double* g = t.G.data() + static_cast<std::size_t>(a) * p_;
                for (int x = 0; x < p_; ++x) mj[x] -= k * g[x];
            }
        }
    };
    const int dfRes = n_ - c_;
    for (int b = 0; b < count; ++b) {
        const std::size_t k = static_cast<std::size_t>(first + b);
        fillOrder(s_.seed, first + b, n_, order.data());
        // The products below add to these arrays, so the previous permutation has to be cleared
        // out.
        std::fill(NK.begin(), NK.end(), 0.0);
        std::fill(K.begin(), K.end(), 0.0);
        for (int i0 = 0; i0 < n_; i0 += kSlice) {
            const int rows = std::min(kSlice, n_ - i0);
            const double* q = Qrows_.data() + static_cast<std::size_t>(i0) * c_;
            // q is moved to the slice and so is order, but Y_ and Qrows_ are passed whole, because
            // order may point to any specimen.
            addGatheredProduct(c_, p_, rows, q, c_, Y_.data(), p_, order.data() + i0, NK.data());
            addGatheredProduct(c_, c_, rows, q, c_, Qrows_.data(), c_, order.data() + i0, K.data());
        }
        if (!residualNorms_.empty()) {
            // The disparities need only the residuals' norms, permuted.
            std::vector<double> sum(static_cast<std::size_t>(levels_), 0.0);
            // Group labels stay where they are and the norms move: position i receives the norm of
            // specimen order[i]. The group sizes therefore do not change.
            for (int i = 0; i < n_; ++i)
                sum[static_cast<std::size_t>(groupOf_[static_cast<std::size_t>(i)])] +=
                    residualNorms_[static_cast<std::size_t>(order[static_cast<std::size_t>(i)])];
            for (std::size_t q = 0; q < pairs_.size(); ++q) {
                const auto [ga, gb] = pairs_[q];
                V_[q][k] = std::abs(sum[static_cast<std::size_t>(ga)] / groupSize_[static_cast<std::size_t>(ga)] -
                                    sum[static_cast<std::size_t>(gb)] / groupSize_[static_cast<std::size_t>(gb)]);
            }
        }
        for (std::size_t t = 0; t < terms_.size(); ++t) {
            const Nested& term = terms_[t];
            residualOf(term);
            // mm is the part of the permuted residuals that the full model explains, and ss below
            // the part along the term's own directions D.
            double mm = 0.0;
            for (double v : M) mm += v * v;
            double ss = 0.0;
            for (const Vec& d : term.D) {
                std::fill(row.begin(), row.end(), 0.0);
                for (int j = 0; j < c_; ++j) {
                    const double w = d[static_cast<std::size_t>(j)];
                    const double* mj = M.data() + static_cast<std::size_t>(j) * p_;
                    for (int x = 0; x < p_; ++x) row[static_cast<std::size_t>(x)] += w * mj[x];
                }
                ss += dot(row, row);
            }
            // Permuting rows keeps the residuals' total sum of squares, so what the full model
            // leaves over is that total less mm; the denominator is the full model's under every
            // type of sums of squares. With residualSS 10, mm 4, ss 3, 2 degrees of freedom for
            // the term and 12 residual ones, F = (3 / 2) / (6 / 12) = 3.
            const double rss = term.residualSS - mm;
            F_[t][k] = (ss / static_cast<double>(term.D.size())) / (rss / dfRes);
        }
        if (!D_.empty()) {
            // The full model's fit to the permuted data, then the means.
            residualOf(null_);
            // Adding the null fit back gives Q' times the permuted data, that is, the coefficients
            // of the full model refitted to it.
            for (std::size_t x = 0; x < M.size(); ++x) M[x] += null_.G[x];
            // These means are those of the centred data. The column means taken out would cancel
            // in the differences between levels.
            Vec means(static_cast<std::size_t>(levels_) * p_, 0.0);
            for (int l = 0; l < levels_; ++l)
                for (int j = 0; j < c_; ++j) {
                    const double w = meanRows_[static_cast<std::size_t>(l)][static_cast<std::size_t>(j)];
                    for (int x = 0; x < p_; ++x) means[static_cast<std::size_t>(l) * p_ + x] += w * M[static_cast<std::size_t>(j) * p_ + x];
                }
            for (std::size_t q = 0; q < pairs_.size(); ++q) {
                const auto [ga, gb] = pairs_[q];
                double d2 = 0.0;
                for (int x = 0; x < p_; ++x) {
                    const double d = means[static_cast<std::size_t>(ga) * p_ + x] - means[static_cast<std::size_t>(gb) * p_ + x];
                    d2 += d * d;
                }
                D_[q][k] = std::sqrt(d2);
            }
        }
    }
}

LinearModelResult Model::Run(ProgressSpan progress) {
    // Of the 1000 steps the design takes the first 20 and the preparation goes up to 50; the
    // permutations run from there to 990.
    ProgressScope scope(progress, 1000);
    checkVariables();
    const int N = s_.permutations;
    if (N < 0) throw EvekException("Linear model: the number of permutations cannot be negative.");
    const int nt = static_cast<int>(s_.terms.size());
    // Asked before the large arrays are made, and computed in floating point so that the products
    // cannot overflow an int. For 100 specimens, 50 variables, 999 permutations and 2 terms it is
    // (19800 + 72000) * 8 = 734400 bytes.
    RequireMemory((3.0 * n_ * (p_ + 16.0) + 4.0 * (N + 1.0) * (nt + 16.0)) * sizeof(double),
                  Format("A linear model of %d specimens with %d shape variables", n_, p_),
                  "use fewer specimens, landmarks or permutations, or a machine with more memory.");
    buildDesign();
    scope.Set(20);

    LinearModelResult res;
    res.formula = s_.formula;
    res.specimens = n_;
    res.variables = p_;
    res.permutations = N;
    res.seed = s_.seed;
    res.ssType = s_.ssType;
    res.columns = c_;
    res.residualDf = n_ - c_;
    res.totalSS = sst_;
    // The squared coefficients in B are subtracted from the total, so the residuals need not be
    // formed.
    res.residualSS = sst_;
    for (int j = 0; j < c_; ++j)
        for (int k = 0; k < p_; ++k) res.residualSS -= B_[static_cast<std::size_t>(j) * p_ + k] * B_[static_cast<std::size_t>(j) * p_ + k];

    // Each term's reduced model under the type of sums of squares.
    const auto contains = [&](const ModelTerm& big, const ModelTerm& small) {
        // std::includes needs both ranges in ascending order, so the variable numbers of a term
        // have to be sorted.
        return std::includes(big.variables.begin(), big.variables.end(), small.variables.begin(), small.variables.end());
    };
    for (int t = 0; t < nt; ++t) {
        std::vector<int> reduced{0};
        for (int u = 0; u < nt; ++u) {
            if (u == t) continue;
            // For the terms A, B and A:B, the reduced model for A is the intercept alone under
            // type I, the intercept and B under type II, and the intercept, B and A:B under type
            // III.
            const bool in = s_.ssType == SsType::I     ? u < t
                            : s_.ssType == SsType::II ? !contains(s_.terms[static_cast<std::size_t>(u)], s_.terms[static_cast<std::size_t>(t)])
                                                       : true;
            if (in) reduced.push_back(u + 1);
        }
        // A term that passed in buildDesign can still come out empty here, because type II and III
        // also put later terms into the reduced model. A covariate that is constant within the
        // levels of a later factor is such a case.
        Nested term = nested(reduced, {t + 1});
        if (term.D.empty())
            throw EvekException(Format("The term %s adds nothing to the model: the other terms span its columns.",
                                       s_.terms[static_cast<std::size_t>(t)].name));
        terms_.push_back(std::move(term));
    }

    // A negative group number means that no group is chosen; the pairwise and disparity options
    // then have no effect.
    groups_ = s_.group >= 0 && (s_.pairwise || s_.disparity);
    if (groups_) {
        if (s_.group >= static_cast<int>(s_.variables.size()) || !s_.variables[static_cast<std::size_t>(s_.group)].IsFactor())
            throw EvekException("Linear model: the group variable is not a factor.");
        const ModelVariable& group = s_.variables[static_cast<std::size_t>(s_.group)];
        levels_ = static_cast<int>(group.levels.size());
        if (levels_ < 2)
            throw EvekException(Format("The factor %s has one level (%s): pairwise tests need two groups or more.",
                                       group.name, group.levels[0]));
        groupOf_ = group.level;
        groupSize_.assign(static_cast<std::size_t>(levels_), 0);
        // Level codes are used as 0-based indexes into the factor's levels, here and in the
        // permutations.
        for (int l : groupOf_) ++groupSize_[static_cast<std::size_t>(l)];
        for (int l = 0; l < levels_; ++l)
            if (groupSize_[static_cast<std::size_t>(l)] < 2)
                throw EvekException(Format("Group %s of %s has %d specimen%s: pairwise tests and disparities need at "
                                           "least two in each group.",
                                           group.levels[static_cast<std::size_t>(l)], group.name,
                                           groupSize_[static_cast<std::size_t>(l)],
                                           groupSize_[static_cast<std::size_t>(l)] == 1 ? "" : "s"));
        // Three levels give the pairs (0,1), (0,2) and (1,2).
        for (int a = 0; a < levels_; ++a)
            for (int b = a + 1; b < levels_; ++b) pairs_.emplace_back(a, b);
        res.groupName = group.name;
        res.groupLevels = group.levels;
        res.groupSize = groupSize_;
    }
    if (groups_ && s_.pairwise) {
        // The null model for pairwise tests leaves out every term that involves the group factor,
        // its interactions included. If no term involves it, the model has no differences between
        // groups to test, and the request is refused.
        std::vector<int> reduced{0};
        bool inModel = false;
        for (int u = 0; u < nt; ++u) {
            const std::vector<int>& vars = s_.terms[static_cast<std::size_t>(u)].variables;
            if (std::find(vars.begin(), vars.end(), s_.group) == vars.end())
                reduced.push_back(u + 1);
            else
                inModel = true;
        }
        if (!inModel)
            throw EvekException(Format("Pairwise tests of %s: the model has no term with that factor.", res.groupName));
        // Nothing is listed as added, so D stays empty; the permutations use only G from this fit.
        null_ = nested(reduced, {});
        leastSquaresRows();
        // One slot per permutation and one for the observed order. That D_ is not empty also tells
        // permutationBlock and the tables below that pairwise tests are wanted.
        D_.assign(pairs_.size(), Vec(static_cast<std::size_t>(N) + 1));
    }
    if (groups_ && s_.disparity) {
        residualNorms_.assign(static_cast<std::size_t>(n_), 0.0);
        // The residuals come from the full model, fitted once. The disparity test shuffles their
        // squared lengths among the specimens and does not refit.
        for (int i = 0; i < n_; ++i) {
            double r2 = 0.0;
            for (int x = 0; x < p_; ++x) {
                double f = 0.0;
                for (int j = 0; j < c_; ++j)
                    f += Qrows_[static_cast<std::size_t>(i) * c_ + j] * B_[static_cast<std::size_t>(j) * p_ + x];
                const double e = Y_[static_cast<std::size_t>(i) * p_ + x] - f;
                r2 += e * e;
            }
            residualNorms_[static_cast<std::size_t>(i)] = r2;
        }
        V_.assign(pairs_.size(), Vec(static_cast<std::size_t>(N) + 1));
    }
    F_.assign(static_cast<std::size_t>(nt), Vec(static_cast<std::size_t>(N) + 1));
    scope.Set(50);

    // The permutations, block by block, round by round between progress points.
    const int blocks = (N + 1 + kBlock - 1) / kBlock;
    // A rough count of multiplications in one task, from the two products of c rows by p and by c
    // columns over n specimens. It only decides whether threads pay off.
    const double work = static_cast<double>(kBlock) * c_ * n_ * static_cast<double>(p_ + c_);
    for (int r0 = 0; r0 < blocks; r0 += kRound) {
        const int round = std::min(kRound, blocks - r0);
        const auto body = [&](int t) {
            // The last block may be short: 100 permutations make 101 orders in 13 blocks, and the
            // last starts at 96 and takes 5.
            const int first = (r0 + t) * kBlock;
            permutationBlock(first, std::min(kBlock, N + 1 - first));
        };
        if (WorthThreads(work * round))
            ParallelFor(round, body, work * round);
        else
            for (int t = 0; t < round; ++t) body(t);
        // Reported between rounds, when no task is running. With 125 blocks the first round ends
        // at 50 + 940 * 60 / 125 = 501; the long long factor keeps the product from overflowing.
        scope.Set(50 + 940LL * (r0 + round) / blocks);
    }

    // The tables.
    for (int t = 0; t < nt; ++t) {
        AnovaRow row;
        row.term = s_.terms[static_cast<std::size_t>(t)].name;
        const Nested& term = terms_[static_cast<std::size_t>(t)];
        row.df = static_cast<int>(term.D.size());
        // The term's sum of squares is the squared projection of B on its directions. The reduced
        // fit is orthogonal to D, so it need not be subtracted first.
        for (const Vec& d : term.D) {
            Vec proj(static_cast<std::size_t>(p_), 0.0);
            for (int j = 0; j < c_; ++j)
                for (int x = 0; x < p_; ++x) proj[static_cast<std::size_t>(x)] += d[static_cast<std::size_t>(j)] * B_[static_cast<std::size_t>(j) * p_ + x];
            row.ss += dot(proj, proj);
        }
        row.ms = row.ss / row.df;
        row.rsq = row.ss / sst_;
        row.f = row.ms / (res.residualSS / res.residualDf);
        const Vec& F = F_[static_cast<std::size_t>(t)];
        row.p = shareAtLeast(F);
        // The effect size is taken on the logarithm of F, whose permutation distribution is skewed
        // to the right. An F of zero among the values would give an infinite logarithm, and
        // effectSize then returns not-a-number.
        row.z = effectSize(F, [](double v) { return std::log(v); });
        res.terms.push_back(row);
    }
    if (!D_.empty()) {
        res.lsMeans.assign(static_cast<std::size_t>(levels_) * p_, 0.0);
        // The observed fit: Q'Y = B, for the centred Y.
        for (int l = 0; l < levels_; ++l) std::copy(mean_.begin(), mean_.end(), res.lsMeans.begin() + static_cast<std::ptrdiff_t>(l) * p_);
        // The column means are already in place; this adds each level's departure from them, its
        // mean row times B.
        for (int l = 0; l < levels_; ++l)
            for (int j = 0; j < c_; ++j)
                for (int x = 0; x < p_; ++x)
                    res.lsMeans[static_cast<std::size_t>(l) * p_ + x] +=
                        meanRows_[static_cast<std::size_t>(l)][static_cast<std::size_t>(j)] * B_[static_cast<std::size_t>(j) * p_ + x];
        for (std::size_t q = 0; q < pairs_.size(); ++q) {
            PairRow row;
            row.a = pairs_[q].first;
            row.b = pairs_[q].second;
            // Holds the distances of all permutations for this pair, with the observed one in slot
            // 0, so the upper limit and the p value both include the observed distance.
            const Vec& d = D_[q];
            double d2 = 0.0;
            for (int x = 0; x < p_; ++x) {
                const double v = res.lsMeans[static_cast<std::size_t>(row.a) * p_ + x] - res.lsMeans[static_cast<std::size_t>(row.b) * p_ + x];
                d2 += v * v;
            }
            row.d = std::sqrt(d2);
            row.ucl95 = percentile95(d);
            row.p = shareAtLeast(d);
            row.z = effectSize(d, [](double v) { return v; });
            res.pairwise.push_back(row);
        }
    }
    if (!V_.empty()) {
        res.procrustesVariance.assign(static_cast<std::size_t>(levels_), 0.0);
        for (int i = 0; i < n_; ++i)
            res.procrustesVariance[static_cast<std::size_t>(groupOf_[static_cast<std::size_t>(i)])] += residualNorms_[static_cast<std::size_t>(i)];
        // Divided by the number of specimens in the group, not by one less, just as in the
        // permutations, so the observed difference matches slot 0 of V_.
        for (int l = 0; l < levels_; ++l) res.procrustesVariance[static_cast<std::size_t>(l)] /= groupSize_[static_cast<std::size_t>(l)];
        for (std::size_t q = 0; q < pairs_.size(); ++q) {
            PairRow row;
            row.a = pairs_[q].first;
            row.b = pairs_[q].second;
            row.d = std::abs(res.procrustesVariance[static_cast<std::size_t>(row.a)] - res.procrustesVariance[static_cast<std::size_t>(row.b)]);
            row.ucl95 = percentile95(V_[q]);
            row.p = shareAtLeast(V_[q]);
            row.z = effectSize(V_[q], [](double v) { return v; });
            res.disparity.push_back(row);
        }
    }
    scope.Set(1000);
    return res;
}

}  // namespace

// The names keep the order given: "a" and "b" give "a:b", and an empty list gives an empty string.
std::string TermName(const std::vector<std::string>& names) {
    std::string s;
    for (std::size_t i = 0; i < names.size(); ++i) s += (i ? ":" : "") + names[i];
    return s;
}

ParsedFormula ParseModelFormula(const std::string& text) {
    const std::size_t tilde = text.find('~');
    // Returns the exception instead of throwing it, so the throw stands visibly at each place that
    // refuses.
    const auto refuse = [&](const std::string& why) -> EvekException {
        return EvekException("The model " + trim(text) + " is not of the form shape ~ TERMS: " + why);
    };
    if (tilde == std::string::npos) throw refuse("there is no ~.");
    if (trim(text.substr(0, tilde)) != "shape") throw refuse("the response before ~ must be shape.");
    const std::string rhs = text.substr(tilde + 1);
    if (rhs.find('~') != std::string::npos) throw refuse("there is more than one ~.");
    ParsedFormula f;
    std::vector<std::vector<std::string>> keys;  // sorted names, to find repeats
    // A repeated name counts once, so a:a is a. Terms are compared by their sorted names, so b:a
    // after a:b is dropped and the first spelling stays.
    const auto addTerm = [&](std::vector<std::string> names) {
        std::vector<std::string> unique;
        for (const std::string& n : names)
            if (std::find(unique.begin(), unique.end(), n) == unique.end()) unique.push_back(n);
        std::vector<std::string> key = unique;
        std::sort(key.begin(), key.end());
        if (std::find(keys.begin(), keys.end(), key) != keys.end()) return;
        keys.push_back(key);
        f.terms.push_back(unique);
    };
    // The nesting of the three splits gives the precedence: + binds loosest, then *, then the
    // colon. An empty right-hand side still yields one empty part and is refused as a missing
    // term.
    for (const std::string& summand : split(rhs, '+')) {
        if (trim(summand).empty()) throw refuse("a + has no term on one side.");
        std::vector<std::vector<std::string>> factors;
        for (const std::string& factor : split(summand, '*')) {
            std::vector<std::string> names;
            for (const std::string& name : split(factor, ':')) {
                const std::string n = trim(name);
                if (!validName(n)) throw refuse(n.empty() ? "a * or : has no name on one side." : "\"" + n + "\" is no name.");
                names.push_back(n);
            }
            factors.push_back(names);
        }
        // A*B*C: every product of a non-empty subset of the factors, smaller ones first.
        const int m = static_cast<int>(factors.size());
        // Ten factors already give 2^10 - 1 = 1023 products, and the number doubles with each
        // further one.
        if (m > 10) throw refuse("too many factors joined by *.");
        for (int size = 1; size <= m; ++size)
            for (int mask = 1; mask < (1 << m); ++mask) {
                // Bit i of the mask selects factor i. For A*B*C the sizes in turn give A, B, C,
                // then A:B, A:C, B:C, then A:B:C.
                if (__builtin_popcount(static_cast<unsigned>(mask)) != size) continue;
                std::vector<std::string> names;
                // A factor here may itself be an interaction, so its names are appended as a
                // group. "a:b*c" yields a:b, c and a:b:c, and the sort by number of names then
                // puts c first.
                for (int i = 0; i < m; ++i)
                    if (mask & (1 << i)) names.insert(names.end(), factors[static_cast<std::size_t>(i)].begin(), factors[static_cast<std::size_t>(i)].end());
                addTerm(names);
            }
    }
    // Main effects before interactions, as the order of the formula otherwise.
    std::stable_sort(f.terms.begin(), f.terms.end(),
                     [](const std::vector<std::string>& a, const std::vector<std::string>& b) { return a.size() < b.size(); });
    return f;
}

// Gives callers the very order the tests use for permutation k of this seed; k = 0 is the
// identity. A negative n gives an empty order.
std::vector<int> PermutationOrder(std::uint64_t seed, int k, int n) {
    std::vector<int> order(static_cast<std::size_t>(std::max(n, 0)));
    fillOrder(seed, k, n, order.data());
    return order;
}

LinearModelResult FitLinearModel(std::vector<double> Y, int p, const LinearModelSpec& spec, ProgressSpan progress) {
    // The Model lives inside this call, so its reference to spec stays valid. A failed allocation
    // anywhere in the fit is turned into the library's own exception; other exceptions pass
    // through unchanged.
    try {
        Model model(std::move(Y), p, spec);
        return model.Run(progress);
    } catch (const std::bad_alloc&) {
        throw EvekException("Out of memory allocating arrays");
    }
}

// Fits a single variable on the same kind of design and returns one value per specimen. y is not
// centred here, because the intercept in the basis takes up the mean.
std::vector<double> FittedValues(const std::vector<double>& y, const LinearModelSpec& spec) {
    const int n = static_cast<int>(y.size());
    for (const ModelVariable& v : spec.variables)
        if ((v.IsFactor() ? v.level.size() : v.value.size()) != y.size())
            throw EvekException(Format("Linear model: the variable %s has no value for every specimen.", v.name));
    for (const ModelTerm& t : spec.terms)
        for (int v : t.variables)
            if (v < 0 || v >= static_cast<int>(spec.variables.size())) throw EvekException("Linear model: a term names no variable.");
    const auto level = [&](int v, int i) { return spec.variables[static_cast<std::size_t>(v)].level[static_cast<std::size_t>(i)]; };
    const auto value = [&](int v, int i) { return spec.variables[static_cast<std::size_t>(v)].value[static_cast<std::size_t>(i)]; };
    std::vector<Vec> basis;
    extendBasis(basis, Vec(static_cast<std::size_t>(n), 1.0));
    // Columns that the basis already spans are skipped silently, even when they are a whole term:
    // unlike in buildDesign, the fitted values do not depend on them.
    for (const ModelTerm& t : spec.terms)
        for (Vec& col : termColumns(spec, t, n, level, value)) extendBasis(basis, std::move(col));
    Vec fitted(static_cast<std::size_t>(n), 0.0);
    for (const Vec& q : basis) {
        // The coefficient can be taken from y itself, not from what earlier vectors left, because
        // the basis is orthonormal.
        const double c = dot(q, y);
        for (int i = 0; i < n; ++i) fitted[static_cast<std::size_t>(i)] += c * q[static_cast<std::size_t>(i)];
    }
    return fitted;
}

SimpleRegression RegressOn(const std::vector<double>& Y, int p, const std::vector<double>& x) {
    const int n = static_cast<int>(x.size());
    // One specimen alone determines no slope. Y has to hold p values for each entry of x, row by
    // row.
    if (n < 2 || Y.size() != static_cast<std::size_t>(n) * p)
        throw EvekException("Regression: the shape variables and the variable differ in their number of specimens.");
    double mx = 0.0;
    for (double v : x) mx += v;
    mx /= n;
    double sxx = 0.0;
    for (double v : x) sxx += (v - mx) * (v - mx);
    // The slopes are divided by sxx below, so a variable without spread is refused; the negated
    // test also catches a sum that is not a number.
    if (!(sxx > 0.0)) throw EvekException("Regression: the variable has the same value for every specimen.");
    SimpleRegression r;
    Vec mean(static_cast<std::size_t>(p), 0.0);
    for (int i = 0; i < n; ++i)
        for (int j = 0; j < p; ++j) mean[static_cast<std::size_t>(j)] += Y[static_cast<std::size_t>(i) * p + j] / n;
    r.slope.assign(static_cast<std::size_t>(p), 0.0);
    for (int i = 0; i < n; ++i)
        for (int j = 0; j < p; ++j)
            r.slope[static_cast<std::size_t>(j)] += (x[static_cast<std::size_t>(i)] - mx) * (Y[static_cast<std::size_t>(i) * p + j] - mean[static_cast<std::size_t>(j)]);
    for (double& b : r.slope) b /= sxx;
    r.intercept.resize(static_cast<std::size_t>(p));
    // Puts the line through the means: with mean 5, slope 2 and a mean x of 1.5 the intercept is 5
    // - 2 * 1.5 = 2.
    for (int j = 0; j < p; ++j) r.intercept[static_cast<std::size_t>(j)] = mean[static_cast<std::size_t>(j)] - r.slope[static_cast<std::size_t>(j)] * mx;
    const double norm = std::sqrt(dot(r.slope, r.slope));
    r.scores.assign(static_cast<std::size_t>(n), 0.0);
    for (int i = 0; i < n; ++i) {
        double s = 0.0;
        // The score is the length of the centred row along the unit slope vector. For slope (3,
        // 4), of norm 5, a centred row (1, 2) gives (3 + 8) / 5 = 2.2. A zero slope has no
        // direction, and the scores are then set to 0.
        for (int j = 0; j < p; ++j) s += (Y[static_cast<std::size_t>(i) * p + j] - mean[static_cast<std::size_t>(j)]) * r.slope[static_cast<std::size_t>(j)];
        r.scores[static_cast<std::size_t>(i)] = norm > 0.0 ? s / norm : 0.0;
    }
    return r;
}

}  // namespace vek
