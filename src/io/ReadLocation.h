#pragma once
// Read errors that say where: the reader's own message stays the first line,
// a second line names the file and the line ("in data.vek, line 17").
#include <string>
#include <typeinfo>

#include "core/EvekException.h"
#include "core/TextReader.h"

namespace vek {

// Runs read(); an error of the program's kinds comes out as the same kind
// with the location added. Other errors (cancellation among them) pass
// unchanged.
template <class Read>
decltype(auto) WithReadLocation(const std::string& fileName, const TextReader& f, Read&& read) {
    try {
        return read();
    } catch (const EConvertError& e) {
        throw EConvertError(std::string(e.what()) + "\n" + f.Where(fileName));
    } catch (const ERangeError& e) {
        throw ERangeError(std::string(e.what()) + "\n" + f.Where(fileName));
    } catch (const EInOutError& e) {
        throw EInOutError(std::string(e.what()) + "\n" + f.Where(fileName));
    } catch (const EvekException& e) {
        if (typeid(e) != typeid(EvekException)) throw;
        throw EvekException(std::string(e.what()) + "\n" + f.Where(fileName));
    }
}

}  // namespace vek
