/*
 * Decides whether two paths lead to one file by reducing each to a Key. FollowLinks resolves links
 * one at a time, so it also gets through a link whose end does not exist. SameFile then compares
 * device and inode, or path texts for files not yet there.
 */
#include "FileIdentity.h"

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <vector>

#include "core/EvekException.h"

namespace vek {

namespace {

namespace fs = std::filesystem;

// As many links as the system itself follows before it gives up.
constexpr int kMaxLinks = 40;

// exists tells which members count: dev and ino when true, path when false.
struct Key {
    bool exists = false;
    dev_t dev = 0;
    ino_t ino = 0;
    std::string path;
};

Key keyOf(const std::string& file) {
    Key k;
    std::string followed = file;
    // A loop of links is no error when comparing: the path is then used as given.
    try {
        followed = FollowLinks(file);
    } catch (const EvekException&) {
    }
    struct stat st {};
    if (::stat(followed.c_str(), &st) == 0) {
        k.exists = true;
        k.dev = st.st_dev;
        k.ino = st.st_ino;
        return k;
    }
    std::error_code ec;
    const fs::path p = fs::weakly_canonical(fs::absolute(followed, ec), ec);
    k.path = (ec ? fs::path(followed).lexically_normal() : p).string();
    return k;
}

}  // namespace

std::string FollowLinks(const std::string& path) {
    std::string at = path;
    for (int hops = 0; hops <= kMaxLinks; ++hops) {
        struct stat st {};
        if (::lstat(at.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return at;
        // Some file systems report a link's size as 0, hence 255. The extra byte makes a cut-off
        // result recognisable, as it fills the buffer.
        std::vector<char> buf(static_cast<std::size_t>(st.st_size > 0 ? st.st_size : 255) + 1);
        const ssize_t n = ::readlink(at.c_str(), buf.data(), buf.size());
        if (n < 0 || static_cast<std::size_t>(n) >= buf.size()) return at;
        const fs::path to(std::string(buf.data(), static_cast<std::size_t>(n)));
        // A relative link starts from its own folder: out/a pointing to ../b becomes out/../b.
        at = (to.is_absolute() ? to : fs::path(at).parent_path() / to).string();
    }
    throw EInOutError("Cannot write file " + path + ": too many levels of symbolic links");
}

bool SameFile(const std::string& a, const std::string& b) {
    if (a.empty() || b.empty()) return false;
    const Key x = keyOf(a), y = keyOf(b);
    if (x.exists != y.exists) return false;
    return x.exists ? x.dev == y.dev && x.ino == y.ino : x.path == y.path;
}

bool IsSpecialFile(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 && !S_ISREG(st.st_mode) && !S_ISDIR(st.st_mode);
}

}  // namespace vek
