#pragma once
// An INI text read once into memory, with the line of every section and
// entry kept for messages. Reads look up a hash table, so loading all keys
// of a large file is one pass over it; the settings file class re-reads its
// file on every call, which suits a few reads of a small file only.
// Names compare without regard to case; when a key is given more than once
// (also in a repeated section) the first value counts, as in the settings file.
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "core/SettingsStore.h"

namespace vek {

class IniText : public TSettingsStore {
public:
    struct Entry {
        std::string key;
        std::string value;
        int line = 0;
    };
    struct Section {
        std::string name;
        int line = 0;
        std::vector<Entry> entries;
    };
    // The first kStrayKept lines that are neither a [section], a key=value entry, a comment
    // (";" or "#") nor blank; or an entry before the first section.
    struct StrayLine {
        int line = 0;
        std::string text;
        bool entryOutsideSection = false;
    };

    static constexpr std::size_t kStrayKept = 20;

    // Raises EInOutError when the file cannot be read.
    static IniText FromFile(const std::string& fileName);
    static IniText FromText(std::string_view text);

    // In file order; a section given twice appears twice.
    const std::vector<Section>& Sections() const { return sections_; }
    const std::vector<StrayLine>& StrayLines() const { return stray_; }

    std::string ReadString(const std::string& section, const std::string& key, const std::string& def) const override;
    // In memory only.
    void WriteString(const std::string& section, const std::string& key, const std::string& value) override;
    void EraseSection(const std::string& section) override;

private:
    void parse(std::string_view text);
    void addLine(int lineNo, std::string_view line);
    static std::string indexKey(std::string_view section, std::string_view key);

    std::vector<Section> sections_;
    std::vector<StrayLine> stray_;
    std::unordered_map<std::string, std::string> values_;  // first value of "SECTION\nKEY"
};

}  // namespace vek
