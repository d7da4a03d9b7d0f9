#pragma once
// printf-like formatting of report lines and file values, with the program's
// decimal separator and its own %e (1.50000000000000E+000).
#include <cstdint>
#include <string>
#include <string_view>
#include <variant>

namespace vek {

// Program-wide decimal separator; set once from the user's locale at start-up.
char DecimalSeparator();
void SetDecimalSeparator(char c);
// The locale's separator as the environment (LC_NUMERIC/LANG) names it; the
// process locale itself is never changed.
char LocaleDecimalSeparator();

class FormatArg {
public:
    FormatArg(int v) : value_(static_cast<long long>(v)) {}
    FormatArg(unsigned v) : value_(static_cast<long long>(v)) {}
    FormatArg(long v) : value_(static_cast<long long>(v)) {}
    FormatArg(unsigned long v) : value_(static_cast<long long>(v)) {}
    FormatArg(long long v) : value_(v) {}
    FormatArg(double v) : value_(v) {}
    FormatArg(const char* s) : value_(std::string_view(s)) {}
    FormatArg(std::string_view s) : value_(s) {}
    FormatArg(const std::string& s) : value_(std::string_view(s)) {}

    bool isInt() const { return std::holds_alternative<long long>(value_); }
    bool isReal() const { return std::holds_alternative<double>(value_); }
    long long asInt() const;
    double asReal() const;
    std::string_view asText() const;

private:
    std::variant<long long, double, std::string_view> value_;
};

std::string FormatArgs(std::string_view fmt, const FormatArg* args, std::size_t count);

// Format("%3d %*.*f", i, width, decimals, x). Supports %d %s %f %e %g with
// flags '-' and '0', widths and precisions given inline or by '*', and %%.
template <class... Args>
std::string Format(std::string_view fmt, const Args&... args) {
    if constexpr (sizeof...(Args) == 0) {
        return FormatArgs(fmt, nullptr, 0);
    } else {
        const FormatArg list[] = {FormatArg(args)...};
        return FormatArgs(fmt, list, sizeof...(Args));
    }
}

// Appending forms used by the fast writers.
void AppendFixed(std::string& out, double v, int decimals, char separator);
void AppendExp(std::string& out, double v, int precision, char separator);  // the system's %e
void AppendGeneral(std::string& out, double v, int significant, char separator);

// Fixed notation, right-aligned in width (wider when needed), always a full stop.
void AppendFixedWidth(std::string& out, double v, int width, int decimals);
std::string FixedWidth(double v, int width, int decimals);

// Parsing with the current decimal separator: optional blanks, sign, digits,
// separator, digits, exponent. Returns false for anything else.
bool TryParseReal(std::string_view text, double& value);
bool TryParseReal(std::string_view text, double& value, char separator);
// As above but raises EConvertError "'%s' is not a valid floating point value".
double ParseReal(std::string_view text);
// Integer in 32 bits, optional blanks and sign; no fraction.
bool TryParseInt(std::string_view text, long long& value);
// Raises EConvertError "'%s' is not a valid integer value".
int ParseInt(std::string_view text);

std::string FloatConversionMessage(std::string_view text);
std::string IntConversionMessage(std::string_view text);

}  // namespace vek
