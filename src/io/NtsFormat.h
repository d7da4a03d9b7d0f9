#pragma once
// NTS files (.nts), the NTSYS layout other morphometrics programs and R
// read and write: comment lines in double quotes, the header
// "1 n p*k 0 DIM=k" (or "1 n p*k 1 CODE DIM=k" with a missing-value code),
// an L after a count when labels follow, then one specimen per row.
#include <memory>
#include <string>

#include "core/Matrix.h"
#include "core/Progress.h"
#include "core/Specimen.h"

namespace vek {

class TextReader;

// Every row a specimen (its label the ID, else "Spec" and its row number);
// a value equal to the missing-value code (or "NA") makes its landmark
// missing. Reference mode keeps the first row. Raises with the reason.
bool ReadNtsForms(TextReader& f, std::unique_ptr<TSpecimen>& specimen, ProgressSpan progress);
bool ReadNtsForms(TextReader& f, std::unique_ptr<TdataList>& list, ProgressSpan progress);

// The specimens as rows with their IDs as row labels (blanks made "_"); a
// missing landmark is written as the code the header declares.
void WriteNtsForms(const TdataList& list, const std::string& fileName);
void WriteNtsForm(const Txy& points, const std::string& fileName, const std::string& comment);

}  // namespace vek
