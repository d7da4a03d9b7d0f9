#pragma once
// What the session tests share: a front end that records what a command
// asks of it, and a session that runs the loading commands over it.
#include <unistd.h>

#include <array>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "session/AnalysisOptions.h"
#include "session/LoadingWorkflow.h"
#include "session/SessionState.h"
#include "session/SessionUi.h"

namespace vek::test {

class RecordingSessionUi : public SessionUi {
public:
    void Report(const std::string& line) override { report.push_back(line); }
    void ShowError(const std::string& m) override { errors.push_back(m); }
    void ShowStandardError(const std::string& m) override { errors.push_back(m); }
    void CloseWindows(bool p, bool w, bool s) override { closed.push_back({p, w, s}); }
    std::vector<std::string> report;
    std::vector<std::string> errors;
    std::vector<std::array<bool, 3>> closed;
};

// A folder of files for the tests of one file, one per process (ctest may
// run its cases side by side); removed with the object.
class ScratchFiles {
public:
    explicit ScratchFiles(const std::string& tag)
        : dir_(std::filesystem::temp_directory_path() / (tag + "_" + std::to_string(::getpid()))) {
        std::filesystem::remove_all(dir_);
        std::filesystem::create_directories(dir_);
    }
    ~ScratchFiles() { std::filesystem::remove_all(dir_); }
    ScratchFiles(const ScratchFiles&) = delete;
    ScratchFiles& operator=(const ScratchFiles&) = delete;

    std::string operator()(const std::string& name) const { return (dir_ / name).string(); }
    void write(const std::string& name, const std::string& text) const { std::ofstream(dir_ / name) << text; }
    std::string read(const std::string& name) const {
        std::ifstream in(dir_ / name, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }

private:
    std::filesystem::path dir_;
};

// A state, the options and a recording front end; the workflow over them
// sees later changes of the options.
template <class Ui = RecordingSessionUi>
struct Session {
    SessionState state;
    AnalysisOptions options;
    Ui ui;
    LoadingWorkflow flow{state, options, ui};
};

}  // namespace vek::test
