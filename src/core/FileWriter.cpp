#include "FileWriter.h"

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
    fs::rename(temp, target, ec);
    if (ec) {
        std::remove(temp.c_str());
        throw EInOutError("Cannot write file " + fileName + ": " + ec.message());
    }
}

}  // namespace vek
