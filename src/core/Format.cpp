/*
 * Turns numbers and text into report lines and file values, and reads numbers back from text.
 * FormatArgs walks a format string, takes its arguments in order and hands reals to the Append
 * functions, which add to the end of a string the caller owns; appendPadded then fits the result
 * to its width. The Append functions take the separator as a parameter, while FormatArgs and the
 * two-argument TryParseReal use the program-wide one, so SetDecimalSeparator has to run before
 * either. In parsing, the Try functions report failure by their result, and the Parse functions
 * wrap them and raise EConvertError.
 */
#include "Format.h"
#include "TextUtil.h"

#include <array>
#include <charconv>
#include <clocale>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <cstdint>
#include <locale>

#include "EvekException.h"

namespace vek {

namespace {
// A plain char without a lock: set it before other threads format or parse. Until then a full stop
// holds.
char g_separator = '.';

// The width is a minimum: a longer body goes out whole, never cut. Left alignment wins over zero
// filling, since zeros after a number would change its value. Zeros go between the sign and the
// digits, so "-1.5" in width 6 becomes "-001.5".
void appendPadded(std::string& out, std::string_view body, int width, bool left, bool zero) {
    int pad = width - static_cast<int>(body.size());
    if (pad <= 0) {
        out.append(body);
        return;
    }
    if (left) {
        out.append(body);
        out.append(static_cast<std::size_t>(pad), ' ');
    } else if (zero && !body.empty() && (body[0] == '-' || body[0] == '+')) {
        out.push_back(body[0]);
        out.append(static_cast<std::size_t>(pad), '0');
        out.append(body.substr(1));
    } else {
        out.append(static_cast<std::size_t>(pad), zero ? '0' : ' ');
        out.append(body);
    }
}

// Starts at from because out may already hold earlier text whose full stops must stay as they are.
void replaceSeparator(std::string& s, std::size_t from, char separator) {
    if (separator == '.') return;
    for (std::size_t i = from; i < s.size(); ++i)
        if (s[i] == '.') s[i] = separator;
}

// Returns true when it has written the value, and the caller then stops. Callers ask this first,
// so the digit code after it only meets finite numbers. The sign of a NaN is not shown.
bool appendNonFinite(std::string& out, double v) {
    if (std::isnan(v)) {
        out += "NAN";
        return true;
    }
    if (std::isinf(v)) {
        out += v < 0 ? "-INF" : "INF";
        return true;
    }
    return false;
}
// The system's %e for precisions up to 15 digits without the general
// conversion, which dominates the saving of large matrices. A double is
// M * 2^E with a 53-bit integer M; times 10^k it is M * 5^k * 2^(E+k), whose
// integer part and remainder 128-bit integers hold exactly for 0 <= k <= 27,
// so the digits are rounded exactly as C rounds them (half to even on the
// exact value). Other magnitudes return false for the general conversion.
constexpr std::array<std::uint64_t, 28> kPowersOfFive = [] {
    // 5^27, about 7.45e18, is the last power of five that fits in 64 bits, so the table ends
    // there; the bound on k in appendExpFast must stay within it.
    std::array<std::uint64_t, 28> p{};
    p[0] = 1;
    for (std::size_t k = 1; k < p.size(); ++k) p[k] = p[k - 1] * 5;
    return p;
}();

// Touches out only at the very end, so after a false result the caller can start the general
// conversion on an unchanged string. For 1.5 and 15 digits: e = 0, k = 14, whole =
// 150000000000000, written as 1.50000000000000E+000.
bool appendExpFast(std::string& out, double v, int precision, char separator) {
    // Zero has no leading digit to scale to, so the search for e below could not end for it. Up to
    // 15 digits, m and high stay far inside 64 bits.
    if (precision > 15 || !(v != 0.0)) return false;
    std::uint64_t bits = 0;
    std::memcpy(&bits, &v, sizeof bits);
    const int biased = static_cast<int>((bits >> 52) & 0x7ff);
    if (biased == 0) return false;  // subnormal
    // A normal double does not store its top mantissa bit; it is put back here to make the full
    // 53-bit integer.
    const unsigned __int128 M = (bits & ((std::uint64_t{1} << 52) - 1)) | (std::uint64_t{1} << 52);
    // 1075 is the exponent bias 1023 plus the 52 fraction bits, because M is read as an integer
    // and not as 1.xxx.
    const int E = biased - 1075;
    std::uint64_t low = 1;
    for (int k = 1; k < precision; ++k) low *= 10;
    const std::uint64_t high = low * 10;
    // floor(log10(v)), or one less: the loop below corrects it.
    int e = static_cast<int>(std::floor((biased - 1023) * 0.30102999566398120));
    // Zero means "not found yet". An accepted whole is at least low, which is at least 1, so a
    // found value cannot be mistaken for it.
    std::uint64_t m = 0;
    for (int attempt = 0; attempt < 3 && m == 0; ++attempt) {
        const int k = precision - 1 - e;  // v * 10^k has `precision` digits before the point
        // Keeps k inside the table of powers. With 15 digits this lets e run from -13 to 14;
        // values beyond take the general conversion.
        if (k < 0 || k > 27) return false;
        const unsigned __int128 P = M * kPowersOfFive[k];
        const int shift = E + k;
        unsigned __int128 whole;
        int direction;  // the remainder against one half: -1 below, 0 a tie, 1 above
        if (shift >= 0) {
            // M * 5^27 needs at most 116 bits, so a shift by up to 10 more still fits in 128.
            // Raising this limit or the table's size would need that sum done again.
            if (shift > 10) return false;
            whole = P << shift;
            // A left shift drops no bits, so the value is exact and must not be rounded up.
            direction = -1;
        } else {
            // Keeps the right shift below the 128-bit width; shifting by the full width or more is
            // undefined.
            if (shift < -126) return false;
            const int right = -shift;
            whole = P >> right;
            const unsigned __int128 rest = P & ((static_cast<unsigned __int128>(1) << right) - 1);
            const unsigned __int128 half = static_cast<unsigned __int128>(1) << (right - 1);
            direction = rest < half ? -1 : rest > half ? 1 : 0;
        }
        // The estimate of e was off, so whole has one digit too few or too many. Correct e and
        // scale again from M, not from whole, which has already lost its remainder.
        if (whole < low || whole >= high) {
            e += whole < low ? -1 : 1;
            continue;
        }
        m = static_cast<std::uint64_t>(whole);
        // A tie goes to the even digit: with one digit, 2.5 gives 2 and 3.5 gives 4.
        if (direction > 0 || (direction == 0 && (m & 1) != 0)) ++m;
        // With one digit, 9.5 is a tie on an odd 9 and becomes 10, which is one digit too long; it
        // is stored as 1 with e raised to 1, giving 1E+001.
        if (m == high) {  // rounded up into the next power of ten
            m = low;
            ++e;
        }
    }
    if (m == 0) return false;
    // Sign, digits, separator, E, sign and three exponent digits.
    char text[24];
    char* p = text;
    if (v < 0) *p++ = '-';
    char* const first = p;
    p += precision + (precision > 1 ? 1 : 0);
    // Digits come off m from the right, skipping the separator's place just after the first digit.
    // What is left of m is then the leading digit; with precision 1 the loop does not run at all.
    for (char* d = p - 1; d > first; --d) {
        if (d == first + 1) {
            *d = separator;
            continue;
        }
        *d = static_cast<char>('0' + m % 10);
        m /= 10;
    }
    *first = static_cast<char>('0' + m);
    const int ae = e < 0 ? -e : e;
    *p++ = 'E';
    *p++ = e < 0 ? '-' : '+';
    *p++ = static_cast<char>('0' + ae / 100);
    *p++ = static_cast<char>('0' + ae / 10 % 10);
    *p++ = static_cast<char>('0' + ae % 10);
    out.append(text, static_cast<std::size_t>(p - text));
    return true;
}

}  // namespace

char DecimalSeparator() { return g_separator; }
void SetDecimalSeparator(char c) { g_separator = c; }

char LocaleDecimalSeparator() {
    // Read the user's numeric convention without installing it.
    const char* names[] = {"LC_ALL", "LC_NUMERIC", "LANG"};
    // The first variable that is set and not empty decides, in the order of precedence POSIX gives
    // them; the later ones are not looked at.
    for (const char* var : names) {
        const char* value = std::getenv(var);
        if (!value || !*value) continue;
        try {
            std::locale loc(value);
            return std::use_facet<std::numpunct<char>>(loc).decimal_point();
        } catch (...) {
            // std::locale throws for a name the system does not know. The answer is then a full
            // stop, without trying the next variable.
            return '.';
        }
    }
    return '.';
}

// A real is cut towards zero, so 2.9 gives 2; a text gives 0. Widths and precisions passed by '*'
// come through here too.
long long FormatArg::asInt() const {
    if (auto p = std::get_if<long long>(&value_)) return *p;
    if (auto d = std::get_if<double>(&value_)) return static_cast<long long>(*d);
    return 0;
}

double FormatArg::asReal() const {
    if (auto d = std::get_if<double>(&value_)) return *d;
    if (auto p = std::get_if<long long>(&value_)) return static_cast<double>(*p);
    return 0.0;
}

// A number gives an empty text, not its digits. The view points into the caller's string, which
// must outlive the argument; within one Format call it does.
std::string_view FormatArg::asText() const {
    if (auto s = std::get_if<std::string_view>(&value_)) return *s;
    return {};
}

void AppendFixed(std::string& out, double v, int decimals, char separator) {
    if (appendNonFinite(out, v)) return;
    if (decimals < 0) decimals = 0;
    // Together with the 309 integer digits, sign and point this keeps the longest result at 611
    // characters, inside buf. Raise the limit only along with the buffer.
    if (decimals > 300) decimals = 300;
    // Room for the 309 integer digits of the largest double, sign, point and decimals.
    char buf[320 + 300];
    auto res = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::fixed, decimals);
    if (res.ec != std::errc()) {
        out += "?";
        return;
    }
    // to_chars writes a full stop whatever the locale, so the separator is swapped afterwards, and
    // only in the part just added.
    std::size_t from = out.size();
    out.append(buf, res.ptr);
    replaceSeparator(out, from, separator);
}

