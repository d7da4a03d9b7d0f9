#include "FileWriter.h"

#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <random>

#include "core/EvekException.h"

namespace vek {

namespace fs = std::filesystem;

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
    file_ = std::fopen(temp_.c_str(), "wb");
    if (!file_) throw EInOutError("Cannot create file " + fileName + ": " + std::strerror(errno));
    buffer_.reserve(kChunk + kChunk / 2);
}

AtomicFileWriter::~AtomicFileWriter() {
    if (!file_) return;
    std::fclose(file_);
    if (!inPlace_) std::remove(temp_.c_str());
}

void AtomicFileWriter::fail(const std::string& reason) {
    std::fclose(file_);
    file_ = nullptr;
    if (!inPlace_) std::remove(temp_.c_str());
    throw EInOutError("Cannot write file " + fileName_ + reason);
}

void AtomicFileWriter::flush() {
    if (!file_) throw EInOutError("Cannot write file " + fileName_);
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
    if (std::fwrite(text.data(), 1, text.size(), file_) != text.size()) fail(std::string(": ") + std::strerror(errno));
}

void AtomicFileWriter::Commit() {
    flush();
    const bool flushed = std::fflush(file_) == 0;
    const bool closed = std::fclose(file_) == 0;
    file_ = nullptr;
    if (!flushed || !closed) {
        if (!inPlace_) std::remove(temp_.c_str());
        throw EInOutError("Cannot write file " + fileName_);
    }
    if (inPlace_) return;
    std::error_code ec;
    if (keepPermissions_) fs::permissions(temp_, static_cast<fs::perms>(permissions_), ec);
    fs::rename(temp_, target_, ec);
    if (ec) {
        std::remove(temp_.c_str());
        throw EInOutError("Cannot write file " + fileName_ + ": " + ec.message());
    }
}

void WriteFileAtomically(const std::string& fileName, std::string_view content) {
    AtomicFileWriter writer(fileName);
    writer.Write(content);
    writer.Commit();
}

}  // namespace vek
