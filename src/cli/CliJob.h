#pragma once
#include <ostream>

#include "CliOptions.h"

namespace vek {

// The exit status after Ctrl-C, as shells report a program that SIGINT ended;
// after SIGTERM it is 143 (128 + the signal).
constexpr int kCancelledStatus = 130;

// Runs the analyses the options ask for. Returns the exit status: 0, 1 after
// printing the failure on err, or 128 + the signal when interrupted. The
// outputs are put in place together at the end: after a failure or an
// interrupt every target is as it was before the run.
int RunCliJob(const CliOptions& options, std::ostream& out, std::ostream& err, bool showProgress);

}  // namespace vek
