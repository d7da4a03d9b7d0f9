#include "PlotOptionsFile.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <filesystem>
#include <map>
#include <set>

#include "core/Format.h"
#include "core/TextUtil.h"
#include "io/IniText.h"

namespace vek {

namespace {

// Long values (a whole line of a wrong file) are cut in messages.
constexpr std::size_t kShownValue = 60;

std::string cut(std::string_view text) {
    if (text.size() <= kShownValue) return std::string(text);
    return std::string(text.substr(0, kShownValue)) + "...";
}

std::string shown(std::string_view text) { return "\"" + cut(text) + "\""; }

bool hexDigit(char c) { return std::isxdigit(static_cast<unsigned char>(c)) != 0; }

int hexByte(std::string_view two) { return std::stoi(std::string(two), nullptr, 16); }

std::string rangeText(const PlotOptionKey& key) {
    switch (key.type) {
        case PlotKeyType::Colour: return "#000000..#FFFFFF (0..16777215)";
        case PlotKeyType::PenStyle: return "0..4 (Solid, Dash, Dot, DashDot, DashDotDot)";
        case PlotKeyType::Decimal: return PlotKeyValueText(key, key.min) + ".." + PlotKeyValueText(key, key.max);
        default: return std::to_string(static_cast<int>(key.min)) + ".." + std::to_string(static_cast<int>(key.max));
    }
}

const char* typeHint(PlotKeyType type) {
    switch (type) {
        case PlotKeyType::Int: return "a whole number";
        case PlotKeyType::Colour: return "a colour: #RRGGBB, or a whole number with red in the low byte";
        case PlotKeyType::PenStyle: return "a pen style: 0..4 or Solid, Dash, Dot, DashDot, DashDotDot";
        case PlotKeyType::Bool: return "True or False (also Yes/No, 1/0)";
        case PlotKeyType::Decimal: return "a decimal number";
    }
    return "";
}

std::size_t editDistance(std::string_view a, std::string_view b) {
    std::vector<std::size_t> row(b.size() + 1);
    for (std::size_t j = 0; j <= b.size(); ++j) row[j] = j;
    for (std::size_t i = 1; i <= a.size(); ++i) {
        std::size_t diagonal = row[0];
        row[0] = i;
        for (std::size_t j = 1; j <= b.size(); ++j) {
            const std::size_t up = row[j];
            const bool same = std::toupper(static_cast<unsigned char>(a[i - 1])) ==
                              std::toupper(static_cast<unsigned char>(b[j - 1]));
            row[j] = std::min({row[j] + 1, row[j - 1] + 1, diagonal + (same ? 0 : 1)});
            diagonal = up;
        }
    }
    return row[b.size()];
}

std::string didYouMean(std::string_view name, const std::vector<std::string>& names, const char* open,
                       const char* close) {
    const std::string nearest = NearestName(name, names);
    if (!nearest.empty()) return std::string("; did you mean ") + open + nearest + close + "?";
    std::string list;
    for (const std::string& n : names) list += (list.empty() ? "" : ", ") + std::string(open) + n + close;
    return "; known: " + list;
}

TOptions& recordOf(PlotOptionsSet& set, std::size_t section) {
    switch (section) {
        case 0: return set.PlotSpecimensOp;
        case 1: return set.PlotSplineOp;
        case 2: return set.PlotPrinWarpsOp;
        default: return set.PlotPartialWarpsOp;
    }
}

}  // namespace

std::string NearestName(std::string_view name, const std::vector<std::string>& names) {
    // Beyond this the name is no slip of a known one (and the work stays small).
    if (name.size() > 40) return {};
    std::string best;
    std::size_t bestDistance = 0;
    for (const std::string& n : names) {
        const std::size_t d = editDistance(name, n);
        if (best.empty() || d < bestDistance) {
            best = n;
            bestDistance = d;
        }
    }
    const std::size_t allowed = std::max<std::size_t>(2, std::min(name.size(), best.size()) / 3);
    return bestDistance <= allowed ? best : std::string();
}

bool ParsePlotOptionValue(const PlotOptionKey& key, std::string_view text, double& value) {
    long long n = 0;
    switch (key.type) {
        case PlotKeyType::Colour:
            if (text.size() == 7 && text[0] == '#' && std::all_of(text.begin() + 1, text.end(), hexDigit)) {
                // #RRGGBB is read left to right; the stored value has red in the low byte.
                value = hexByte(text.substr(1, 2)) | (hexByte(text.substr(3, 2)) << 8) | (hexByte(text.substr(5, 2)) << 16);
                return true;
            }
            [[fallthrough]];
        case PlotKeyType::Int:
            if (!TryParseInt(text, n)) return false;
            value = static_cast<double>(n);
            return true;
        case PlotKeyType::PenStyle:
            for (std::size_t i = 0; i < PenStyleNames.size(); ++i)
                if (UpperCase(text) == UpperCase(PenStyleNames[i])) {
                    value = PenStyles[i];
                    return true;
                }
            if (!TryParseInt(text, n)) return false;
            value = static_cast<double>(n);
            return true;
        case PlotKeyType::Bool: {
            const std::string u = UpperCase(text);
            if (u == "TRUE" || u == "YES" || u == "1") value = 1;
            else if (u == "FALSE" || u == "NO" || u == "0") value = 0;
            else return false;
            return true;
        }
        case PlotKeyType::Decimal:
            return (TryParseReal(text, value, '.') || TryParseReal(text, value, ',')) && std::isfinite(value);
    }
    return false;
}

std::string ReadPlotOptionsFile(const std::string& fileName, PlotOptionsSet& options,
                                std::vector<std::string>& warnings) {
    namespace fs = std::filesystem;
    const std::string file = "Plot options file " + fileName;
    std::error_code ec;
    const fs::file_status status = fs::status(fileName, ec);
    if (!fs::exists(status)) return "Plot options file not found: " + fileName;
    if (fs::is_directory(status)) return file + " is a folder, not a file";
    if (!fs::is_regular_file(status)) return file + " is not a regular file";

    IniText ini;
    try {
        ini = IniText::FromFile(fileName);
    } catch (const std::exception& e) {
        return "Cannot read the plot options file " + fileName + ": " + e.what();
    }
    const std::string notOptions = "; is this a plot options file? It holds [PlotSpecimensOp], [PlotSplineOp], "
                                   "[PlotPrinWarpsOp] or [PlotPartialWarpsOp] sections of key=value lines";
    if (!ini.StrayLines().empty()) {
        const IniText::StrayLine& s = ini.StrayLines().front();
        const std::string where = file + ", line " + std::to_string(s.line) + ": ";
        if (s.entryOutsideSection) return where + shown(s.text) + " comes before any [section]" + notOptions;
        return where + shown(s.text) + " is neither a [section], a key=value line nor a comment" + notOptions;
    }

    std::vector<std::string> sectionNames(PlotOptionSections.begin(), PlotOptionSections.end());
    // A file of thousands of repeats needs a few warnings, not thousands.
    constexpr std::size_t kWarningsShown = 10;
    std::size_t moreWarnings = 0;
    auto warn = [&](std::string text) {
        if (warnings.size() < kWarningsShown) warnings.push_back(std::move(text));
        else ++moreWarnings;
    };
    PlotOptionsSet result = options;
    std::map<std::size_t, int> firstLineOf;       // section index -> line of its first header
    std::set<std::pair<std::size_t, std::string>> seen;  // keys already set, first value counts
    for (const IniText::Section& section : ini.Sections()) {
        const std::string at = file + ", line " + std::to_string(section.line) + ": ";
        const auto found = std::find_if(sectionNames.begin(), sectionNames.end(),
                                        [&](const std::string& n) { return UpperCase(n) == UpperCase(section.name); });
        if (found == sectionNames.end())
            return at + "unknown section [" + cut(section.name) + "]" + didYouMean(section.name, sectionNames, "[", "]");
        const std::size_t index = static_cast<std::size_t>(found - sectionNames.begin());
        const std::string& sectionName = *found;
        if (auto [it, fresh] = firstLineOf.try_emplace(index, section.line); !fresh)
            warn(at + "section [" + sectionName + "] again (first at line " + std::to_string(it->second) +
                               "); a key's first value counts");

        std::vector<std::string> keyNames;
        for (const PlotOptionKey* k : PlotOptionKeysOf(sectionName)) keyNames.emplace_back(k->name);
        const bool grid = IsGridSection(sectionName);
        TOptions& record = recordOf(result, index);
        for (const IniText::Entry& e : section.entries) {
            const std::string where = file + ", line " + std::to_string(e.line) + ", section [" + sectionName + "]: ";
            const PlotOptionKey* key = FindPlotOptionKey(e.key, grid);
            if (!key) {
                if (FindPlotOptionKey(e.key, true))
                    return where + "key " + shown(e.key) + " belongs to the grid sections, not to [" + sectionName + "]";
                return file + ", line " + std::to_string(e.line) + ": unknown key " + shown(e.key) + " in section [" +
                       sectionName + "]" + didYouMean(e.key, keyNames, "\"", "\"");
            }
            double value = 0;
            if (!ParsePlotOptionValue(*key, e.value, value))
                return where + key->name + " = " + shown(e.value) + " is not " + typeHint(key->type);
            if (value < key->min || value > key->max)
                return where + key->name + " = " + shown(e.value) + " is outside " + rangeText(*key);
            if (!seen.emplace(index, key->name).second) {
                warn(where + key->name + " is given again; its first value counts");
                continue;
            }
            key->set(record, value);
        }
    }
    if (moreWarnings > 0) warnings.push_back(file + ": " + std::to_string(moreWarnings) + " more such warnings");
    options = result;
    return {};
}

}  // namespace vek
