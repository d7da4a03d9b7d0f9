#pragma once
// TPS landmark files (.tps), as digitizing programs and R write them: the
// landmark grammar with keys in any case and blanks around "=", "NA" for a
// coordinate not measured, CURVES=/POINTS= blocks, IMAGE=, ID=, SCALE=.
#include <memory>
#include <optional>
#include <string>

#include "core/Progress.h"
#include "core/Specimen.h"

namespace vek {

class TextReader;

// As ReadLandmarkFile (io/LandmarkReader.h) in the TPS grammar.
bool ReadTpsFile(TextReader& f, std::unique_ptr<TSpecimen>& specimen, ProgressSpan progress);
bool ReadTpsFile(TextReader& f, std::unique_ptr<TdataList>& list, ProgressSpan progress);
// The LM= and LM3= records of the file, blanks around "=" allowed.
std::optional<int> CountTpsRecords(TextReader& f);

// One record per specimen: LM= (LM3=), the coordinates (NA where missing),
// CURVES= with a POINTS= block per curve, IMAGE=, ID=, SCALE= where the
// specimen has them, COMMENT= and VARIABLES= when not empty. Numbers with the
// decimal separator, each the shortest text that reads back the same.
void WriteTpsFile(const TdataList& list, const std::string& fileName);
// One record: LM=, the points, ID=comment.
void WriteTpsForm(const Txy& points, const std::string& fileName, const std::string& comment);

}  // namespace vek
