#pragma once
// Runs vekwarp-cli in the test process and keeps what it printed.
#include <QStringList>

#include <unistd.h>

#include <filesystem>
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

namespace vek::test {

// A path in this test process' own temporary folder, removed when the
// process ends: two suites (two clones) can run at once.
inline std::string tempPath(const std::string& name) {
    struct Folder {
        std::filesystem::path path = std::filesystem::temp_directory_path() /
                                     ("vek_cli_test_" + std::to_string(::getpid()));
        Folder() { std::filesystem::create_directories(path); }
        ~Folder() {
            std::error_code ec;
            std::filesystem::remove_all(path, ec);
        }
    };
    static const Folder folder;
    return (folder.path / name).string();
}

}  // namespace vek::test
