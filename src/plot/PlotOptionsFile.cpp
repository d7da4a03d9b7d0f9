/*
 * Reads a plot options file into the four option records, all or nothing. ReadPlotOptionsFile
 * checks the path, then takes the lines in file order: a header picks the current section, and an
 * entry is looked up in the key table, parsed, range-checked and set in a copy of the caller's
 * records. The first fault ends the pass and comes back as the message, while repeated sections
 * and keys only give warnings. The copy replaces the caller's records at the very end, and an
 * empty string means success. The value parser and type hints also serve the loading of the
 * settings file, so both accept the same spellings.
 */
#include "PlotOptionsFile.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <filesystem>
#include <array>
#include <span>

#include "core/Format.h"
#include "core/TextUtil.h"
#include "io/IniText.h"

namespace vek {

namespace {

// Long values (a whole line of a wrong file) are cut in messages.
constexpr std::size_t kShownValue = 60;

// Control characters (a binary file given by mistake) show as "?".
std::string cut(std::string_view text) {
    // A text of 61 characters shows its first 60 and then three dots; one of exactly 60 is shown
    // whole.
    std::string shown(text.substr(0, kShownValue));
    for (char& c : shown)
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) c = '?';
    return text.size() <= kShownValue ? shown : shown + "...";
}

std::string shown(std::string_view text) { return "\"" + cut(text) + "\""; }

// A whole number too large for an int: out of every range, not of another type.
bool hugeWholeNumber(std::string_view text, double& value) {
    // Asked once TryParseInt has refused the text. The huge result lies outside each key's range,
    // so the caller can report a range fault instead of telling the user that a row of digits is
    // not a whole number.
    const bool negative = !text.empty() && text.front() == '-';
    if (!text.empty() && (text.front() == '-' || text.front() == '+')) text.remove_prefix(1);
    // all_of is true for an empty text, so a lone sign has to be refused separately.
    if (text.empty() || !std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; }))
        return false;
    value = negative ? -1e300 : 1e300;
    return true;
}

bool hexDigit(char c) { return std::isxdigit(static_cast<unsigned char>(c)) != 0; }

// stoi throws on text without hex digits, so the caller checks all six digits first.
int hexByte(std::string_view two) { return std::stoi(std::string(two), nullptr, 16); }

// The colour and pen style texts are fixed and must be kept in step with the table's bounds; the
// others are built from the row, as 1..9 for GridWidth.
std::string rangeText(const PlotOptionKey& key) {
    switch (key.type) {
        case PlotKeyType::Colour: return "#000000..#FFFFFF (0..16777215)";
        case PlotKeyType::PenStyle: return "0..4 (Solid, Dash, Dot, DashDot, DashDotDot)";
        case PlotKeyType::Decimal: return PlotKeyValueText(key, key.min) + ".." + PlotKeyValueText(key, key.max);
        default: return std::to_string(static_cast<int>(key.min)) + ".." + std::to_string(static_cast<int>(key.max));
    }
}

}  // namespace

// Worded to follow "is not" in a message, as in: nX = "ten" is not a whole number.
const char* PlotKeyTypeHint(PlotKeyType type) {
    switch (type) {
        case PlotKeyType::Int: return "a whole number";
        case PlotKeyType::Colour: return "a colour: #RRGGBB, or a whole number with red in the low byte";
        case PlotKeyType::PenStyle: return "a pen style: 0..4 or Solid, Dash, Dot, DashDot, DashDotDot";
        case PlotKeyType::Bool: return "True or False (also Yes/No, 1/0)";
        case PlotKeyType::Decimal: return "a decimal number";
    }
    return "";
}

namespace {

// Counts the single-letter insertions, removals and replacements that turn a into b, ignoring
// case: "Radus" is 1 away from "Radius". One row is enough: after pass i, row[j] is the distance
// between the first i letters of a and the first j of b.
std::size_t editDistance(std::string_view a, std::string_view b) {
    std::vector<std::size_t> row(b.size() + 1);
    for (std::size_t j = 0; j <= b.size(); ++j) row[j] = j;
    for (std::size_t i = 1; i <= a.size(); ++i) {
        std::size_t diagonal = row[0];
        row[0] = i;
        for (std::size_t j = 1; j <= b.size(); ++j) {
            // Saved before it is overwritten, because it is the diagonal of the next column.
            const std::size_t up = row[j];
            const bool same = std::toupper(static_cast<unsigned char>(a[i - 1])) ==
                              std::toupper(static_cast<unsigned char>(b[j - 1]));
            row[j] = std::min({row[j] + 1, row[j - 1] + 1, diagonal + (same ? 0 : 1)});
            diagonal = up;
        }
    }
    return row[b.size()];
}

// Offers the nearest name, or the full list when none is near: [PlotSplinOp] gives "; did you mean
// [PlotSplineOp]?".
std::string didYouMean(std::string_view name, const std::vector<std::string>& names, const char* open,
                       const char* close) {
    const std::string nearest = NearestName(name, names);
    if (!nearest.empty()) return std::string("; did you mean ") + open + nearest + close + "?";
    std::string list;
    for (const std::string& n : names) list += (list.empty() ? "" : ", ") + std::string(open) + n + close;
    return "; known: " + list;
}

// The cases follow the order of PlotOptionSections, and default stands for index 3; a change to
// that order must be made here too, or values land in another section's record.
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
        // The strict comparison keeps the earlier name on a tie.
        if (best.empty() || d < bestDistance) {
            best = n;
            bestDistance = d;
        }
    }
    // Two edits are allowed for short names, a third of the shorter length for longer ones.
    // "GridStlye" is 2 edits from "GridStyle" and 9 / 3 = 3 are allowed, so it is suggested. With
    // no names at all the result is empty.
    const std::size_t allowed = std::max<std::size_t>(2, std::min(name.size(), best.size()) / 3);
    return bestDistance <= allowed ? best : std::string();
}

