#include "FileWriter.h"

#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <random>

#include "EvekException.h"

namespace vek {

void WriteFileAtomically(const std::string& fileName, const std::string& content) {
    namespace fs = std::filesystem;
    fs::path target(fileName);
    std::error_code ec;
    // Replace the file a link names, not the link itself.
    if (fs::is_symlink(target, ec)) {
        fs::path resolved = fs::canonical(target, ec);
        if (!ec) target = resolved;
    }
    // An existing file keeps its permissions, and one that may not be
    // written is refused, as writing it in place would be.
    const fs::file_status existing = fs::status(target, ec);
    const bool exists = !ec && fs::exists(existing);
    if (exists && ::access(target.c_str(), W_OK) != 0)
        throw EInOutError("Cannot write file " + fileName + ": " + std::strerror(errno));
    std::random_device rd;
    std::string temp = target.string() + ".tmp" + std::to_string(rd() % 1000000);
    FILE* f = std::fopen(temp.c_str(), "wb");
    if (!f) throw EInOutError("Cannot create file " + fileName + ": " + std::strerror(errno));
    bool ok = std::fwrite(content.data(), 1, content.size(), f) == content.size();
    ok = (std::fflush(f) == 0) && ok;
    ok = (std::fclose(f) == 0) && ok;
    if (!ok) {
        std::remove(temp.c_str());
        throw EInOutError("Cannot write file " + fileName);
    }
    if (exists) fs::permissions(temp, existing.permissions() & fs::perms::all, ec);
    fs::rename(temp, target, ec);
    if (ec) {
        std::remove(temp.c_str());
        throw EInOutError("Cannot write file " + fileName + ": " + ec.message());
    }
}

}  // namespace vek
