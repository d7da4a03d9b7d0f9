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
// The temporary has the mode of the file it replaces from the start (and
// its owner and group, where the process may give them). A symbolic link is
// followed to the file it names, also when that does not exist yet: the
// link stays, its file is replaced. A path that exists and is not a regular
// file (a device, a FIFO, a socket, /dev/stdout) is written in place
// instead, never replaced: what its reader gets cannot be taken back, but
// the node itself survives.
// While an OutputBatch is open on the thread, Commit only closes the
// temporary file: the batch puts all of them in place together at its end.
// A stop request (core/StopRequest.h) ends the writing with
// CancelledException, the old file left as it was.
// Raises EInOutError when the file cannot be created, written or replaced
// (a file of another user in a folder with the sticky bit, a mount point).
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
    [[noreturn]] void fail(int error);

    std::string fileName_;
    std::string target_;
    std::string temp_;
    std::FILE* file_ = nullptr;
    void* registered_ = nullptr;  // the temporary's entry for a signal handler
    bool inPlace_ = false;  // a special file, written directly
    std::string buffer_;
};

// The outputs of one run, put in place together or not at all: every
// AtomicFileWriter committed on this thread while the batch is open keeps
// its finished temporary file until CommitAll puts them all in place; a
// batch destroyed before that removes them, and every target stays as it
// was.
class OutputBatch {
public:
    OutputBatch();
    ~OutputBatch();
    OutputBatch(const OutputBatch&) = delete;
    OutputBatch& operator=(const OutputBatch&) = delete;

    // Puts every temporary in place. Holds a lock on each folder of the
    // targets meanwhile, so that two runs writing the same files put theirs
    // in place one after the other, never mixed. Every target is checked
    // before the first is replaced, and the old files are kept until all
    // are in place: when one cannot be replaced, those already replaced get
    // their old files back, and EInOutError names the file and the reason.
    void CommitAll();

    struct Pending {
        std::string fileName, temp, target;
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
// True while outputs are being put in place: a signal handler lets that end
// before it ends the program, so that the targets are all old or all new.
bool CommitInProgress();

// Every number a file holds is finite: NAN or INF would pass for a result.
// Raises EInOutError "Cannot write file F: the value in row R, column C is
// not a finite number (NAN)"; rows (of a matrix, or lines of a landmark
// file) and columns count from 1.
inline void RequireFinite(double value, const std::string& fileName, long row, long column);
[[noreturn]] void RaiseNotFinite(double value, const std::string& fileName, long row, long column);
inline void RequireFinite(double value, const std::string& fileName, long row, long column) {
    if (!(value - value == 0.0)) RaiseNotFinite(value, fileName, row, column);
}

// The whole text at once, through AtomicFileWriter.
void WriteFileAtomically(const std::string& fileName, std::string_view content);

// Tests make a chosen rename fail: the function renames as rename(2) does
// (0, or -1 with errno set); nullptr restores the real one.
using RenameFunction = int (*)(const char* from, const char* to);
void SetRenameForTesting(RenameFunction rename);

}  // namespace vek
