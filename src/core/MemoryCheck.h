#pragma once
// Big allocations are weighed against the machine before they are made, so
// that a run too large for it stops at once with a message that says what
// was asked and what to do, instead of failing hours later with a bare
// "std::bad_alloc".
#include <cstdint>
#include <optional>
#include <string>

namespace vek {

// The memory this process may use in all: the machine's, or less under a
// cgroup limit or an address-space limit. Zero when it cannot be told.
std::uint64_t UsableMemory();

// Tests pretend the machine has this much (nothing: the real figure).
void SetUsableMemoryForTesting(std::optional<std::uint64_t> bytes);

// "21.6 GB", "512 MB": one decimal, units of 1000.
std::string MemoryText(double bytes);

// Raises EvekException "<what> needs <N>; this machine has <M> in all;
// <advice>" when bytes exceed the usable memory.
void RequireMemory(double bytes, const std::string& what, const std::string& advice);

}  // namespace vek
