#include "SpecimenListing.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "core/Format.h"
#include "core/TextUtil.h"

namespace vek {

void ListSpecimens(const std::string& fileName, const TdataList& list, const AddProc& add) {
    // IDs as they can be shown: a NUL or a terminal's escape in a file never reaches the screen raw.
    std::vector<std::string> ids;
    for (int i = 0; i < list.Count(); ++i) ids.push_back(Printable(list[i].ID()));
    int idWidth = 2;
    for (const std::string& id : ids) idWidth = std::max(idWidth, static_cast<int>(id.size()));
    idWidth = std::min(idWidth, 40);
    add("File: " + Printable(fileName));
    add(Format("Specimens: %d", list.Count()));
    add(Format("%6s  %-*s %9s %15s", "#", idWidth, "ID", "Landmarks", "Centroid size"));
    for (int i = 0; i < list.Count(); ++i) {
        const TSpecimen& s = list[i];
        // A size too small for six decimals would read 0.000000, as if the
        // landmarks coincided: such sizes get significant digits instead.
        const double size = s.csize();
        const bool tiny = size != 0.0 && std::abs(size) < 5e-7;
        add(Format(tiny ? "%6d  %-*s %9d %15.6g" : "%6d  %-*s %9d %15.6f", i + 1, idWidth, ids[static_cast<std::size_t>(i)], s.nLM(), size));
    }
}

}  // namespace vek
