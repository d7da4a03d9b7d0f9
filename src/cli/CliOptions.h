#pragma once
// The options of vekwarp-cli, parsed and checked before any work starts.
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <QStringList>

namespace vek {

struct CliOptions {
    std::string reference;
    std::string data;
    bool list = false;
    bool computeReference = false;
    bool useAligned = false;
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
    std::optional<char> decimalSeparator;
};

struct ParsedCli {
    enum class Outcome { Run, Help, Version, UsageError } outcome = Outcome::Run;
    CliOptions options;
    std::string text;  // help text, or the usage error
};

ParsedCli ParseCli(const QStringList& arguments);

}  // namespace vek
