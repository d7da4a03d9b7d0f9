/*
 * Runs whole command lines and checks the exit status, the messages and the files left behind.
 * Nearly all of it goes through run() in this process; the signal test starts the real binary as a
 * child, and the interrupt test calls ParseCli and RunCliJob itself so that it can supply the
 * error stream. The statuses kept throughout are 0 for success, 1 for a failure in the files or
 * the work, 2 for a command line that is refused, and 128 plus the signal for a stopped run.
 * Memory limit, interrupt flag and current folder belong to the process, so a test that changes
 * one puts it back before the next test runs.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <sstream>

#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <QProcess>
#include <csignal>
#include <iterator>

#include "CliRun.h"
#include "cli/CliApp.h"
#include "cli/CliJob.h"
#include "cli/CliManPage.h"
#include "cli/CliOptions.h"
#include "cli/CliUi.h"
#include "core/EvekException.h"
#include "core/Format.h"
#include "core/MemoryCheck.h"
#include "core/TextReader.h"
#include "io/LandmarkReader.h"
#include "io/CsvTable.h"
#include "io/FileFormats.h"
#include "io/MatrixReader.h"

namespace {

std::string example(const char* name) { return std::string(VEK_EXAMPLES) + "/" + name; }
using vek::test::tempPath;

// The listings are compared as text, so both formats must give the same sizes to the last printed
// digit, in the same order.
TEST(Cli, ListsTheSameSpecimensFromBothFormats) {
    CliRun vek = run({"--data", QString::fromStdString(example("fish.vek")), "--list"});
    CliRun dxm = run({"--data", QString::fromStdString(example("fish.dxm")), "--list"});
    ASSERT_EQ(vek.code, 0) << vek.err;
    ASSERT_EQ(dxm.code, 0) << dxm.err;
    EXPECT_NE(vek.out.find("Specimens: 30"), std::string::npos);
    // Same centroid sizes whichever format the specimens came from.
    auto sizes = [](const std::string& text) {
        // Takes the last word of each line that holds "fish", leaving out lines with "File", which
        // also carry the file's name. A line without a space would be kept whole, since npos + 1
        // is 0.
        std::vector<std::string> v;
        std::istringstream in(text);
        std::string line;
        while (std::getline(in, line))
            if (line.find("fish") != std::string::npos && line.find("File") == std::string::npos)
                v.push_back(line.substr(line.find_last_of(' ') + 1));
        return v;
    };
    // The count is checked first because two empty lists would also compare equal.
    EXPECT_EQ(sizes(vek.out).size(), 30u);
    EXPECT_EQ(sizes(vek.out), sizes(dxm.out));
}

TEST(Cli, ExitCodesTellUsageFromFailure) {
    struct Case {
        QStringList args;
        int code;
        const char* message;
    };
    // The third case has a file that does not exist, yet its message is about the extension: the
    // format is chosen from the name before the file is opened. The fourth has a known extension
    // and so gets as far as the opening. Both are failures of a file, status 1, while the other
    // cases are mistakes in the options, status 2.
    const Case cases[] = {
        {{"--frobnicate"}, 2, "Unknown option"},
        {{"--list"}, 2, "Give the specimens with --data"},
        {{"--data", "nowhere.dat", "--list"}, 1, "Unknown file extension: .DAT"},
        {{"--data", "/nonexistent/dir/a.vek", "--list"}, 1, "Cannot open file"},
        {{"--data", QString::fromStdString(example("fish.vek")), "--decimal-separator", "ab"}, 2, "takes . or ,"},
    };
    for (const Case& c : cases) {
        CliRun r = run(c.args);
        EXPECT_EQ(r.code, c.code) << c.args.join(' ').toStdString();
        EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
    }
}

// Two options clash when they lead to the same file, not when their texts are equal. The cases
// therefore name one file by its plain path, by a path with a dot in it and through a symbolic
// link, and each message must name both options concerned.
TEST(Cli, AnOutputNeverReplacesAnInputOrAnotherOutput) {
    namespace fs = std::filesystem;
    const fs::path dir = fs::temp_directory_path() / ("vek_cli_clash_" + std::to_string(::getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir);
    // The inputs are copies, so a run that did overwrite one would not damage the examples.
    // copy_file throws when the target exists, which is why the folder is emptied first.
    const auto copy = [&](const char* name) {
        fs::copy_file(example(name), dir / name);
        return QString::fromStdString((dir / name).string());
    };
    const QString data = copy("fish.vek"), ref = copy("fish-reference.vek"), links = copy("fish-links.dxm"),
                  sliders = copy("fish-sliders.dxm");
    fs::create_symlink(dir / "fish.vek", dir / "alias.vek");
    const QString alias = QString::fromStdString((dir / "alias.vek").string());
    // The same file by another spelling of its path.
    const QString dotted = QString::fromStdString((dir / "." / "fish.vek").string());
    // This file does not exist yet, so its two spellings cannot be matched by asking the file
    // system whether they are one file. The last case needs the paths themselves to be brought to
    // a common form.
    const QString fresh = QString::fromStdString((dir / "new.csv").string());
    const QString freshDotted = QString::fromStdString((dir / "." / "new.csv").string());
    const QStringList base = {"--reference", ref, "--data", data, "--links", links, "--sliders", sliders};
    struct Case {
        QStringList args;
        const char* first;
        const char* second;
    };
    // In the figure case fish-sliders.dxm.png is a different file from fish-sliders.dxm, so only
    // --report clashes there. An output is compared by its full name, not by its stem.
    const Case cases[] = {
        {{"--report", data}, "--report", "--data"},
        {{"--spline", "0:1", "--save-slid", dotted}, "--save-slid", "--data"},
        {{"--spline", "0:1", "--save-slid", alias}, "--save-slid", "--data"},
        {{"--report", ref}, "--report", "--reference"},
        {{"--distance-matrices", "--save-distances", links}, "--save-distances", "--links"},
        {{"--plot", "specimen:1", "--figure", QString::fromStdString((dir / "fish-sliders.dxm").string()) + ".png",
          "--report", sliders},
         "--report", "--sliders"},
        {{"--export-summary", fresh, "--export-aligned", freshDotted}, "--export-summary", "--export-aligned"},
    };
    // Read before the first run and in binary mode, so that the comparison after the loop is byte
    // for byte.
    const std::string before = [&] {
        std::ifstream in((dir / "fish.vek").string(), std::ios::binary);
        std::stringstream ss;
        ss << in.rdbuf();
        return ss.str();
    }();
    for (const Case& c : cases) {
        CliRun r = run(base + c.args);
        EXPECT_EQ(r.code, 2) << c.args.join(' ').toStdString();
        EXPECT_NE(r.err.find(c.first), std::string::npos) << r.err;
        EXPECT_NE(r.err.find(c.second), std::string::npos) << r.err;
    }
    std::ifstream in((dir / "fish.vek").string(), std::ios::binary);
    std::stringstream now;
    now << in.rdbuf();
    EXPECT_EQ(now.str(), before);
    // The clash of the two outputs must be found before either is created.
    EXPECT_FALSE(fs::exists(dir / "new.csv"));
    // Two outputs on a device are both written in place: nothing is lost. A
    // null device of the test's own, where devices may be made, so that a
    // fault cannot replace the machine's.
    const fs::path device = dir / "null";
    // Major 1, minor 3 is the null device on Linux. Making a device node normally needs
    // privileges; where mknod is refused this part is skipped and the test still passes on the
    // cases above.
    if (::mknod(device.c_str(), S_IFCHR | 0666, makedev(1, 3)) == 0) {
        // The link supplies the .csv ending that --export-summary asks for, while still leading to
        // the device. Both outputs now reach one target, which would be a clash if it were a
        // regular file.
        fs::create_symlink(device, dir / "null.csv");
        CliRun ok = run(base + QStringList{"--export-summary", QString::fromStdString((dir / "null.csv").string()),
                                           "--report", QString::fromStdString(device.string())});
        EXPECT_EQ(ok.code, 0) << ok.err;
        // symlink_status does not follow links, so this looks at the path itself. A regular file
        // renamed over the device would show up here.
        EXPECT_TRUE(fs::is_character_file(fs::symlink_status(device)));
    }
    fs::remove_all(dir);
}

TEST(Cli, WorkTooBigForTheMachineStopsAtOnceSayingWhatToDo) {
    // The fish's reference matrices fit in 30 kB, its 30 x 30 tables of all
    // pairs do not.
    vek::SetUsableMemoryForTesting(std::uint64_t(30'000));
    CliRun r = run({"--data", QString::fromStdString(example("fish.vek")), "--compute-reference",
                    "--distance-matrices", "--spline", "0:1", "--report", "-"});
    // The limit holds for the whole process, so it is lifted straight after the run; left in place
    // it would make later tests fail for want of memory.
    vek::SetUsableMemoryForTesting(std::nullopt);
    EXPECT_EQ(r.code, 1);
    EXPECT_NE(r.err.find("Computing the tables of all pairs of 30 specimens (three 30 x 30 tables) needs "),
              std::string::npos)
        << r.err;
    // Sizes are given in decimal units: the limit of 30000 bytes reads as 30.0 kB.
    EXPECT_NE(r.err.find("this process may use 30.0 kB in all; leave out the distance matrices of all pairs, or split "
                         "the data."),
              std::string::npos)
        << r.err;
    // The report was asked for on standard output, so an empty stream shows that the run stopped
    // before writing any of it.
    EXPECT_TRUE(r.out.empty());

    // A figure, the same way: 8 bytes a pixel for the picture and its file.
    const std::string figure = tempPath("memory_figure.png");
    vek::SetUsableMemoryForTesting(std::uint64_t(30'000'000));
    CliRun f = run({"--data", QString::fromStdString(example("fish.vek")), "--compute-reference", "--plot",
                    "specimen:1", "--figure", QString::fromStdString(figure), "--figure-size", "2000x2000"});
    vek::SetUsableMemoryForTesting(std::nullopt);
    EXPECT_EQ(f.code, 1);
    // 2000 x 2000 pixels at 8 bytes each are 32000000 bytes, shown as 32.0 MB, just over the limit
    // of 30.0 MB. The same picture would pass with a limit only slightly higher, so this also pins
    // the estimate.
    EXPECT_NE(f.err.find("of 2000 x 2000 pixels needs 32.0 MB; this process may use 30.0 MB in all; ask for a smaller "
                         "figure size."),
              std::string::npos)
        << f.err;
    EXPECT_FALSE(std::filesystem::exists(figure));
}

// Ctrl-C or SIGTERM at each stage of a run that computes and writes large
// files: before the outputs go in place the run stops with 128 + the signal
// and every target is as it was; at that moment the signal waits, the run
// finishes and every target is new; never a temporary file. A second
// signal ends the program at once, with the same guarantee. The program
// waits at the stage named until the signal has come, so every machine
// interrupts it at the same point.
TEST(Cli, SignalsAtEveryStageLeaveTheTargetsAllOldOrAllNew) {
    namespace fs = std::filesystem;
    const fs::path dir = tempPath("signals");
    fs::create_directories(dir);
    {
        std::ofstream data(dir / "many.vek");
        // Each specimen is 30 points round a wavy circle. The wave is shifted by s, and x is
        // stretched by up to 1.0399 at s = 399, so the forms all differ; the i % 7 term breaks the
        // regular spacing. With 400 specimens each table of all pairs has 160000 entries.
        for (int s = 0; s < 400; ++s) {
            data << "LM=30\n";
            for (int i = 0; i < 30; ++i) {
                const double a = 6.283185307179586 * i / 30, r = 1 + 0.05 * std::sin(3 * a + s) + 0.001 * (i % 7);
                data << r * std::cos(a) * (1 + 0.0001 * s) << " " << r * std::sin(a) << "\n";
            }
            data << "ID=s" << s << "\n";
        }
    }
    const auto path = [&](const char* name) { return QString::fromStdString((dir / name).string()); };
    // Three targets of different kinds: a matrix, a table and a report. They must change together
    // or not at all.
    const QStringList args = {"--data", path("many.vek"), "--compute-reference", "--distance-matrices",
                              "--save-distances", path("D.dxm"), "--export-distances", path("D.csv"),
                              "--report", path("R.txt")};
    const auto read = [&](const char* name) {
        std::ifstream in(dir / name, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    };
    // The field twice sends the signal a second time, and finishes tells which outcome to expect.
    // Only the committing stage finishes, since by then the outputs are being put in place and
    // stopping halfway would leave a mixture of old and new.
    const struct {
        const char* stage;
        int signal;
        bool twice, finishes;
    } cases[] = {
        {"started", SIGINT, false, false},   {"started", SIGTERM, true, false},
        {"computing", SIGTERM, false, false}, {"computing", SIGINT, true, false},
        {"writing", SIGINT, false, false},   {"writing", SIGTERM, true, false},
        {"committing", SIGINT, false, true}, {"committing", SIGTERM, false, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(vek::Format("signal %d at %s%s", c.signal, c.stage, c.twice ? ", twice" : ""));
        // Every case starts from the same state, as a finished run replaces these files. Two
        // targets exist and D.csv does not, so both replacing a file and creating one are covered.
        // The temporary stream closes at the end of its statement, so the text is on disk before
        // the child starts.
        for (const char* name : {"D.dxm", "R.txt"}) std::ofstream(dir / name) << "old\n";
        fs::remove(dir / "D.csv");
        QProcess child;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        // Names the stage at which the child is to stop and wait. It announces the stage on
        // standard error, which is the cue for sending the signal.
        env.insert("VEK_TEST_STAGES", c.stage);
        child.setProcessEnvironment(env);
        // waitForReadyRead only wakes for the current read channel, which is standard output by
        // default. Without this line the announcement would not end the wait.
        child.setReadChannel(QProcess::StandardError);
        child.start(QStringLiteral(VEK_CLI_BINARY), args);
        ASSERT_TRUE(child.waitForStarted());
        const QByteArray waitsHere = QByteArray("vekwarp: stage ") + c.stage + "\n";
        QByteArray err;
        // The announcement may arrive in pieces, so the text is collected and searched as a whole.
        // Each wait is limited to 60 seconds, so a child that hangs fails the test instead of
        // blocking it.
        while (!err.contains(waitsHere)) {
            ASSERT_TRUE(child.waitForReadyRead(60000)) << "the run never reached its stage: " << err.toStdString();
            err += child.readAllStandardError();
        }
        ::kill(static_cast<pid_t>(child.processId()), c.signal);
        // The system may merge two equal signals while the first is still pending. The expected
        // status and files are the same whether the child sees one or two.
        if (c.twice) ::kill(static_cast<pid_t>(child.processId()), c.signal);
        ASSERT_TRUE(child.waitForFinished(60000));
        err += child.readAllStandardError();
        // The child has to end by its own exit, even after a signal. A process killed by the
        // signal would be reported as CrashExit here, although a shell would show the same 128 +
        // signal for it.
        ASSERT_EQ(child.exitStatus(), QProcess::NormalExit) << err.toStdString();
        const int code = child.exitCode();
        if (c.finishes) {
            EXPECT_EQ(code, 0) << err.toStdString();
            EXPECT_NE(read("D.dxm"), "old\n");
            EXPECT_NE(read("R.txt"), "old\n");
            EXPECT_TRUE(fs::exists(dir / "D.csv"));
        } else {
            // 130 for SIGINT, which is 2, and 143 for SIGTERM, which is 15.
            EXPECT_EQ(code, 128 + c.signal) << err.toStdString();
            EXPECT_EQ(read("D.dxm"), "old\n");
            EXPECT_EQ(read("R.txt"), "old\n");
            EXPECT_FALSE(fs::exists(dir / "D.csv"));
        }
        // Listing the whole folder catches a temporary file under whatever name it was left. The
        // order of directory_iterator is unspecified, so the names are sorted; in byte order
        // capitals come before small letters, which puts many.vek last.
        std::vector<std::string> names;
        for (const auto& e : fs::directory_iterator(dir)) names.push_back(e.path().filename().string());
        std::sort(names.begin(), names.end());
        const std::vector<std::string> expected = c.finishes
                                                      ? std::vector<std::string>{"D.csv", "D.dxm", "R.txt", "many.vek"}
                                                      : std::vector<std::string>{"D.dxm", "R.txt", "many.vek"};
        EXPECT_EQ(names, expected);
    }
}

TEST(Cli, CommaSeparatorReadsAndWritesCommas) {
    const std::filesystem::path dir = tempPath("comma");
    std::filesystem::create_directories(dir);
    auto file = dir / "tri.vek";
    // The commas are decimal separators and the blanks divide the numbers, so "2,5 0" is the point
    // (2.5, 0).
    std::ofstream(file) << "LM=3\n0 0\n2,5 0\n0 2,5\nID=tri\n";
    CliRun r = run({"--data", QString::fromStdString(file.string()), "--list", "--decimal-separator", ","});
    ASSERT_EQ(r.code, 0) << r.err;
    // Centroid size of (0,0), (2.5,0), (0,2.5): sqrt(2 * 2.5^2 * 2/3) = 2.886751...
    EXPECT_NE(r.out.find("2,886751"), std::string::npos) << r.out;
    // The same file with a full stop as separator must be refused, not read as other numbers.
    // run() sets the separator back to a full stop after each call, so the first run's comma does
    // not carry over.
    CliRun dot = run({"--data", QString::fromStdString(file.string()), "--list", "--decimal-separator", "."});
    EXPECT_EQ(dot.code, 1);
    EXPECT_NE(dot.err.find("Bad decimal character in coordinates?"), std::string::npos) << dot.err;
    std::filesystem::remove_all(dir);
}

TEST(Cli, FileWithoutSpecimensIsRejected) {
    const std::filesystem::path file = tempPath("empty.vek");
    // Blank lines and spaces only. The file opens and reads without a syntax error, so it is the
    // lack of specimens that has to be reported.
    std::ofstream(file) << "\n\n   \n";
    CliRun r = run({"--data", QString::fromStdString(file.string()), "--list"});
    EXPECT_EQ(r.code, 1);
    EXPECT_NE(r.err.find("No specimens found"), std::string::npos) << r.err;
    std::filesystem::remove(file);
}

}  // namespace

namespace {


// A format added to the table is read and written by the command line, and
// offered in its checks, with no other change.
TEST(Cli, AFormatAddedToTheTableIsReadWrittenAndOffered) {
    // One entry of the format table: a name, the extensions that select it, and functions that
    // read and write. The test fills in just what its runs use.
    vek::FileFormat zzz;
    zzz.name = "ZZZ";
    zzz.extensions = {".zzz"};
    // Each line "x1 y1 x2 y2 x3 y3" is a triangle.
    zzz.readData = [](vek::TextReader& f, vek::ProgressSpan) {
        // One line makes one specimen of three landmarks in two dimensions. Landmarks are counted
        // from 1, hence the loop from 1 to 3. A number missing from a line is taken as 0, because
        // x and y start at 0 and a failed stream leaves them alone.
        auto list = std::make_unique<vek::TdataList>();
        while (!f.Eof()) {
            std::istringstream line{std::string(f.ReadLine())};
            auto s = std::make_unique<vek::TSpecimen>(3, 2);
            for (int i = 1; i <= 3; ++i) {
                double x = 0, y = 0;
                line >> x >> y;
                s->PutXY(i, {x, y});
            }
            // Count() is taken before the specimen is added, so the first gets t1 and the third
            // t3, the name looked for in the listing. All work on s comes before the move, which
            // leaves the pointer null.
            s->setID("t" + std::to_string(list->Count() + 1));
            s->Centroids();
            s->MinMax();
            list->Add(std::move(s));
        }
        // The type is spelled out because the lambda's return type is deduced from this statement.
        return std::optional<std::unique_ptr<vek::TdataList>>(std::move(list));
    };
    // Returns no specimen. The reference in this test is computed from the data, so nothing here
    // depends on reading one from a file.
    zzz.readReference = [](vek::TextReader&, vek::ProgressSpan) { return std::optional<std::unique_ptr<vek::TSpecimen>>(); };
    zzz.writeForm = [](const vek::Txy& xy, const std::string& file, const std::string& comment) {
        std::ofstream(file) << "ZZZ " << comment << " " << xy.n() << "\n";
    };
    // The format is in the table for as long as this object lives. It has to be declared before
    // the first run and stays until the end of the test.
    vek::ScopedFileFormatForTesting added(zzz);
    const std::string data = tempPath("tri.zzz"), saved = tempPath("consensus.zzz");
    // Three right triangles, the third being the first moved by (1, 1).
    std::ofstream(data) << "0 0 4 0 0 3\n0 0 5 0 0 3\n1 1 5 1 1 4\n";

    CliRun list = run({"--data", QString::fromStdString(data), "--list"});
    ASSERT_EQ(list.code, 0) << list.err;
    EXPECT_NE(list.out.find("Specimens: 3"), std::string::npos) << list.out;
    EXPECT_NE(list.out.find("t3"), std::string::npos) << list.out;

    CliRun save = run({"--data", QString::fromStdString(data), "--compute-reference", "--save-reference",
                       QString::fromStdString(saved)});
    ASSERT_EQ(save.code, 0) << save.err;
    std::ifstream in(saved);
    std::string written((std::istreambuf_iterator<char>(in)), {});
    // This text can only come from writeForm above: the program passes the comment "consensus",
    // and 3 is the number of points.
    EXPECT_EQ(written, "ZZZ consensus 3\n");

    // An extension that is not in the table is a mistake in the command, so the status is 2. The
    // list of extensions in the message includes .zzz, which shows that it is built from the table
    // as it stands at the time.
    CliRun refused = run({"--data", QString::fromStdString(data), "--compute-reference", "--save-reference", "c.qqq"});
    EXPECT_EQ(refused.code, 2);
    EXPECT_NE(refused.err.find("--save-reference writes .vek, .dxm, .tps, .nts, .m, .txt, .csv, .tsv, .zzz files, not c.qqq"), std::string::npos)
        << refused.err;
}

// An option declared once reaches the help, the manual page, the output
// checks and the clash check.
TEST(Cli, AnOptionDeclaredInTheTableIsOfferedAndChecked) {
    // The text {formats} stands for the extensions allowed by files.use. For WriteTable that is
    // .csv alone, so the help must read "A made-up table (.csv)."
    vek::CliOption made{"made-up-table", "FILE", "A made-up table ({formats}).", vek::CliOption::Role::Output};
    made.files.use = vek::FileUse::WriteTable;
    made.needsData = true;
    vek::ScopedCliOptionForTesting declared(made);
    const QString fish = QString::fromStdString(example("fish.vek"));

    CliRun help = run({"--help"});
    EXPECT_NE(help.out.find("--made-up-table <FILE>"), std::string::npos) << help.out;
    EXPECT_NE(help.out.find("A made-up table (.csv)."), std::string::npos) << help.out;
    // The hyphens inside the name are escaped like the two in front of it.
    EXPECT_NE(vek::CliManPage().find("\\fB\\-\\-made\\-up\\-table\\fR \\fIFILE\\fR"), std::string::npos);

    const std::string table = tempPath("made.csv");
    // One case for each check the declaration brings with it: the same file as another output, the
    // same file as an input, an ending its files.use does not allow, and needsData without --data.
    // The wording of a clash depends on the other option, "are the same file" for two outputs and
    // "is the file of" for an input.
    const struct {
        QStringList args;
        const char* message;
    } cases[] = {
        {{"--data", fish, "--compute-reference", "--export-summary", QString::fromStdString(table), "--made-up-table",
          QString::fromStdString(table)},
         "are the same file"},
        {{"--data", fish, "--compute-reference", "--plot-options", QString::fromStdString(table), "--made-up-table",
          QString::fromStdString(table)},
         "is the file of --plot-options"},
        {{"--data", fish, "--compute-reference", "--made-up-table", "t.txt"}, "--made-up-table writes .csv files, not t.txt"},
        {{"--reference", fish, "--made-up-table", "t.csv"}, "--made-up-table needs specimens"},
    };
    for (const auto& c : cases) {
        CliRun r = run(c.args);
        EXPECT_EQ(r.code, 2) << c.args.join(' ').toStdString();
        EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
    }
}

TEST(Cli, UsageErrorsAreRefusedBeforeAnyWork) {
    const QString fish = QString::fromStdString(example("fish.vek"));
    struct Case {
        QStringList args;
        const char* message;
    };
    // The fish file has 30 specimens, so the valid forms are 0 to 30 and 31 is the first one
    // refused. It is tried both as target and as reference of a spline, and from both file
    // formats. Without --data only form 0, the reference, is left.
    const Case cases[] = {
        {{"--data", fish}, "Give a reference with --reference FILE, or use --compute-reference."},
        {{"--data", fish, "--compute-reference", "--reference", fish}, "exclude each other"},
        {{"--data", fish, "--compute-reference", "--slide-method", "5"}, "--slide-method takes 1, 2, 3 or 4"},
        {{"--data", fish, "--compute-reference", "--spline", "0-1"}, "--spline takes two form numbers"},
        {{"--data", fish, "--compute-reference", "--threads", "0"}, "--threads takes a number from 1 to 256"},
        {{"--data", fish, "--compute-reference", "--threads", "two"}, "--threads takes a number from 1 to 256"},
        {{"--data", fish, "--use-aligned", "--reference", fish}, "--use-aligned needs --compute-reference."},
        {{"--data", fish, "--compute-reference", "--save-slid", "x.vek"}, "need a --spline"},
        {{"--data", fish, "--compute-reference", "--distance-matrices", "--save-distances", "d.txt"},
         "--save-distances writes .dxm, .nts, .csv, .m files, not d.txt"},
        {{"--data", fish, "--compute-reference", "--map-points", "p.txt", "--spline", "0:1"},
         "--map-points and --save-mapped go together."},
        // Only a full stop or a comma can be read back as a decimal separator.
        {{"--data", fish, "--list", "--decimal-separator", ";"}, "--decimal-separator takes . or ,"},
        {{"--data", fish, "--list", "--decimal-separator", "0"}, "--decimal-separator takes . or ,"},
        // A second value would silently win over the first.
        {{"--data", fish, "--data", fish, "--list"}, "--data is given more than once"},
        {{"--data", fish, "--compute-reference", "--report", "a.txt", "--report", "-"}, "--report is given more than once"},
        // Forms beyond the data are found before the consensus runs.
        {{"--data", fish, "--compute-reference", "--spline", "0:1", "--spline", "0:31"},
         "--spline 0:31: forms are numbered 0 (the reference) to 30"},
        {{"--data", QString::fromStdString(example("fish.dxm")), "--compute-reference", "--spline", "31:1"},
         "forms are numbered 0 (the reference) to 30"},
        {{"--reference", fish, "--spline", "0:1"}, "without --data the only form is 0"},
        {{"--reference", fish, "--distance-matrices"}, "--distance-matrices needs specimens"},
        {{"--reference", fish, "--export-summary", "s.csv"}, "--export-summary needs specimens"},
        {{"--data", fish, "--compute-reference", "--export-summary", "s.txt"}, "--export-summary writes .csv files"},
        {{"--data", fish, "--compute-reference", "--export-weights", "w.csv"}, "--export-weights needs --partial-warps"},
    };
    for (const Case& c : cases) {
        CliRun r = run(c.args);
        EXPECT_EQ(r.code, 2) << c.args.join(' ').toStdString();
        EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
        // No listing or report may precede the message, even where the command also asks for one.
        EXPECT_TRUE(r.out.empty());
    }
}

TEST(Cli, FigureOptionsAreCheckedBeforeAnyWork) {
    // The data file does not exist: each of these fails on its figure options first.
    const QStringList base = {"--data", "/nonexistent/fish.vek", "--compute-reference"};
    struct Case {
        QStringList args;
        const char* message;
    };
    // Plots and figures are matched by number, so one plot with no figure and one plot with two
    // are both refused. Form 0 is valid in a plot, being the reference, but 0 is refused as the
    // number of a principal warp. "inf" would parse as a number and still has to be rejected as a
    // scale factor.
    const Case cases[] = {
        {{"--plot", "spline:0:3", "--figure", "out/grid.jpg"}, "--figure writes .png, .bmp, .svg or .pdf files, not out/grid.jpg"},
        {{"--plot", "spline:0:3"}, "Each --plot needs its --figure (1 plots, 0 figures)"},
        {{"--plot", "spline:0:3", "--figure", "a.png", "--figure", "b.png"}, "needs its --figure"},
        {{"--plot", "spline:0", "--figure", "a.png"}, "--plot takes specimen:K"},
        {{"--plot", "specimen:-1", "--figure", "a.png"}, "--plot takes"},
        {{"--plot", "partial-warp:0:1:sideways", "--figure", "a.png"}, "--plot takes"},
        {{"--plot", "partial-warp:0:1:0", "--figure", "a.png"}, "--plot takes"},
        {{"--plot", "principal-warp:0", "--figure", "a.png"}, "--plot takes"},
        {{"--plot", "warp:1", "--figure", "a.png"}, "--plot takes"},
        {{"--figure-size", "1000"}, "--figure-size takes"},
        {{"--figure-size", "0x800"}, "--figure-size takes"},
        {{"--figure-size", "100000x800"}, "--figure-size takes"},
        {{"--scale-factor", "0"}, "--scale-factor takes a positive number"},
        {{"--scale-factor", "-2"}, "--scale-factor takes a positive number"},
        {{"--scale-factor", "inf"}, "--scale-factor takes a positive number"},
        {{"--warp-scale", "1.5"}, "--warp-scale takes a number from 0 to 1"},
        {{"--sort-by", "size"}, "--sort-by takes eigenvalue, energy or magnitude"},
        {{"--scale-factor", "2", "--scale-factor", "3"}, "--scale-factor is given more than once"},
    };
    for (const Case& c : cases) {
        CliRun r = run(base + c.args);
        EXPECT_EQ(r.code, 2) << c.args.join(' ').toStdString();
        EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
        EXPECT_TRUE(r.out.empty());
    }
    // Forms beyond the data file are refused before the analyses start.
    const QString fish = QString::fromStdString(example("fish.vek"));
    // These need a file that exists, since the highest form number is known only from the data.
    // Each kind of plot holds its form number in a different place, so each is tried with 31.
    for (const char* plot : {"specimen:31", "spline:0:31", "partial-warp:31:1:affine"}) {
        CliRun r = run({"--data", fish, "--compute-reference", "--plot", plot, "--figure", "a.png"});
        EXPECT_EQ(r.code, 2) << plot;
        EXPECT_NE(r.err.find(std::string("--plot ") + plot + ": forms are numbered 0 (the reference) to 30"),
                  std::string::npos)
            << r.err;
    }
}

TEST(Cli, FullAnalysisWritesReadableMatrices) {
    const std::string dist = tempPath("vek_cli_dist.dxm"), weights = tempPath("vek_cli_w.csv"),
                      consensus = tempPath("vek_cli_consensus.vek"), mapped = tempPath("vek_cli_mapped.dxm"),
                      points = tempPath("vek_cli_points.txt"), slid = tempPath("vek_cli_slid.vek");
    // The line with # is a comment, which leaves two points to be mapped.
    std::ofstream(points) << "# x y\n0 0\n-0.2 0.05\n";
    // One run with many of the analyses and outputs together. The spline 0:0 takes the reference
    // to itself and 0:1 is a real pair; with links and sliders given, only the second has anything
    // to slide.
    CliRun r = run({"--data", QString::fromStdString(example("fish.vek")), "--compute-reference", "--use-aligned",
                    "--links", QString::fromStdString(example("fish-links.dxm")), "--sliders",
                    QString::fromStdString(example("fish-sliders.dxm")), "--distance-matrices", "--spline", "0:0",
                    "--spline", "0:1", "--partial-warps", "--principal-warps", "--save-distances",
                    QString::fromStdString(dist), "--save-weights", QString::fromStdString(weights),
                    "--save-reference", QString::fromStdString(consensus), "--map-points",
                    QString::fromStdString(points), "--save-mapped", QString::fromStdString(mapped), "--save-slid",
                    QString::fromStdString(slid), "--threads", "2", "--report", "-"});
    ASSERT_EQ(r.code, 0) << r.err;
    for (const char* line : {"GPA aligned specimens will be used.", "Reference = 0, target = 0",
                             "Reference = 0, target = 1", "Sliding method = 2", "Principal warps for reference specimen",
                             "  8 semilandmarks defined", "  19 links read"})
        EXPECT_NE(r.out.find(line), std::string::npos) << line;
    // Only the differing pair slides.
    EXPECT_EQ(r.out.find("Sliding method"), r.out.rfind("Sliding method"));

    vek::TextReader f = vek::TextReader::FromFile(dist);
    vek::MatrixStrings m;
    EXPECT_THROW(vek::ReadMatrixStrings(f, m, vek::NoProgress()), vek::EvekException);  // a symmetric table is type 2
    // The reader refuses this table, so its first two lines are read as plain text instead. The
    // header holds the type, 2, and then 30 rows and 30 columns, one for each specimen.
    std::ifstream in(dist);
    std::string comment, header;
    std::getline(in, comment);
    std::getline(in, header);
    EXPECT_EQ(comment, "\" Procrustes distances between all pairs:");
    EXPECT_EQ(header, "2 30 30 0");

    vek::TextReader c = vek::TextReader::FromFile(consensus);
    std::unique_ptr<vek::TSpecimen> ref;
    ASSERT_TRUE(vek::ReadLandmarkFile(c, ref, vek::NoProgress()));
    EXPECT_EQ(ref->nLM(), 20);
    // The consensus is saved at unit centroid size. The tolerance leaves room for the rounding of
    // coordinates written as text.
    EXPECT_NEAR(ref->csize(), 1.0, 1e-6);

    vek::TextReader mp = vek::TextReader::FromFile(mapped);
    vek::MatrixStrings mm;
    ASSERT_TRUE(vek::ReadMatrixStrings(mp, mm, vek::NoProgress()));
    // One row for each point of the points file, its comment not counted, with x and y as the
    // columns.
    EXPECT_EQ(mm.rows, 2);
    EXPECT_EQ(mm.cols, 2);
    EXPECT_TRUE(std::filesystem::exists(weights));
    EXPECT_TRUE(std::filesystem::exists(slid));
    // Reached only when no ASSERT above has failed. Otherwise the files stay until the process
    // ends, when the folder of tempPath is removed.
    for (const auto& p : {dist, weights, consensus, mapped, points, slid}) std::filesystem::remove(p);
}

TEST(Cli, FailedRunLeavesNoOutputFile) {
    const std::string report = tempPath("vek_cli_failed_report.txt");
    // An old file of this name would make the check for its absence fail for the wrong reason.
    std::filesystem::remove(report);
    // The links table is a well-formed .dxm file and is accepted by its extension, but its rows do
    // not hold enough landmarks for a specimen. The run thus fails while the report is already
    // requested, and the report must still not appear.
    CliRun r = run({"--reference", QString::fromStdString(example("fish-reference.vek")), "--data",
                    QString::fromStdString(example("fish-links.dxm")), "--report", QString::fromStdString(report)});
    EXPECT_EQ(r.code, 1);
    EXPECT_NE(r.err.find("Error: cannot use < 3 landmarks"), std::string::npos) << r.err;
    EXPECT_FALSE(std::filesystem::exists(report));
}

// Ctrl-C while the job runs: it stops at the next progress point with the
// status of an interrupted program and writes no file. The interrupt arrives
// with the first progress line the job draws.
TEST(Cli, InterruptStopsWithStatus130AndWritesNothing) {
    // Stands in for the user: any text written to the error stream raises the interrupt and is
    // then stored as usual, so str() can be searched afterwards. That makes the moment of the
    // interrupt depend on the job's own output and not on time.
    struct InterruptingBuffer : std::stringbuf {
        std::streamsize xsputn(const char* s, std::streamsize n) override {
            vek::RequestInterrupt();
            return std::stringbuf::xsputn(s, n);
        }
        // Strings reach the buffer through xsputn, single characters through overflow when there
        // is no room left. Both are overridden so that the first output counts whichever way it is
        // written.
        int overflow(int c) override {
            vek::RequestInterrupt();
            return std::stringbuf::overflow(c);
        }
    };
    const std::string report = tempPath("vek_cli_interrupted_report.txt");
    const std::string saved = tempPath("vek_cli_interrupted_consensus.dxm");
    for (const std::string& f : {report, saved}) std::filesystem::remove(f);
    const vek::ParsedCli parsed =
        vek::ParseCli({"vekwarp-cli", "--data", QString::fromStdString(example("fish.vek")), "--compute-reference",
                       "--save-reference", QString::fromStdString(saved), "--report", QString::fromStdString(report)});
    // The options are used only after the outcome says that there is a job to run, as opposed to a
    // help text or an error.
    ASSERT_EQ(parsed.outcome, vek::ParsedCli::Outcome::Run);
    InterruptingBuffer buffer;
    std::ostream err(&buffer);
    std::ostringstream out;
    // A request left from before would stop the job at once, and one left afterwards would stop
    // the second job. The buffer repeats the request at every write, so the flag has to be cleared
    // after the run as well.
    vek::ClearInterrupt();
    const int code = vek::RunCliJob(parsed.options, out, err, true);
    vek::ClearInterrupt();
    EXPECT_EQ(code, 130);
    EXPECT_NE(buffer.str().find("Cancelled\n"), std::string::npos) << buffer.str();
    EXPECT_FALSE(std::filesystem::exists(report));
    EXPECT_FALSE(std::filesystem::exists(saved));
    // Without the interrupt the same job writes both.
    std::ostringstream quiet;
    // Run with the same parsed options and an ordinary stream. Its success shows that the files
    // were missing above because of the interrupt and not because of the options.
    EXPECT_EQ(vek::RunCliJob(parsed.options, out, quiet, false), 0) << quiet.str();
    EXPECT_TRUE(std::filesystem::exists(report));
    EXPECT_TRUE(std::filesystem::exists(saved));
}

}  // namespace

namespace {

// Finds the first line that holds the marker, drops the rest of that line and returns up to count
// lines after it. The result is empty when the marker is missing and shorter when the report ends
// early, so callers check its size before they index it.
std::vector<std::string> reportLinesAfter(const std::string& report, const std::string& marker, int count) {
    std::vector<std::string> lines;
    const std::size_t at = report.find(marker);
    if (at == std::string::npos) return lines;
    std::istringstream in(report.substr(at));
    std::string line;
    std::getline(in, line);
    while (static_cast<int>(lines.size()) < count && std::getline(in, line)) lines.push_back(line);
    return lines;
}

// The report of a spline begins with its energy line. When semilandmarks slide, the method comes
// first, then the energy after sliding, and then the earlier figures behind "Before sliding: ".
TEST(Cli, SplineReportsItsEnergyLineAndWithSlidingTheFiguresBefore) {
    const QString fish = QString::fromStdString(example("fish.vek"));
    const QString links = QString::fromStdString(example("fish-links.dxm"));
    const QString sliders = QString::fromStdString(example("fish-sliders.dxm"));
    CliRun plain = run({"--data", fish, "--compute-reference", "--spline", "0:1", "--report", "-"});
    CliRun slid = run({"--data", fish, "--compute-reference", "--links", links, "--sliders", sliders, "--spline",
                       "0:1", "--spline", "2:2", "--report", "-"});
    ASSERT_EQ(plain.code, 0) << plain.err;
    ASSERT_EQ(slid.code, 0) << slid.err;

    const std::vector<std::string> p = reportLinesAfter(plain.out, "Reference = 0, target = 1", 2);
    ASSERT_EQ(p.size(), 2u);
    // rfind with position 0 can match only at the start of the line, so this asks whether the line
    // begins with "Energy = ".
    EXPECT_EQ(p[0].rfind("Energy = ", 0), 0u) << p[0];
    EXPECT_EQ(p[1].find("Before sliding"), std::string::npos) << p[1];

    const std::vector<std::string> s = reportLinesAfter(slid.out, "Reference = 0, target = 1", 3);
    ASSERT_EQ(s.size(), 3u);
    EXPECT_EQ(s[0], "Sliding method = 2");
    EXPECT_EQ(s[1].rfind("Energy = ", 0), 0u) << s[1];
    // The figures before sliding are those of the spline without sliders.
    EXPECT_EQ(s[2], "Before sliding: " + p[0]);
    // The two energy lines must differ, or the sliders would have had no effect and the comparison
    // above would prove little.
    EXPECT_NE(s[1], p[0]);
    // A form to itself: the identity, with no sliding.
    const std::vector<std::string> same = reportLinesAfter(slid.out, "Reference = 2, target = 2", 1);
    ASSERT_EQ(same.size(), 1u);
    // The bytes C2 B2 are the superscript two in UTF-8. The width of the numbers is part of the
    // comparison.
    EXPECT_EQ(same[0], "Energy = 0.00000    d\xC2\xB2 =   0.00000");
}

// A read error keeps the reader's message as its first line and says where
// as its second; a bad links or sliders table names the row and landmark.
TEST(Cli, PartialWarpTablesAreTheSameWithAndWithoutSliders) {
    // The weights are scores of the forms as loaded: sliding the spline's
    // semilandmarks must not change them (it once scaled the energies by 1e6).
    const QStringList common = {"--reference", QString::fromStdString(example("fish-reference.vek")), "--data",
                                QString::fromStdString(example("fish.vek")), "--spline", "0:4", "--partial-warps",
                                "--report", "-"};
    CliRun plain = run(common);
    CliRun slid = run(common + QStringList{"--links", QString::fromStdString(example("fish-links.dxm")),
                                           "--sliders", QString::fromStdString(example("fish-sliders.dxm"))});
    ASSERT_EQ(plain.code, 0) << plain.err;
    ASSERT_EQ(slid.code, 0) << slid.err;
    // Cuts out the part of the report from the heading of specimen 1 to the closing row of dashes.
    // If either is missing the result is an empty string.
    const auto tables = [](const std::string& report) {
        const std::size_t from = report.find("--- Partial warps for specimen 1");
        const std::size_t to = report.find("--------------------------------------", from);
        return from == std::string::npos || to == std::string::npos ? std::string() : report.substr(from, to - from);
    };
    // Without this check two reports that both lack the table would compare as equal.
    ASSERT_FALSE(tables(plain.out).empty()) << plain.out;
    EXPECT_EQ(tables(slid.out), tables(plain.out));
    // Equality alone would also hold if both runs were wrong in the same way, so one row is
    // compared with known figures.
    EXPECT_NE(tables(plain.out).find("  1  3.5413E-001 34.03  4.6029E+002"), std::string::npos);
}

TEST(Cli, ReadErrorsNameTheFileAndTheLine) {
    const std::string dir = tempPath("vek_cli_errors_" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    struct Case {
        const char* file;
        const char* text;
        const char* message;  // the reader's line, then where
        const char* where;
    };
    const Case cases[] = {
        {"truncated.vek", "LM=3\n0 0\n1 0\n", "Error in reading coordinates: ", ", line 4 (end of file)"},
        {"missing-y.vek", "LM=3\n0 0\n1\n0 1\n", "Error in reading coordinates: 1", ", line 3"},
        {"bad-key.vek", "LM=3\n0 0\n1 0\n0 1\nID=a\nFOO=1\n", "unrecognized parameter: FOO", ", line 6"},
        {"bad-number.vek", "LM=3\n0 0\n1 0\n0 1\nLM=3\n0 0\n1 x\n0 1\n", "Bad decimal character in coordinates?",
         ", line 7"},
        {"bad-value.dxm", "\" c\n1 2 6 0\n0 0 1 0 0 1\n0 0 2 x 0 2\n", "Invalid data value (x) for row 2, column 4",
         ", line 4"},
    };
    for (const Case& c : cases) {
        const std::string file = dir + "/" + c.file;
        std::ofstream(file) << c.text;
        const CliRun r = run({"--data", QString::fromStdString(file), "--compute-reference", "--spline", "0:1"});
        EXPECT_EQ(r.code, 1) << c.file;
        // Searched as one string, so the message must be directly followed by the line that says
        // where. For the truncated file the message ends after the colon, as there was no text
        // left to quote.
        EXPECT_NE(r.err.find(std::string(c.message) + "\nin " + file + c.where + "\n"), std::string::npos) << r.err;
    }
    const std::string sliders = dir + "/sliders.dxm";
    // Two rows of three landmark numbers. Row 1 is valid for the 20 landmarks of the fish, so the
    // error has to name row 2, where 21 is one too many.
    std::ofstream(sliders) << "\" s\n1 2 3 0\n1 13 14\n13 21 15\n";
    const CliRun r = run({"--data", QString::fromStdString(example("fish.vek")), "--compute-reference", "--sliders",
                          QString::fromStdString(sliders), "--spline", "0:1"});
    EXPECT_EQ(r.code, 1);
    // The whole error text is compared, so nothing may be printed besides this line.
    EXPECT_EQ(r.err, "Sliders file " + sliders + ", row 2: landmark 21 is outside 1..20\n");
    std::filesystem::remove_all(dir);
}

// Keeps the lines that read as a number, a name without blanks, a whole number and a size.
// Headings and notes fail at one of these fields and are passed over, so no knowledge of the
// layout around the table is needed.
std::vector<double> listedSizes(const std::string& listing) {
    std::vector<double> sizes;
    std::istringstream in(listing);
    std::string line;
    while (std::getline(in, line)) {
        std::istringstream fields(line);
        int number = 0;
        std::string id;
        int landmarks = 0;
        double size = 0.0;
        if (fields >> number >> id >> landmarks >> size) sizes.push_back(size);
    }
    return sizes;
}

// 3-D configurations are listed with their sizes; every analysis of them
// stops with the reason, whether they come as data or as reference.
TEST(Cli, ThreeDimensionalFilesAreListedButNotAnalysed) {
    const std::string dir = tempPath("vek_cli_3d_" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    const std::string vek3 = dir + "/solid.vek", dxm3 = dir + "/solid.dxm";
    // Tetrahedra: centroid sizes sqrt(3) and 2 sqrt(3).
    std::ofstream(vek3) << "LM3=4\n1 1 1\n1 -1 -1\n-1 1 -1\n-1 -1 1\nID=a\nLM3=4\n2 2 2\n2 -2 -2\n-2 2 -2\n-2 -2 2\nID=b\n";
    // The header gives two rows of 12 values, which with DIM=3 are four points each; every row
    // starts with its name.
    std::ofstream(dxm3) << "\" solids\n1 2B 12 0 DIM=3\na 1 1 1 1 -1 -1 -1 1 -1 -1 -1 1\nb 2 2 2 2 -2 -2 -2 2 -2 -2 -2 2\n";
    for (const std::string& file : {vek3, dxm3}) {
        const QString f = QString::fromStdString(file);
        const CliRun list = run({"--data", f, "--list"});
        ASSERT_EQ(list.code, 0) << list.err;
        const std::vector<double> sizes = listedSizes(list.out);
        ASSERT_EQ(sizes.size(), 2u) << list.out;
        // Each of the four points has a squared distance of 3 from the centroid at the origin, so
        // the size is the root of 4 x 3 = 12, about 3.46. The second solid has doubled coordinates
        // and therefore twice the size.
        EXPECT_NEAR(sizes[0], std::sqrt(12.0), 1e-6);
        EXPECT_NEAR(sizes[1], 2 * std::sqrt(12.0), 1e-6);
        EXPECT_NE(list.out.find("the analyses work on 2-D landmarks"), std::string::npos);
        // The 3-D file comes as data with a computed reference, as data against a 2-D reference,
        // and as the reference with no data at all.
        const QStringList analyses[] = {
            {"--data", f, "--compute-reference", "--spline", "0:1"},
            {"--reference", QString::fromStdString(example("fish-reference.vek")), "--data", f},
            {"--reference", f, "--principal-warps"},
        };
        for (const QStringList& args : analyses) {
            const CliRun r = run(args);
            EXPECT_EQ(r.code, 1) << args.join(' ').toStdString();
            // The message names the 3-D file in every case, also where the reference beside it is
            // a valid 2-D one.
            EXPECT_EQ(r.err, file + " holds 3-D landmarks: the analyses work on 2-D landmarks only.\n");
        }
    }
    std::filesystem::remove_all(dir);
}

// SCALE= converts to real units only when asked; a missing or zero scale
// leaves the configuration as read.
TEST(Cli, ApplyScaleMultipliesBySCALE) {
    const std::string file = tempPath("vek_cli_scale_" + std::to_string(::getpid()) + ".vek");
    const char* square = "0 0\n4 0\n4 4\n0 4\n";  // centroid size 4 sqrt(2)
    // The same square three times, with a scale of 0.5, a scale of 0 and no scale. Any difference
    // between the listed sizes thus comes from the scale alone.
    std::ofstream(file) << "LM=4\n" << square << "SCALE=0.5\nLM=4\n" << square << "SCALE=0\nLM=4\n" << square;
    const std::vector<double> asRead = listedSizes(run({"--data", QString::fromStdString(file), "--list"}).out);
    const CliRun scaled = run({"--data", QString::fromStdString(file), "--list", "--apply-scale"});
    ASSERT_EQ(scaled.code, 0) << scaled.err;
    const double s = 4 * std::sqrt(2.0);
    // s is about 5.66. Only the first square is halved, to about 2.83; a scale of 0 must not
    // shrink the second to a point.
    const std::vector<double> expected = {s / 2, s, s};
    ASSERT_EQ(listedSizes(scaled.out).size(), 3u);
    for (std::size_t k = 0; k < 3; ++k) {
        EXPECT_NEAR(asRead[k], s, 1e-6);
        EXPECT_NEAR(listedSizes(scaled.out)[k], expected[k], 1e-6);
    }
    // The analyses see the scaled forms: sizes in the summary, and a spline
    // between a form and its half-size copy that bends nothing.
    const std::string summary = tempPath("vek_cli_scale_" + std::to_string(::getpid()) + ".csv");
    // The file serves as reference and as data. Form 0 is the halved square and form 2 a full one,
    // so the spline is a uniform enlargement, which is affine and has no bending energy.
    const CliRun r = run({"--reference", QString::fromStdString(file), "--data", QString::fromStdString(file),
                          "--apply-scale", "--spline", "0:2", "--export-summary", QString::fromStdString(summary),
                          "--report", "-"});
    ASSERT_EQ(r.code, 0) << r.err;
    vek::TextReader f = vek::TextReader::FromFile(summary);
    const vek::CsvTable t = vek::ReadCsvTable(f);
    ASSERT_EQ(t.rows.size(), 3u);
    // The exported table keeps many more digits than the listing, so the tolerance is 1e-12 here
    // and not 1e-6.
    EXPECT_NEAR(t.Number(0, t.Column("centroid_size")), s / 2, 1e-12);
    EXPECT_NEAR(t.Number(1, t.Column("centroid_size")), s, 1e-12);
    EXPECT_NE(r.out.find("Energy = 0.00000"), std::string::npos) << r.out;
    std::filesystem::remove(file);
    std::filesystem::remove(summary);
}

// Tables for R and Python keep full stops and commas whatever separator
// the report uses, and name their columns.
TEST(Cli, ExportsAreTidyWhateverTheDecimalSeparator) {
    const std::string dir = tempPath("vek_cli_tidy_" + std::to_string(::getpid()));
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    std::ifstream in(example("fish.vek"));
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // Turns the example into a file with decimal commas by changing every full stop in it.
    std::replace(text.begin(), text.end(), '.', ',');
    std::ofstream(dir + "/fish.vek") << text;
    // The folder out does not exist at this point: the program has to create it for its exports.
    CliRun r = run({"--data", QString::fromStdString(dir + "/fish.vek"), "--compute-reference", "--spline", "0:1",
                    "--export-aligned", QString::fromStdString(dir + "/out/aligned.csv"), "--export-summary",
                    QString::fromStdString(dir + "/out/summary.csv"), "--decimal-separator", ",", "--report", "-"});
    ASSERT_EQ(r.code, 0) << r.err;
    EXPECT_NE(r.out.find("Energy = 0,04603"), std::string::npos);
    vek::TextReader f = vek::TextReader::FromFile(dir + "/out/summary.csv");
    const vek::CsvTable summary = vek::ReadCsvTable(f);
    ASSERT_EQ(summary.rows.size(), 30u);
    EXPECT_EQ(summary.rows[0][summary.Column("id")], "fish01");
    // The report shows 0,04603 and the table the same value with a full stop and more digits. The
    // tolerance is half a unit in the fifth decimal, the rounding of the report.
    EXPECT_NEAR(summary.Number(0, summary.Column("bending_energy")), 0.04603, 5e-6);
    // The summary gives sizes in the units of the data. After scaling to unit size no form would
    // come near 100.
    EXPECT_GT(summary.Number(29, summary.Column("centroid_size")), 100.0);
    vek::TextReader a = vek::TextReader::FromFile(dir + "/out/aligned.csv");
    // 20 landmarks with two coordinates each make 40 columns, and two more come with them.
    EXPECT_EQ(vek::ReadCsvTable(a).names.size(), 42u);
    std::filesystem::remove_all(dir);
}

// The help's examples, run as printed from the top of a copy of the source tree.
TEST(Cli, HelpExamplesRunAsPrinted) {
    namespace fs = std::filesystem;
    const CliRun help = run({"--help"});
    ASSERT_EQ(help.code, 0);
    // Collects the commands from the help text. A command may run over several lines that end in a
    // backslash, and pending holds what has been read of it so far.
    std::vector<QStringList> commands;
    std::istringstream in(help.out.substr(help.out.find("Examples")));
    std::string line, pending;
    while (std::getline(in, line)) {
        // For a blank line find_first_not_of gives npos, which substr would reject with an
        // exception; min turns it into the line's length and the result is empty.
        std::string t = line.substr(std::min(line.find_first_not_of(' '), line.size()));
        // Outside a command only a line that starts with the program's name counts, so the
        // explanations between the examples are skipped. Inside one every line is taken.
        if (pending.empty() && t.rfind("vekwarp-cli ", 0) != 0) continue;
        const bool continues = !t.empty() && t.back() == '\\';
        pending += " " + (continues ? t.substr(0, t.size() - 1) : t);
        if (continues) continue;
        // Splits at blanks without the rules of a shell. Quotes, pipes or file names with blanks
        // in an example of the help would not be understood here.
        QStringList args = QString::fromStdString(pending).split(' ', Qt::SkipEmptyParts);
        // run() puts the program's name in front of the arguments itself, so the printed one must
        // go.
        args.removeFirst();  // the program's name
        commands.push_back(args);
        pending.clear();
    }
    // If the help changed its layout and no command were recognised, the loop below would pass
    // without running anything.
    ASSERT_GE(commands.size(), 9u);

    const fs::path top = fs::temp_directory_path() / ("vek_cli_help_" + std::to_string(::getpid()));
    fs::remove_all(top);
    fs::create_directories(top);
    fs::copy(VEK_EXAMPLES, top / "examples", fs::copy_options::recursive);
    const fs::path before = fs::current_path();
    // The examples name their files relative to the source tree, so the copy has to be the current
    // folder. That also keeps their output, under out, inside the temporary folder.
    fs::current_path(top);
    for (const QStringList& args : commands) {
        const CliRun r = run(args);
        // EXPECT and not ASSERT: leaving the test here would skip the return to the old folder,
        // and later tests would run in the wrong place.
        EXPECT_EQ(r.code, 0) << args.join(' ').toStdString() << "\n" << r.err;
    }
    EXPECT_TRUE(fs::exists("out/report.txt"));
    EXPECT_TRUE(fs::exists("out/mapped.csv"));
    // Comes after the two checks with relative paths and before the removal, so that the process
    // is not left in a folder that no longer exists.
    fs::current_path(before);
    fs::remove_all(top);
}

}  // namespace
