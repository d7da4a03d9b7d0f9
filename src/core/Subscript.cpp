/*
 * Each overload throws an EvekException with the label on the second line and the indices after
 * it, as in "TXY.get: 4 3" for i = 4 and j = 3.
 */
#include "Subscript.h"

#include "EvekException.h"

namespace vek {

static std::string head(const char* label) { return std::string("subscript out of bounds in\n") + label + ": "; }

void RaiseSubscript(const char* label, long long i) { throw EvekException(head(label) + std::to_string(i)); }

void RaiseSubscript(const char* label, long long i, long long j) {
    throw EvekException(head(label) + std::to_string(i) + " " + std::to_string(j));
}

void RaiseSubscript(const char* label, long long i, long long j, long long k) {
    throw EvekException(head(label) + std::to_string(i) + " " + std::to_string(j) + " " + std::to_string(k));
}

}  // namespace vek
