/*
 * Parses INI text into sections, entries and stray lines, and answers lookups from a hash table
 * built when first needed. A file comes in through ScanIniFile and a text through parse; both turn
 * lines into IniLine values for add, which copies them into strings. ReadString, WriteString and
 * EraseSection work on values_ alone, so Sections() keeps showing what was parsed.
 */
#include "IniText.h"

#include "core/TextReader.h"
#include "core/TextUtil.h"

namespace vek {

IniLine ParseIniLine(std::string_view line) {
    IniLine p;
    const std::string_view t = Trim(line);
    if (t.empty() || t.front() == ';' || t.front() == '#') return p;
    if (t.size() >= 2 && t.front() == '[' && t.back() == ']') {
        p.kind = IniLine::Kind::Section;
        p.name = Trim(t.substr(1, t.size() - 2));
        return p;
    }
    const std::size_t eq = t.find('=');
    // As t is trimmed, an "=" beyond position 0 has a non-empty key before it. "=x" is stray,
    // while "x=" is an entry with an empty value.
    if (eq == std::string_view::npos || eq == 0) {
        p.kind = IniLine::Kind::Stray;
        p.name = t;
        return p;
    }
    p.kind = IniLine::Kind::Entry;
    p.name = Trim(t.substr(0, eq));
    p.value = Trim(t.substr(eq + 1));
    return p;
}

void ScanIniFile(const std::string& fileName, const std::function<bool(int, const IniLine&)>& visit) {
    TextReader reader = TextReader::FromFile(fileName);
    int lineNo = 0;
    while (!reader.Eof()) {
        const IniLine line = ParseIniLine(reader.ReadLine());
        ++lineNo;
        if (line.kind != IniLine::Kind::Blank && !visit(lineNo, line)) return;
    }
}

// The line feed keeps pairs apart: "AB" with "C" gives "AB\nC", "A" with "BC" gives "A\nBC". An
// empty key gives the prefix that the section's keys share.
std::string IniText::indexKey(std::string_view section, std::string_view key) {
    std::string k = UpperCase(section);
    k += '\n';
    k += UpperCase(key);
    return k;
}

IniText IniText::FromFile(const std::string& fileName) {
    IniText ini;
    ini.fileName_ = fileName;
    ScanIniFile(fileName, [&ini](int lineNo, const IniLine& line) {
        ini.add(lineNo, line);
        return true;
    });
    return ini;
}

IniText IniText::FromText(std::string_view text) {
    IniText ini;
    ini.parse(text);
    return ini;
}

void IniText::parse(std::string_view text) {
    int lineNo = 0;
    std::size_t pos = 0;
    while (pos < text.size()) {
        std::size_t end = text.find('\n', pos);
        if (end == std::string_view::npos) end = text.size();
        std::string_view line = text.substr(pos, end - pos);
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        // A text that ends in a line feed yields no extra line after it; without one, pos passes
        // the size and the loop ends.
        pos = end + 1;
        add(++lineNo, ParseIniLine(line));
    }
}

void IniText::add(int lineNo, const IniLine& line) {
    switch (line.kind) {
        case IniLine::Kind::Blank: return;
        case IniLine::Kind::Section: sections_.push_back({std::string(line.name), lineNo, {}}); return;
        case IniLine::Kind::Entry:
            if (!sections_.empty()) {
                sections_.back().entries.push_back({std::string(line.name), std::string(line.value), lineNo});
                return;
            }
            [[fallthrough]];
        case IniLine::Kind::Stray:
            // The first few are enough to tell what the file is.
            if (stray_.size() < kStrayKept) {
                // An entry is put together again from its trimmed parts, so "a = 1" is kept as
                // "a=1".
                std::string text(line.name);
                if (line.kind == IniLine::Kind::Entry) text += "=" + std::string(line.value);
                stray_.push_back({lineNo, text.substr(0, 200), line.kind == IniLine::Kind::Entry});
            }
            return;
    }
}

void IniText::index() const {
    if (indexed_) return;
    indexed_ = true;
    for (const Section& section : sections_) {
        const std::string prefix = indexKey(section.name, "");
        // try_emplace leaves a key that is already present alone, which makes the first value win.
        for (const Entry& e : section.entries) values_.try_emplace(prefix + UpperCase(e.key), e.value);
    }
}

std::string IniText::ReadString(const std::string& section, const std::string& key, const std::string& def) const {
    index();
    auto it = values_.find(indexKey(section, key));
    return it == values_.end() ? def : it->second;
}

void IniText::WriteString(const std::string& section, const std::string& key, const std::string& value) {
    index();
    values_[indexKey(section, key)] = value;
}

void IniText::EraseSection(const std::string& section) {
    // The table must be built before erasing: built afterwards, it would bring the entries back
    // from sections_. The prefix ends in a line feed, so erasing "AB" does not touch "ABC".
    index();
    const std::string prefix = indexKey(section, "");
    std::erase_if(values_, [&](const auto& kv) { return kv.first.starts_with(prefix); });
}

}  // namespace vek
