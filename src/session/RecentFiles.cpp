/*
 * Keeps a short list of file names in numbered settings entries. Nothing is cached: each change
 * reads the stored list, edits the copy and writes all entries back.
 */
#include "RecentFiles.h"

#include <algorithm>
#include <filesystem>

namespace vek {

namespace {
constexpr const char* kSection = "Recent";
}

std::vector<std::string> RecentFiles::List() const {
    std::vector<std::string> files;
    for (int i = 1; i <= kMax; ++i) {
        const std::string f = settings_.ReadString(kSection, name_ + std::to_string(i), "");
        // Empty entries and repeats are skipped, so gaps in the stored numbering close up at the
        // next store.
        if (!f.empty() && std::find(files.begin(), files.end(), f) == files.end()) files.push_back(f);
    }
    return files;
}

void RecentFiles::store(const std::vector<std::string>& files) {
    // Entries past the end are written empty, or removed names would come back from their old
    // keys.
    for (int i = 1; i <= kMax; ++i)
        settings_.WriteString(kSection, name_ + std::to_string(i),
                              i <= static_cast<int>(files.size()) ? files[static_cast<std::size_t>(i - 1)] : "");
}

void RecentFiles::Add(const std::string& fileName) {
    const std::string f = std::filesystem::absolute(fileName).lexically_normal().string();
    std::vector<std::string> files = List();
    files.erase(std::remove(files.begin(), files.end(), f), files.end());
    files.insert(files.begin(), f);
    if (files.size() > static_cast<std::size_t>(kMax)) files.resize(kMax);
    store(files);
}

void RecentFiles::Remove(const std::string& fileName) {
    std::vector<std::string> files = List();
    // Compares the text exactly, without Add's normalising: pass the name as List gives it.
    files.erase(std::remove(files.begin(), files.end(), fileName), files.end());
    store(files);
}

}  // namespace vek
