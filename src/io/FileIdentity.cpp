/*
 * Reduces each path to a key, by device and inode if stat succeeds and by path text otherwise, and
 * compares the keys.
 */
#include "FileIdentity.h"

#include <sys/stat.h>

#include <filesystem>

namespace vek {

namespace {

struct Key {
    bool exists = false;
    dev_t dev = 0;
    ino_t ino = 0;
    std::string path;
};

Key keyOf(const std::string& file) {
    Key k;
    struct stat st {};
    if (::stat(file.c_str(), &st) == 0) {
        k.exists = true;
        k.dev = st.st_dev;
        k.ino = st.st_ino;
        return k;
    }
    std::error_code ec;
    // Resolves links in the part of the path that exists and normalises the rest, so an output not
    // yet created still matches when named through a linked directory.
    const std::filesystem::path p = std::filesystem::weakly_canonical(std::filesystem::absolute(file, ec), ec);
    k.path = (ec ? std::filesystem::path(file).lexically_normal() : p).string();
    return k;
}

}  // namespace

bool SameFile(const std::string& a, const std::string& b) {
    if (a.empty() || b.empty()) return false;
    const Key x = keyOf(a), y = keyOf(b);
    // A file that exists is never the same as one that does not.
    if (x.exists != y.exists) return false;
    return x.exists ? x.dev == y.dev && x.ino == y.ino : x.path == y.path;
}

bool IsSpecialFile(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 && !S_ISREG(st.st_mode) && !S_ISDIR(st.st_mode);
}

}  // namespace vek
