// Atomic file replacement behind every save operation.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <grp.h>
#include <linux/capability.h>
#include <sched.h>
#include <sys/file.h>
#include <sys/mount.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <sys/stat.h>
#include <sys/wait.h>
#include <sys/sysmacros.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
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

std::vector<std::string> sorted(std::vector<std::string> v) {
    std::sort(v.begin(), v.end());
    return v;
}

// Runs check() in a child process and gives its exit status; 77 from the
// child means what it needs (a privilege, a namespace) is not there.
int inChild(const std::function<int()>& check) {
    const pid_t child = ::fork();
    if (child == 0) ::_exit(check());
    int status = 0;
    if (child < 0 || ::waitpid(child, &status, 0) != child || !WIFEXITED(status)) return -1;
    return WEXITSTATUS(status);
}
constexpr int kCannot = 77;

// Mounts may be made in a mount namespace of the child's own: directly as
// the superuser, else in a user namespace of its own where the system
// allows one.
bool ownMountNamespace() {
    if (geteuid() != 0) {
        const uid_t uid = geteuid();
        const gid_t gid = getegid();
        if (::unshare(CLONE_NEWUSER | CLONE_NEWNS) != 0) return false;
        WriteText("/proc/self/setgroups", "deny");
        WriteText("/proc/self/uid_map", std::to_string(uid) + " " + std::to_string(uid) + " 1");
        WriteText("/proc/self/gid_map", std::to_string(gid) + " " + std::to_string(gid) + " 1");
    } else if (::unshare(CLONE_NEWNS) != 0) {
        return false;
    }
    return ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0;
}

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

// A rename refused half-way through a batch (a sticky shared folder, a
// mount point, a full quota): the targets already replaced get their old
// files back, the new ones go, and the error names the file and why. The
// same for a refusal at each position, over targets old and new.
int g_renames = 0;
int g_refuseAt = 0;
int refusingRename(const char* from, const char* to) {
    if (++g_renames == g_refuseAt) {
        errno = EBUSY;
        return -1;
    }
    return ::rename(from, to);
}

TEST(FileWriterTest, ARenameRefusedHalfWayPutsEveryOldFileBack) {
    for (int refuseAt = 1; refuseAt <= 3; ++refuseAt) {
        SCOPED_TRACE(refuseAt);
        TempDir dir;
        WriteText(dir.File("a.txt"), "old a\n");
        WriteText(dir.File("c.txt"), "old c\n");
        g_renames = 0;
        g_refuseAt = refuseAt;
        SetRenameForTesting(refusingRename);
        std::string message;
        {
            OutputBatch batch;
            WriteFileAtomically(dir.File("a.txt"), "new a\n");
            WriteFileAtomically(dir.File("b.txt"), "new b\n");
            WriteFileAtomically(dir.File("c.txt"), "new c\n");
            try {
                batch.CommitAll();
            } catch (const EInOutError& e) {
                message = e.what();
            }
        }
        SetRenameForTesting(nullptr);
        const char* names[] = {"a.txt", "b.txt", "c.txt"};
        EXPECT_EQ(message, "Cannot write file " + dir.File(names[refuseAt - 1]) +
                               ": Device or resource busy\nNo output file was changed.");
        EXPECT_EQ(ReadText(dir.File("a.txt")), "old a\n");
        EXPECT_FALSE(fs::exists(dir.File("b.txt")));
        EXPECT_EQ(ReadText(dir.File("c.txt")), "old c\n");
        EXPECT_EQ(sorted(dir.Entries()), (std::vector<std::string>{"a.txt", "c.txt"}));
    }
}

