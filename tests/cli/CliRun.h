#pragma once
// Runs vekwarp-cli in the test process and keeps what it printed.
#include <QStringList>
#include <sstream>
#include <string>

#include "cli/CliApp.h"
#include "core/Format.h"

struct CliRun {
    int code;
    std::string out;
    std::string err;
};

inline CliRun run(QStringList args) {
    args.prepend("vekwarp-cli");
    std::ostringstream out, err;
    const int code = vek::RunCli(args, out, err);
    vek::SetDecimalSeparator('.');
    return {code, out.str(), err.str()};
}
