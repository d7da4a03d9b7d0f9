/*
 * Reads JSON text into a tree of Json values and writes such a tree back as indented text. The
 * parser descends recursively, with one position and one line counter shared by all its methods,
 * and raises at the first error with the line and the character found. Each value keeps the line
 * it began on, so that the typed getters can name it when a value of the wrong kind turns up
 * later. The getters do not convert between kinds.
 */
#include "Json.h"

#include <charconv>
#include <cmath>
#include <limits>

#include "core/EvekException.h"
#include "core/Format.h"

namespace vek {

namespace {

const char* kindName(Json::Kind k) {
    switch (k) {
        case Json::Kind::Null: return "nothing";
        case Json::Kind::Bool: return "true or false";
        case Json::Kind::Number: return "a number";
        case Json::Kind::String: return "a text";
        case Json::Kind::Array: return "a list";
        case Json::Kind::Object: return "an object";
    }
    return "";
}

// Without a line number above 0 the message simply starts with the value's name.
std::string at(int line) { return line > 0 ? Format("line %d: ", line) : std::string(); }

[[noreturn]] void wrongKind(const std::string& what, int line, Json::Kind want, Json::Kind got) {
    throw EvekException(Format("%s%s must be %s, not %s", at(line), what, kindName(want), kindName(got)));
}

void writeString(std::string& out, const std::string& s) {
    out += '"';
    for (const char ch : s) {
        // Where char is signed, bytes from 0x80 up would be negative and pass the test for control
        // characters below; as unsigned they go out unchanged, which keeps UTF-8 text whole.
        const auto c = static_cast<unsigned char>(ch);
        switch (ch) {
            case '"': out += "\\\""; break;
            case '\\': out += "\\\\"; break;
            case '\n': out += "\\n"; break;
            case '\r': out += "\\r"; break;
            case '\t': out += "\\t"; break;
            default:
                if (c < 0x20) {
                    const char* hex = "0123456789abcdef";
                    out += "\\u00";
                    out += hex[c >> 4];
                    out += hex[c & 15];
                } else
                    out += ch;
        }
    }
    out += '"';
}

}  // namespace

// Reads one value after another, counting lines for the messages.
class JsonParser {
public:
    // Both arguments are kept by reference and must outlive the parser.
    JsonParser(const std::string& text, const std::string& what) : t_(text), what_(what) {}

    Json document() {
        Json v = value();
        space();
        // Only white space may follow the value.
        if (at_ < t_.size()) fail("the end of the file after the session's object");
        return v;
    }

private:
    [[noreturn]] void fail(const std::string& expected) const {
        const std::string found = at_ < t_.size() ? "'" + std::string(1, t_[at_]) + "'" : std::string("the end of the file");
        throw EvekException(Format("%s, line %d: expected %s, found %s", what_, line_, expected, found));
    }
    void space() {
        while (at_ < t_.size() && (t_[at_] == ' ' || t_[at_] == '\t' || t_[at_] == '\n' || t_[at_] == '\r')) {
            // Lines are counted here alone, which is enough because a text may not contain a raw
            // line end.
            if (t_[at_] == '\n') ++line_;
            ++at_;
        }
    }
    bool take(char c) {
        // White space is skipped even when the character then differs, so a failure after this
        // points at the next real character.
        space();
        if (at_ < t_.size() && t_[at_] == c) {
            ++at_;
            return true;
        }
        return false;
    }
    void expect(char c, const char* expected) {
        if (!take(c)) fail(expected);
    }
    bool word(const char* w) {
        const std::string s(w);
        // The position moves only on a match, so the next word can be tried from the same place.
        if (t_.compare(at_, s.size(), s) != 0) return false;
        at_ += s.size();
        return true;
    }

    Json value() {
        // Each level of nesting is a recursive call, so the limit keeps a file of endless brackets
        // from using up the stack. The innermost value counts as a level too: 64 are accepted, the
        // 65th is refused.
        if (++depth_ > 64) fail("less deeply nested lists and objects");
        space();
        // Taken before the content is read, since a list or an object may end many lines further
        // down.
        const int line = line_;
        Json v;
        if (at_ >= t_.size()) fail("a value");
        const char c = t_[at_];
        if (c == '{') {
            ++at_;
            v = Json::Object();
            if (!take('}')) {
                do {
                    space();
                    // Also refuses a comma before the closing brace, because a name must follow
                    // each comma.
                    if (at_ >= t_.size() || t_[at_] != '"') fail("a member's name in double quotes");
                    const std::string name = string();
                    expect(':', "':' after a member's name");
                    // A name given twice keeps its first place and its last value.
                    v.Set(name, value());
                } while (take(','));
                expect('}', "',' or '}' in an object");
            }
        } else if (c == '[') {
            ++at_;
            v = Json::Array();
            if (!take(']')) {
                // In "[1,]" the comma calls for another value, and the closing bracket is refused
                // as one.
                do v.Add(value());
                while (take(','));
                expect(']', "',' or ']' in a list");
            }
        } else if (c == '"') {
            v = string();
        } else if (word("true")) {
            v = true;
        } else if (word("false")) {
            v = false;
        } else if (word("null")) {
            v = Json();
        } else {
            v = number();
        }
        // Set last, because the assignments above replace the whole value, its line included.
        v.line_ = line;
        --depth_;
        return v;
    }

