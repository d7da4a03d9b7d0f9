#pragma once
// What readers of the settings file need of it: texts by section and key,
// and the typed reads and writes built on them. The INI file of the
// application layer implements it; the plot options load and save through
// it without depending on that layer.
// Numbers are stored in one form whatever the user's locale: decimals with a
// full stop. Reads take a full stop or a comma (files written before, by
// hand, or under a comma locale). A stored value that cannot be read as its
// type, or lies outside the range asked, is dropped on its own: the read
// gives the default and a notice (core/Hooks.h) names the file, the section,
// the key and the value; nothing else is lost.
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
    // The file the settings come from, for messages; empty when none.
    virtual std::string Origin() const { return {}; }
};

int IniReadInt(const TSettingsStore& ini, const std::string& section, const std::string& key, int def);
// A value outside min..max is dropped as well.
int IniReadInt(const TSettingsStore& ini, const std::string& section, const std::string& key, int def, int min,
               int max);
void IniWriteInt(TSettingsStore& ini, const std::string& section, const std::string& key, int value);
int IniReadByte(const TSettingsStore& ini, const std::string& section, const std::string& key, int def);
void IniWriteByte(TSettingsStore& ini, const std::string& section, const std::string& key, int value);
double IniReadFloat(const TSettingsStore& ini, const std::string& section, const std::string& key, double def);
void IniWriteFloat(TSettingsStore& ini, const std::string& section, const std::string& key, double value);
bool IniReadBool(const TSettingsStore& ini, const std::string& section, const std::string& key, bool def);
void IniWriteBool(TSettingsStore& ini, const std::string& section, const std::string& key, bool value);

// A decimal number as the settings store it: a full stop or a comma, finite.
bool ParseSettingsReal(const std::string& text, double& value);
// The notice for a dropped value: "Settings file FILE: [Section] Key =
// "value" is not <what>; <default> is used instead."
std::string DroppedSettingMessage(const TSettingsStore& ini, const std::string& section, const std::string& key,
                                  const std::string& value, const std::string& what, const std::string& def);

}  // namespace vek
