#pragma once
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

namespace vek {

// Writes a file so that it is never left half-written: the text goes to a
// temporary file beside it, which replaces the file only on Commit. Text is
// appended to Buffer() and goes to disk in chunks, so a large file never
// needs to be held in memory whole. Without Commit (an error on the way),
// the temporary file is removed and the old file stays as it was.
// A path that exists and is not a regular file (a device, a FIFO, a socket,
// /dev/stdout) is written in place instead, never replaced: what its reader
// gets cannot be taken back, but the node itself survives.
// While an OutputBatch is open on the thread, Commit only closes the
// temporary file: the batch puts all of them in place together at its end.
// A stop request (core/StopRequest.h) ends the writing with
// CancelledException, the old file left as it was.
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
    void* registered_ = nullptr;  // the temporary's entry for a signal handler
    bool inPlace_ = false;  // a special file, written directly
    bool keepPermissions_ = false;
    unsigned permissions_ = 0;
    std::string buffer_;
};

// The outputs of one run, put in place together or not at all: every
// AtomicFileWriter committed on this thread while the batch is open keeps
// its finished temporary file until CommitAll renames them all; a batch
// destroyed before that removes them, and every target stays as it was.
class OutputBatch {
public:
    OutputBatch();
    ~OutputBatch();
    OutputBatch(const OutputBatch&) = delete;
    OutputBatch& operator=(const OutputBatch&) = delete;

    // Renames every temporary over its target. Raises EInOutError naming the
    // first file that could not be put in place (those before it are).
    void CommitAll();

    struct Pending {
        std::string fileName, temp, target;
        bool keepPermissions = false;
        unsigned permissions = 0;
        void* registered = nullptr;
    };
    void Add(Pending pending) { pending_.push_back(std::move(pending)); }
    static OutputBatch* Current();

private:
    std::vector<Pending> pending_;
    OutputBatch* previous_ = nullptr;
};

// Removes every temporary file of the writers and batches alive now. Safe to
// call from a signal handler, which then ends the program at once.
void RemoveTemporaryFilesNow();

// The whole text at once, through AtomicFileWriter.
void WriteFileAtomically(const std::string& fileName, std::string_view content);

}  // namespace vek
