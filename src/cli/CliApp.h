#pragma once
// The command-line front end: parses the arguments and runs the job over the
// same loaders and analyses as the windows.
#include <iostream>
#include <ostream>

#include <QStringList>

namespace vek {

// Exit codes: 0 success, 1 a failed job (the message is on err), 2 bad usage.
int RunCli(const QStringList& arguments, std::ostream& out, std::ostream& err);

}  // namespace vek
