#pragma once
// Every stored key of the four plot option sections in one table: its type,
// the range the option dialogs allow, its default and what it means. The
// records take their defaults from here and load and save their sections
// key by key in its order; the dialogs take their ranges from here, the
// options-file checker its names, types and ranges, the desktop its
// clamping of stored values, and the README's list of keys is tested
// against it.
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "PlotOptions.h"

namespace vek {

enum class PlotKeyType { Int, Colour, PenStyle, Bool, Decimal };

struct PlotOptionKey {
    const char* name;
    PlotKeyType type;
    double min;
    double max;
    double def;
    bool grid;  // only in the grid sections
    const char* meaning;
    double (*get)(const TOptions&);
    void (*set)(TOptions&, double);
};

// The base keys in their stored order, then the grid keys in theirs.
std::span<const PlotOptionKey> PlotOptionKeys();
// The keys a section holds: base keys only for "PlotSpecimensOp".
std::vector<const PlotOptionKey*> PlotOptionKeysOf(std::string_view section);
// The key of that name (without regard to case, as the settings file reads
// names), or nothing; grid keys only when grid.
const PlotOptionKey* FindPlotOptionKey(std::string_view name, bool grid);

// The four sections, specimens first.
inline constexpr std::array<const char*, 4> PlotOptionSections = {"PlotSpecimensOp", "PlotSplineOp", "PlotPrinWarpsOp",
                                                                  "PlotPartialWarpsOp"};
bool IsGridSection(std::string_view section);

const char* PlotKeyTypeName(PlotKeyType type);
// The value as the reader would show it: colours as #RRGGBB, pen styles by
// name, booleans True/False.
std::string PlotKeyValueText(const PlotOptionKey& key, double value);

// Puts every field of the record into its key's range (a hand-edited
// settings file must not ask for a million grid lines).
void ClampToRanges(TOptions& op);
void ClampToRanges(TOptionsGrid& op);

// Field-by-field equality over the table's keys of the record's kind.
bool SameStoredOptions(const TOptions& a, const TOptions& b, bool grid);

}  // namespace vek
