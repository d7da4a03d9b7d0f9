#pragma once
// Helpers shared by the tests of the data model and of the file readers.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "core/EvekException.h"
#include "core/Format.h"
#include "core/Hooks.h"
#include "core/Matrix.h"

namespace vek::test {

// Puts the decimal separator back after a test that changes it.
class SeparatorTest : public ::testing::Test {
protected:
    void TearDown() override { SetDecimalSeparator(saved_); }
    char saved_ = DecimalSeparator();
};

// A fresh folder per test, removed afterwards.
class TempDir {
public:
    TempDir() {
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        // The process id too: two suites (two clones) may run at once.
        std::string name = std::string("vek_") + (info ? info->test_suite_name() : "t") + "_" +
                           (info ? info->name() : "t") + "_" + std::to_string(::getpid());
        for (char& c : name)
            if (c == '/') c = '_';
        path_ = std::filesystem::path(::testing::TempDir()) / name;
        std::filesystem::remove_all(path_);
        std::filesystem::create_directories(path_);
    }
    ~TempDir() {
        std::error_code ec;
        std::filesystem::remove_all(path_, ec);
    }
    std::string File(const std::string& name) const { return (path_ / name).string(); }
    // Names of the files in the folder (to see that no temporary is left).
    std::vector<std::string> Entries() const {
        std::vector<std::string> names;
        for (const auto& e : std::filesystem::directory_iterator(path_)) names.push_back(e.path().filename().string());
        return names;
    }

private:
    std::filesystem::path path_;
};

inline std::string ReadText(const std::string& fileName) {
    std::ifstream in(fileName, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

inline void WriteText(const std::string& fileName, const std::string& text) {
    std::ofstream out(fileName, std::ios::binary);
    out << text;
}

// Lines of a text written with "\n" line ends; a final line end adds no line.
inline std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    std::size_t b = 0;
    while (b < text.size()) {
        std::size_t e = text.find('\n', b);
        if (e == std::string::npos) {
            lines.push_back(text.substr(b));
            break;
        }
        lines.push_back(text.substr(b, e - b));
        b = e + 1;
    }
    return lines;
}

// Collects report lines.
struct Report {
    std::vector<std::string> lines;
    AddProc Proc() {
        return [this](const std::string& s) { lines.push_back(s); };
    }
};

// Collects message-box notices for the life of the object.
struct NoticeCapture {
    std::vector<std::string> notices;
    NoticeCapture() {
        SetNoticeHook([this](const std::string& s) { notices.push_back(s); });
    }
    ~NoticeCapture() { SetNoticeHook(nullptr); }
};

// (i, j) holds 10 i + j in every cell the kind stores.
inline Tmatrix Numbered(Tkind kind, int rows, int cols, const char* comment = "M") {
    Tmatrix m(comment, kind, rows, cols);
    for (int i = 1; i <= rows; ++i)
        for (int j = 1; j <= cols; ++j)
            if (!IsPacked(kind) || j <= i) m.Putij(i, j, 10.0 * i + j);
    return m;
}

// The 2 x 2 matrix of rows (1, 2) and (3, 4).
inline Tmatrix Rows2x2() {
    Tmatrix m("M", Tkind::Rectangular, 2, 2);
    m.Putij(1, 1, 1);
    m.Putij(1, 2, 2);
    m.Putij(2, 1, 3);
    m.Putij(2, 2, 4);
    return m;
}

// The message of the EvekException that fn raises; fails the test when none is raised.
inline std::string FirstLine(const std::string& text) { return text.substr(0, text.find('\n')); }

inline std::string MessageOf(const std::function<void()>& fn) {
    try {
        fn();
    } catch (const EvekException& e) {
        return e.what();
    }
    ADD_FAILURE() << "no EvekException raised";
    return "<none>";
}

}  // namespace vek::test
