#pragma once
// The statistics of the workspace: the specimens' variables, the linear
// model of the shape variables of the pooled superimposition (Procrustes
// ANOVA and regression with residual randomization, pairwise tests,
// disparities), the group means, the allometry, and the spline between two
// group means. Commands the Statistics window and vekwarp-cli run.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "AnalysisOptions.h"
#include "SessionState.h"
#include "SessionUi.h"
#include "Variables.h"
#include "analysis/LinearModel.h"

namespace vek {

// Reads the table (or makes the factor from the IDs), chooses the group
// factor (empty: the first factor), reports it and stores it in
// s.Variables. Needs data; raises with the reason, changing nothing.
void LoadVariablesTable(SessionState& s, const std::string& fileName, const std::string& group, SessionUi& ui);
void LoadVariablesFromIds(SessionState& s, const std::string& pattern, const std::string& group, SessionUi& ui);
// Makes the factor of that name the group of the loaded variables; raises,
// listing the factors, changing nothing; reports the choice.
void SelectGroup(SessionState& s, const std::string& name, SessionUi& ui);

struct StatisticsRequest {
    std::string formula;  // "shape ~ TERMS"; empty: shape ~ the group factor
    SsType ssType = SsType::I;
    int permutations = 999;
    std::optional<std::uint64_t> seed;  // unset: the number of permutations
    bool pairwise = false;
    bool disparity = false;
};

// The formula a request runs: its own, or shape ~ the group factor.
// Raises when it has none and there is no group factor.
std::string FormulaOf(const SessionState& s, const StatisticsRequest& request);

// The names a model may use: the table's columns, size and log(size).
std::vector<std::string> ModelVariableNames(const SessionState& s);
// The reason a formula cannot run (it names no column, it is no formula),
// or nothing: the check before any work.
std::optional<std::string> CheckFormula(const SessionState& s, const std::string& formula);

// Fits the model with its randomization on the worker (progress and
// Cancel through ui), reports it, stores it in s.data.Statistics and
// returns it. Needs consensus mode; raises with the reason, changing nothing.
std::shared_ptr<const LinearModelResult> RunStatistics(SessionState& s, const AnalysisOptions& options,
                                                       const StatisticsRequest& request, SessionUi& ui);

// The mean of each group of the aligned specimens (consensus mode with a
// group factor); raises with the reason otherwise.
std::vector<std::shared_ptr<const TSpecimen>> GroupMeansOf(const SessionState& s, const AnalysisOptions& options);

// Shape against size: each specimen's regression score of the shape
// variables on log centroid size, (Y - mean) . b / |b| for the slope b, and
// the shapes the regression predicts at the smallest and the largest size,
// with the consensus they are drawn from. Beside them the values the
// model predicts (the model of the statistics run, else shape ~
// log(size)): its fitted shapes scored the same way, a line per
// combination of the levels of the model's factors.
struct Allometry {
    std::vector<double> logSize, scores;
    std::vector<std::string> groups;  // each specimen's group; empty without a factor
    std::shared_ptr<const TSpecimen> consensus, small, large;
    std::string formula;
    std::vector<double> predicted;
    std::vector<int> cell;       // each specimen's line, 0-based
    std::vector<int> cellGroup;  // each line's level of the group factor; -1 when the model has none
};
Allometry ComputeAllometry(const SessionState& s, const AnalysisOptions& options);

// How far two forms are from superimposed: the rotation of the second onto
// the first (degrees) and the ratio of their centroid sizes.
struct Superimposition {
    double degrees = 0.0;
    double sizeRatio = 1.0;
    bool Off() const;  // more than a degree, or more than 1 %
};
Superimposition SuperimpositionOf(const TSpecimen& first, const TSpecimen& second);
// The line the message, the report and the caption get when an exaggerated
// spline magnifies a rotation or a scaling too; empty when it does not.
std::string ExaggerationWarning(const TSpecimen& first, const TSpecimen& second, double factor);

// The spline from one form to another, exaggerated by factor: both forms,
// the exaggerated target and its coefficients (base: first), the bending
// energy and the Procrustes distance of the forms themselves.
struct FormSpline {
    std::shared_ptr<const TSpecimen> first, second, target;
    std::shared_ptr<const Txy> coefs;
    double energy = 0.0, distance = 0.0;
    std::string warning;  // ExaggerationWarning
};
FormSpline SplineBetweenForms(std::shared_ptr<const TSpecimen> first, std::shared_ptr<const TSpecimen> second,
                              double factor);

}  // namespace vek
