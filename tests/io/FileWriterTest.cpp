// Atomic file replacement behind every save operation.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>

#include "../core/TestSupport.h"
#include "core/EvekException.h"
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

TEST(FileWriterTest, ReadOnlyFileIsNotReplaced) {
    if (geteuid() == 0) GTEST_SKIP() << "the superuser may write any file";
    TempDir dir;
    WriteText(dir.File("locked.vek"), "old\n");
    fs::permissions(dir.File("locked.vek"), fs::perms::owner_read);
    EXPECT_THROW(WriteFileAtomically(dir.File("locked.vek"), "new\n"), EInOutError);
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

}  // namespace
}  // namespace vek
