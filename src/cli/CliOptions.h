#pragma once
// The options of vekwarp-cli, parsed and checked before any work starts.
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <QCommandLineOption>
#include <QStringList>

#include "FigureOptions.h"

namespace vek {

struct CliOptions {
    std::string reference;
    std::string data;
    bool list = false;
    bool computeReference = false;
    bool useAligned = false;
    bool applyScale = false;
    std::string links;
    std::string sliders;
    unsigned slideMethod = 2;
    bool distanceMatrices = false;
    std::vector<std::pair<int, int>> splines;
    std::string mapPoints;
    std::string saveMapped;
    std::string saveSlid;
    bool partialWarps = false;
    bool principalWarps = false;
    std::string report;
    std::string saveReference;
    std::string saveDistances;
    std::string saveAngles;
    std::string saveWeights;
    std::string savePrincipalWarps;
    std::string savePrincipalValues;
    std::string exportAligned;
    std::string exportSummary;
    std::string exportDistances;
    std::string exportAngles;
    std::string exportWeights;
    std::string exportPrincipalValues;
    bool relativeWarps = false;
    double alpha = 0.0;
    std::string exportRwScores;
    std::string exportRwVariance;
    std::string exportRwLoadings;
    std::optional<char> decimalSeparator;
    FigureOptions figures;
    std::optional<int> threads;  // unset: the cores the process may use
};

struct ParsedCli {
    enum class Outcome { Run, Help, Version, Man, UsageError } outcome = Outcome::Run;
    CliOptions options;
    std::string text;  // help text, or the usage error
};

ParsedCli ParseCli(const QStringList& arguments);

// The help text's parts: what the program does, the examples (commands
// indented by four spaces) and the exit statuses.
struct CliHelpText {
    const char* about;
    const char* examples;
    const char* exitStatus;
};
CliHelpText CliHelp();
// Every option the parser knows, in the order of --help (the hidden --man too).
std::vector<QCommandLineOption> CliCommandLineOptions();

// Every file the options ask to write (the report too, unless it goes to
// standard output).
std::vector<std::string> OutputFiles(const CliOptions& options);

// The checks that need the data file: a --spline form beyond its specimens.
// Returns the usage error, or nothing when the forms exist (or the file
// cannot be counted, which the run itself then reports).
std::optional<std::string> CheckFormsAgainstData(const CliOptions& options);

}  // namespace vek
