#pragma once
// Numbers of the form files other programs read: the shortest text that
// reads back to the same double, with the program's decimal separator, and
// "NA" for a coordinate not measured.
#include <charconv>
#include <cmath>
#include <string>

#include "core/Format.h"

namespace vek {

inline void AppendRoundTrip(std::string& out, double v, char separator) {
    if (std::isnan(v)) {
        out += "NA";
        return;
    }
    char buffer[32];
    const auto end = std::to_chars(buffer, buffer + sizeof buffer, v).ptr;
    for (char* c = buffer; c != end; ++c) out.push_back(*c == '.' ? separator : *c);
}

inline void AppendRoundTrip(std::string& out, double v) { AppendRoundTrip(out, v, DecimalSeparator()); }

}  // namespace vek
