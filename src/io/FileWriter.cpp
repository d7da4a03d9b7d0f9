#include "FileWriter.h"

#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <random>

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

}  // namespace

void RemoveTemporaryFilesNow() {
    for (TempNode* n = g_temps.load(); n; n = n->next)
        if (n->live.load()) ::unlink(n->path);
}

AtomicFileWriter::AtomicFileWriter(const std::string& fileName) : fileName_(fileName) {
    fs::path target(fileName);
    std::error_code ec;
    // A device, a FIFO, a socket or a terminal (also behind a link, as
    // /dev/stdout is) is written in place: replacing it by a regular file
    // would destroy it, and its reader would get nothing.
    const fs::file_status followed = fs::status(target, ec);
    const bool special = !ec && fs::exists(followed) && !fs::is_regular_file(followed) && !fs::is_directory(followed);
    // A link whose file cannot be named is written through as well: the
    // link itself is never replaced.
    fs::path resolved;
    const bool link = fs::is_symlink(target, ec);
    if (link) resolved = fs::canonical(target, ec);
    if (special || (link && (ec || resolved.empty()))) {
        inPlace_ = true;
        target_ = fileName;
        file_ = std::fopen(fileName.c_str(), "wb");
        if (!file_) throw EInOutError("Cannot write file " + fileName + ": " + std::strerror(errno));
        buffer_.reserve(kChunk + kChunk / 2);
        return;
    }
    // Replace the file a link names, not the link itself.
    if (link) target = resolved;
    // An existing file keeps its permissions, and one that may not be
    // written is refused, as writing it in place would be.
    const fs::file_status existing = fs::status(target, ec);
    if (!ec && fs::exists(existing)) {
        if (::access(target.c_str(), W_OK) != 0)
            throw EInOutError("Cannot write file " + fileName + ": " + std::strerror(errno));
        keepPermissions_ = true;
        permissions_ = static_cast<unsigned>(existing.permissions() & fs::perms::all);
    }
    target_ = target.string();
    std::random_device rd;
    temp_ = target_ + ".tmp" + std::to_string(rd() % 1000000);
    registered_ = registerTemp(temp_);
    file_ = std::fopen(temp_.c_str(), "wb");
    if (!file_) {
        unregisterTemp(registered_);
        throw EInOutError("Cannot create file " + fileName + ": " + std::strerror(errno));
    }
    buffer_.reserve(kChunk + kChunk / 2);
}

AtomicFileWriter::~AtomicFileWriter() {
    if (!file_) return;
    std::fclose(file_);
    if (!inPlace_) std::remove(temp_.c_str());
    unregisterTemp(registered_);
}

void AtomicFileWriter::fail(const std::string& reason) {
    std::fclose(file_);
    file_ = nullptr;
    if (!inPlace_) std::remove(temp_.c_str());
    unregisterTemp(registered_);
    registered_ = nullptr;
    throw EInOutError("Cannot write file " + fileName_ + reason);
}

void AtomicFileWriter::flush() {
    if (!file_) throw EInOutError("Cannot write file " + fileName_);
    stopIfRequested();
    if (!buffer_.empty() && std::fwrite(buffer_.data(), 1, buffer_.size(), file_) != buffer_.size())
        fail(std::string(": ") + std::strerror(errno));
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
        if (std::fwrite(text.data() + at, 1, n, file_) != n) fail(std::string(": ") + std::strerror(errno));
    }
}

void AtomicFileWriter::Commit() {
    flush();
    const bool flushed = std::fflush(file_) == 0;
    const bool closed = std::fclose(file_) == 0;
    file_ = nullptr;
    if (!flushed || !closed) {
        if (!inPlace_) std::remove(temp_.c_str());
        unregisterTemp(registered_);
        throw EInOutError("Cannot write file " + fileName_);
    }
    if (inPlace_) return;
    if (OutputBatch* batch = OutputBatch::Current()) {
        // The batch puts it in place with the run's other outputs.
        batch->Add({fileName_, temp_, target_, keepPermissions_, permissions_, registered_});
        registered_ = nullptr;
        return;
    }
    std::error_code ec;
    if (keepPermissions_) fs::permissions(temp_, static_cast<fs::perms>(permissions_), ec);
    fs::rename(temp_, target_, ec);
    unregisterTemp(registered_);
    registered_ = nullptr;
    if (ec) {
        std::remove(temp_.c_str());
        throw EInOutError("Cannot write file " + fileName_ + ": " + ec.message());
    }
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
    std::size_t done = 0;
    std::string failure;
    for (; done < pending.size(); ++done) {
        const Pending& p = pending[done];
        std::error_code ec;
        if (p.keepPermissions) fs::permissions(p.temp, static_cast<fs::perms>(p.permissions), ec);
        fs::rename(p.temp, p.target, ec);
        if (ec) {
            failure = "Cannot write file " + p.fileName + ": " + ec.message();
            break;
        }
        unregisterTemp(p.registered);
    }
    for (std::size_t k = done; k < pending.size(); ++k) {
        std::remove(pending[k].temp.c_str());
        unregisterTemp(pending[k].registered);
    }
    if (!failure.empty()) throw EInOutError(failure);
}

void WriteFileAtomically(const std::string& fileName, std::string_view content) {
    AtomicFileWriter writer(fileName);
    writer.Write(content);
    writer.Commit();
}

}  // namespace vek