// The refusals the system would make are found before the first target is
// touched: a file of another user in a sticky folder (writable, yet only
// its owner may replace it) and a file that is a mount point. Each run in a
// child that has what it takes (no right to pass the sticky bit; a mount
// namespace of its own).
TEST(FileWriterTest, TargetsThatCannotBeReplacedAreFoundBeforeAnyIsTouched) {
    const auto batchOfThree = [](const TempDir& dir, const std::string& refused) -> int {
        std::string message;
        try {
            OutputBatch batch;
            WriteFileAtomically(dir.File("a.txt"), "new a\n");
            WriteFileAtomically(dir.File(refused), "new\n");
            WriteFileAtomically(dir.File("z.txt"), "new z\n");
            batch.CommitAll();
            return 1;
        } catch (const EInOutError& e) {
            message = e.what();
        }
        if (ReadText(dir.File("a.txt")) != "old a\n" || ReadText(dir.File("z.txt")) != "old z\n") return 3;
        if (message.rfind("Cannot replace file " + dir.File(refused) + ": ", 0) != 0) return 2;
        for (const std::string& e : dir.Entries())
            if (e != "a.txt" && e != "z.txt" && e != refused && e != "mounted") return 4;
        return 0;
    };
    const auto prepare = [](const TempDir& dir, const std::string& refused) {
        WriteText(dir.File("a.txt"), "old a\n");
        WriteText(dir.File("z.txt"), "old z\n");
        WriteText(dir.File(refused), "old\n");
    };
    {
        SCOPED_TRACE("another user's file in a sticky folder");
        TempDir dir;
        prepare(dir, "theirs.txt");
        const int status = inChild([&]() -> int {
            // The superuser without the right to pass the sticky bit is any user there.
            if (geteuid() != 0) return kCannot;
            const uid_t nobody = 65534;
            if (::chown(dir.File("theirs.txt").c_str(), nobody, nobody) != 0 ||
                ::chmod(dir.File("theirs.txt").c_str(), 0666) != 0 || ::chown(dir.File("").c_str(), nobody, nobody) != 0 ||
                ::chmod(dir.File("").c_str(), 01777) != 0)
                return kCannot;
            __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
            __user_cap_data_struct data[2] = {};
            if (::syscall(SYS_capget, &header, data) != 0) return kCannot;
            data[0].effective &= ~(1u << CAP_FOWNER);
            if (::syscall(SYS_capset, &header, data) != 0) return kCannot;
            return batchOfThree(dir, "theirs.txt");
        });
        if (status == kCannot) GTEST_LOG_(INFO) << "skipped: needs the superuser";
        else EXPECT_EQ(status, 0) << "1: no error, 2: another message, 3: a target changed, 4: a file left";
    }
    {
        SCOPED_TRACE("a mount point");
        TempDir dir;
        prepare(dir, "bound.txt");
        WriteText(dir.File("mounted"), "over it\n");
        const int status = inChild([&]() -> int {
            if (!ownMountNamespace() ||
                ::mount(dir.File("mounted").c_str(), dir.File("bound.txt").c_str(), nullptr, MS_BIND, nullptr) != 0)
                return kCannot;
            return batchOfThree(dir, "bound.txt");
        });
        if (status == kCannot) GTEST_LOG_(INFO) << "skipped: no mount namespace here";
        else EXPECT_EQ(status, 0) << "1: no error, 2: another message, 3: a target changed, 4: a file left";
    }
}

// While a batch puts its files in place it holds a lock on their folder,
// which another run's batch waits for: two runs on one set of outputs never
// leave a mix. The rename itself looks whether the folder is locked.
int g_lockedWhileRenaming = -1;
std::string g_lockFolder;
int renameAndLookAtTheLock(const char* from, const char* to) {
    const int fd = ::open(g_lockFolder.c_str(), O_RDONLY | O_DIRECTORY);
    // Another open of the folder is another holder, as another run's would be.
    const bool free = ::flock(fd, LOCK_EX | LOCK_NB) == 0;
    ::close(fd);
    g_lockedWhileRenaming = free ? 0 : 1;
    return ::rename(from, to);
}

TEST(FileWriterTest, AFolderIsLockedWhileItsFilesArePutInPlace) {
    TempDir dir;
    g_lockFolder = dir.File("");
    SetRenameForTesting(renameAndLookAtTheLock);
    {
        OutputBatch batch;
        WriteFileAtomically(dir.File("a.txt"), "a\n");
        batch.CommitAll();
    }
    SetRenameForTesting(nullptr);
    EXPECT_EQ(g_lockedWhileRenaming, 1);
    // Afterwards the folder is free again.
    const int fd = ::open(dir.File("").c_str(), O_RDONLY | O_DIRECTORY);
    EXPECT_EQ(::flock(fd, LOCK_EX | LOCK_NB), 0);
    ::close(fd);
}