// Checks the type but not the range: the file reader refuses a value out of range, while the
// settings loader clamps it afterwards. Use value only when the result is true.
bool ParsePlotOptionValue(const PlotOptionKey& key, std::string_view text, double& value) {
    long long n = 0;
    switch (key.type) {
        case PlotKeyType::Colour:
            // "#FF8000" gives 255 + 128 * 256 + 0 = 33023.
            if (text.size() == 7 && text[0] == '#' && std::all_of(text.begin() + 1, text.end(), hexDigit)) {
                // #RRGGBB is read left to right; the stored value has red in the low byte.
                value = hexByte(text.substr(1, 2)) | (hexByte(text.substr(3, 2)) << 8) | (hexByte(text.substr(5, 2)) << 16);
                return true;
            }
            [[fallthrough]];
        case PlotKeyType::Int:
            if (!TryParseInt(text, n)) return hugeWholeNumber(text, value);
            value = static_cast<double>(n);
            return true;
        case PlotKeyType::PenStyle:
            // PenStyleNames and PenStyles run in parallel, so a name's position picks its number.
            for (std::size_t i = 0; i < PenStyleNames.size(); ++i)
                if (text.size() == std::string_view(PenStyleNames[i]).size() &&
                    UpperCase(text) == UpperCase(PenStyleNames[i])) {
                    value = PenStyles[i];
                    return true;
                }
            // A number such as 7 is accepted here and left to the caller's range check.
            if (!TryParseInt(text, n)) return hugeWholeNumber(text, value);
            value = static_cast<double>(n);
            return true;
        case PlotKeyType::Bool: {
            // Other numbers are refused, so "2" is an error even though the setter would take any
            // non-zero value as true.
            const std::string u = UpperCase(text);
            if (u == "TRUE" || u == "YES" || u == "1") value = 1;
            else if (u == "FALSE" || u == "NO" || u == "0") value = 0;
            else return false;
            return true;
        }
        case PlotKeyType::Decimal:
            // The full stop is tried before the comma. The finite test matters to the caller: NaN
            // is neither below min nor above max and would pass its range check.
            return (TryParseReal(text, value, '.') || TryParseReal(text, value, ',')) && std::isfinite(value);
    }
    return false;
}

