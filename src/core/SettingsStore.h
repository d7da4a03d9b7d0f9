#pragma once
// What readers of the settings file need of it: texts by section and key,
// and the typed reads and writes built on them. The INI file of the
// application layer implements it; the plot options load and save through
// it without depending on that layer.
#include <string>

namespace vek {

class TSettingsStore {
public:
    virtual ~TSettingsStore() = default;
    virtual std::string ReadString(const std::string& section, const std::string& key,
                                   const std::string& def) const = 0;
    virtual void WriteString(const std::string& section, const std::string& key, const std::string& value) = 0;
    // Removes the section with all its keys; an absent section is no error.
    virtual void EraseSection(const std::string& section) = 0;
};

int IniReadInt(const TSettingsStore& ini, const std::string& section, const std::string& key, int def);
void IniWriteInt(TSettingsStore& ini, const std::string& section, const std::string& key, int value);
int IniReadByte(const TSettingsStore& ini, const std::string& section, const std::string& key, int def);
void IniWriteByte(TSettingsStore& ini, const std::string& section, const std::string& key, int value);
double IniReadFloat(const TSettingsStore& ini, const std::string& section, const std::string& key, double def);
void IniWriteFloat(TSettingsStore& ini, const std::string& section, const std::string& key, double value);
bool IniReadBool(const TSettingsStore& ini, const std::string& section, const std::string& key, bool def);
void IniWriteBool(TSettingsStore& ini, const std::string& section, const std::string& key, bool value);

}  // namespace vek
