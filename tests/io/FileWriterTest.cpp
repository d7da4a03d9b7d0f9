// Atomic file replacement behind every save operation.
#include <gtest/gtest.h>
#include <grp.h>
#include <unistd.h>

#include <sys/stat.h>
#include <sys/wait.h>
#include <sys/sysmacros.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include "../core/TestSupport.h"
#include "core/EvekException.h"
#include "core/Progress.h"
#include "core/StopRequest.h"
#include "io/FileWriter.h"

namespace vek {
namespace {

namespace fs = std::filesystem;
using test::ReadText;
using test::TempDir;
using test::WriteText;

TEST(FileWriterTest, ReplacesTheContentAndLeavesNoTemporary) {
    TempDir dir;
    WriteText(dir.File("a.vek"), "a much longer old content\n");
    WriteFileAtomically(dir.File("a.vek"), "new\n");
    EXPECT_EQ(ReadText(dir.File("a.vek")), "new\n");
    EXPECT_EQ(dir.Entries(), (std::vector<std::string>{"a.vek"}));
    EXPECT_THROW(WriteFileAtomically(dir.File("no/a.vek"), "x"), EInOutError);
    EXPECT_THROW(WriteFileAtomically(dir.File(""), "x"), EInOutError);
    EXPECT_EQ(dir.Entries(), (std::vector<std::string>{"a.vek"}));
}

// Saving to a link writes the file it names, as writing in place would.
TEST(FileWriterTest, WritesThroughSymbolicLinks) {
    TempDir dir;
    WriteText(dir.File("real.vek"), "old\n");
    fs::create_symlink(dir.File("real.vek"), dir.File("link.vek"));
    WriteFileAtomically(dir.File("link.vek"), "new\n");
    EXPECT_TRUE(fs::is_symlink(dir.File("link.vek")));
    EXPECT_EQ(ReadText(dir.File("real.vek")), "new\n");
}

TEST(FileWriterTest, KeepsThePermissionsOfTheReplacedFile) {
    TempDir dir;
    WriteText(dir.File("private.dxm"), "old\n");
    const auto mode = fs::perms::owner_read | fs::perms::owner_write;
    fs::permissions(dir.File("private.dxm"), mode);
    WriteFileAtomically(dir.File("private.dxm"), "new\n");
    EXPECT_EQ(fs::status(dir.File("private.dxm")).permissions() & fs::perms::all, mode);
}

// As root, the check runs in a child process that has become an ordinary
// user: the superuser may write any file, and CI runs as root.
TEST(FileWriterTest, ReadOnlyFileIsNotReplaced) {
    TempDir dir;
    WriteText(dir.File("locked.vek"), "old\n");
    fs::permissions(dir.File("locked.vek"), fs::perms::owner_read);
    enum Outcome { kRefused = 0, kReplaced = 1, kChanged = 2, kOtherError = 3, kNoUser = 4 };
    const auto check = [&]() -> int {
        try {
            WriteFileAtomically(dir.File("locked.vek"), "new\n");
            return kReplaced;
        } catch (const EInOutError&) {
        } catch (...) {
            return kOtherError;
        }
        return ReadText(dir.File("locked.vek")) == "old\n" ? kRefused : kChanged;
    };
    if (geteuid() != 0) {
        EXPECT_EQ(check(), kRefused);
        return;
    }
    const uid_t nobody = 65534;
    ASSERT_EQ(::chown(dir.File("").c_str(), nobody, nobody), 0);
    ASSERT_EQ(::chown(dir.File("locked.vek").c_str(), nobody, nobody), 0);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // A folder the ordinary user cannot reach (a private TMPDIR) leaves nothing to check.
        if (::setgroups(0, nullptr) != 0 || ::setresgid(nobody, nobody, nobody) != 0 ||
            ::setresuid(nobody, nobody, nobody) != 0 || ::access(dir.File("").c_str(), W_OK | X_OK) != 0)
            ::_exit(kNoUser);
        ::_exit(check());
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    if (WEXITSTATUS(status) == kNoUser)
        GTEST_SKIP() << "cannot become an ordinary user here, or reach " << dir.File("") << " as one";
    EXPECT_EQ(WEXITSTATUS(status), kRefused) << "1: replaced, 2: refused but changed, 3: another error";
    EXPECT_EQ(ReadText(dir.File("locked.vek")), "old\n");
}

// Text that goes out in chunks reaches the file whole, and only on Commit.
TEST(FileWriterTest, StreamsChunksAndReplacesOnlyOnCommit) {
    TempDir dir;
    WriteText(dir.File("big.dxm"), "old\n");
    std::string expected;
    {
        AtomicFileWriter writer(dir.File("big.dxm"));
        for (int i = 0; i < 40000; ++i) {
            const std::string line = std::to_string(i) + "\n";
            writer.Buffer() += line;
            expected += line;
            writer.FlushWhenFull();
        }
        writer.Write(std::string(3 * AtomicFileWriter::kChunk, 'x'));
        expected += std::string(3 * AtomicFileWriter::kChunk, 'x');
        writer.Buffer() += "end\n";
        expected += "end\n";
        ASSERT_GT(expected.size(), 4 * AtomicFileWriter::kChunk);
        EXPECT_EQ(ReadText(dir.File("big.dxm")), "old\n");
        writer.Commit();
    }
    EXPECT_EQ(ReadText(dir.File("big.dxm")), expected);
    EXPECT_EQ(dir.Entries(), (std::vector<std::string>{"big.dxm"}));

    // A writer left without Commit (an error half-way) changes nothing.
    try {
        AtomicFileWriter writer(dir.File("big.dxm"));
        writer.Write(std::string(2 * AtomicFileWriter::kChunk, 'y'));
        throw EvekException("stopped");
    } catch (const EvekException&) {
    }
    EXPECT_EQ(ReadText(dir.File("big.dxm")), expected);
    EXPECT_EQ(dir.Entries(), (std::vector<std::string>{"big.dxm"}));
}

// A device, a FIFO or a link to one is written in place: the node survives
// as what it was, a FIFO's reader gets the text, and no temporary is left.
TEST(FileWriterTest, SpecialFilesAreWrittenInPlaceNeverReplaced) {
    struct Case {
        const char* name;
        bool fifo;      // else a character device like /dev/null
        bool viaLink;   // given as a symbolic link to the node, like /dev/stdout
    };
    for (const Case c : {Case{"device", false, false}, Case{"fifo", true, false}, Case{"fifo-link", true, true}}) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        const std::string node = dir.File("node");
        if (c.fifo) {
            ASSERT_EQ(::mkfifo(node.c_str(), 0600), 0);
        } else if (::mknod(node.c_str(), S_IFCHR | 0666, makedev(1, 3)) != 0) {
            // Making devices needs privileges; the other rows still run.
            continue;
        }
        const std::string target = c.viaLink ? dir.File("link") : node;
        if (c.viaLink) fs::create_symlink(node, target);
        std::string received;
        std::thread reader;
        if (c.fifo)
            reader = std::thread([&] {
                std::ifstream in(node, std::ios::binary);
                std::stringstream ss;
                ss << in.rdbuf();
                received = ss.str();
            });
        const std::string text(3 * AtomicFileWriter::kChunk + 5, 'r');
        WriteFileAtomically(target, text);
        if (reader.joinable()) reader.join();
        if (c.fifo) {
            EXPECT_TRUE(fs::is_fifo(fs::symlink_status(node)));
            EXPECT_EQ(received, text);
        } else {
            EXPECT_TRUE(fs::is_character_file(fs::symlink_status(node)));
        }
        if (c.viaLink) EXPECT_TRUE(fs::is_symlink(fs::symlink_status(target)));
        std::vector<std::string> entries = dir.Entries();
        std::sort(entries.begin(), entries.end());
        const std::vector<std::string> expected =
            c.viaLink ? std::vector<std::string>{"link", "node"} : std::vector<std::string>{"node"};
        EXPECT_EQ(entries, expected);
    }
}

// The outputs of a run go in place together at its end, or not at all.
TEST(FileWriterTest, ABatchPutsEveryOutputInPlaceTogetherOrNone) {
    TempDir dir;
    WriteText(dir.File("a.txt"), "old a\n");
    {
        OutputBatch batch;
        WriteFileAtomically(dir.File("a.txt"), "new a\n");
        WriteFileAtomically(dir.File("b.txt"), "new b\n");
        // Written, not yet in place.
        EXPECT_EQ(ReadText(dir.File("a.txt")), "old a\n");
        EXPECT_FALSE(fs::exists(dir.File("b.txt")));
        // The run ends with an error: the batch goes without CommitAll.
    }
    EXPECT_EQ(ReadText(dir.File("a.txt")), "old a\n");
    EXPECT_EQ(dir.Entries(), (std::vector<std::string>{"a.txt"}));
    {
        OutputBatch batch;
        WriteFileAtomically(dir.File("a.txt"), "new a\n");
        WriteFileAtomically(dir.File("b.txt"), "new b\n");
        batch.CommitAll();
    }
    EXPECT_EQ(ReadText(dir.File("a.txt")), "new a\n");
    EXPECT_EQ(ReadText(dir.File("b.txt")), "new b\n");
    std::vector<std::string> entries = dir.Entries();
    std::sort(entries.begin(), entries.end());
    EXPECT_EQ(entries, (std::vector<std::string>{"a.txt", "b.txt"}));
}

// A stop request (Ctrl-C, SIGTERM) ends a write half-way; what a signal
// handler removes at once is every temporary file alive.
TEST(FileWriterTest, StopRequestsAndSignalTimeCleanupLeaveNoTemporary) {
    TempDir dir;
    WriteText(dir.File("big.dxm"), "old\n");
    {
        AtomicFileWriter writer(dir.File("big.dxm"));
        writer.Write(std::string(2 * AtomicFileWriter::kChunk, 'x'));
        RequestStop(15);
        EXPECT_THROW(writer.Write(std::string(2 * AtomicFileWriter::kChunk, 'y')), CancelledException);
        ClearStopRequest();
    }
    EXPECT_EQ(ReadText(dir.File("big.dxm")), "old\n");
    EXPECT_EQ(dir.Entries(), (std::vector<std::string>{"big.dxm"}));

    OutputBatch batch;
    WriteFileAtomically(dir.File("done.txt"), "finished, waiting for the batch\n");
    AtomicFileWriter open(dir.File("open.txt"));
    open.Write("half");
    EXPECT_EQ(dir.Entries().size(), 3u);  // big.dxm and two temporaries
    RemoveTemporaryFilesNow();
    EXPECT_EQ(dir.Entries(), (std::vector<std::string>{"big.dxm"}));
}

}  // namespace
}  // namespace vek
