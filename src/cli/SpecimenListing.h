#pragma once
#include <string>

#include "core/Hooks.h"
#include "core/Specimen.h"

namespace vek {

// One line per specimen: number, ID, landmark count and centroid size.
void ListSpecimens(const std::string& fileName, const TdataList& list, const AddProc& add);

}  // namespace vek
