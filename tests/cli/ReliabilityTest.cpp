// What a careless user, a full disk or a closed pipe does to a run of the
// program itself: every failure says so with exit status 1 or the signal's,
// and leaves every output as it was, with no temporary file behind.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <thread>

#include "CliRun.h"
#include "cli/CliOptions.h"
#include "core/MemoryCheck.h"
#include "core/TextReader.h"
#include "io/CsvTable.h"

namespace {

namespace fs = std::filesystem;
using vek::test::tempPath;

std::string example(const char* name) { return std::string(VEK_EXAMPLES) + "/" + name; }

std::string readFile(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

std::vector<std::string> entries(const fs::path& dir) {
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(dir)) names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

// A run of the program itself, with its standard output where a case wants
// it: captured, a file (/dev/full), closed, or a pipe whose reader is gone.
struct Spawned {
    enum class Stdout { Captured, File, Closed, ReaderGone };
    std::vector<std::string> args = {};  // bytes, as a shell would pass them
    Stdout stdoutKind = Stdout::Captured;
    std::string stdoutFile = {};
    std::optional<rlim_t> fileSizeLimit = {};
    std::optional<rlim_t> addressLimit = {};
    std::vector<std::pair<std::string, std::string>> env = {};
};

struct Outcome {
    bool finished = false;  // false: it was still running after the timeout and was killed
    int code = -1;          // exit status, or -signal
    std::string out, err;
    long peakKb = 0;  // the most resident memory it held
};

pid_t start(const Spawned& s, int& outFd, int& errFd) {
    int out[2], err[2];
    if (::pipe(out) != 0 || ::pipe(err) != 0) return -1;
    if (s.stdoutKind == Spawned::Stdout::ReaderGone) ::close(out[0]);
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::dup2(err[1], 2);
        switch (s.stdoutKind) {
            case Spawned::Stdout::Captured:
            case Spawned::Stdout::ReaderGone: ::dup2(out[1], 1); break;
            case Spawned::Stdout::File: {
                const int fd = ::open(s.stdoutFile.c_str(), O_WRONLY);
                ::dup2(fd, 1);
                break;
            }
            case Spawned::Stdout::Closed: ::close(1); break;
        }
        if (s.fileSizeLimit) {
            const rlimit limit{*s.fileSizeLimit, *s.fileSizeLimit};
            ::setrlimit(RLIMIT_FSIZE, &limit);
        }
        if (s.addressLimit) {
            const rlimit limit{*s.addressLimit, *s.addressLimit};
            ::setrlimit(RLIMIT_AS, &limit);
        }
        for (const auto& [name, value] : s.env) ::setenv(name.c_str(), value.c_str(), 1);
        // As the shell leaves them: the test's own ignored or blocked signals must not pass on.
        sigset_t none;
        sigemptyset(&none);
        ::sigprocmask(SIG_SETMASK, &none, nullptr);
        for (const int sig : {SIGPIPE, SIGXFSZ, SIGINT, SIGTERM, SIGHUP}) ::signal(sig, SIG_DFL);
        std::vector<char*> argv{const_cast<char*>(VEK_CLI_BINARY)};
        for (const std::string& a : s.args) argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        ::execv(VEK_CLI_BINARY, argv.data());
        ::_exit(127);
    }
    ::close(out[1]);
    ::close(err[1]);
    outFd = s.stdoutKind == Spawned::Stdout::ReaderGone ? -1 : out[0];
    if (s.stdoutKind != Spawned::Stdout::Captured && outFd >= 0) {
        ::close(outFd);
        outFd = -1;
    }
    errFd = err[0];
    return pid;
}

// Reads until the run ends; a run still going after the timeout fails the
// case (it hangs) and is ended. until, when given, is called with what
// standard error holds so far and may act on it (send a signal) once.
Outcome finish(pid_t pid, int outFd, int errFd, const std::function<bool(const std::string&)>& until = {},
               int timeoutMs = 60000) {
    Outcome o;
    bool acted = !until;
    for (;;) {
        pollfd p[2] = {{outFd, POLLIN, 0}, {errFd, POLLIN, 0}};
        if (outFd < 0 && errFd < 0) break;
        const int n = ::poll(p, 2, timeoutMs);
        if (n <= 0) {
            ::kill(pid, SIGKILL);
            break;
        }
        for (int k = 0; k < 2; ++k) {
            if (p[k].fd < 0 || !(p[k].revents & (POLLIN | POLLHUP))) continue;
            char buf[4096];
            const ssize_t got = ::read(p[k].fd, buf, sizeof buf);
            if (got <= 0) {
                ::close(p[k].fd);
                (k == 0 ? outFd : errFd) = -1;
                continue;
            }
            (k == 0 ? o.out : o.err).append(buf, static_cast<std::size_t>(got));
        }
        if (!acted && until(o.err)) acted = true;
    }
    int status = 0;
    rusage usage{};
    ::wait4(pid, &status, 0, &usage);
    o.peakKb = usage.ru_maxrss;
    o.finished = WIFEXITED(status) || (WIFSIGNALED(status) && WTERMSIG(status) != SIGKILL);
    o.code = WIFEXITED(status) ? WEXITSTATUS(status) : -WTERMSIG(status);
    return o;
}

Outcome runProgram(const Spawned& s) {
    int out = -1, err = -1;
    const pid_t pid = start(s, out, err);
    return finish(pid, out, err);
}

// The fish fourteen times over: 420 specimens, whose tables of all pairs
// make outputs of a few megabytes.
std::string manySpecimens(const fs::path& dir) {
    fs::create_directories(dir);
    const fs::path file = dir / "many.vek";
    if (fs::exists(file)) return file.string();
    const std::string fish = readFile(example("fish.vek"));
    std::ofstream data(file);
    for (int copy = 0; copy < 14; ++copy) data << fish;
    return file.string();
}

// Standard output that is closed, on a full disk or without its reader
// fails the run (exit 1) with the reason, and nothing else is written.
TEST(Reliability, AStandardOutputThatFailsFailsTheRun) {
    const fs::path dir = tempPath("stdout");
    fs::create_directories(dir);
    const std::string saved = (dir / "D.dxm").string();
    using K = Spawned::Stdout;
    const std::vector<std::string> report = {"--data",
                                             example("fish.vek"),
                                             "--compute-reference",
                                             "--distance-matrices",
                                             "--save-distances",
                                             saved,
                                             "--report",
                                             "-"};
    const std::vector<std::string> list = {"--data", example("fish.vek"), "--list"};
    struct Case {
        const char* name;
        std::vector<std::string> args;
        K kind;
        const char* message;
    };
    const Case cases[] = {
        {"list, closed", list, K::Closed, "Cannot write the list to standard output: Bad file descriptor\n"},
        {"list, full disk", list, K::File, "Cannot write the list to standard output: No space left on device\n"},
        {"report, closed", report, K::Closed, "Cannot write the report to standard output: Bad file descriptor\n"},
        {"report, full disk", report, K::File, "Cannot write the report to standard output: No space left on device\n"},
        {"report, reader gone", report, K::ReaderGone, "Cannot write the report to standard output: Broken pipe\n"},
        {"help, full disk", {"--help"}, K::File, "Cannot write to standard output: No space left on device\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Spawned s{c.args, c.kind, "/dev/full"};
        const Outcome o = runProgram(s);
        ASSERT_TRUE(o.finished);
        EXPECT_EQ(o.code, 1) << o.err;
        EXPECT_EQ(o.err, c.message);
        EXPECT_EQ(entries(dir), std::vector<std::string>{});
    }
}

// ulimit -f: the output that reaches the limit fails with the reason, the
// run stops with status 1 and no temporary is left (the signal of the limit
// would end the program without a word, half a file behind).
TEST(Reliability, TheFileSizeLimitFailsTheWriteThatReachesIt) {
    const fs::path dir = tempPath("fsize");
    fs::create_directories(dir);
    const std::string data = manySpecimens(tempPath("fsize-data"));
    const std::string saved = (dir / "D.dxm").string();
    std::ofstream(saved) << "old\n";
    Spawned s{{"--data", data, "--compute-reference", "--distance-matrices", "--save-distances", saved}};
    s.fileSizeLimit = 64 * 1024;
    const Outcome o = runProgram(s);
    ASSERT_TRUE(o.finished);
    EXPECT_EQ(o.code, 1) << o.err;
    EXPECT_EQ(o.err, "Cannot write file " + saved + ": File too large\n");
    EXPECT_EQ(readFile(saved), "old\n");
    EXPECT_EQ(entries(dir), std::vector<std::string>{"D.dxm"});
}

// SIGHUP (the terminal closed) stops a run as SIGTERM does: 128 + 1, every
// target as it was, no temporary; a second one ends it at once, the same way.
TEST(Reliability, HangupStopsTheRunLikeTerminate) {
    const fs::path dir = tempPath("hangup");
    fs::create_directories(dir);
    const std::string data = manySpecimens(tempPath("hangup-data"));
    for (const char* stage : {"computing", "writing"}) {
        for (const bool twice : {false, true}) {
            SCOPED_TRACE(std::string(stage) + (twice ? ", twice" : ""));
            std::ofstream(dir / "D.dxm") << "old\n";
            Spawned s{{"--data", data, "--compute-reference", "--distance-matrices", "--save-distances",
                       (dir / "D.dxm").string(), "--export-distances", (dir / "D.csv").string()}};
            s.env = {{"VEK_TEST_STAGES", stage}};
            int out = -1, err = -1;
            const pid_t pid = start(s, out, err);
            const std::string waits = std::string("vekwarp: stage ") + stage + "\n";
            const Outcome o = finish(pid, out, err, [&](const std::string& e) {
                if (e.find(waits) == std::string::npos) return false;
                ::kill(pid, SIGHUP);
                if (twice) ::kill(pid, SIGHUP);
                return true;
            });
            ASSERT_TRUE(o.finished) << o.err;
            EXPECT_EQ(o.code, 128 + SIGHUP) << o.err;
            EXPECT_EQ(readFile(dir / "D.dxm"), "old\n");
            EXPECT_EQ(entries(dir), std::vector<std::string>{"D.dxm"});
        }
    }
}

// A FIFO as --data is read once: the check of the form numbers does not
// read it first (its writer would be gone for the run's own read).
TEST(Reliability, AFifoAsDataIsReadOnce) {
    const fs::path dir = tempPath("fifo");
    fs::create_directories(dir);
    const std::string fifo = (dir / "data.vek").string();
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    const std::string fish = readFile(example("fish.vek"));
    std::thread writer([&] {
        // Once, as a program piping its output would.
        const int fd = ::open(fifo.c_str(), O_WRONLY);
        std::size_t at = 0;
        while (fd >= 0 && at < fish.size()) {
            const ssize_t n = ::write(fd, fish.data() + at, fish.size() - at);
            if (n <= 0) break;
            at += static_cast<std::size_t>(n);
        }
        ::close(fd);
    });
    Spawned s{{"--data", fifo, "--compute-reference", "--spline", "0:30", "--report", "-"}};
    int out = -1, err = -1;
    const pid_t pid = start(s, out, err);
    const Outcome o = finish(pid, out, err, {}, 30000);
    if (!o.finished) {
        // Still waiting for a second writer: give it one that ends it.
        const int fd = ::open(fifo.c_str(), O_WRONLY | O_NONBLOCK);
        if (fd >= 0) ::close(fd);
    }
    writer.join();
    ASSERT_TRUE(o.finished) << "the run still waited for the FIFO";
    EXPECT_EQ(o.code, 0) << o.err;
    EXPECT_NE(o.out.find("Data file: " + fifo), std::string::npos) << o.out;
}

// Ctrl-C or SIGTERM ends a run that waits for a FIFO whose writer sends
// nothing, with the status of the signal.
TEST(Reliability, AStopSignalEndsAReadThatWaits) {
    const fs::path dir = tempPath("fifo-wait");
    fs::create_directories(dir);
    const std::string fifo = (dir / "data.vek").string();
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    for (const int signal : {SIGINT, SIGTERM}) {
        SCOPED_TRACE(signal);
        Spawned s{{"--data", fifo, "--compute-reference", "--report", "-"}};
        int out = -1, err = -1;
        const pid_t pid = start(s, out, err);
        // Once the run has the FIFO open, a writer that never writes holds it.
        int silent = -1;
        while ((silent = ::open(fifo.c_str(), O_WRONLY | O_NONBLOCK)) < 0) std::this_thread::yield();
        ::kill(pid, signal);
        const Outcome o = finish(pid, out, err, {}, 30000);
        ::close(silent);
        ASSERT_TRUE(o.finished) << "the signal did not end the wait";
        EXPECT_EQ(o.code, 128 + signal) << o.err;
        EXPECT_EQ(o.err, "Cancelled\n");
    }
}

// A file name that is not UTF-8 is kept as its bytes, in and out.
TEST(Reliability, FileNamesThatAreNotUtf8AreKeptAsBytes) {
    const fs::path dir = tempPath("bytes");
    fs::create_directories(dir);
    const std::string input = (dir / "lat\xE9.vek").string(), report = (dir / "r\xE9.txt").string();
    fs::copy_file(example("fish.vek"), input);
    const Outcome listed = runProgram({{"--data", input, "--list"}});
    EXPECT_EQ(listed.code, 0) << listed.err;
    EXPECT_NE(listed.out.find("File: " + input + "\n"), std::string::npos) << listed.out;
    const Outcome o = runProgram({{"--data", input, "--compute-reference", "--spline", "0:1", "--report", report}});
    EXPECT_EQ(o.code, 0) << o.err;
    EXPECT_EQ(entries(dir), (std::vector<std::string>{"lat\xE9.vek", "r\xE9.txt"}));
    EXPECT_NE(readFile(report).find("Data file: " + input), std::string::npos);
    // The same through the parser in the test process.
    const CliRun r = run({"--data", vek::ArgumentFromBytes(input), "--list"});
    EXPECT_EQ(r.code, 0) << r.err;
}

// Two outputs that are one file through a link, also when that file does
// not exist yet, are refused before any work: one table would be lost.
TEST(Reliability, OutputsThatAreOneFileThroughALinkAreRefused) {
    const fs::path dir = tempPath("links");
    fs::create_directories(dir);
    fs::create_symlink("x.csv", dir / "link.csv");
    const CliRun r = run({"--data", QString::fromStdString(example("fish.vek")), "--compute-reference", "--spline",
                          "0:1", "--export-summary", QString::fromStdString((dir / "x.csv").string()),
                          "--export-aligned", QString::fromStdString((dir / "link.csv").string())});
    EXPECT_EQ(r.code, 2);
    EXPECT_EQ(r.err, "--export-aligned " + (dir / "link.csv").string() + " and --export-summary " +
                         (dir / "x.csv").string() +
                         " are the same file: give each output its own file.\nTry --help.\n");
    EXPECT_EQ(entries(dir), std::vector<std::string>{"link.csv"});
}

// The fish written at 1e-11, 1e-15 and 1e-160 of their size are the same
// shapes: their aligned analyses report exactly what the fish's do (only
// the data file's name differs), and the listing shows their sizes, not
// 0.000000.
TEST(Reliability, TinyCoordinatesGiveTheResultsOfTheirShapes) {
    const fs::path dir = tempPath("tiny");
    fs::create_directories(dir);
    const auto scaled = [&](double factor) {
        const fs::path file = dir / ("fish-" + std::to_string(static_cast<int>(-std::log10(factor))) + ".vek");
        std::ifstream in(example("fish.vek"));
        std::ofstream out(file);
        std::string line;
        while (std::getline(in, line)) {
            std::istringstream fields(line);
            double x = 0, y = 0;
            std::string rest;
            if (fields >> x >> y && !(fields >> rest)) {
                char text[80];
                std::snprintf(text, sizeof text, "%.17g %.17g", x * factor, y * factor);
                out << text << "\n";
            } else {
                out << line << "\n";
            }
        }
        return file.string();
    };
    const auto report = [](const std::string& data) {
        const CliRun r = run({"--data", QString::fromStdString(data), "--compute-reference", "--use-aligned",
                              "--distance-matrices", "--spline", "0:1", "--partial-warps", "--principal-warps",
                              "--relative-warps", "--alpha", "1", "--report", "-"});
        EXPECT_EQ(r.code, 0) << r.err;
        return r.out.substr(r.out.find('\n'));  // after "Data file: ..."
    };
    const auto sizes = [](const std::string& data) {
        const CliRun r = run({"--data", QString::fromStdString(data), "--list"});
        std::vector<double> v;
        std::istringstream in(r.out);
        std::string line;
        while (std::getline(in, line)) {
            std::istringstream fields(line);
            int number = 0, landmarks = 0;
            std::string id;
            double size = 0;
            if (fields >> number >> id >> landmarks >> size) v.push_back(size);
            if (line.find("0.000000") != std::string::npos) ADD_FAILURE() << line;
        }
        return v;
    };
    const std::string expected = report(example("fish.vek"));
    const std::vector<double> fishSizes = sizes(example("fish.vek"));
    ASSERT_EQ(fishSizes.size(), 30u);
    for (const double factor : {1e-11, 1e-15, 1e-160}) {
        SCOPED_TRACE(factor);
        const std::string file = scaled(factor);
        EXPECT_EQ(report(file), expected);
        const std::vector<double> listed = sizes(file);
        ASSERT_EQ(listed.size(), fishSizes.size());
        for (std::size_t k = 0; k < listed.size(); ++k) EXPECT_NEAR(listed[k] / (fishSizes[k] * factor), 1.0, 1e-5);
    }
}

// A result that is not a finite number is never written: a point too far
// from the landmarks to map, or a spline exaggerated beyond the numbers,
// fails the run with the reason, and no file appears.
TEST(Reliability, NonFiniteResultsFailTheRunWithTheReason) {
    const fs::path dir = tempPath("finite");
    fs::create_directories(dir);
    std::ofstream(dir / "points.txt") << "100 200\n1e154 3\n";
    const QString fish = QString::fromStdString(example("fish.vek"));
    for (const char* saved : {"mapped.csv", "mapped.dxm", "mapped.m"}) {
        SCOPED_TRACE(saved);
        const CliRun r = run({"--data", fish, "--compute-reference", "--spline", "1:2", "--map-points",
                              QString::fromStdString((dir / "points.txt").string()), "--save-mapped",
                              QString::fromStdString((dir / saved).string())});
        EXPECT_EQ(r.code, 1);
        EXPECT_EQ(r.err, "--map-points " + (dir / "points.txt").string() +
                             ", point 2 (1E+154, 3): the spline maps it to no finite point; it lies too far from the "
                             "landmarks to be mapped.\n");
    }
    const CliRun f = run({"--data", fish, "--compute-reference", "--plot", "spline:0:3:factor=1e308", "--figure",
                          QString::fromStdString((dir / "grid.png").string())});
    EXPECT_EQ(f.code, 1);
    EXPECT_EQ(f.err,
              "--plot spline:0:3:factor=1e308: exaggerated 1E+308 times, the spline's coordinates are too large "
              "to compute with; give a smaller factor.\n");
    EXPECT_EQ(entries(dir), std::vector<std::string>{"points.txt"});
}

// The memory check weighs what the analysis of a reference holds at its
// peak: the estimate covers the peak measured in a run on one thread
// (resident memory, above that of a run too small to matter), without
// asking for twice as much. Under an address-space limit (ulimit -v) the refusal comes at the
// edge of what the run needs: just above the amount it names the run
// finishes, just below it is refused with that message.
TEST(Reliability, MemoryEstimatesCoverThePeakOfARun) {
#if defined(VEK_SANITIZED)
    GTEST_SKIP() << "the sanitizers' own memory hides the program's";
#else
    const fs::path dir = tempPath("memory");
    fs::create_directories(dir);
    const auto reference = [&](int n) {
        const fs::path file = dir / ("ref" + std::to_string(n) + ".vek");
        std::ofstream out(file);
        out << "LM=" << n << "\n";
        // A sunflower: n distinct points filling a disc.
        for (int i = 0; i < n; ++i) {
            const double r = std::sqrt((i + 0.5) / n), a = 2.399963229728653 * i;
            out << r * std::cos(a) << " " << r * std::sin(a) << "\n";
        }
        return file.string();
    };
    const int n = 1500;
    const Outcome small = runProgram({{"--reference", reference(10), "--principal-warps", "--threads", "1"}});
    const Outcome large = runProgram({{"--reference", reference(n), "--principal-warps", "--threads", "1"}});
    ASSERT_EQ(small.code, 0) << small.err;
    ASSERT_EQ(large.code, 0) << large.err;
    const double grown = 1024.0 * static_cast<double>(large.peakKb - small.peakKb);
    EXPECT_GE(vek::ReferenceAnalysisBytes(n), grown);
    EXPECT_LE(vek::ReferenceAnalysisBytes(n), 2 * grown);

    // Far too little: the refusal names what the run needs and what it has.
    Spawned tight{{"--reference", reference(n), "--principal-warps"}};
    tight.addressLimit = 100u << 20;
    const Outcome refused = runProgram(tight);
    ASSERT_EQ(refused.code, 1) << refused.err;
    const std::string intro = "A reference of " + std::to_string(n) + " landmarks (its bending-energy matrices) needs ";
    ASSERT_EQ(refused.err.rfind(intro, 0), 0u) << refused.err;
    EXPECT_NE(refused.err.find("; this process may use 104.9 MB in all, "), std::string::npos) << refused.err;
    const double needs = std::stod(refused.err.substr(intro.size())) * 1e6;
    const std::size_t taken = refused.err.find(" in all, ");
    const double itself = std::stod(refused.err.substr(taken + 9)) * 1e6;
    // A little above the edge: the run finishes; a little below: refused.
    for (const double share : {1.03, 0.97}) {
        SCOPED_TRACE(share);
        Spawned s{{"--reference", reference(n), "--principal-warps"}};
        s.addressLimit = static_cast<rlim_t>(share * (needs + itself));
        const Outcome o = runProgram(s);
        ASSERT_TRUE(o.finished);
        if (share > 1) {
            EXPECT_EQ(o.code, 0) << o.err;
        } else {
            EXPECT_EQ(o.code, 1);
            EXPECT_EQ(o.err.rfind(intro, 0), 0u) << o.err;
        }
    }
#endif
}

// Control characters from a file reach no terminal raw: a file whose lines
// end with a CR alone is refused saying so, with the CR shown as \r; NUL
// bytes and terminal escapes inside IDs are listed and reported escaped.
TEST(Reliability, ControlCharactersFromFilesAreShownEscaped) {
    const fs::path dir = tempPath("control");
    fs::create_directories(dir);
    const std::string cr = (dir / "cr.vek").string();
    std::ofstream(cr, std::ios::binary) << "LM=3\r0 0\r1 0\r0 1\r";
    const CliRun refused = run({"--data", QString::fromStdString(cr), "--list"});
    EXPECT_EQ(refused.code, 1);
    EXPECT_EQ(refused.err,
              "Error in file,\n\"3\\r0\" not a valid integer\nin " + cr +
                  ", line 1; its lines end with a carriage return alone: save it with line feeds (LF or CR "
                  "LF)\n");
    const std::string ids = (dir / "ids.vek").string();
    {
        std::ofstream out(ids, std::ios::binary);
        out << "LM=3\n0 0\n1 0\n0 1\nID=a\x1B[31mred\n";
        out << "LM=3\n0 0\n2 0\n0 1\nID=n" << '\0' << "ul\xC2\x9B"
            << "2J\n";
        out << "LM=3\n0 0\n1 0\n0 2\nID=plain\n";
    }
    const CliRun listed = run({"--data", QString::fromStdString(ids), "--list"});
    EXPECT_EQ(listed.code, 0) << listed.err;
    EXPECT_NE(listed.out.find("  a\\x1B[31mred "), std::string::npos) << listed.out;
    EXPECT_NE(listed.out.find("  n\\x00ul\\xC2\\x9B2J "), std::string::npos) << listed.out;
    const CliRun reported = run({"--data", QString::fromStdString(ids), "--compute-reference", "--distance-matrices",
                                 "--spline", "0:1", "--report", "-"});
    EXPECT_EQ(reported.code, 0) << reported.err;
    for (const CliRun* r : {&listed, &reported})
        for (const char c : r->out)
            EXPECT_TRUE(c == '\n' || static_cast<unsigned char>(c) >= 0x20) << "a raw control character";
    EXPECT_NE(reported.out.find("a\\x1B[31mred"), std::string::npos);
}

// Links and sliders name landmarks by whole numbers: 1.5 names none, and is
// refused with the file and line instead of rounded to a landmark.
TEST(Reliability, LinksAndSlidersAreWholeLandmarkNumbers) {
    const fs::path dir = tempPath("whole");
    fs::create_directories(dir);
    const std::string links = (dir / "links.dxm").string(), sliders = (dir / "sliders.dxm").string();
    std::ofstream(links) << "\" links\n1 2 2 0\n1.5 2\n3 4\n";
    std::ofstream(sliders) << "\" sliders\n1 1 3 0\n1 2.5 3\n";
    const QString fish = QString::fromStdString(example("fish.vek"));
    const CliRun l =
        run({"--data", fish, "--compute-reference", "--links", QString::fromStdString(links), "--spline", "0:1"});
    EXPECT_EQ(l.code, 1);
    EXPECT_EQ(l.err, "Links: row 1, column 1 holds 1.5, not a whole landmark number\nin " + links + ", line 3\n");
    const CliRun s =
        run({"--data", fish, "--compute-reference", "--sliders", QString::fromStdString(sliders), "--spline", "0:1"});
    EXPECT_EQ(s.code, 1);
    EXPECT_EQ(s.err, "Sliders: row 1, column 2 holds 2.5, not a whole landmark number\nin " + sliders + ", line 3\n");
}

// Mapped points saved as .csv are a table with a header row and numbers
// with full stops whatever the separator: the same points as the matrix
// file of the same run holds.
TEST(Reliability, MappedPointsAsCsvAreATableWithAHeader) {
    const fs::path dir = tempPath("mapped");
    fs::create_directories(dir);
    const auto commas = [](std::string text) {
        std::replace(text.begin(), text.end(), '.', ',');
        return text;
    };
    {
        std::ifstream fish(example("fish.vek"));
        std::ofstream data(dir / "fish.vek");
        std::string line;
        while (std::getline(fish, line)) data << (line.rfind("ID=", 0) == 0 ? line : commas(line)) << "\n";
        std::ofstream(dir / "points.txt") << "120,5 360,25\n200 400\n-3,5 17\n";
    }
    const auto map = [&](const char* saved) {
        const CliRun r =
            run({"--data", QString::fromStdString((dir / "fish.vek").string()), "--compute-reference", "--spline",
                 "1:2", "--map-points", QString::fromStdString((dir / "points.txt").string()), "--save-mapped",
                 QString::fromStdString((dir / saved).string()), "--decimal-separator", ","});
        EXPECT_EQ(r.code, 0) << r.err;
    };
    map("mapped.csv");
    map("mapped.dxm");
    vek::TextReader f = vek::TextReader::FromFile((dir / "mapped.csv").string());
    const vek::CsvTable table = vek::ReadCsvTable(f);
    EXPECT_EQ(table.names, (std::vector<std::string>{"point", "x", "y"}));
    ASSERT_EQ(table.rows.size(), 3u);
    std::ifstream dxm(dir / "mapped.dxm");
    std::string comment, header;
    std::getline(dxm, comment);
    std::getline(dxm, header);
    EXPECT_EQ(header, "1 3 2 0");
    for (std::size_t i = 0; i < 3; ++i) {
        std::string x, y;
        dxm >> x >> y;
        std::replace(x.begin(), x.end(), ',', '.');
        std::replace(y.begin(), y.end(), ',', '.');
        EXPECT_EQ(table.Number(i, 0), static_cast<double>(i + 1));
        EXPECT_NEAR(table.Number(i, 1), std::stod(x), 1e-12 * std::abs(std::stod(x)));
        EXPECT_NEAR(table.Number(i, 2), std::stod(y), 1e-12 * std::abs(std::stod(y)));
    }
}

}  // namespace