// On any error options is left as it was, but warnings may already have gained entries from the
// lines before the fault.
std::string ReadPlotOptionsFile(const std::string& fileName, PlotOptionsSet& options,
                                std::vector<std::string>& warnings) {
    namespace fs = std::filesystem;
    const std::string file = "Plot options file " + fileName;
    std::error_code ec;
    // This form reports a failed look-up through ec instead of throwing, and the one status serves
    // the three tests below.
    const fs::file_status status = fs::status(fileName, ec);
    if (!fs::exists(status)) return "Plot options file not found: " + fileName;
    // Tested before the regular-file check, which would also refuse a folder but with a vaguer
    // message.
    if (fs::is_directory(status)) return file + " is a folder, not a file";
    if (!fs::is_regular_file(status)) return file + " is not a regular file";

    const std::string notOptions = "; is this a plot options file? It holds [PlotSpecimensOp], [PlotSplineOp], "
                                   "[PlotPrinWarpsOp] or [PlotPartialWarpsOp] sections of key=value lines";
    std::vector<std::string> sectionNames(PlotOptionSections.begin(), PlotOptionSections.end());
    // A file of thousands of repeats needs a few warnings, not thousands;
    // their texts are made only for the ones shown.
    constexpr std::size_t kWarningsShown = 10;
    std::size_t moreWarnings = 0;
    // Takes a function that makes the text, so repeats beyond the limit cost no string building.
    // Entries the caller already had in warnings count towards the limit.
    auto warn = [&](const auto& text) {
        if (warnings.size() < kWarningsShown) warnings.push_back(text());
        else ++moreWarnings;
    };
    const std::span<const PlotOptionKey> table = PlotOptionKeys();
    // Starts from the caller's records, so keys the file does not mention keep their present
    // values.
    PlotOptionsSet result = options;
    std::array<int, PlotOptionSections.size()> firstLineOf{};  // line of a section's first header, 0 none
    // Keys already set, by section and table position: the first value counts.
    std::vector<std::vector<bool>> seen(PlotOptionSections.size(), std::vector<bool>(table.size()));
    std::size_t index = PlotOptionSections.size();  // the current section; none before the first
    std::string error;

    // One pass in file order; the first fault ends it.
    const auto visit = [&](int lineNo, const IniLine& line) -> bool {
        const auto at = [&] { return file + ", line " + std::to_string(lineNo) + ": "; };
        if (line.kind == IniLine::Kind::Stray || (line.kind == IniLine::Kind::Entry && index == PlotOptionSections.size())) {
            const std::string text = line.kind == IniLine::Kind::Entry
                                         ? std::string(line.name) + "=" + std::string(line.value)
                                         : std::string(line.name);
            error = at() + shown(text) +
                    (line.kind == IniLine::Kind::Entry ? " comes before any [section]"
                                                       : " is neither a [section], a key=value line nor a comment") +
                    notOptions;
            return false;
        }
        if (line.kind == IniLine::Kind::Section) {
            const std::string upper = UpperCase(line.name);
            const auto found = std::find_if(sectionNames.begin(), sectionNames.end(),
                                            [&](const std::string& n) { return UpperCase(n) == upper; });
            if (found == sectionNames.end()) {
                error = at() + "unknown section [" + cut(line.name) + "]" +
                        didYouMean(line.name, sectionNames, "[", "]");
                return false;
            }
            // Set for a repeated header as well, so its entries go to the same record and meet the
            // same seen flags.
            index = static_cast<std::size_t>(found - sectionNames.begin());
            if (firstLineOf[index] == 0)
                firstLineOf[index] = lineNo;
            else
                warn([&] {
                    return at() + "section [" + sectionNames[index] + "] again (first at line " +
                           std::to_string(firstLineOf[index]) + "); a key's first value counts";
                });
            return true;
        }
        // An entry that gets here has a section, since one before the first header was refused
        // above; index is therefore in range.
        const std::string& sectionName = sectionNames[index];
        const auto where = [&] { return file + ", line " + std::to_string(lineNo) + ", section [" + sectionName + "]: "; };
        const PlotOptionKey* key = FindPlotOptionKey(line.name, IsGridSection(sectionName));
        if (!key) {
            // Looking again with the grid keys allowed separates a real key in the wrong section
            // from a misspelt one.
            if (FindPlotOptionKey(line.name, true)) {
                error = where() + "key " + shown(line.name) + " belongs to the grid sections, not to [" + sectionName + "]";
                return false;
            }
            std::vector<std::string> keyNames;
            // Only keys this section can hold are offered, so the specimens section never suggests
            // a grid key.
            for (const PlotOptionKey* k : PlotOptionKeysOf(sectionName)) keyNames.emplace_back(k->name);
            error = at() + "unknown key " + shown(line.name) + " in section [" + sectionName + "]" +
                    didYouMean(line.name, keyNames, "\"", "\"");
            return false;
        }
        double value = 0;
        if (!ParsePlotOptionValue(*key, line.value, value)) {
            error = where() + key->name + " = " + shown(line.value) + " is not " + PlotKeyTypeHint(key->type);
            return false;
        }
        // Refused, not clamped: GridWidth=12 is an error here, while the same value in the
        // settings file becomes 9.
        if (value < key->min || value > key->max) {
            error = where() + key->name + " = " + shown(line.value) + " is outside " + rangeText(*key);
            return false;
        }
        const auto position = static_cast<std::size_t>(key - table.data());
        // Comes after the type and range checks, so a bad value ends the reading even on a
        // repeated key.
        if (seen[index][position]) {
            warn([&] { return where() + key->name + " is given again; its first value counts"; });
            return true;
        }
        seen[index][position] = true;
        // The look-up admitted grid keys for grid sections only, so a grid setter always meets a
        // TOptionsGrid, as its cast requires.
        key->set(recordOf(result, index), value);
        return true;
    };
    try {
        ScanIniFile(fileName, visit);
    } catch (const std::exception& e) {
        return "Cannot read the plot options file " + fileName + ": " + e.what();
    }
    if (!error.empty()) return error;
    // With an empty list passed in and 25 repeats, ten are listed and an eleventh line tells of 15
    // more.
    if (moreWarnings > 0) warnings.push_back(file + ": " + std::to_string(moreWarnings) + " more such warnings");
    options = result;
    return {};
}

}  // namespace vek
