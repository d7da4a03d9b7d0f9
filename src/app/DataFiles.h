#pragma once
// Reading landmark data by the file's extension: .vek landmark files and
// .dxm matrix files.
#include <memory>
#include <string>

#include "core/Specimen.h"

namespace vek {

// Every specimen of the file. Raises EvekException with the reader's message,
// "Unknown file extension: " + the upper-cased extension, or a message naming
// the file when it holds no specimen at all.
std::unique_ptr<TdataList> ReadDataFile(const std::string& fileName);

// The first specimen of the file (the reference), with the same errors.
std::unique_ptr<TSpecimen> ReadReferenceFile(const std::string& fileName);

}  // namespace vek
