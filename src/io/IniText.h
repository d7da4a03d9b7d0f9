#pragma once
// An INI text read once into memory, with the line of every section and
// entry kept for messages. Reads look up a hash table, so loading all keys
// of a large file is one pass over it; the settings file class re-reads its
// file on every call, which suits a few reads of a small file only.
// Names compare without regard to case; when a key is given more than once
// (also in a repeated section) the first value counts, as in the settings file.
#include <functional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "core/SettingsStore.h"

namespace vek {

// One line of an INI text: a [section], a key=value entry, something else
// (stray), or nothing to read (blank, or a comment starting with ";" or "#").
// Names and values are trimmed views into the line.
struct IniLine {
    enum class Kind { Blank, Section, Entry, Stray } kind = Kind::Blank;
    std::string_view name;   // section name or key; the trimmed line when stray
    std::string_view value;  // entries only
};
IniLine ParseIniLine(std::string_view line);

// Goes once over the file, calling visit(line number, line) for every line
// that is not blank, until visit returns false. Nothing is kept, so a file of
// any size is checked in its own time and little memory. Raises EInOutError
// when the file cannot be read.
void ScanIniFile(const std::string& fileName, const std::function<bool(int, const IniLine&)>& visit);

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
    // The file read, for messages (empty for a text).
    std::string Origin() const override { return fileName_; }

private:
    void parse(std::string_view text);
    void add(int lineNo, const IniLine& line);
    static std::string indexKey(std::string_view section, std::string_view key);

    std::string fileName_;
    std::vector<Section> sections_;
    std::vector<StrayLine> stray_;
    // The first value of "SECTION\nKEY", made at the first read: the
    // checker of an options file goes through the sections and needs none.
    void index() const;
    mutable bool indexed_ = false;
    mutable std::unordered_map<std::string, std::string> values_;
};

}  // namespace vek
