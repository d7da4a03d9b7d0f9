#pragma once
// The settings file: an INI text of [sections] and key=value lines. Section
// and key names compare without case. Every read looks at the file and every
// write goes straight to it (through a temporary file, so a failed write
// never loses the settings already there).
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "core/SettingsStore.h"

namespace vek {

class TIniFile : public TSettingsStore {
public:
    explicit TIniFile(std::string fileName) : fileName_(std::move(fileName)) {}

    const std::string& FileName() const { return fileName_; }
    std::string ReadString(const std::string& section, const std::string& key, const std::string& def) const override;
    void WriteString(const std::string& section, const std::string& key, const std::string& value) override;
    bool ValueExists(const std::string& section, const std::string& key) const;
    // Removes the section's header and every line up to the next section
    // (every copy, when the file holds the section more than once). An absent
    // section or file changes nothing.
    void EraseSection(const std::string& section) override;
    bool SectionExists(const std::string& section) const;
    std::string Origin() const override { return fileName_; }

    // From now on, a file that cannot be read or written does not raise: the
    // settings live on in memory (what could be read, and every change) and
    // onFailure is told once, with the reason. For a program that must start
    // and keep working whatever its settings file is.
    void KeepInMemoryWhenUnusable(std::function<void(const std::string& reason)> onFailure);
    // The settings live in memory only (the file could not be used).
    bool InMemory() const { return memory_.has_value(); }

private:
    std::vector<std::string> readLines() const;
    void store(const std::vector<std::string>& lines);
    void failed(const std::string& reason, std::vector<std::string> lines) const;
    std::string fileName_;
    std::function<void(const std::string&)> onFailure_;
    mutable std::optional<std::vector<std::string>> memory_;
};

// The folder of the settings file: beside the program when inProgramFolder,
// else the user's configuration folder + "/vek". Created with its parents.
std::string SettingsFolder(bool inProgramFolder, const std::string& programPath);
// Full path of "vekWarp.ini" in that folder.
std::string SettingsFileName(bool inProgramFolder, const std::string& programPath);

}  // namespace vek
