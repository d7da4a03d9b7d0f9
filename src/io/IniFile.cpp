/*
 * Looks settings up and changes them by going through the lines of an INI text anew on each lookup
 * or change. Lookups parse the lines that readLines returns, one at a time; changes edit a copy of
 * those lines and hand the whole list to store, which rewrites the file. Once a failure has been
 * caught, memory_ holds the lines, and readLines and store both use it in place of the file. The
 * last two functions work out where the settings file lies.
 */
#include "IniFile.h"

#include <cstdlib>
#include <filesystem>

#include "core/EvekException.h"
#include "core/Format.h"
#include "core/TextReader.h"
#include "core/TextUtil.h"
#include "io/FileWriter.h"

namespace vek {

namespace {

struct ParsedLine {
    bool isSection = false;
    std::string name;  // section name, or key
    std::string value;
};

// The split is at the first "=", so "a = b=c" gives the name "a" and the value "b=c". Blank lines,
// ";" comments and lines without "=" come back with an empty name, which callers take as no key.
ParsedLine parse(const std::string& line) {
    ParsedLine p;
    std::string_view t = Trim(line);
    if (t.size() >= 2 && t.front() == '[' && t.back() == ']') {
        p.isSection = true;
        p.name = std::string(Trim(t.substr(1, t.size() - 2)));
        return p;
    }
    std::size_t eq = t.find('=');
    if (eq == std::string_view::npos || t.empty() || t[0] == ';') return p;
    p.name = std::string(Trim(t.substr(0, eq)));
    p.value = std::string(Trim(t.substr(eq + 1)));
    return p;
}

bool sameName(const std::string& a, const std::string& b) { return UpperCase(a) == UpperCase(b); }

}  // namespace

void TIniFile::KeepInMemoryWhenUnusable(std::function<void(const std::string&)> onFailure) {
    onFailure_ = std::move(onFailure);
}

// memory_ is filled before onFailure_ runs, so a callback that reads settings gets them from
// memory instead of trying the file again. Const because a plain read can end here too.
void TIniFile::failed(const std::string& reason, std::vector<std::string> lines) const {
    const bool first = !memory_;
    memory_ = std::move(lines);
    if (first && onFailure_) onFailure_(reason);
}

std::vector<std::string> TIniFile::readLines() const {
    if (memory_) return *memory_;
    std::vector<std::string> lines;
    std::error_code ec;
    if (!std::filesystem::exists(fileName_, ec)) return lines;
    try {
        TextReader f = TextReader::FromFile(fileName_);
        // Reserved: growing by doubling holds three strings a line at its peak.
        lines.reserve(f.LineFeedsLeft());
        while (!f.Eof()) lines.emplace_back(f.ReadLine());
    } catch (const EvekException& e) {
        if (!onFailure_) throw;
        // Memory starts with no lines, and from here on store leaves the file alone, so contents
        // that could not be read are not overwritten.
        failed(e.what(), {});
        return {};
    }
    return lines;
}

void TIniFile::store(const std::vector<std::string>& lines) {
    if (memory_) {
        *memory_ = lines;
        return;
    }
    std::string text;
    for (const std::string& l : lines) text += l + "\n";
    try {
        WriteFileAtomically(fileName_, text);
    } catch (const EvekException& e) {
        if (!onFailure_) throw;
        // The lines already contain the change, so later reads see the value that did not reach
        // the file.
        failed(e.what(), lines);
    }
}

std::string TIniFile::ReadString(const std::string& section, const std::string& key, const std::string& def) const {
    bool inSection = false;
    for (const std::string& line : readLines()) {
        ParsedLine p = parse(line);
        if (p.isSection)
            inSection = sameName(p.name, section);
        else if (inSection && !p.name.empty() && sameName(p.name, key))
            return p.value;
    }
    return def;
}

bool TIniFile::ValueExists(const std::string& section, const std::string& key) const {
    // The default has to differ from an empty text, because "key=" counts as an existing value.
    const std::string marker("\x01");
    return ReadString(section, key, marker) != marker;
}

// Replaces the first match, else adds the key after the last non-blank line of the section (of its
// last copy, if repeated). With the lines "[A]", "x=1", "", "[B]", writing y to A moves sectionEnd
// to 1, then 2; the blank line leaves it there, so y goes in at index 2, ahead of the blank line.
void TIniFile::WriteString(const std::string& section, const std::string& key, const std::string& value) {
    std::vector<std::string> lines = readLines();
    bool inSection = false;
    std::ptrdiff_t sectionEnd = -1;  // index after the last line of the section
    for (std::size_t i = 0; i < lines.size(); ++i) {
        ParsedLine p = parse(lines[i]);
        if (p.isSection) {
            inSection = sameName(p.name, section);
            if (inSection) sectionEnd = static_cast<std::ptrdiff_t>(i) + 1;
            continue;
        }
        if (!inSection) continue;
        if (!p.name.empty() && sameName(p.name, key)) {
            lines[i] = p.name + "=" + value;
            // Neither -1 (no such section) nor an insert position, so both branches after the loop
            // are skipped.
            sectionEnd = -2;
            break;
        }
        if (!Trim(lines[i]).empty()) sectionEnd = static_cast<std::ptrdiff_t>(i) + 1;
    }
    if (sectionEnd == -1) {
        if (!lines.empty() && !Trim(lines.back()).empty()) lines.emplace_back();
        lines.push_back("[" + section + "]");
        lines.push_back(key + "=" + value);
    } else if (sectionEnd >= 0) {
        lines.insert(lines.begin() + sectionEnd, key + "=" + value);
    }
    store(lines);
}

bool TIniFile::SectionExists(const std::string& section) const {
    for (const std::string& line : readLines()) {
        ParsedLine p = parse(line);
        if (p.isSection && sameName(p.name, section)) return true;
    }
    return false;
}

void TIniFile::EraseSection(const std::string& section) {
    std::vector<std::string> lines = readLines();
    std::vector<std::string> kept;
    bool inSection = false, erased = false;
    for (const std::string& line : lines) {
        ParsedLine p = parse(line);
        if (p.isSection) inSection = sameName(p.name, section);
        if (inSection) {
            erased = true;
            continue;
        }
        kept.push_back(line);
    }
    // With nothing removed, the file is not rewritten.
    if (!erased) return;
    while (!kept.empty() && Trim(kept.back()).empty()) kept.pop_back();
    store(kept);
}

std::string SettingsFolder(bool inProgramFolder, const std::string& programPath) {
    namespace fs = std::filesystem;
    fs::path folder;
    if (inProgramFolder) {
        folder = fs::absolute(fs::path(programPath)).parent_path();
    } else {
        const char* xdg = std::getenv("XDG_CONFIG_HOME");
        const char* home = std::getenv("HOME");
        // A variable that is set but empty counts as unset.
        if (xdg && *xdg)
            folder = fs::path(xdg);
        else if (home && *home)
            folder = fs::path(home) / ".config";
        else
            folder = fs::temp_directory_path();
        folder /= "vek";
    }
    std::error_code ec;
    // Taking ec keeps a failed creation from raising; the path is returned either way.
    fs::create_directories(folder, ec);
    return folder.string();
}

std::string SettingsFileName(bool inProgramFolder, const std::string& programPath) {
    return (std::filesystem::path(SettingsFolder(inProgramFolder, programPath)) / "vekWarp.ini").string();
}

}  // namespace vek