// The temporary has the replaced file's mode from the start (a private
// file is never readable by others, not even half-written), and its owner
// and group where the process may give them: the superuser replacing a
// user's file leaves it that user's.
TEST(FileWriterTest, TemporariesHaveTheModeAndOwnerOfTheFileTheyReplace) {
    TempDir dir;
    WriteText(dir.File("private.dxm"), "old\n");
    ::chmod(dir.File("private.dxm").c_str(), 0600);
    const bool root = geteuid() == 0;
    const uid_t owner = root ? 65534 : geteuid();
    const gid_t group = root ? 65534 : getegid();
    WriteText(dir.File("shared.dxm"), "old\n");
    ::chmod(dir.File("shared.dxm").c_str(), 0640);
    if (root) ASSERT_EQ(::chown(dir.File("shared.dxm").c_str(), owner, group), 0);
    for (const char* name : {"private.dxm", "shared.dxm"}) {
        SCOPED_TRACE(name);
        struct stat before {};
        ASSERT_EQ(::stat(dir.File(name).c_str(), &before), 0);
        AtomicFileWriter writer(dir.File(name));
        writer.Write("half");
        std::string temp;
        for (const std::string& e : dir.Entries())
            if (e.rfind(std::string(name) + ".tmp", 0) == 0) temp = dir.File(e);
        ASSERT_FALSE(temp.empty());
        struct stat t {};
        ASSERT_EQ(::stat(temp.c_str(), &t), 0);
        EXPECT_EQ(t.st_mode & 07777, before.st_mode & 07777);
        EXPECT_EQ(t.st_uid, before.st_uid);
        EXPECT_EQ(t.st_gid, before.st_gid);
        writer.Commit();
        struct stat after {};
        ASSERT_EQ(::stat(dir.File(name).c_str(), &after), 0);
        EXPECT_EQ(after.st_mode & 07777, before.st_mode & 07777);
        EXPECT_EQ(after.st_uid, before.st_uid);
        EXPECT_EQ(after.st_gid, before.st_gid);
        EXPECT_EQ(ReadText(dir.File(name)), "half");
    }
}

// Every output goes through a temporary, also one through a link to a file
// not there yet: until Commit the linked file does not exist (a stop then
// leaves nothing half-written), afterwards it holds the text and the link
// is still a link. A chain of links is followed to its end.
TEST(FileWriterTest, ALinkToAFileNotYetThereIsWrittenThroughATemporary) {
    TempDir dir;
    fs::create_symlink("real.csv", dir.File("link.csv"));
    fs::create_symlink(dir.File("link.csv"), dir.File("link2.csv"));
    {
        AtomicFileWriter writer(dir.File("link2.csv"));
        writer.Write(std::string(3 * AtomicFileWriter::kChunk, 'x'));
        EXPECT_FALSE(fs::exists(dir.File("real.csv")));
        writer.Commit();
    }
    EXPECT_EQ(ReadText(dir.File("real.csv")), std::string(3 * AtomicFileWriter::kChunk, 'x'));
    EXPECT_TRUE(fs::is_symlink(dir.File("link.csv")));
    EXPECT_TRUE(fs::is_symlink(dir.File("link2.csv")));
    EXPECT_EQ(sorted(dir.Entries()), (std::vector<std::string>{"link.csv", "link2.csv", "real.csv"}));
    // A loop of links is an error, naming the file.
    fs::create_symlink("loop2", dir.File("loop1"));
    fs::create_symlink("loop1", dir.File("loop2"));
    EXPECT_EQ(test::MessageOf([&] { WriteFileAtomically(dir.File("loop1"), "x"); }),
              "Cannot write file " + dir.File("loop1") + ": too many levels of symbolic links");
}

// Any name the folder takes can be written: the temporary's own name never
// grows past the longest name a folder allows.
TEST(FileWriterTest, TheLongestValidNameCanBeWritten) {
    TempDir dir;
    for (const std::size_t length : {251u, 255u}) {
        const std::string name = std::string(length - 4, 'n') + ".txt";
        WriteText(dir.File(name), "old\n");
        ASSERT_EQ(ReadText(dir.File(name)), "old\n");
        WriteFileAtomically(dir.File(name), "new\n");
        EXPECT_EQ(ReadText(dir.File(name)), "new\n");
        EXPECT_EQ(dir.Entries(), (std::vector<std::string>{name}));
        fs::remove(dir.File(name));
    }
}

// A full disk refuses a short file too with its reason: such a file reaches
// the disk only when it is closed. In a small file system of the child's own.
TEST(FileWriterTest, AFullDiskSaysSoForShortFilesToo) {
    TempDir dir;
    const int status = inChild([&]() -> int {
        if (!ownMountNamespace() || ::mount("tmpfs", dir.File("").c_str(), "tmpfs", 0, "size=64k") != 0) return kCannot;
        {
            std::ofstream fill(dir.File("fill"), std::ios::binary);
            const std::string block(4096, 'f');
            for (int i = 0; i < 64 && fill; ++i) fill << block << std::flush;
        }
        const std::string message = test::MessageOf([&] { WriteFileAtomically(dir.File("small.txt"), "12 bytes\n"); });
        if (message != "Cannot write file " + dir.File("small.txt") + ": No space left on device") return 1;
        return fs::exists(dir.File("small.txt")) || dir.Entries().size() != 1 ? 2 : 0;
    });
    if (status == kCannot) GTEST_SKIP() << "no mount namespace here";
    EXPECT_EQ(status, 0) << "1: another message, 2: a file left";
}

}  // namespace
}  // namespace vek
