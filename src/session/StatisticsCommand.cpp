/*
 * Runs the statistics on the session's specimens: it loads their variables, checks and fits a
 * linear model of shape, and derives group means, allometry and splines between two forms. The
 * variables come first, since they supply the model's columns and the group factor, and replacing
 * them or their group discards the stored statistics. A formula passes through CheckFormula before
 * modelSpec turns its names into column indexes, both when fitting and for the allometry.
 * ComputeAllometry takes the formula of the stored statistics when there is one, so its predicted
 * values follow the last model run. The superimposition helpers at the end work on the forms alone
 * and do not touch the session.
 */
#include "StatisticsCommand.h"

#include <algorithm>
#include <cmath>

#include "RelativeWarpsCommand.h"
#include "Reports.h"
#include "analysis/BendingEnergy.h"
#include "analysis/Comparisons.h"
#include "analysis/PooledShapes.h"
#include "analysis/Spline.h"
#include "core/EvekException.h"
#include "core/Format.h"
#include "plot/PlotComputations.h"

namespace vek {

namespace {

constexpr double kPi = 3.14159265358979323846;

// The names a formula uses for the two built-in variables. A table column of the same name takes
// precedence over them.
const char* const kSize = "size";
const char* const kLogSize = "log(size)";

void requireData(const SessionState& s) {
    if (!s.DataList || s.DataList->Count() == 0) throw EvekException("Load the data before the specimens' variables.");
}

// Takes the variables by value and chooses the group on that local copy, so an unknown group name
// throws before s is changed. The stored statistics are dropped because they were fitted with the
// previous variables.
void storeVariables(SessionState& s, SpecimenVariables v, const std::string& group, SessionUi& ui) {
    if (!group.empty()) ChooseGroup(v, group);
    ReportVariables(ui.ReportSink(), v);
    s.Variables = std::make_shared<const SpecimenVariables>(std::move(v));
    s.data.Statistics.reset();
}

std::string joined(const std::vector<std::string>& names) {
    std::string s;
    for (std::size_t i = 0; i < names.size(); ++i) s += (i ? ", " : "") + names[i];
    return s;
}

// The model's variables: the table's columns, then size and log(size)
// (unless the table has columns of those names).
std::vector<ModelVariable> modelVariables(const SessionState& s) {
    std::vector<ModelVariable> vars;
    if (s.Variables)
        for (const SpecimenVariables::Column& c : s.Variables->columns) vars.push_back({c.name, c.levels, c.level, c.value});
    const auto has = [&](const char* name) {
        return std::any_of(vars.begin(), vars.end(), [&](const ModelVariable& v) { return v.name == name; });
    };
    // A built-in variable has values but no levels, which makes it numeric rather than a factor.
    // The sizes are those read from the data, one per specimen.
    if (!has(kSize)) vars.push_back({kSize, {}, {}, s.CentroidSizesAsRead});
    if (!has(kLogSize)) {
        ModelVariable log{kLogSize, {}, {}, {}};
        for (double v : s.CentroidSizesAsRead) {
            // Written as a negation so that NaN is refused as well as zero and negative sizes.
            if (!(v > 0.0)) throw EvekException("log(size): a specimen has centroid size 0.");
            log.value.push_back(std::log(v));
        }
        vars.push_back(log);
    }
    return vars;
}

// Gives the position in vars, which is how terms and the group refer to a variable, or -1 when the
// name is absent.
int variableNamed(const std::vector<ModelVariable>& vars, const std::string& name) {
    for (std::size_t k = 0; k < vars.size(); ++k)
        if (vars[k].name == name) return static_cast<int>(k);
    return -1;
}

std::string noColumn(const SessionState& s, const std::string& name) {
    if (!s.Variables)
        return "The model names " + name + ", which is no variable: without a table of the specimens' variables the "
               "model may name size and log(size).";
    return "The model names " + name + ", which is no column of " + s.Variables->source + " (columns: " +
           joined(s.Variables->Names()) + "; and size, log(size)).";
}

// The model's variables and terms; the formula is checked.
LinearModelSpec modelSpec(const SessionState& s, const std::string& formula) {
    LinearModelSpec spec;
    spec.variables = modelVariables(s);
    for (const auto& names : ParseModelFormula(formula).terms) {
        ModelTerm term;
        term.name = TermName(names);
        // The names must have passed CheckFormula: an unknown one would put -1 in the term, and
        // that is later used as an index.
        for (const std::string& n : names) term.variables.push_back(variableNamed(spec.variables, n));
        // Sorted so that the order of writing does not matter: a term naming variables 2 and 0 is
        // stored as 0, 2.
        std::sort(term.variables.begin(), term.variables.end());
        spec.terms.push_back(term);
    }
    spec.formula = formula;
    return spec;
}

}  // namespace

void LoadVariablesTable(SessionState& s, const std::string& fileName, const std::string& group, SessionUi& ui) {
    requireData(s);
    // The table is read in full before storeVariables runs, so an unreadable file leaves the
    // loaded variables in place.
    storeVariables(s, ReadVariablesTable(fileName, *s.DataList), group, ui);
}

void LoadVariablesFromIds(SessionState& s, const std::string& pattern, const std::string& group, SessionUi& ui) {
    requireData(s);
    storeVariables(s, VariablesFromIds(pattern, *s.DataList), group, ui);
}

void SelectGroup(SessionState& s, const std::string& name, SessionUi& ui) {
    if (!s.Variables) throw EvekException("Load the specimens' variables before choosing their groups.");
    // The stored variables are shared and const, so the choice is made on a copy that then
    // replaces them. Anyone still holding the old pointer keeps the old group, and a wrong name
    // throws before the report line and the change.
    SpecimenVariables v = *s.Variables;
    ChooseGroup(v, name);
    ui.Report("Groups: " + name);
    s.Variables = std::make_shared<const SpecimenVariables>(std::move(v));
    s.data.Statistics.reset();
}

std::string FormulaOf(const SessionState& s, const StatisticsRequest& r) {
    if (!r.formula.empty()) return r.formula;
    const SpecimenVariables::Column* g = s.Variables ? s.Variables->Group() : nullptr;
    if (!g) throw EvekException("Give a model (shape ~ TERMS), or the specimens' groups for the model shape ~ group.");
    // With a group factor called sex and no formula in the request, this gives "shape ~ sex".
    return "shape ~ " + g->name;
}

std::vector<std::string> ModelVariableNames(const SessionState& s) {
    std::vector<std::string> names = s.Variables ? s.Variables->Names() : std::vector<std::string>();
    // Follows the same rule as modelVariables, so a table with its own size column does not list
    // that name twice. The two must stay in step, or CheckFormula would accept names that
    // modelSpec cannot find.
    for (const char* n : {kSize, kLogSize})
        if (std::find(names.begin(), names.end(), n) == names.end()) names.emplace_back(n);
    return names;
}

std::optional<std::string> CheckFormula(const SessionState& s, const std::string& formula) {
    ParsedFormula parsed;
    try {
        parsed = ParseModelFormula(formula);
    } catch (const EvekException& e) {
        // A formula that does not parse becomes a returned reason instead of an exception; other
        // kinds of exception pass through.
        return std::string(e.what());
    }
    const std::vector<std::string> names = ModelVariableNames(s);
    for (const auto& term : parsed.terms)
        for (const std::string& n : term)
            if (std::find(names.begin(), names.end(), n) == names.end()) return noColumn(s, n);
    return std::nullopt;
}

std::shared_ptr<const LinearModelResult> RunStatistics(SessionState& s, const AnalysisOptions& /*options*/,
                                                       const StatisticsRequest& r, SessionUi& ui) {
    RequireConsensusData(s, "The statistics");
    const std::string formula = FormulaOf(s, r);
    // Guarantees that each name in the formula has a column before modelSpec looks up its index.
    if (std::optional<std::string> error = CheckFormula(s, formula)) throw EvekException(*error);
    LinearModelSpec spec = modelSpec(s, formula);
    spec.ssType = r.ssType;
    spec.permutations = r.permutations;
    // Without a seed the number of permutations serves as one, 999 for the default request, so
    // repeating the same request starts from the same seed.
    spec.seed = r.seed.value_or(static_cast<std::uint64_t>(r.permutations));
    spec.pairwise = r.pairwise;
    spec.disparity = r.disparity;
    // The group is looked up only for these two options; a plain model runs without any group
    // factor.
    if (r.pairwise || r.disparity) {
        const SpecimenVariables::Column* g = s.Variables ? s.Variables->Group() : nullptr;
        if (!g) throw EvekException("Pairwise tests and disparities need the specimens' groups.");
        spec.group = variableNamed(spec.variables, g->name);
    }
    // Fitted into a local result. If the fit throws or is cancelled, s.data.Statistics still holds
    // the earlier one.
    auto result = std::make_shared<LinearModelResult>();
    {
        MessageScope message(ui, "Computing the linear model ...");
        // The data as read: the pooled superimposition is made again to the end.
        PooledShapes shapes = ShapeVariablesOf(*s.DataList);
        *result = FitLinearModel(std::move(shapes.Y), 2 * shapes.landmarks, spec, ui.Progress());
    }
    ReportStatistics(ui.ReportSink(), *result);
    s.data.Statistics = result;
    return result;
}

std::vector<std::shared_ptr<const TSpecimen>> GroupMeansOf(const SessionState& s, const AnalysisOptions& options) {
    const SpecimenVariables::Column* g = s.Variables ? s.Variables->Group() : nullptr;
    if (!g) throw EvekException("Group means need the specimens' groups.");
    return GroupMeans(*AlignedSpecimens(s, options, "Group means"), *g);
}

// Only reads the session: the result goes back to the caller and nothing is stored.
Allometry ComputeAllometry(const SessionState& s, const AnalysisOptions& /*options*/) {
    RequireConsensusData(s, "The allometry");
    // Each landmark gives two shape variables, x then y, so k landmarks make d = 2k columns.
    const int k = s.RefSpecimen->nLM(), d = 2 * k;
    Allometry a;
    for (double v : s.CentroidSizesAsRead) {
        if (!(v > 0.0)) throw EvekException("The allometry: a specimen has centroid size 0.");
        a.logSize.push_back(std::log(v));
    }
    const PooledShapes shapes = ShapeVariablesOf(*s.DataList);
    // Regresses the d shape variables on log size. Its scores serve the plot, its intercept and
    // slope the two predicted shapes below.
    const SimpleRegression r = RegressOn(shapes.Y, d, a.logSize);
    a.scores = r.scores;
    if (s.Variables) a.groups = s.Variables->GroupOfSpecimens();
    // The model's fitted shapes, scored as the shapes are.
    a.formula = s.data.Statistics ? s.data.Statistics->formula : "shape ~ " + std::string(kLogSize);
    // Checked here too, because modelSpec relies on every name being known.
    if (std::optional<std::string> error = CheckFormula(s, a.formula)) throw EvekException(*error);
    const LinearModelSpec spec = modelSpec(s, a.formula);
    // The model is fitted to the scores instead of the shapes. A score is a fixed projection of
    // the shape, so a linear least-squares fit gives the same values as scoring the fitted shapes.
    a.predicted = FittedValues(a.scores, spec);
    // A line per combination of the model's factors' levels.
    std::vector<int> factors;
    for (const ModelTerm& t : spec.terms)
        for (int v : t.variables)
            if (spec.variables[static_cast<std::size_t>(v)].IsFactor() &&
                std::find(factors.begin(), factors.end(), v) == factors.end())
                factors.push_back(v);
    const SpecimenVariables::Column* g = s.Variables ? s.Variables->Group() : nullptr;
    const int group = g ? variableNamed(spec.variables, g->name) : -1;
    // Without a group factor, group is -1, which is never among the factors, so byGroup is false
    // and the index is not used below.
    const bool byGroup = std::find(factors.begin(), factors.end(), group) != factors.end();
    std::vector<std::vector<int>> cells;
    // Numbers the combinations of factor levels in the order they first appear. With two factors,
    // specimens with levels (0,1), (1,1), (0,1) get cells 0, 1, 0. A model without factors gives
    // every specimen an empty key, and so all of them share cell 0.
    for (std::size_t i = 0; i < a.scores.size(); ++i) {
        std::vector<int> key;
        for (int v : factors) key.push_back(spec.variables[static_cast<std::size_t>(v)].level[i]);
        auto it = std::find(cells.begin(), cells.end(), key);
        if (it == cells.end()) {
            cells.push_back(key);
            a.cellGroup.push_back(byGroup ? spec.variables[static_cast<std::size_t>(group)].level[i] : -1);
            // push_back may have moved the vector's storage, so the iterator is taken afresh
            // before the cell number is computed from it.
            it = cells.end() - 1;
        }
        a.cell.push_back(static_cast<int>(it - cells.begin()));
    }
    // Evaluates the regression line at one log size for every coordinate. Landmark i takes columns
    // 2i and 2i + 1, so landmark 3 reads 6 and 7.
    const auto shapeAt = [&](double logSize, const char* id) {
        auto shape = std::make_shared<TSpecimen>(k, 2);
        for (int i = 0; i < k; ++i)
            shape->xy()->data()[i] = {r.intercept[2 * static_cast<std::size_t>(i)] + r.slope[2 * static_cast<std::size_t>(i)] * logSize,
                                      r.intercept[2 * static_cast<std::size_t>(i) + 1] + r.slope[2 * static_cast<std::size_t>(i) + 1] * logSize};
        shape->setID(id);
        shape->Centroids();
        shape->MinMax();
        return shape;
    };
    // The shapes are predicted at the extremes of the observed sizes, so the line is not extended
    // beyond the data. The iterators are dereferenced, which needs at least one specimen.
    const auto [lo, hi] = std::minmax_element(a.logSize.begin(), a.logSize.end());
    a.small = shapeAt(*lo, "Predicted at the smallest size");
    a.large = shapeAt(*hi, "Predicted at the largest size");
    // The mean shape of the same pooled superimposition, in the same x, y column order, so the two
    // predicted shapes can be compared with it directly.
    auto consensus = std::make_shared<TSpecimen>(k, 2);
    for (int i = 0; i < k; ++i)
        consensus->xy()->data()[i] = {shapes.mean[2 * static_cast<std::size_t>(i)], shapes.mean[2 * static_cast<std::size_t>(i) + 1]};
    consensus->setID("Consensus");
    consensus->Centroids();
    consensus->MinMax();
    a.consensus = std::move(consensus);
    return a;
}

// Both limits are strict and work in either direction: -3 degrees or a ratio of 0.98 counts as
// off, exactly 1 degree does not.
bool Superimposition::Off() const { return std::abs(degrees) > 1.0 || std::abs(sizeRatio - 1.0) > 0.01; }

Superimposition SuperimpositionOf(const TSpecimen& first, const TSpecimen& second) {
    // The least-squares rotation and scale of the second onto the first, both centred.
    const int k = std::min(first.nLM(), second.nLM());
    double fx = 0.0, fy = 0.0, sx = 0.0, sy = 0.0;
    for (int i = 0; i < k; ++i) {
        // Dividing inside the loop means that with no landmarks no division by zero takes place.
        fx += first.xy()->data()[i].x / k, fy += first.xy()->data()[i].y / k;
        sx += second.xy()->data()[i].x / k, sy += second.xy()->data()[i].y / k;
    }
    double a = 0.0, b = 0.0, ff = 0.0, ss = 0.0;
    for (int i = 0; i < k; ++i) {
        const double px = first.xy()->data()[i].x - fx, py = first.xy()->data()[i].y - fy;
        const double qx = second.xy()->data()[i].x - sx, qy = second.xy()->data()[i].y - sy;
        // With the points as complex numbers, a and b are the real and imaginary parts of the sum
        // of p times the conjugate of q, whose argument is the best rotation of the second form
        // onto the first. For p = (0, 1) and q = (1, 0), a = 0 and b = 1, which gives 90 degrees.
        a += px * qx + py * qy;
        b += py * qx - px * qy;
        ff += px * px + py * py;
        ss += qx * qx + qy * qy;
    }
    Superimposition out;
    out.degrees = std::atan2(b, a) * 180.0 / kPi;
    // Second over first: a second form twice as large has ss / ff = 4 and a ratio of 2. When the
    // first form has no extent the ratio is left at 1.
    out.sizeRatio = ff > 0.0 ? std::sqrt(ss / ff) : 1.0;
    return out;
}

std::string ExaggerationWarning(const TSpecimen& first, const TSpecimen& second, double factor) {
    // A factor of exactly 1 magnifies nothing, so even forms far from superimposed need no
    // warning.
    if (factor == 1.0) return {};
    const Superimposition sup = SuperimpositionOf(first, second);
    if (!sup.Off()) return {};
    // The size is given as a signed percentage: a ratio of 1.05 prints 5.0 %, and 0.9 prints -10.0
    // %.
    return Format("The two forms differ by %.1f degrees in orientation and %.1f %% in size: exaggerated %g times, the "
                  "figure magnifies that rotation and scaling too. Superimposed forms (group means, aligned specimens) "
                  "show the shape difference alone.",
                  sup.degrees, 100.0 * (sup.sizeRatio - 1.0), factor);
}

FormSpline SplineBetweenForms(std::shared_ptr<const TSpecimen> first, std::shared_ptr<const TSpecimen> second,
                              double factor) {
    FormSpline out;
    // The first form is analysed as a reference of its own, in a local, so the session's reference
    // and spline are left alone.
    const ReferenceAnalysis ref = ProcessNewReference(*first, NoProgress());
    // Energy and distance describe the two forms as given; factor enters only in the spline to the
    // exaggerated target.
    out.energy = BendingEnergy(*first, *second, *ref.RefLinvMx);
    // Normalize alters its specimen, and the originals are still needed for the spline and the
    // result, so the distance is taken on copies.
    std::unique_ptr<TSpecimen> a, b;
    first->CopyTo(a);
    second->CopyTo(b);
    a->Normalize();
    b->Normalize();
    out.distance = ProcrustesDistance(*a, *b).d;
    ExaggeratedSpline e =
        SplineToExaggeratedTarget(*first, *second, factor, ref.RefLmx.get(), ref.RefLindx.get(), NoProgress());
    out.warning = ExaggerationWarning(*first, *second, factor);
    out.target = std::move(e.target);
    out.coefs = std::move(e.coefs);
    // The pointers are moved last because the calls above still read both forms. The first is
    // returned with the coefficients as it is their base.
    out.first = std::move(first);
    out.second = std::move(second);
    return out;
}

}  // namespace vek
