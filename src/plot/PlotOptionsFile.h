#pragma once
// A plot options file given to the command-line tool. Unlike the desktop's
// own settings, which are taken as they are (and clamped), such a file is
// checked whole before any work: an unknown section or key, a value of the
// wrong type or out of range, or a file that is no INI text at all is
// refused with its file, line, section and key.
#include <string>
#include <string_view>
#include <vector>

#include "PlotOptionKeys.h"
#include "PlotOptions.h"

namespace vek {

// Reads fileName once and sets, key by key, the fields it names in options
// (the others keep their values). Returns the error, or an empty text; on an
// error options is unchanged. Warnings (a section given twice, a key given
// twice) go to warnings.
std::string ReadPlotOptionsFile(const std::string& fileName, PlotOptionsSet& options,
                                std::vector<std::string>& warnings);

// One value as its key's type: integers; colours as stored (decimal, red in
// the low byte) or as #RRGGBB; pen styles as 0..4 or by name; booleans as
// True/False, Yes/No or 1/0; decimals with a full stop or a comma. False for
// a text of another type; the range is not checked.
bool ParsePlotOptionValue(const PlotOptionKey& key, std::string_view text, double& value);

// What a value of the type is, for messages: "a whole number", "a colour: ...".
const char* PlotKeyTypeHint(PlotKeyType type);

// The nearest of names to name (without regard to case), or an empty text
// when none is close enough to be a likely typing slip.
std::string NearestName(std::string_view name, const std::vector<std::string>& names);

}  // namespace vek
