#pragma once
#include <ostream>

#include "CliOptions.h"

namespace vek {

// The exit status after Ctrl-C, as shells report a program that SIGINT ended.
constexpr int kCancelledStatus = 130;

// Runs the analyses the options ask for. Returns the exit status: 0, 1 after
// printing the failure on err, or kCancelledStatus when interrupted (no
// output file is written then).
int RunCliJob(const CliOptions& options, std::ostream& out, std::ostream& err, bool showProgress);

}  // namespace vek
