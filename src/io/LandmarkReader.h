#pragma once
// Reader of landmark (.vek) files.
#include <memory>

#include "core/Progress.h"
#include "core/Specimen.h"

namespace vek {

class TextReader;

// Reference mode: reads the first specimen of the file. Returns false when a
// count is missing; raises on errors. On anything but success specimen is
// left empty. An empty file succeeds with no specimen.
bool ReadLandmarkFile(TextReader& f, std::unique_ptr<TSpecimen>& specimen, ProgressSpan progress);

// Data mode: reads every specimen into a new list (the first is list[0]).
// On anything but success list is left empty.
bool ReadLandmarkFile(TextReader& f, std::unique_ptr<TdataList>& list, ProgressSpan progress);

}  // namespace vek
