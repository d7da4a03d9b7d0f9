#include "CliApp.h"

#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>

#include "CliFigures.h"
#include "CliJob.h"
#include "CliManPage.h"
#include "CliOptions.h"
#include "core/Format.h"
#include "core/TextUtil.h"
#include "session/RunSettings.h"

namespace vek {

namespace {

// Help, the version and the manual page on a standard output that fails
// (closed, a full disk) are a failure, not a silent success.
template <class Write>
int written(std::ostream& out, std::ostream& err, Write write) {
    errno = 0;
    write();
    out.flush();
    if (out) return 0;
    const int error = errno;
    err << "Cannot write to standard output" << (error != 0 ? std::string(": ") + std::strerror(error) : "") << "\n";
    return 1;
}

}  // namespace

int RunCli(const QStringList& arguments, std::ostream& out, std::ostream& err) {
    const ParsedCli parsed = ParseCli(arguments);
    switch (parsed.outcome) {
        case ParsedCli::Outcome::Help: return written(out, err, [&] { out << parsed.text; });
        case ParsedCli::Outcome::Version:
            return written(out, err, [&] { out << "vekwarp-cli " << VEK_VERSION << "\n"; });
        case ParsedCli::Outcome::Man: return written(out, err, [&] { out << CliManPage(); });
        case ParsedCli::Outcome::UsageError: err << Printable(parsed.text, true) << "\nTry --help.\n"; return 2;
        case ParsedCli::Outcome::Run: break;
    }
    if (const auto error = CheckFormsAgainstData(parsed.options)) {
        err << Printable(*error, true) << "\nTry --help.\n";
        return 2;
    }
    // The plot options are read and checked before any work, so that a bad file stops the run at once.
    CliOptions options = parsed.options;
    std::vector<std::string> warnings;
    if (const std::string error = LoadCliPlotOptions(options.figures, warnings); !error.empty()) {
        err << Printable(error, true) << "\nTry --help.\n";
        return 2;
    }
    for (const std::string& w : warnings) err << "Warning: " << Printable(w, true) << "\n";
    const ScopedRunSettings run({options.decimalSeparator.value_or(LocaleDecimalSeparator()),
                                 options.threads.value_or(0),
                                 [&err](const std::string& message) { err << message << "\n"; }});
    const bool terminal = &err == &std::cerr && ::isatty(STDERR_FILENO);
    return RunCliJob(options, out, err, terminal);
}

}  // namespace vek