// Precision counts all significant digits, not those after the point as in C: 15 gives one digit
// before the separator and 14 after. Hence the precision - 1 passed to to_chars.
void AppendExp(std::string& out, double v, int precision, char separator) {
    if (appendNonFinite(out, v)) return;
    if (precision < 1) precision = 1;
    if (precision > 40) precision = 40;
    if (appendExpFast(out, v, precision, separator)) return;
    char buf[96];
    auto res = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::scientific, precision - 1);
    if (res.ec != std::errc()) {
        out += "?";
        return;
    }
    std::string_view s(buf, static_cast<std::size_t>(res.ptr - buf));
    std::size_t e = s.find('e');
    std::string_view mantissa = s.substr(0, e);
    char sign = s[e + 1];
    std::string_view digits = s.substr(e + 2);
    std::size_t from = out.size();
    out.append(mantissa);
    replaceSeparator(out, from, separator);
    out.push_back('E');
    out.push_back(sign);
    // to_chars writes at least two exponent digits; filling up to three makes e+00 into E+000, the
    // same form appendExpFast writes.
    for (std::size_t k = digits.size(); k < 3; ++k) out.push_back('0');
    out.append(digits);
}

// Takes the shortest form within the given number of significant digits, without trailing zeros.
// Exponents from -5 up to significant - 1 give fixed notation, others an exponent: 0.00001 stays
// as it is, 0.000001 becomes 1E-06.
void AppendGeneral(std::string& out, double v, int significant, char separator) {
    if (appendNonFinite(out, v)) return;
    if (significant < 1) significant = 15;
    if (significant > 17) significant = 17;
    // Negative zero compares equal to 0.0, so it too is written as a plain 0.
    if (v == 0.0) {
        out.push_back('0');
        return;
    }
    // Decide by the exponent after rounding to the requested digits.
    char buf[96];
    // Rounding can raise the exponent: 9999.6 to 4 digits is 1.000e+04, so it is written 1E+04.
    // The unrounded exponent 3 would have chosen fixed notation.
    auto res = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::scientific, significant - 1);
    std::string_view s(buf, static_cast<std::size_t>(res.ptr - buf));
    std::size_t e = s.find('e');
    int exponent = std::atoi(std::string(s.substr(e + 1)).c_str());
    std::string mantissa(s.substr(0, e));
    auto trimZeros = [](std::string& t) {
        // Without a point the zeros belong to the integer: 1000 must not shrink to 1.
        if (t.find('.') == std::string::npos) return;
        while (!t.empty() && t.back() == '0') t.pop_back();
        if (!t.empty() && t.back() == '.') t.pop_back();
    };
    std::size_t from = out.size();
    if (exponent >= -5 && exponent < significant) {
        int decimals = significant - 1 - exponent;
        if (decimals < 0) decimals = 0;
        char fbuf[400];
        auto fr = std::to_chars(fbuf, fbuf + sizeof fbuf, v, std::chars_format::fixed, decimals);
        std::string t(fbuf, fr.ptr);
        trimZeros(t);
        out += t;
    } else {
        trimZeros(mantissa);
        out += mantissa;
        out.push_back('E');
        out.push_back(exponent < 0 ? '-' : '+');
        std::string digits = std::to_string(std::abs(exponent));
        if (digits.size() < 2) out.push_back('0');
        out += digits;
    }
    replaceSeparator(out, from, separator);
}

