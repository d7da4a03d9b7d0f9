// The line reader under every file reader: files, line ends, fields, moves.
#include <gtest/gtest.h>

#include "TestSupport.h"
#include "core/TextReader.h"

namespace vek {
namespace {

using test::TempDir;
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

}  // namespace
}  // namespace vek
