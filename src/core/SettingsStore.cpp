/*
 * Reads and writes typed settings as text in a TSettingsStore. For reads the default travels as
 * text too: it is formatted, handed to ReadString, and the answer is interpreted like a stored
 * value.
 */
#include "SettingsStore.h"

#include "Format.h"
#include "TextUtil.h"

namespace vek {

int IniReadInt(const TSettingsStore& ini, const std::string& section, const std::string& key, int def) {
    return ParseInt(ini.ReadString(section, key, std::to_string(def)));
}

void IniWriteInt(TSettingsStore& ini, const std::string& section, const std::string& key, int value) {
    ini.WriteString(section, key, std::to_string(value));
}

int IniReadByte(const TSettingsStore& ini, const std::string& section, const std::string& key, int def) {
    // Keeps the low eight bits: 300 reads as 44 and -1 as 255.
    return IniReadInt(ini, section, key, def) & 0xFF;
}

void IniWriteByte(TSettingsStore& ini, const std::string& section, const std::string& key, int value) {
    IniWriteInt(ini, section, key, value & 0xFF);
}

double IniReadFloat(const TSettingsStore& ini, const std::string& section, const std::string& key, double def) {
    // The default is rounded to three decimals on the way: 0.12345 is passed as 0.123.
    return ParseReal(ini.ReadString(section, key, Format("%6.3f", def)));
}

void IniWriteFloat(TSettingsStore& ini, const std::string& section, const std::string& key, double value) {
    std::string text;
    AppendGeneral(text, value, 15, DecimalSeparator());
    ini.WriteString(section, key, text);
}

bool IniReadBool(const TSettingsStore& ini, const std::string& section, const std::string& key, bool def) {
    const std::string v = ini.ReadString(section, key, def ? "1" : "0");
    const std::string u = UpperCase(v);
    // The True of IniWriteBool matches after upper-casing; any other text, such as On, is false
    // whatever def says.
    return u == "TRUE" || u == "YES" || v == "1";
}

void IniWriteBool(TSettingsStore& ini, const std::string& section, const std::string& key, bool value) {
    ini.WriteString(section, key, value ? "True" : "False");
}

}  // namespace vek