void AppendFixedWidth(std::string& out, double v, int width, int decimals) {
    std::string body;
    AppendFixed(body, v, decimals, '.');
    appendPadded(out, body, width, false, false);
}

std::string FixedWidth(double v, int width, int decimals) {
    std::string s;
    AppendFixedWidth(s, v, width, decimals);
    return s;
}

std::string FormatArgs(std::string_view fmt, const FormatArg* args, std::size_t count) {
    std::string out;
    out.reserve(fmt.size() + 16 * count);
    std::size_t next = 0;
    // A directive without an argument left gets nullptr and prints as 0 or as empty text, so
    // reading never runs past args.
    auto take = [&]() -> const FormatArg* { return next < count ? &args[next++] : nullptr; };
    const char sep = g_separator;

    for (std::size_t i = 0; i < fmt.size(); ++i) {
        char c = fmt[i];
        if (c != '%') {
            out.push_back(c);
            continue;
        }
        if (++i >= fmt.size()) {
            out.push_back('%');
            break;
        }
        if (fmt[i] == '%') {
            out.push_back('%');
            continue;
        }
        bool left = false, zero = false, plus = false;
        for (; i < fmt.size(); ++i) {
            if (fmt[i] == '-') left = true;
            else if (fmt[i] == '0') zero = true;
            else if (fmt[i] == '+') plus = true;
            else break;
        }
        int width = 0;
        if (i < fmt.size() && fmt[i] == '*') {
            const FormatArg* a = take();
            width = a ? static_cast<int>(a->asInt()) : 0;
            // As in C, a negative width passed by '*' means left alignment in its absolute value.
            if (width < 0) {
                left = true;
                width = -width;
            }
            ++i;
        } else {
            while (i < fmt.size() && fmt[i] >= '0' && fmt[i] <= '9') width = width * 10 + (fmt[i++] - '0');
        }
        int precision = -1;
        if (i < fmt.size() && fmt[i] == '.') {
            ++i;
            precision = 0;
            if (i < fmt.size() && fmt[i] == '*') {
                const FormatArg* a = take();
                // A negative precision passed by '*' counts as none given: the defaults below
                // apply, and a text is not cut.
                precision = a ? static_cast<int>(a->asInt()) : 0;
                ++i;
            } else {
                while (i < fmt.size() && fmt[i] >= '0' && fmt[i] <= '9') precision = precision * 10 + (fmt[i++] - '0');
            }
        }
        while (i < fmt.size() && (fmt[i] == 'l' || fmt[i] == 'h' || fmt[i] == 'z')) ++i;
        if (i >= fmt.size()) break;
        char conv = fmt[i];
        // Bounds the padding one directive can add to the output.
        if (width > 100000) width = 100000;
        // The value comes after any '*' arguments, so "%*.*f" takes width, precision and number in
        // that order.
        const FormatArg* a = take();
        std::string body;
        switch (conv) {
            case 'd':
            case 'i':
            case 'u': {
                long long v = a ? a->asInt() : 0;
                if (plus && v >= 0) body.push_back('+');
                body += std::to_string(v);
                appendPadded(out, body, width, left, zero && !left);
                break;
            }
            case 's': {
                std::string_view s = a ? a->asText() : std::string_view();
                if (precision >= 0 && static_cast<std::size_t>(precision) < s.size()) s = s.substr(0, precision);
                appendPadded(out, s, width, left, false);
                break;
            }
            case 'f': {
                double v = a ? a->asReal() : 0.0;
                if (plus && v >= 0) body.push_back('+');
                AppendFixed(body, v, precision < 0 ? 6 : precision, sep);
                appendPadded(out, body, width, left, zero && !left);
                break;
            }
            case 'e':
            case 'E': {
                double v = a ? a->asReal() : 0.0;
                if (plus && v >= 0) body.push_back('+');
                // The default 15 and any given precision are significant digits here, unlike the
                // decimals of %f.
                AppendExp(body, v, precision < 0 ? 15 : precision, sep);
                appendPadded(out, body, width, left, zero && !left);
                break;
            }
            case 'g':
            case 'G': {
                double v = a ? a->asReal() : 0.0;
                if (plus && v >= 0) body.push_back('+');
                AppendGeneral(body, v, precision < 0 ? 15 : precision, sep);
                appendPadded(out, body, width, left, zero && !left);
                break;
            }
            // An unknown conversion is written back as its letter after a percent sign, without
            // flags or width; its argument has been taken all the same.
            default:
                out.push_back('%');
                out.push_back(conv);
                break;
        }
    }
    return out;
}

