#include "FileWriter.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <climits>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <random>

#include "FileIdentity.h"
#include "core/EvekException.h"
#include "core/Progress.h"
#include "core/StopRequest.h"

namespace vek {

namespace fs = std::filesystem;

namespace {

// The temporary files alive now, in a list a signal handler can walk: nodes
// are never freed, only marked free and reused, and a node's path is
// written before it is marked live.
struct TempNode {
    std::atomic<bool> claimed{false};
    std::atomic<bool> live{false};
    char path[4096] = {};
    TempNode* next = nullptr;
};
std::atomic<TempNode*> g_temps{nullptr};
std::atomic<int> g_committing{0};
std::atomic<RenameFunction> g_rename{nullptr};

void* registerTemp(const std::string& path) {
    if (path.size() >= sizeof(TempNode::path)) return nullptr;
    TempNode* node = nullptr;
    for (TempNode* n = g_temps.load(); n && !node; n = n->next) {
        bool expected = false;
        if (n->claimed.compare_exchange_strong(expected, true)) node = n;
    }
    if (!node) {
        node = new TempNode;
        node->claimed.store(true);
        node->next = g_temps.load();
        while (!g_temps.compare_exchange_weak(node->next, node)) {
        }
    }
    std::memcpy(node->path, path.c_str(), path.size() + 1);
    node->live.store(true);
    return node;
}

void unregisterTemp(void* entry) {
    if (!entry) return;
    auto* node = static_cast<TempNode*>(entry);
    node->live.store(false);
    node->claimed.store(false);
}

thread_local OutputBatch* t_batch = nullptr;

void stopIfRequested() {
    if (StopRequested()) throw CancelledException();
}

int renameFile(const char* from, const char* to) {
    const RenameFunction f = g_rename.load();
    return f ? f(from, to) : ::rename(from, to);
}

// A name beside target for a temporary or a kept old file: short enough for
// the folder whatever the target's own length (a name of 255 bytes is valid).
std::string besideName(const std::string& target, const char* tag) {
    static std::mt19937 rng{std::random_device{}()};
    const fs::path path(target);
    std::string base = path.filename().string();
    const std::string suffix = tag + std::to_string(100000 + rng() % 900000);
    const std::size_t room = NAME_MAX - suffix.size();
    if (base.size() > room) base.resize(room);
    return (path.parent_path() / (base + suffix)).string();
}

std::string folderOf(const std::string& target) {
    const fs::path parent = fs::path(target).parent_path();
    return parent.empty() ? std::string(".") : parent.string();
}

bool hasFileOwnerCapability() {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("CapEff:", 0) == 0) {
            const unsigned long long caps = std::strtoull(line.c_str() + 7, nullptr, 16);
            return (caps >> 3) & 1;  // CAP_FOWNER
        }
    return geteuid() == 0;
}

// Why a rename over the existing target would be refused, or nothing.
std::string replaceRefusal(const std::string& target) {
    struct stat st {};
    if (::lstat(target.c_str(), &st) != 0) return {};
    if (S_ISDIR(st.st_mode)) return "it is a folder";
    const std::string folder = folderOf(target);
    struct stat dir {};
    if (::stat(folder.c_str(), &dir) == 0 && (dir.st_mode & S_ISVTX) && st.st_uid != geteuid() &&
        dir.st_uid != geteuid() && !hasFileOwnerCapability())
        return "it belongs to another user, in a folder with the sticky bit (" + folder +
               ") where only its owner may replace it; write it elsewhere";
    struct statx sx {};
    if (::statx(AT_FDCWD, target.c_str(), AT_SYMLINK_NOFOLLOW, STATX_BASIC_STATS, &sx) == 0 &&
        (sx.stx_attributes_mask & STATX_ATTR_MOUNT_ROOT) && (sx.stx_attributes & STATX_ATTR_MOUNT_ROOT))
        return "it is a mount point (another file is mounted on it), which cannot be replaced; write it elsewhere";
    return {};
}

// Exclusive locks on the folders of a set of targets, taken in one order
// (device, inode) so that two runs never wait for each other in a circle.
class FolderLocks {
public:
    explicit FolderLocks(const std::vector<std::string>& targets) {
        struct Folder {
            dev_t dev;
            ino_t ino;
            int fd;
        };
        std::vector<Folder> folders;
        for (const std::string& t : targets) {
            const int fd = ::open(folderOf(t).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
            struct stat st {};
            if (fd < 0) continue;
            if (::fstat(fd, &st) != 0 || std::any_of(folders.begin(), folders.end(), [&](const Folder& f) {
                    return f.dev == st.st_dev && f.ino == st.st_ino;
                })) {
                ::close(fd);
                continue;
            }
            folders.push_back({st.st_dev, st.st_ino, fd});
        }
        std::sort(folders.begin(), folders.end(),
                  [](const Folder& a, const Folder& b) { return a.dev != b.dev ? a.dev < b.dev : a.ino < b.ino; });
        for (const Folder& f : folders) fds_.push_back(f.fd);
        for (const int fd : fds_) lock(fd);
    }
    ~FolderLocks() {
        for (const int fd : fds_) ::close(fd);
    }
    FolderLocks(const FolderLocks&) = delete;
    FolderLocks& operator=(const FolderLocks&) = delete;

private:
    // Another run puts its files in place in milliseconds; a stop request
    // ends the wait.
    static void lock(int fd) {
        while (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
            if (errno != EWOULDBLOCK && errno != EINTR) return;  // no locks here: go on without
            pollfd p{StopRequestFd(), POLLIN, 0};
            ::poll(&p, p.fd >= 0 ? 1 : 0, 20);
            stopIfRequested();
        }
    }
    std::vector<int> fds_;
};

struct CommitGuard {
    CommitGuard() { g_committing.fetch_add(1); }
    ~CommitGuard() { g_committing.fetch_sub(1); }
};

// Puts every temporary over its target, all or none (see OutputBatch).
void commitAll(std::vector<OutputBatch::Pending>& pending) {
    struct Step {
        bool existed = false;
        std::string kept;     // the old file under another name
        bool linked = false;  // kept as a second name, the target still in place
        bool done = false;
    };
    std::vector<Step> steps(pending.size());
    const auto cleanUp = [&](std::size_t from) {
        for (std::size_t k = from; k < pending.size(); ++k) {
            std::remove(pending[k].temp.c_str());
            unregisterTemp(pending[k].registered);
            if (steps[k].linked) ::unlink(steps[k].kept.c_str());
        }
    };
    std::vector<std::string> targets;
    for (const auto& p : pending) targets.push_back(p.target);
    const CommitGuard committing;
    std::string failure;
    std::size_t failed = pending.size();
    try {
        const FolderLocks locks(targets);
        for (std::size_t k = 0; k < pending.size() && failure.empty(); ++k)
            if (const std::string why = replaceRefusal(pending[k].target); !why.empty()) {
                failure = "Cannot replace file " + pending[k].fileName + ": " + why;
                failed = 0;
            }
        // The old files stay, under a second name, until every new one is in place.
        for (std::size_t k = 0; k < pending.size() && failure.empty(); ++k) {
            struct stat st {};
            steps[k].existed = ::lstat(pending[k].target.c_str(), &st) == 0;
            if (!steps[k].existed) continue;
            steps[k].kept = besideName(pending[k].target, ".old");
            steps[k].linked = ::link(pending[k].target.c_str(), steps[k].kept.c_str()) == 0;
        }
        for (std::size_t k = 0; k < pending.size() && failure.empty(); ++k) {
            const OutputBatch::Pending& p = pending[k];
            Step& s = steps[k];
            // Where no second name can be made, the old file is moved aside.
            if (s.existed && !s.linked && renameFile(p.target.c_str(), s.kept.c_str()) != 0) {
                const int error = errno;
                failure = "Cannot write file " + p.fileName + ": " + std::strerror(error);
                failed = k;
                break;
            }
            if (renameFile(p.temp.c_str(), p.target.c_str()) != 0) {
                const int error = errno;
                failure = "Cannot write file " + p.fileName + ": " + std::strerror(error);
                if (s.existed && !s.linked) ::rename(s.kept.c_str(), p.target.c_str());
                failed = k;
                break;
            }
            s.done = true;
            unregisterTemp(p.registered);
        }
    } catch (...) {
        cleanUp(0);
        throw;
    }
    if (failure.empty()) {
        for (const Step& s : steps)
            if (s.existed) ::unlink(s.kept.c_str());
        return;
    }
    // Back to the old files.
    std::string lost;
    for (std::size_t k = 0; k < failed; ++k) {
        const Step& s = steps[k];
        if (!s.done) continue;
        const bool restored = s.existed ? ::rename(s.kept.c_str(), pending[k].target.c_str()) == 0
                                        : ::unlink(pending[k].target.c_str()) == 0;
        if (!restored) lost += "\n" + pending[k].fileName + (s.existed ? " is kept as " + s.kept : " could not be removed");
    }
    cleanUp(failed);
    EInOutError e(failure);
    e.AddContext(lost.empty() ? (pending.size() > 1 ? "No output file was changed." : "The file was not changed.")
                              : "The old files could not all be put back:" + lost);
    throw e;
}

}  // namespace

void RemoveTemporaryFilesNow() {
    for (TempNode* n = g_temps.load(); n; n = n->next)
        if (n->live.load()) ::unlink(n->path);
}

bool CommitInProgress() { return g_committing.load() > 0; }

void SetRenameForTesting(RenameFunction rename) { g_rename.store(rename); }

AtomicFileWriter::AtomicFileWriter(const std::string& fileName) : fileName_(fileName) {
    if (fileName.empty()) throw EInOutError("Cannot write file: no file name");
    // Replace the file a link names, not the link itself, also when that
    // file does not exist yet.
    target_ = FollowLinks(fileName);
    struct stat st {};
    const bool exists = ::stat(target_.c_str(), &st) == 0;
    // A device, a FIFO, a socket or a terminal (also behind a link, as
    // /dev/stdout is) is written in place: replacing it by a regular file
    // would destroy it, and its reader would get nothing.
    if (exists && !S_ISREG(st.st_mode) && !S_ISDIR(st.st_mode)) {
        inPlace_ = true;
        file_ = std::fopen(target_.c_str(), "wb");
        if (!file_) throw EInOutError("Cannot write file " + fileName + ": " + std::strerror(errno));
        buffer_.reserve(kChunk + kChunk / 2);
        return;
    }
    if (exists) {
        if (S_ISDIR(st.st_mode)) throw EInOutError("Cannot write file " + fileName + ": it is a folder");
        // One that may not be written is refused, as writing it in place would be.
        if (::access(target_.c_str(), W_OK) != 0)
            throw EInOutError("Cannot write file " + fileName + ": " + std::strerror(errno));
        if (const std::string why = replaceRefusal(target_); !why.empty())
            throw EInOutError("Cannot replace file " + fileName + ": " + why);
    }
    int fd = -1;
    for (int attempt = 0; fd < 0 && attempt < 100; ++attempt) {
        temp_ = besideName(target_, ".tmp");
        // Private until it has the replaced file's mode; a new file gets the
        // mode the process gives new files.
        fd = ::open(temp_.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, exists ? 0600 : 0666);
        if (fd < 0 && errno != EEXIST) break;
    }
    if (fd < 0) throw EInOutError("Cannot create file " + fileName + ": " + std::strerror(errno));
    registered_ = registerTemp(temp_);
    if (exists) {
        // The owner where the process may give it (the superuser may), else
        // at least the group; then the mode, which a change of owner may clear.
        if ((st.st_uid != geteuid() || st.st_gid != getegid()) && ::fchown(fd, st.st_uid, st.st_gid) != 0) {
            [[maybe_unused]] const int group = ::fchown(fd, static_cast<uid_t>(-1), st.st_gid);
        }
        [[maybe_unused]] const int mode = ::fchmod(fd, st.st_mode & 07777);
    }
    file_ = ::fdopen(fd, "wb");
    if (!file_) {
        const int error = errno;
        ::close(fd);
        ::unlink(temp_.c_str());
        unregisterTemp(registered_);
        throw EInOutError("Cannot create file " + fileName + ": " + std::strerror(error));
    }
    buffer_.reserve(kChunk + kChunk / 2);
}

AtomicFileWriter::~AtomicFileWriter() {
    if (!file_) return;
    std::fclose(file_);
    if (!inPlace_) std::remove(temp_.c_str());
    unregisterTemp(registered_);
}

void AtomicFileWriter::fail(int error) {
    std::fclose(file_);
    file_ = nullptr;
    if (!inPlace_) std::remove(temp_.c_str());
    unregisterTemp(registered_);
    registered_ = nullptr;
    throw EInOutError("Cannot write file " + fileName_ + (error ? std::string(": ") + std::strerror(error) : ""));
}

void AtomicFileWriter::flush() {
    if (!file_) throw EInOutError("Cannot write file " + fileName_);
    stopIfRequested();
    if (!buffer_.empty() && std::fwrite(buffer_.data(), 1, buffer_.size(), file_) != buffer_.size()) fail(errno);
    buffer_.clear();
}

void AtomicFileWriter::Write(std::string_view text) {
    if (buffer_.size() + text.size() < kChunk) {
        buffer_.append(text);
        return;
    }
    flush();
    // In chunks, so that a stop request is seen while a large text goes out.
    for (std::size_t at = 0; at < text.size(); at += kChunk) {
        stopIfRequested();
        const std::size_t n = std::min(kChunk, text.size() - at);
        if (std::fwrite(text.data() + at, 1, n, file_) != n) fail(errno);
    }
}

void AtomicFileWriter::Commit() {
    flush();
    // A short file reaches the disk only here: its error (a full disk) is this one's.
    errno = 0;
    if (std::fflush(file_) != 0) fail(errno);
    const bool closed = std::fclose(file_) == 0;
    const int error = errno;
    file_ = nullptr;
    if (!closed) {
        if (!inPlace_) std::remove(temp_.c_str());
        unregisterTemp(registered_);
        throw EInOutError("Cannot write file " + fileName_ + (error ? std::string(": ") + std::strerror(error) : ""));
    }
    if (inPlace_) return;
    std::vector<OutputBatch::Pending> one{{fileName_, temp_, target_, registered_}};
    registered_ = nullptr;
    if (OutputBatch* batch = OutputBatch::Current()) {
        // The batch puts it in place with the run's other outputs.
        batch->Add(std::move(one.front()));
        return;
    }
    commitAll(one);
}

OutputBatch::OutputBatch() : previous_(t_batch) { t_batch = this; }

OutputBatch::~OutputBatch() {
    for (const Pending& p : pending_) {
        std::remove(p.temp.c_str());
        unregisterTemp(p.registered);
    }
    t_batch = previous_;
}

OutputBatch* OutputBatch::Current() { return t_batch; }

void OutputBatch::CommitAll() {
    std::vector<Pending> pending;
    pending.swap(pending_);
    commitAll(pending);
}

void RaiseNotFinite(double value, const std::string& fileName, long row, long column) {
    const char* text = std::isnan(value) ? "NAN" : value > 0 ? "INF" : "-INF";
    throw EInOutError("Cannot write file " + fileName + ": the value in row " + std::to_string(row) + ", column " +
                      std::to_string(column) + " is not a finite number (" + text + ")");
}

void WriteFileAtomically(const std::string& fileName, std::string_view content) {
    AtomicFileWriter writer(fileName);
    writer.Write(content);
    writer.Commit();
}

}  // namespace vek
