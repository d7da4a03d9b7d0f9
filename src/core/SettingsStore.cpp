/*
 * Reads and writes typed values in a text settings store. The number readers tell an absent key,
 * which quietly gives the default, from unusable text, which gives the default and a notice;
 * booleans and bytes are read more leniently, without a notice of their own. Reading leaves the
 * store unchanged, so a rejected entry is reported again at the next read.
 */
#include "SettingsStore.h"

#include <cmath>
#include <cstdint>

#include "Format.h"
#include "Hooks.h"
#include "TextUtil.h"

namespace vek {

namespace {

// Marks an absent key: no stored text holds it.
const std::string kAbsent("\x01");

// Long values (a whole line of a wrong file) are cut; control characters show as "?".
std::string shown(const std::string& value) {
    std::string s = value.substr(0, 60);
    // Without the cast, bytes from 0x80 up, as in UTF-8 text, could be negative where char is
    // signed and would turn into "?".
    for (char& c : s)
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) c = '?';
    return value.size() > 60 ? s + "..." : s;
}

void drop(const TSettingsStore& ini, const std::string& section, const std::string& key, const std::string& value,
          const std::string& what, const std::string& def) {
    ShowNotice(DroppedSettingMessage(ini, section, key, value, what, def));
}

}  // namespace

// Without an origin the text starts at the section, as in: [View] Zoom = "abc" is not a whole
// number; 5 is used instead.
std::string DroppedSettingMessage(const TSettingsStore& ini, const std::string& section, const std::string& key,
                                  const std::string& value, const std::string& what, const std::string& def) {
    const std::string origin = ini.Origin();
    return (origin.empty() ? std::string() : "Settings file " + origin + ": ") + "[" + section + "] " + key + " = \"" + shown(value) +
           "\" is not " + what + "; " + def + " is used instead.";
}

// Accepts a decimal point or a decimal comma, the point being tried first, and refuses infinities
// and NaN. Use value only when the result is true.
bool ParseSettingsReal(const std::string& text, double& value) {
    const std::string_view t = Trim(text);
    return (TryParseReal(t, value, '.') || TryParseReal(t, value, ',')) && std::isfinite(value);
}

int IniReadInt(const TSettingsStore& ini, const std::string& section, const std::string& key, int def) {
    return IniReadInt(ini, section, key, def, INT32_MIN, INT32_MAX);
}

int IniReadInt(const TSettingsStore& ini, const std::string& section, const std::string& key, int def, int min,
               int max) {
    const std::string text = ini.ReadString(section, key, kAbsent);
    if (text == kAbsent) return def;
    long long v = 0;
    // Parsed as long long so that a number such as 3000000000 is compared with the range before it
    // is narrowed to int. The default itself is not held to the range.
    if (TryParseInt(Trim(text), v) && v >= min && v <= max) return static_cast<int>(v);
    const std::string range = min == INT32_MIN && max == INT32_MAX
                                  ? std::string("a whole number")
                                  : Format("a whole number from %d to %d", min, max);
    drop(ini, section, key, text, range, std::to_string(def));
    return def;
}

void IniWriteInt(TSettingsStore& ini, const std::string& section, const std::string& key, int value) {
    ini.WriteString(section, key, std::to_string(value));
}

int IniReadByte(const TSettingsStore& ini, const std::string& section, const std::string& key, int def) {
    // Keeps the low eight bits, of the default as well: 300 gives 44 and -1 gives 255, with no
    // notice.
    return IniReadInt(ini, section, key, def) & 0xFF;
}

void IniWriteByte(TSettingsStore& ini, const std::string& section, const std::string& key, int value) {
    IniWriteInt(ini, section, key, value & 0xFF);
}

double IniReadFloat(const TSettingsStore& ini, const std::string& section, const std::string& key, double def) {
    // An absent key gives the default as three decimals would store it.
    double rounded = def;
    // A default of 0.12345 becomes 0.123; the blank that pads the field is trimmed by the parser.
    // A failed parse may have changed rounded, hence the reset. Values found in the store are
    // returned unrounded.
    if (!ParseSettingsReal(Format("%6.3f", def), rounded)) rounded = def;
    const std::string text = ini.ReadString(section, key, kAbsent);
    if (text == kAbsent) return rounded;
    double v = 0.0;
    if (ParseSettingsReal(text, v)) return v;
    std::string shownDefault;
    AppendGeneral(shownDefault, rounded, 15, '.');
    drop(ini, section, key, text, "a number", shownDefault);
    return rounded;
}

// Writes up to fifteen significant digits, not the three decimals used for defaults, with the
// point that the reader tries first.
void IniWriteFloat(TSettingsStore& ini, const std::string& section, const std::string& key, double value) {
    std::string text;
    AppendGeneral(text, value, 15, '.');
    ini.WriteString(section, key, text);
}

// TRUE and YES count in any case, and so does "1"; other text, even with a blank around it, reads
// as false without a notice. The default takes the same path as "1" or "0".
bool IniReadBool(const TSettingsStore& ini, const std::string& section, const std::string& key, bool def) {
    const std::string v = ini.ReadString(section, key, def ? "1" : "0");
    const std::string u = UpperCase(v);
    return u == "TRUE" || u == "YES" || v == "1";
}

void IniWriteBool(TSettingsStore& ini, const std::string& section, const std::string& key, bool value) {
    ini.WriteString(section, key, value ? "True" : "False");
}

}  // namespace vek