// Checks the form by hand while copying it into buf as std::from_chars wants it: a full stop as
// separator and no leading plus. Checking first also refuses "inf" and "nan", which from_chars
// would accept. Only blanks are trimmed, not tabs, and value is left unchanged on failure.
bool TryParseReal(std::string_view text, double& value, char separator) {
    std::size_t b = 0, e = text.size();
    while (b < e && text[b] == ' ') ++b;
    while (e > b && text[e - 1] == ' ') --e;
    if (b == e) return false;
    // Sized by the text: a valid number may have any number of digits.
    char small[128];
    std::string large;
    char* buf = small;
    // The copy holds at most one character for each one read, so the trimmed length is enough and
    // the writes to buf need no checks of their own.
    if (e - b + 1 > sizeof small) {
        large.resize(e - b + 1);
        buf = large.data();
    }
    std::size_t n = 0;
    std::size_t i = b;
    bool negative = false;
    if (text[i] == '+' || text[i] == '-') {
        negative = text[i] == '-';
        ++i;
    }
    if (negative) buf[n++] = '-';
    bool digits = false;
    for (; i < e && text[i] >= '0' && text[i] <= '9'; ++i) {
        buf[n++] = text[i];
        digits = true;
    }
    if (i < e && text[i] == separator) {
        buf[n++] = '.';
        ++i;
        for (; i < e && text[i] >= '0' && text[i] <= '9'; ++i) {
            buf[n++] = text[i];
            digits = true;
        }
    }
    // One digit on either side of the separator is enough: "5." and ".5" pass, a lone separator or
    // sign does not.
    if (!digits) return false;
    if (i < e && (text[i] == 'e' || text[i] == 'E')) {
        buf[n++] = 'e';
        ++i;
        if (i < e && (text[i] == '+' || text[i] == '-')) buf[n++] = text[i++];
        bool expDigits = false;
        for (; i < e && text[i] >= '0' && text[i] <= '9'; ++i) {
            buf[n++] = text[i];
            expDigits = true;
        }
        if (!expDigits) return false;
    }
    if (i != e) return false;
    double v = 0.0;
    auto res = std::from_chars(buf, buf + n, v);
    if (res.ptr != buf + n) return false;
    // from_chars gives this one error for both ends of the range and leaves v alone, so the sign
    // of the exponent decides: 1e-400 reads as 0, 1e400 is refused.
    if (res.ec == std::errc::result_out_of_range) {
        // Underflow reads as zero; overflow is not a number we can hold.
        bool expNegative = false;
        for (std::size_t k = 0; k < n; ++k)
            if (buf[k] == 'e') expNegative = k + 1 < n && buf[k + 1] == '-';
        if (!expNegative) return false;
        v = negative ? -0.0 : 0.0;
    } else if (res.ec != std::errc()) {
        return false;
    }
    value = v;
    return true;
}

