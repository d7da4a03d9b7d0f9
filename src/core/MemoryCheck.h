#pragma once
// Big allocations are weighed against what the process may use before they
// are made, so that a run too large for it stops at once with a message that
// says what was asked and what to do, instead of failing hours later with a
// bare "std::bad_alloc".
#include <cstdint>
#include <optional>
#include <string>

namespace vek {

// The memory this process may use in all: the machine's, or less under a
// cgroup limit or an address-space limit. Zero when it cannot be told.
std::uint64_t UsableMemory();
// What the process holds already, as the limit that binds counts it: its
// address space under an address-space limit, else its resident memory;
// with room for its worker threads. Zero while tests pretend.
std::uint64_t MemoryInUse();

// Tests pretend the process may use this much (nothing: the real figure).
void SetUsableMemoryForTesting(std::optional<std::uint64_t> bytes);

// "21.6 GB", "512 MB": one decimal, units of 1000.
std::string MemoryText(double bytes);
// "this process may use 6.1 GB in all", for messages about memory.
std::string UsableMemoryText();

// Raises EvekException "<what> needs <N>; this process may use <M> in all;
// <advice>" when bytes and what the process holds already exceed the usable
// memory (with ", <K> of it taken by the program itself" when that is what
// tips it).
void RequireMemory(double bytes, const std::string& what, const std::string& advice);

// The peak of the analysis of a configuration of nLM landmarks (the L
// matrix, its factors, its inverse, the principal warps and the
// eigen-solver's work space): four and a half to four and three quarter
// matrices of (nLM + 3)^2 doubles as measured, counted as five.
double ReferenceAnalysisBytes(int nLM);

// Under an address-space limit (ulimit -v) every thread's malloc arena of
// 64 MB counts against it, reserved but unused: the worker threads then
// share one, so that what the process holds stays what it uses. Called by
// the programs' main before any thread starts.
void KeepWithinAddressLimit();

}  // namespace vek
