// The settings file: TIniFile over a fuzzed file, the typed accessors (with
// either decimal separator) on the program's own keys and on the first
// section and key the file names, and writes into it. Beyond crashes and
// leaks it checks that a value written is read back and that a write
// changes no other value.
#include <cstddef>
#include <cstdint>
#include <exception>
#include <filesystem>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

#include "FuzzSupport.h"
#include "core/EvekException.h"
#include "io/IniFile.h"
#include "io/TextItems.h"
#include "core/TextUtil.h"

using namespace vek;

namespace {

std::string g_file;

struct Key {
    std::string section, key;
};

// The first "[section]" line and the first "key=" line after it, if any.
Key FirstKeyOf(const std::string& text) {
    Key k;
    std::size_t pos = 0;
    while (pos < text.size()) {
        std::size_t nl = text.find('\n', pos);
        if (nl == std::string::npos) nl = text.size();
        std::string_view line = Trim(std::string_view(text).substr(pos, nl - pos));
        pos = nl + 1;
        if (line.size() >= 2 && line.front() == '[' && line.back() == ']') {
            if (!k.section.empty()) break;
            k.section = std::string(Trim(line.substr(1, line.size() - 2)));
        } else if (!k.section.empty() && line.find('=') != std::string_view::npos && line[0] != ';') {
            k.key = std::string(Trim(line.substr(0, line.find('='))));
            break;
        }
    }
    return k;
}

template <class Fn>
void Tolerant(Fn fn) {
    try {
        fn();
    } catch (const EvekException&) {
        // A value that is not a number: the conversion error is the expected outcome.
    }
}

void ReadAll(const TIniFile& ini, const Key& found) {
    Tolerant([&] { (void)IniReadBool(ini, "Options", "ComputeReference", false); });
    Tolerant([&] { (void)ini.ReadString("Style", "Name", ""); });
    Tolerant([&] { (void)ini.ReadString("Files", "Directory", ""); });
    Tolerant([&] {
        std::vector<std::string> items;
        if (SplitLine(ini.ReadString("WinPos", "vekLstF", ""), ' ', items) == 10)
            for (const std::string& item : items) (void)ParseInt(item);
    });
    if (found.key.empty()) return;
    Tolerant([&] { (void)IniReadInt(ini, found.section, found.key, 7); });
    Tolerant([&] { (void)IniReadByte(ini, found.section, found.key, 7); });
    Tolerant([&] { (void)IniReadFloat(ini, found.section, found.key, 1.5); });
    Tolerant([&] { (void)IniReadBool(ini, found.section, found.key, true); });
    Tolerant([&] { (void)ini.ValueExists(found.section, found.key); });
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    g_file = (fuzz::ScratchDir("settings") / "vekWarp.ini").string();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzz::Quiet();
    const std::string text(reinterpret_cast<const char*>(data), size);
    std::ofstream(g_file, std::ios::binary | std::ios::trunc).write(text.data(), static_cast<std::streamsize>(size));
    TIniFile ini(g_file);
    const Key found = FirstKeyOf(text);
    fuzz::WithEachSeparator([&](char) {
        fuzz::HeapBound bound(size);
        ReadAll(ini, found);
    });

    // Writes of the program's own keys: each reads back, and nothing else moves.
    const std::vector<std::pair<Key, std::string>> writes = {
        {{"Files", "Directory"}, "/home/user/data/"},
        {{"Options", "ComputeReference"}, "True"},
        {{"Style", "Name"}, "Iceberg Classico"},
        {{"WinPos", "vekLstF"}, "0 1 -1 -1 -1 -1 10 20 400 300"},
    };
    std::vector<Key> watched;
    for (const auto& w : writes) watched.push_back(w.first);
    if (!found.key.empty()) watched.push_back(found);
    const std::string absent(
        "\x01"
        "absent");
    std::vector<std::string> expected;
    for (const Key& k : watched) expected.push_back(ini.ReadString(k.section, k.key, absent));
    for (std::size_t i = 0; i < writes.size(); ++i) {
        const auto& [k, value] = writes[i];
        try {
            ini.WriteString(k.section, k.key, value);
        } catch (const std::exception& e) {
            fuzz::Fault(std::string("writing the settings failed: ") + e.what());
        }
        for (std::size_t j = 0; j < watched.size(); ++j)
            if (UpperCase(watched[j].section) == UpperCase(k.section) && UpperCase(watched[j].key) == UpperCase(k.key))
                expected[j] = value;
        for (std::size_t j = 0; j < watched.size(); ++j) {
            const std::string now = ini.ReadString(watched[j].section, watched[j].key, absent);
            VEK_FUZZ_CHECK(now == expected[j], "after writing [" + k.section + "] " + k.key + ", [" +
                                                   watched[j].section + "] " + watched[j].key + " reads '" + now +
                                                   "' instead of '" + expected[j] + "'");
        }
    }
    return 0;
}
