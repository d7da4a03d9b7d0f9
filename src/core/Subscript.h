#pragma once
// The index errors of every container: "subscript out of bounds in\n" + label + indices.
#include <string>

namespace vek {

[[noreturn]] void RaiseSubscript(const char* label, long long i);
[[noreturn]] void RaiseSubscript(const char* label, long long i, long long j);
[[noreturn]] void RaiseSubscript(const char* label, long long i, long long j, long long k);

}  // namespace vek