    double number() {
        const char* begin = t_.data() + at_;
        const char* end = t_.data() + t_.size();
        // JSON has no leading '+', no bare '.5' and no hexadecimal: from_chars takes no '+' either.
        if (begin == end || !(*begin == '-' || (*begin >= '0' && *begin <= '9'))) fail("a value");
        double d = 0.0;
        // from_chars ignores the locale, so 1.5 reads the same where the decimal sign is a comma.
        const auto [ptr, ec] = std::from_chars(begin, end, d, std::chars_format::general);
        // Refuses a lone "-", numbers too large for a double such as 1e999, and "-inf", which
        // from_chars would accept. The position has not moved yet, so the message shows the
        // number's first character.
        if (ec != std::errc() || !std::isfinite(d)) fail("a number");
        at_ += static_cast<std::size_t>(ptr - begin);
        return d;
    }

    unsigned hex4() {
        unsigned v = 0;
        // The position advances with each digit, so a failure shows the character that is not one.
        for (int i = 0; i < 4; ++i, ++at_) {
            if (at_ >= t_.size()) fail("four hexadecimal digits after \\u");
            const char h = t_[at_];
            v <<= 4;
            if (h >= '0' && h <= '9') v |= static_cast<unsigned>(h - '0');
            else if (h >= 'a' && h <= 'f') v |= static_cast<unsigned>(h - 'a' + 10);
            else if (h >= 'A' && h <= 'F') v |= static_cast<unsigned>(h - 'A' + 10);
            else fail("four hexadecimal digits after \\u");
        }
        return v;
    }

    // Appends the character numbered cp in one to four bytes, the first telling how many follow,
    // the others carrying six bits each. U+00E9 takes two: 0xC0 | 3 = 0xC3, then 0x80 | 0x29 =
    // 0xA9.
    static void utf8(std::string& out, unsigned cp) {
        if (cp < 0x80) {
            out += static_cast<char>(cp);
        } else if (cp < 0x800) {
            out += static_cast<char>(0xC0 | (cp >> 6));
            out += static_cast<char>(0x80 | (cp & 0x3F));
        } else if (cp < 0x10000) {
            out += static_cast<char>(0xE0 | (cp >> 12));
            out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (cp & 0x3F));
        } else {
            out += static_cast<char>(0xF0 | (cp >> 18));
            out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
            out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (cp & 0x3F));
        }
    }

    // To be called with the position on the opening quote; returns with it just past the closing
    // one.
    std::string string() {
        ++at_;  // the opening quote
        std::string out;
        for (;;) {
            if (at_ >= t_.size()) fail("the closing double quote of a text");
            const char c = t_[at_++];
            if (c == '"') return out;
            // A forgotten quote is thus reported on its own line and not at some later text.
            if (c == '\n') {
                --at_;
                fail("the closing double quote of a text on the same line");
            }
            if (c != '\\') {
                out += c;
                continue;
            }
            if (at_ >= t_.size()) fail("an escaped character after \\");
            const char e = t_[at_++];
            switch (e) {
                case '"': out += '"'; break;
                case '\\': out += '\\'; break;
                case '/': out += '/'; break;
                case 'b': out += '\b'; break;
                case 'f': out += '\f'; break;
                case 'n': out += '\n'; break;
                case 'r': out += '\r'; break;
                case 't': out += '\t'; break;
                case 'u': {
                    unsigned cp = hex4();
                    // A surrogate pair stands for one character beyond the first 65536.
                    if (cp >= 0xD800 && cp < 0xDC00 && t_.compare(at_, 2, "\\u") == 0) {
                        at_ += 2;
                        const unsigned low = hex4();
                        if (low < 0xDC00 || low > 0xDFFF) fail("the second half of a surrogate pair");
                        cp = 0x10000 + ((cp - 0xD800) << 10) + (low - 0xDC00);
                    }
                    utf8(out, cp);
                    break;
                }
                // One step back, so that the message shows the letter after the backslash.
                default: --at_; fail("one of \" \\ / b f n r t u after \\");
            }
        }
    }

    const std::string& t_;
    const std::string& what_;
    std::size_t at_ = 0;
    int line_ = 1;
    int depth_ = 0;
};

