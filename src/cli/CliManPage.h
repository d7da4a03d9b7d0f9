#pragma once
// The manual page of vekwarp-cli, from its option table and help text.
#include <string>

namespace vek {

std::string CliManPage();

}  // namespace vek
