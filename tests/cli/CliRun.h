#pragma once
// Runs vekwarp-cli in the test process and keeps what it printed.
#include <QStringList>

#include <unistd.h>

#include <filesystem>
#include <sstream>
#include <string>

#include "cli/CliApp.h"
#include "core/Format.h"
#include "core/TextReader.h"
#include "io/CsvTable.h"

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

// A fresh folder for one test's files, removed afterwards.
struct Folder {
    std::filesystem::path path;
    explicit Folder(const std::string& name)
        : path(std::filesystem::temp_directory_path() / (name + "_" + std::to_string(::getpid()))) {
        std::filesystem::remove_all(path);
        std::filesystem::create_directories(path);
    }
    ~Folder() { std::filesystem::remove_all(path); }
    Folder(const Folder&) = delete;
    Folder& operator=(const Folder&) = delete;
    QString operator()(const char* file) const { return QString::fromStdString((path / file).string()); }
    bool Empty() const { return std::filesystem::is_empty(path); }
};

// A CSV table the program wrote, read back.
inline vek::CsvTable ReadCsvFile(const QString& file) {
    vek::TextReader f = vek::TextReader::FromFile(file.toStdString());
    return vek::ReadCsvTable(f);
}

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