bool TryParseReal(std::string_view text, double& value) { return TryParseReal(text, value, g_separator); }

std::string FloatConversionMessage(std::string_view text) {
    return "'" + Printable(text) + "' is not a valid floating point value";
}

std::string IntConversionMessage(std::string_view text) {
    return "'" + Printable(text) + "' is not a valid integer value";
}

double ParseReal(std::string_view text) {
    // Needs no start value: it is read only after a successful parse.
    double v;
    if (!TryParseReal(text, v)) throw EConvertError(FloatConversionMessage(text));
    return v;
}

bool TryParseInt(std::string_view text, long long& value) {
    std::size_t b = 0, e = text.size();
    while (b < e && text[b] == ' ') ++b;
    while (e > b && text[e - 1] == ' ') --e;
    if (b == e) return false;
    std::size_t i = b;
    bool negative = false;
    if (text[i] == '+' || text[i] == '-') {
        negative = text[i] == '-';
        ++i;
    }
    if (i == e) return false;
    long long v = 0;
    for (; i < e; ++i) {
        char c = text[i];
        if (c < '0' || c > '9') return false;
        v = v * 10 + (c - '0');
        // Checked at each digit, so v cannot overflow however long the text is. The limit is one
        // above the largest int, because the sign is applied later and -2147483648 must pass; the
        // check after the loop then refuses +2147483648.
        if (v > 2147483648LL) return false;
    }
    if (negative) v = -v;
    if (v > 2147483647LL || v < -2147483648LL) return false;
    value = v;
    return true;
}

int ParseInt(std::string_view text) {
    long long v;
    if (!TryParseInt(text, v)) throw EConvertError(IntConversionMessage(text));
    // The cast loses nothing, as TryParseInt accepts only values that fit in 32 bits.
    return static_cast<int>(v);
}

}  // namespace vek
