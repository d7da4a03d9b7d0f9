#include "SpecimenListing.h"

#include <algorithm>
#include <cmath>

#include "core/Format.h"

namespace vek {

void ListSpecimens(const std::string& fileName, const TdataList& list, const AddProc& add) {
    int idWidth = 2;
    for (int i = 0; i < list.Count(); ++i) idWidth = std::max(idWidth, static_cast<int>(list[i].ID().size()));
    idWidth = std::min(idWidth, 40);
    add("File: " + fileName);
    add(Format("Specimens: %d", list.Count()));
    add(Format("%6s  %-*s %9s %15s", "#", idWidth, "ID", "Landmarks", "Centroid size"));
    for (int i = 0; i < list.Count(); ++i) {
        const TSpecimen& s = list[i];
        // A size too small for six decimals would read 0.000000, as if the
        // landmarks coincided: such sizes get significant digits instead.
        const double size = s.csize();
        const bool tiny = size != 0.0 && std::abs(size) < 5e-7;
        add(Format(tiny ? "%6d  %-*s %9d %15.6g" : "%6d  %-*s %9d %15.6f", i + 1, idWidth, s.ID(), s.nLM(), size));
    }
}

}  // namespace vek
