#pragma once
// Read errors that say where: the reader's own message stays the first line,
// a line below names the file and the line ("in data.vek, line 17").
#include <string>

#include "core/EvekException.h"
#include "core/TextReader.h"

namespace vek {

// Runs read(); an error of the program's kinds comes out as the same error
// with the location added. Other errors (cancellation among them) pass
// unchanged.
template <class Read>
decltype(auto) WithReadLocation(const std::string& fileName, const TextReader& f, Read&& read) {
    return WithContext([&] { return f.Where(fileName); }, std::forward<Read>(read));
}

}  // namespace vek
