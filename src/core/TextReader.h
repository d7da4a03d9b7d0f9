#pragma once
// Line-oriented reader over a whole file read into memory: the readers of the
// landmark and matrix formats work through it, so reading is one pass over
// contiguous text. The file is copied, never mapped, so that one shortened
// or rewritten while it is read gives an error, not a bus error later. A
// UTF-8 byte-order mark is dropped; lines end at LF with an optional CR
// before it.
#include <algorithm>
#include <cstddef>
#include <memory>
#include <string>
#include <string_view>

namespace vek {

class TextReader {
public:
    // Reads the whole file; raises EInOutError when it cannot be read or
    // changes while it is read. A FIFO or a device is read once, as it
    // comes; a stop request (core/StopRequest.h) ends a read that waits for
    // it with CancelledException.
    static TextReader FromFile(const std::string& fileName);
    static TextReader FromText(std::string text);

    TextReader(TextReader&& other) noexcept;
    TextReader& operator=(TextReader&& other) noexcept;
    ~TextReader();

    bool Eof() const { return pos_ >= text_.size(); }
    // At the end of a line (or of the input).
    bool Eoln() const;
    // Next whole line without its line end; empty at the end of the input.
    std::string_view ReadLine();
    // Skips blanks, tabs and line breaks; true when the input is then used up.
    bool SeekEof();
    // Skips blanks and tabs on the current line; true when at its end.
    bool SeekEoln();
    // Next field delimited by blanks, tabs or line ends, skipping line breaks
    // before it; empty at the end of the input.
    std::string_view ReadField();
    // Next character, or '\0' at the end of the input.
    char ReadChar();
    // Moves to the start of the next line.
    void SkipLine();
    std::size_t Position() const { return pos_; }
    // Where the last line, field or character read began, for messages:
    // "in FILE, line N", with " (end of file)" when that read found nothing left.
    std::string Where(const std::string& fileName) const;
    // Bytes not read yet: an upper bound for what the rest of the file can hold.
    std::size_t Remaining() const { return text_.size() - pos_; }
    // Line feeds not read yet, plus one: room enough for the lines left of
    // a file whose lines end in LF or CR LF.
    std::size_t LineFeedsLeft() const {
        return static_cast<std::size_t>(
                   std::count(text_.begin() + static_cast<std::ptrdiff_t>(pos_), text_.end(), '\n')) +
               1;
    }

private:
    struct FileBytes;
    TextReader() = default;
    void setText(std::string_view text);

    std::string owned_;
    std::unique_ptr<FileBytes> file_;  // a regular file's bytes, in memory of their own
    std::string_view text_;
    std::size_t pos_ = 0;
    std::size_t lastRead_ = 0;
};

}  // namespace vek
