#pragma once
// The lists of files used lately (sessions, references, data), newest
// first, kept in the settings: section "Recent", keys NAME1, NAME2, ...
#include <string>
#include <vector>

#include "core/SettingsStore.h"

namespace vek {

class RecentFiles {
public:
    static constexpr int kMax = 8;
    // name: "Session", "Reference" or "Data".
    RecentFiles(TSettingsStore& settings, std::string name) : settings_(settings), name_(std::move(name)) {}

    std::vector<std::string> List() const;
    // Puts fileName (made absolute) first; it appears once, the oldest falls off.
    void Add(const std::string& fileName);
    void Remove(const std::string& fileName);

private:
    void store(const std::vector<std::string>& files);
    TSettingsStore& settings_;
    std::string name_;
};

}  // namespace vek
