/*
 * Turns the arguments into one run and an exit code. Help, version, manual page and usage errors
 * end at once; otherwise the forms asked for and the plot options are checked before RunCliJob
 * starts. Results go to out, errors and warnings to err.
 */
#include "CliApp.h"

#include <unistd.h>

#include "CliFigures.h"
#include "CliJob.h"
#include "CliManPage.h"
#include "CliOptions.h"
#include "core/Format.h"
#include "session/RunSettings.h"

namespace vek {

int RunCli(const QStringList& arguments, std::ostream& out, std::ostream& err) {
    const ParsedCli parsed = ParseCli(arguments);
    switch (parsed.outcome) {
        case ParsedCli::Outcome::Help: out << parsed.text; return 0;
        case ParsedCli::Outcome::Version: out << "vekwarp-cli " << VEK_VERSION << "\n"; return 0;
        case ParsedCli::Outcome::Man: out << CliManPage(); return 0;
        case ParsedCli::Outcome::UsageError: err << parsed.text << "\nTry --help.\n"; return 2;
        case ParsedCli::Outcome::Run: break;
    }
    if (const auto error = CheckFormsAgainstData(parsed.options)) {
        err << *error << "\nTry --help.\n";
        return 2;
    }
    // The plot options are read and checked before any work, so that a bad file stops the run at once.
    CliOptions options = parsed.options;
    // Warnings do not stop the run; a non-empty error does, and then the warnings are not printed.
    std::vector<std::string> warnings;
    if (const std::string error = LoadCliPlotOptions(options.figures, warnings); !error.empty()) {
        err << error << "\nTry --help.\n";
        return 2;
    }
    for (const std::string& w : warnings) err << "Warning: " << w << "\n";
    // A named local, so that it lives until RunCliJob has returned.
    const ScopedRunSettings run({options.decimalSeparator.value_or(LocaleDecimalSeparator()),
                                 options.threads.value_or(0),
                                 [&err](const std::string& message) { err << message << "\n"; }});
    // False when err is another stream, such as a string stream, or when standard error is
    // redirected to a file.
    const bool terminal = &err == &std::cerr && ::isatty(STDERR_FILENO);
    return RunCliJob(options, out, err, terminal);
}

}  // namespace vek
