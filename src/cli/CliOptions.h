#pragma once
// The options of vekwarp-cli, parsed and checked before any work starts.
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <QCommandLineOption>
#include <QStringList>

#include "FigureOptions.h"
#include "analysis/Consensus.h"
#include "io/FileFormats.h"

namespace vek {

struct SessionState;

// Arguments are bytes, not text: a file name that is not UTF-8 must reach the
// file system as it was given. The program's arguments come in with one
// character per byte (Latin-1) and values go back to bytes the same way.
QString ArgumentFromBytes(std::string_view bytes);
std::string ArgumentBytes(const QString& argument);

struct CliOptions {
    std::string reference;
    std::string data;
    bool list = false;
    bool computeReference = false;
    bool useAligned = false;
    ConsensusStop consensusStop = ConsensusStop::Converged;
    bool applyScale = false;
    std::string links;
    std::string sliders;
    unsigned slideMethod = 2;
    bool distanceMatrices = false;
    std::vector<std::pair<int, int>> splines;
    std::string mapPoints;
    std::string saveMapped;
    bool partialWarps = false;
    bool principalWarps = false;
    std::string report;
    bool relativeWarps = false;
    double alpha = 0.0;
    // The specimens' variables and the statistics.
    std::string groups;        // a table file
    std::string groupsFromId;  // a regular expression with a capture group
    std::string group;         // the factor of the groups; empty: the first
    std::string model;         // "shape ~ TERMS"; empty: shape ~ the group factor
    int ssType = 1;            // 1, 2 or 3
    int permutations = 999;
    std::optional<std::uint64_t> seed;  // unset: the number of permutations
    bool pairwise = false;
    // Splines between group means: --spline mean:A:mean:B.
    std::vector<std::pair<std::string, std::string>> meanSplines;
    bool HasGroups() const { return !groups.empty() || !groupsFromId.empty(); }
    // A linear model runs: --model, --pairwise or --export-disparity.
    bool Statistics() const { return !model.empty() || pairwise || given.count("export-disparity") > 0; }
    std::optional<char> decimalSeparator;
    FigureOptions figures;
    std::optional<int> threads;  // unset: the cores the process may use
    bool curvesAsSemilandmarks = false;
    std::vector<int> resampleCurves;
    bool negativeMissing = false;
    bool estimateMissing = false;
    std::string referenceId = "consensus";

    // Every value as given, by option name: the file checks read it.
    std::map<std::string, std::vector<std::string>> given;
};

// What another option must hold for an option to make sense: its name as
// the message shows it ("--distance-matrices", "a --spline") and the test.
struct CliRequirement {
    const char* what;
    bool (*met)(const CliOptions&);
};

// One declaration per option: everything the parser, --help, the manual
// page, the checks of outputs and the clash check know of it.
struct CliOption {
    enum class Role {
        Switch,  // no value
        Input,   // a file read
        Output,  // a file written
        Value,   // anything else
    };
    // The files an output writes: the format table's formats of a use, one
    // format's layout only, the figure formats, or any name.
    struct Files {
        std::optional<FileUse> use;
        const char* onlyFormat = nullptr;
        bool figures = false;
    };

    const char* name;
    const char* valueName = nullptr;  // none: a switch
    // The help text; "{formats}" stands for the extensions an output allows
    // and "{range}" for the range of its number.
    const char* help = "";
    Role role = Role::Switch;
    Files files = {};
    std::optional<NumberRange> range = {};  // a number, checked against it
    std::vector<const char*> choices = {};  // one of these words, any case
    // The refusal of a value that neither the range nor the choices cover:
    // "--NAME takes " + takes.
    const char* takes = nullptr;
    // Stores an accepted value (the switch's value is empty); returns the
    // usage error, or an empty text. Numbers come as the checked number's
    // text, choices as the choice in lower case.
    std::function<std::string(CliOptions&, const QString&)> store = {};
    bool repeatable = false;
    bool needsData = false;
    // Another option this one needs; the options of one group that need the
    // same are named together in one message.
    const CliRequirement* needs = nullptr;
    const char* needsGroup = nullptr;
    // An option this one cannot go with, and why (empty: "... exclude each other").
    const char* excludes = nullptr;
    const char* excludesWhy = nullptr;
    // An output written from the results once the analyses are done, in
    // table order; raises when the run has no such result.
    std::function<void(const SessionState&, const std::string& file)> write = {};
};

// Every option, in the order of --help.
const std::vector<CliOption>& CliOptionTable();

// Adds an option at the end of the table while it lives, for tests that
// show a new option reaching the help, the manual page and the checks.
class ScopedCliOptionForTesting {
public:
    explicit ScopedCliOptionForTesting(CliOption option);
    ~ScopedCliOptionForTesting();
    ScopedCliOptionForTesting(const ScopedCliOptionForTesting&) = delete;
    ScopedCliOptionForTesting& operator=(const ScopedCliOptionForTesting&) = delete;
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
