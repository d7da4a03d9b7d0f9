// The line reader under every file reader: files, line ends, fields, moves.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <csignal>
#include <fstream>
#include <thread>

#include "TestSupport.h"
#include "core/Progress.h"
#include "core/StopRequest.h"
#include "core/TextReader.h"

namespace vek {
namespace {

using test::TempDir;
using test::FirstLine;
using test::WriteText;

// Feeds short texts and temporary files to the line reader and checks what comes out and where
// reading stands afterwards. ReadLine takes whole lines, ReadField crosses line ends to find the
// next token, and the Seek calls skip blanks before they test for an end.
TEST(TextReaderTest, LinesWithAndWithoutCarriageReturns) {
    TextReader f = TextReader::FromText("\xEF\xBB\xBF" "one\r\ntwo\n\nlast\r");
    EXPECT_EQ(f.ReadLine(), "one");
    EXPECT_EQ(f.ReadLine(), "two");
    EXPECT_EQ(f.ReadLine(), "");
    EXPECT_FALSE(f.Eof());
    EXPECT_EQ(f.ReadLine(), "last");
    EXPECT_TRUE(f.Eof());
    // Reading past the end gives an empty string, just like an empty line, so callers need Eof to
    // tell them apart.
    EXPECT_EQ(f.ReadLine(), "");
}

TEST(TextReaderTest, FieldsCharactersAndSeeking) {
    TextReader f = TextReader::FromText("  a\tbc \r\n\n  d");
    EXPECT_FALSE(f.SeekEoln());
    EXPECT_EQ(f.ReadField(), "a");
    EXPECT_EQ(f.ReadField(), "bc");
    EXPECT_TRUE(f.SeekEoln());
    EXPECT_TRUE(f.Eoln());
    // The field lies beyond a line end and an empty line.
    EXPECT_EQ(f.ReadField(), "d");
    EXPECT_TRUE(f.SeekEof());
    EXPECT_EQ(f.ReadField(), "");
    EXPECT_EQ(f.ReadChar(), '\0');

    TextReader g = TextReader::FromText("xy\nz");
    EXPECT_EQ(g.ReadChar(), 'x');
    g.SkipLine();
    EXPECT_EQ(g.ReadChar(), 'z');
}

TEST(TextReaderTest, MovedReaderContinuesWhereItWas) {
    TextReader a = TextReader::FromText("ab\ncd\n");  // short enough to live inside the string object
    EXPECT_EQ(a.ReadLine(), "ab");
    TextReader b = std::move(a);
    EXPECT_EQ(b.ReadLine(), "cd");
    TextReader c = TextReader::FromText("other\n");
    // The position must move too: b has read everything, so c is at its end.
    c = std::move(b);
    EXPECT_TRUE(c.Eof());
}

TEST(TextReaderTest, FilesAreReadWhole) {
    TempDir dir;
    WriteText(dir.File("a.vek"), "\xEF\xBB\xBFLM=3\r\nrest");
    WriteText(dir.File("empty.vek"), "");
    TextReader f = TextReader::FromFile(dir.File("a.vek"));
    EXPECT_EQ(f.ReadLine(), "LM=3");
    EXPECT_EQ(f.ReadLine(), "rest");
    EXPECT_TRUE(f.Eof());
    TextReader moved = TextReader::FromFile(dir.File("a.vek"));
    TextReader g = std::move(moved);
    EXPECT_EQ(g.ReadLine(), "LM=3");
    TextReader e = TextReader::FromFile(dir.File("empty.vek"));
    EXPECT_TRUE(e.Eof());
    EXPECT_TRUE(e.SeekEof());
}

TEST(TextReaderTest, MissingFilesAndFoldersRaise) {
    TempDir dir;
    EXPECT_THROW(TextReader::FromFile(dir.File("none.vek")), EInOutError);
    // An empty name yields the path of the folder itself, which must raise rather than read as an
    // empty file.
    EXPECT_THROW(TextReader::FromFile(dir.File("")), EInOutError);
}

// What was read stays readable whatever happens to the file afterwards: it
// was copied, not mapped (a mapped file cut short is a bus error at the
// first page past its new end). Run in a child process, where a bus error
// fails this test instead of ending the whole suite.
TEST(TextReaderTest, AFileShortenedAfterItWasOpenedStaysReadable) {
    TempDir dir;
    std::string text;
    for (int i = 0; i < 200000; ++i) text += std::to_string(i) + " " + std::to_string(2 * i) + "\n";
    WriteText(dir.File("big.vek"), text);
    EXPECT_EXIT(
        {
            TextReader f = TextReader::FromFile(dir.File("big.vek"));
            if (::truncate(dir.File("big.vek").c_str(), 0) != 0) std::_Exit(3);
            std::size_t lines = 0;
            while (!f.Eof()) lines += f.ReadLine().empty() ? 0 : 1;
            std::_Exit(lines == 200000 ? 0 : 2);
        },
        ::testing::ExitedWithCode(0), "");
}

// A file that grows, shrinks or is rewritten while it is read gives the
// error that says so, never a mix of two versions. Another thread keeps
// changing it while it is read again and again: each read is either whole
// and of one version, or that error.
TEST(TextReaderTest, AFileChangingWhileItIsReadIsRefusedByName) {
    TempDir dir;
    const std::string file = dir.File("growing.vek");
    const std::string record(4096, 'x');
    {
        std::ofstream out(file, std::ios::binary);
        for (int i = 0; i < 2000; ++i) out << record << "\n";
    }
    std::atomic<bool> stop{false};
    std::thread writer([&] {
        const int fd = ::open(file.c_str(), O_WRONLY | O_APPEND);
        const std::string line = record + "\n";
        while (!stop.load())
            if (::write(fd, line.data(), line.size()) < 0) break;
        ::close(fd);
    });
    int refused = 0;
    for (int attempt = 0; attempt < 50 && refused == 0; ++attempt) {
        try {
            TextReader f = TextReader::FromFile(file);
            while (!f.Eof()) {
                const std::string_view line = f.ReadLine();
                if (line.size() != record.size()) {
                    ADD_FAILURE() << "a line of " << line.size() << " bytes";
                    break;
                }
            }
        } catch (const EInOutError& e) {
            EXPECT_EQ(FirstLine(e.what()), "The file " + file +
                                               " changed while it was read (shortened, extended or rewritten): read it "
                                               "again once it is complete.");
            ++refused;
        }
    }
    stop.store(true);
    writer.join();
    EXPECT_GT(refused, 0);
}

// A FIFO is read once, as it comes, however its writer sends it; and a stop
// request (Ctrl-C) ends a read that waits for a writer that never comes.
TEST(TextReaderTest, AFifoIsReadAsItComesAndAStopEndsTheWait) {
    TempDir dir;
    const std::string fifo = dir.File("pipe.vek");
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    std::thread writer([&] {
        std::ofstream out(fifo, std::ios::binary);
        for (int i = 0; i < 3000; ++i) out << "line " << i << "\n" << std::flush;
    });
    TextReader f = TextReader::FromFile(fifo);
    writer.join();
    int lines = 0;
    while (!f.Eof()) lines += f.ReadLine().starts_with("line ") ? 1 : 0;
    EXPECT_EQ(lines, 3000);

    // A writer that never writes: the read waits until the request comes,
    // from another thread, once the reader has the FIFO open.
    ClearStopRequest();
    int silent = -1;
    std::thread stopper([&] {
        while ((silent = ::open(fifo.c_str(), O_WRONLY | O_NONBLOCK)) < 0) std::this_thread::yield();
        RequestStop(SIGINT);
    });
    EXPECT_THROW(TextReader::FromFile(fifo), CancelledException);
    stopper.join();
    ::close(silent);
    ClearStopRequest();
}

}  // namespace
}  // namespace vek
