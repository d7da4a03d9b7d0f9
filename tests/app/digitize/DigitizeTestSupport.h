#pragma once
// Helpers of the digitizing tests: a file's bytes, and its forms read
// through the program's table of formats.
#include <fstream>
#include <memory>
#include <sstream>
#include <string>

#include "core/Specimen.h"
#include "core/TextReader.h"
#include "io/FileFormats.h"

namespace vek::digitize::test {

inline std::string Slurp(const std::string& file) {
    std::ifstream in(file, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

// Nothing when the reader ends without its forms.
inline std::unique_ptr<TdataList> ReadForms(const std::string& file) {
    TextReader f = TextReader::FromFile(file);
    auto read = FileFormatToRead(file, FileUse::ReadForms).readData(f, NoProgress());
    return read ? std::move(*read) : nullptr;
}

}  // namespace vek::digitize::test
