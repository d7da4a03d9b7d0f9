#pragma once
#include <cstdio>
#include <string>
#include <string_view>

namespace vek {

// Writes a file so that it is never left half-written: the text goes to a
// temporary file beside it, which replaces the file only on Commit. Text is
// appended to Buffer() and goes to disk in chunks, so a large file never
// needs to be held in memory whole. Without Commit (an error on the way),
// the temporary file is removed and the old file stays as it was.
// A path that exists and is not a regular file (a device, a FIFO, a socket,
// /dev/stdout) is written in place instead, never replaced: what its reader
// gets cannot be taken back, but the node itself survives.
// Raises EInOutError when the file cannot be created or written.
class AtomicFileWriter {
public:
    explicit AtomicFileWriter(const std::string& fileName);
    ~AtomicFileWriter();
    AtomicFileWriter(const AtomicFileWriter&) = delete;
    AtomicFileWriter& operator=(const AtomicFileWriter&) = delete;

    std::string& Buffer() { return buffer_; }
    // Sends the buffer on once it holds a chunk's worth.
    void FlushWhenFull() {
        if (buffer_.size() >= kChunk) flush();
    }
    void Write(std::string_view text);
    void Commit();

    static constexpr std::size_t kChunk = 1 << 16;

private:
    void flush();
    void fail(const std::string& reason);

    std::string fileName_;
    std::string target_;
    std::string temp_;
    std::FILE* file_ = nullptr;
    bool inPlace_ = false;  // a special file, written directly
    bool keepPermissions_ = false;
    unsigned permissions_ = 0;
    std::string buffer_;
};

// The whole text at once, through AtomicFileWriter.
void WriteFileAtomically(const std::string& fileName, std::string_view content);

}  // namespace vek
