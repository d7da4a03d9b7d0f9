#pragma once
// Tables of specimens as MorphoJ imports them (.csv, .tsv, .txt): one
// specimen per row, an identifier then x1 y1 x2 y2 ..., fields apart by
// commas, semicolons or tabs (or blanks), a first row that is not numeric
// taken as the header. The program's own table of aligned specimens
// (index, id, x1, y1, ...) reads the same way.
#include <memory>
#include <string>
#include <string_view>

#include "core/Progress.h"
#include "core/Specimen.h"

namespace vek {

class TextReader;

// Whether the text (a file's first lines) is such a table: rows of an
// identifier and an even number (six or more) of coordinates.
bool LooksLikeSpecimenTable(std::string_view head);

// "NA" or an empty field marks a coordinate not measured. A header naming
// z1 makes the forms 3-D. Raises with the reason.
bool ReadSpecimenTable(TextReader& f, std::unique_ptr<TSpecimen>& specimen, ProgressSpan progress);
bool ReadSpecimenTable(TextReader& f, std::unique_ptr<TdataList>& list, ProgressSpan progress);

// A header (ID, x1, y1, ...) and a row per specimen: tabs in .tsv and .txt
// files, commas in .csv files (semicolons when the decimal separator is a
// comma); NA where a landmark is missing.
void WriteSpecimenTable(const TdataList& list, const std::string& fileName);
void WriteSpecimenTableForm(const Txy& points, const std::string& fileName, const std::string& comment);

}  // namespace vek
