#pragma once
#include <ostream>

#include "CliOptions.h"

namespace vek {

// Runs the analyses the options ask for. Returns the exit status: 0, or 1
// after printing the failure on err.
int RunCliJob(const CliOptions& options, std::ostream& out, std::ostream& err, bool showProgress);

}  // namespace vek