bool Json::AsBool(const std::string& what) const {
    if (kind_ != Kind::Bool) wrongKind(what, line_, Kind::Bool, kind_);
    return bool_;
}

double Json::AsNumber(const std::string& what) const {
    if (kind_ != Kind::Number) wrongKind(what, line_, Kind::Number, kind_);
    return number_;
}

int Json::AsInt(const std::string& what) const {
    const double d = AsNumber(what);
    // 3.0 is taken as 3 and 3.5 is refused. The range is tested before the cast, whose result is
    // undefined for a double that does not fit an int.
    if (d != std::floor(d) || d < std::numeric_limits<int>::min() || d > std::numeric_limits<int>::max())
        throw EvekException(Format("%s%s must be a whole number, not %g", at(line_), what, d));
    return static_cast<int>(d);
}

const std::string& Json::AsString(const std::string& what) const {
    if (kind_ != Kind::String) wrongKind(what, line_, Kind::String, kind_);
    return string_;
}

void Json::Require(Kind k, const std::string& what) const {
    if (kind_ != k) wrongKind(what, line_, k, kind_);
}

// Makes the value a list whatever it was before, so a default value can be filled directly.
Json& Json::Add(Json value) {
    kind_ = Kind::Array;
    items_.push_back(std::move(value));
    return items_.back();
}

Json& Json::Set(const std::string& name, Json value) {
    kind_ = Kind::Object;
    // A member already there is replaced in its place, so the order of writing stays that of first
    // insertion.
    for (auto& [n, v] : members_)
        if (n == name) return v = std::move(value);
    members_.emplace_back(name, std::move(value));
    return members_.back().second;
}

const Json& Json::Get(const std::string& name) const {
    // One shared null stands for every absent member. It outlives the call, so the reference stays
    // valid and a further Get on it again finds nothing.
    static const Json none;
    for (const auto& [n, v] : members_)
        if (n == name) return v;
    return none;
}

// A member written as null counts as absent.
bool Json::Has(const std::string& name) const { return !Get(name).IsNull(); }

// The caller has already placed the start of the value, so indent serves only the lines after it:
// children stand two spaces further in, the closing bracket at indent itself.
void Json::write(std::string& out, int indent) const {
    const std::string pad(static_cast<std::size_t>(indent + 2), ' ');
    switch (kind_) {
        case Kind::Null: out += "null"; break;
        case Kind::Bool: out += bool_ ? "true" : "false"; break;
        case Kind::Number: {
            // The shortest text that reads back to the same double.
            char buf[32];
            // The longest such text has 24 characters, so the buffer cannot overflow; like
            // from_chars, to_chars ignores the locale.
            const auto r = std::to_chars(buf, buf + sizeof buf, number_);
            out.append(buf, r.ptr);
            break;
        }
        case Kind::String: writeString(out, string_); break;
        case Kind::Array:
            if (items_.empty()) {
                out += "[]";
                break;
            }
            out += "[\n";
            for (std::size_t i = 0; i < items_.size(); ++i) {
                out += pad;
                items_[i].write(out, indent + 2);
                // A comma follows each element but the last, as the parser requires.
                out += i + 1 < items_.size() ? ",\n" : "\n";
            }
            out += std::string(static_cast<std::size_t>(indent), ' ') + "]";
            break;
        case Kind::Object:
            if (members_.empty()) {
                out += "{}";
                break;
            }
            out += "{\n";
            for (std::size_t i = 0; i < members_.size(); ++i) {
                out += pad;
                writeString(out, members_[i].first);
                out += ": ";
                members_[i].second.write(out, indent + 2);
                out += i + 1 < members_.size() ? ",\n" : "\n";
            }
            out += std::string(static_cast<std::size_t>(indent), ' ') + "}";
            break;
    }
}

std::string Json::Write() const {
    std::string out;
    write(out, 0);
    // The text ends with a line end, which the parser skips when reading it back.
    return out + "\n";
}

// The parser is a temporary that ends with this statement, so its references to text and what stay
// valid throughout.
Json Json::Parse(const std::string& text, const std::string& what) { return JsonParser(text, what).document(); }

}  // namespace vek
