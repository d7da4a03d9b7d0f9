/*
 * Keeps settings in a map under their section and key, so that a test can plant values, run code
 * against the store and look at what was saved. Reads and writes also log their key, without its
 * section, in call order.
 */
#pragma once
// A settings store in memory that remembers the order of reads and writes.
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "core/SettingsStore.h"

namespace vek::test {

class MemoryStore : public TSettingsStore {
public:
    std::string ReadString(const std::string& section, const std::string& key, const std::string& def) const override {
        reads.push_back(key);
        // Looked up with find, so that asking for a missing key logs the read and returns def
        // without storing it.
        auto it = values.find({section, key});
        return it == values.end() ? def : it->second;
    }
    void WriteString(const std::string& section, const std::string& key, const std::string& value) override {
        writes.push_back(key);
        values[{section, key}] = value;
    }
    void EraseSection(const std::string& section) override {
        std::erase_if(values, [&](const auto& kv) { return kv.first.first == section; });
    }
    bool HasSection(const std::string& section) const {
        for (const auto& kv : values)
            if (kv.first.first == section) return true;
        return false;
    }

    std::map<std::pair<std::string, std::string>, std::string> values;
    // Mutable because ReadString is const and still has to log.
    mutable std::vector<std::string> reads;
    std::vector<std::string> writes;
};

}  // namespace vek::test
