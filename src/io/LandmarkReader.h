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

// The grammar of the file: the program's own, or TPS as digitizing programs
// and R write it (blanks around "=", "NA" for a missing coordinate, IDs and
// image names trimmed, a SCALE= without a value refused).
enum class LandmarkDialect { Vek, Tps };
bool ReadLandmarkFile(TextReader& f, std::unique_ptr<TSpecimen>& specimen, ProgressSpan progress,
                      LandmarkDialect dialect);
bool ReadLandmarkFile(TextReader& f, std::unique_ptr<TdataList>& list, ProgressSpan progress, LandmarkDialect dialect);

}  // namespace vek
