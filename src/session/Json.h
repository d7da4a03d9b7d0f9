#pragma once
// A small JSON value with its reader and writer, for the session file: null,
// booleans, numbers, strings (UTF-8), arrays and objects whose members keep
// their order. The reader raises EvekException naming the line and what was
// expected there.
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace vek {

class Json {
public:
    enum class Kind { Null, Bool, Number, String, Array, Object };
    using Members = std::vector<std::pair<std::string, Json>>;

    Json() = default;
    Json(bool b) : kind_(Kind::Bool), bool_(b) {}  // NOLINT: a value of its own kind
    Json(int n) : kind_(Kind::Number), number_(n) {}  // NOLINT
    Json(double n) : kind_(Kind::Number), number_(n) {}  // NOLINT
    Json(const char* s) : kind_(Kind::String), string_(s) {}  // NOLINT
    Json(std::string s) : kind_(Kind::String), string_(std::move(s)) {}  // NOLINT
    static Json Array() { return Json(Kind::Array); }
    static Json Object() { return Json(Kind::Object); }

    Kind kind() const { return kind_; }
    bool IsNull() const { return kind_ == Kind::Null; }
    // The line the value began on in the text it was read from; 0 for a value made here.
    int Line() const { return line_; }

    // The value as that kind; what (a name for the message) raises
    // EvekException when it is of another kind, naming the value's line.
    bool AsBool(const std::string& what) const;
    double AsNumber(const std::string& what) const;
    int AsInt(const std::string& what) const;  // a whole number within int
    const std::string& AsString(const std::string& what) const;
    // Raises as above unless the value is of kind k.
    void Require(Kind k, const std::string& what) const;

    // Arrays.
    const std::vector<Json>& Items() const { return items_; }
    Json& Add(Json value);
    // Objects: Set replaces a member of that name or adds one at the end;
    // Get gives the member or null when there is none.
    Json& Set(const std::string& name, Json value);
    const Json& Get(const std::string& name) const;
    bool Has(const std::string& name) const;
    const Members& AllMembers() const { return members_; }

    // With members and items on lines of their own, indented by two blanks.
    std::string Write() const;
    // what names the text in messages (the file's name).
    static Json Parse(const std::string& text, const std::string& what);

private:
    explicit Json(Kind k) : kind_(k) {}
    void write(std::string& out, int indent) const;

    friend class JsonParser;
    Kind kind_ = Kind::Null;
    int line_ = 0;
    bool bool_ = false;
    double number_ = 0.0;
    std::string string_;
    std::vector<Json> items_;
    Members members_;
};

}  // namespace vek
