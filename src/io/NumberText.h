#pragma once
// Numbers of the form files other programs read: the shortest text that
// reads back to the same double, with the program's decimal separator, and
// "NA" for a coordinate not measured.
#include <charconv>
#include <memory>
#include <cmath>
#include <string>

#include "core/Format.h"
#include "core/Specimen.h"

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

// One form (a consensus) as a list of one specimen, for the writers of lists.
inline std::unique_ptr<TdataList> OneFormList(const Txy& points, const std::string& id) {
    auto one = std::make_unique<TdataList>();
    auto s = std::make_unique<TSpecimen>(points.n(), 2);
    for (int i = 1; i <= points.n(); ++i) s->PutXY(i, points.GetXY(i));
    s->setID(id);
    one->Add(std::move(s));
    return one;
}

}  // namespace vek
