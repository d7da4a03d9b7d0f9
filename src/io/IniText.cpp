#include "IniText.h"

#include "core/TextReader.h"
#include "core/TextUtil.h"

namespace vek {

std::string IniText::indexKey(std::string_view section, std::string_view key) {
    std::string k = UpperCase(section);
    k += '\n';
    k += UpperCase(key);
    return k;
}

IniText IniText::FromFile(const std::string& fileName) {
    TextReader reader = TextReader::FromFile(fileName);
    IniText ini;
    int lineNo = 0;
    while (!reader.Eof()) ini.addLine(++lineNo, reader.ReadLine());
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
        pos = end + 1;
        addLine(++lineNo, line);
    }
}

void IniText::addLine(int lineNo, std::string_view line) {
    const std::string_view t = Trim(line);
    if (t.empty() || t.front() == ';' || t.front() == '#') return;
    if (t.size() >= 2 && t.front() == '[' && t.back() == ']') {
        sections_.push_back({std::string(Trim(t.substr(1, t.size() - 2))), lineNo, {}});
        return;
    }
    const std::size_t eq = t.find('=');
    if (eq == std::string_view::npos || eq == 0 || sections_.empty()) {
        // The first few are enough to tell what the file is.
        if (stray_.size() < kStrayKept) stray_.push_back({lineNo, std::string(t.substr(0, 200)), eq != std::string_view::npos && eq != 0});
        return;
    }
    Entry e{std::string(Trim(t.substr(0, eq))), std::string(Trim(t.substr(eq + 1))), lineNo};
    values_.try_emplace(indexKey(sections_.back().name, e.key), e.value);
    sections_.back().entries.push_back(std::move(e));
}

std::string IniText::ReadString(const std::string& section, const std::string& key, const std::string& def) const {
    auto it = values_.find(indexKey(section, key));
    return it == values_.end() ? def : it->second;
}

void IniText::WriteString(const std::string& section, const std::string& key, const std::string& value) {
    values_[indexKey(section, key)] = value;
}

void IniText::EraseSection(const std::string& section) {
    const std::string prefix = indexKey(section, "");
    std::erase_if(values_, [&](const auto& kv) { return kv.first.starts_with(prefix); });
}

}  // namespace vek
