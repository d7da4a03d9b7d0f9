/*
 * Reads and writes a sectioned text format in which a heading in square brackets opens each block
 * of lines. Reader::Run first collects the sections into plain vectors, then checks their lengths
 * against the number of individuals and only then builds the specimens, so names and labels may
 * stand before or after the points, while the sizes must precede [rawpoints]. The writer emits its
 * sections in the order the reader needs. Group membership is held in memory as one more label and
 * travels through [groups] in the file.
 */
#include "MorphologikaFormat.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <optional>
#include <vector>

#include "FileWriter.h"
#include "NumberText.h"
#include "core/EvekException.h"
#include "core/Format.h"
#include "core/TextReader.h"
#include "core/TextUtil.h"

namespace vek {

namespace {

// The reader adds this label for [groups], and the writer finds the groups again by the same name,
// so both must use this constant.
const char* const kGroupLabel = "group";

std::string_view firstLine(std::string_view head) {
    while (!head.empty()) {
        const std::size_t end = std::min(head.find('\n'), head.size());
        const std::string_view line = Trim(head.substr(0, end));
        head.remove_prefix(std::min(end + 1, head.size()));
        if (!line.empty() && line[0] != '\'') return line;
    }
    return {};
}

// Blank- or tab-separated fields.
std::vector<std::string_view> fields(std::string_view line) {
    std::vector<std::string_view> out;
    std::size_t i = 0;
    while (i < line.size()) {
        while (i < line.size() && (line[i] == ' ' || line[i] == '\t')) ++i;
        const std::size_t b = i;
        while (i < line.size() && line[i] != ' ' && line[i] != '\t') ++i;
        if (i > b) out.push_back(line.substr(b, i - b));
    }
    return out;
}

[[noreturn]] void fail(const std::string& what) { throw EvekException("Error in Morphologika file,\n" + what); }

// Also used for the landmark numbers of a link; 0 passes here, so a caller that needs 1 or more
// tests that itself.
int count(std::string_view text, const char* section) {
    long long v = 0;
    if (!TryParseInt(text, v) || v < 0)
        fail(Format("[%s] must hold a count (0 or more), not \"%s\"", section, text));
    return static_cast<int>(v);
}

// NaN stands for a coordinate not measured; Run later spreads it over the whole landmark.
double coordinate(std::string_view t) {
    if (t.size() == 2 && (t[0] == 'N' || t[0] == 'n') && (t[1] == 'A' || t[1] == 'a'))
        return std::numeric_limits<double>::quiet_NaN();
    double v;
    if (!TryParseReal(t, v)) throw EConvertError(FloatConversionMessage(t) + "\nBad decimal character in coordinates?");
    return v;
}

// Serves one pass over one file: Run consumes the text, and the TextReader is held by reference,
// so it must outlive this object.
class Reader {
public:
    Reader(TextReader& f, int keep) : f_(f), keep_(keep) {}
    std::unique_ptr<TdataList> Run(ProgressSpan progress);

private:
    // The next line that is neither blank nor a comment; nothing at the end.
    std::optional<std::string_view> next(bool commentsToo = false);
    // The sizes are optionals so that a section not yet read differs from a count of 0, which is
    // accepted here.
    void needSizes(const char* section) const {
        if (!individuals_ || !landmarks_)
            fail(Format("[%s] needs [individuals] and [landmarks] before it", section));
    }

    TextReader& f_;
    int keep_;  // individuals to keep: 1 in reference mode
    std::optional<std::string_view> pending_;
    std::optional<int> individuals_, landmarks_;
    int dimensions_ = 2;
};

std::optional<std::string_view> Reader::next(bool commentsToo) {
    if (pending_) {
        std::optional<std::string_view> l = pending_;
        pending_.reset();
        return l;
    }
    while (!f_.Eof()) {
        const std::string_view line = Trim(f_.ReadLine());
        if (line.empty()) continue;
        // An apostrophe makes a comment only as the first character after trimming; inside a name
        // it is ordinary text.
        if (line[0] == '\'' && !commentsToo) continue;
        return line;
    }
    return std::nullopt;
}

std::unique_ptr<TdataList> Reader::Run(ProgressSpan progress) {
    ProgressScope scope(progress, static_cast<std::int64_t>(f_.Remaining()));
    auto list = std::make_unique<TdataList>();
    std::vector<std::string> names, labels;
    std::vector<std::vector<std::string>> labelValues;
    std::vector<std::string> groups;  // per individual
    std::vector<Tcoords3> points;
    std::vector<std::pair<int, int>> wireframe;
    bool sawPoints = false, sawDimensions = false;
    // Needs a line that is not empty, which next() ensures. A lone "[" fails the second test, so a
    // heading has at least two characters and the substr that strips its brackets cannot wrap.
    const auto isSection = [](std::string_view l) { return l.front() == '[' && l.back() == ']'; };
    // A file with nothing but blank lines and comments gives an empty list, not an error.
    std::optional<std::string_view> line = next();
    if (!line) return list;
    if (!isSection(*line)) fail("the file must begin with a section such as [individuals]");
    std::vector<std::string> seen;
    // At the top of each turn line holds a heading. Every branch has to run body, directly or
    // through one, because that is what moves line on to the next heading or to nothing at the
    // end; a branch that did not would meet the same heading again and fail as given twice.
    while (line) {
        const std::string section = LowerCase(Trim(line->substr(1, line->size() - 2)));
        // A section given again, or a size changed after the points, would
        // leave the points read under other sizes.
        if (std::find(seen.begin(), seen.end(), section) != seen.end()) fail("[" + section + "] is given twice");
        seen.push_back(section);
        if (sawPoints && (section == "individuals" || section == "landmarks" || section == "dimensions"))
            fail("[" + section + "] must come before [rawpoints]");
        // The lines of the section, up to the next heading.
        const auto body = [&](auto each) {
            while (true) {
                std::optional<std::string_view> l = next();
                if (!l || isSection(*l)) {
                    line = l;
                    return;
                }
                each(*l);
            }
        };
        // Reads a section that must hold a single count; -1 means that none has been read yet, so
        // a second line and an empty section are both caught.
        const auto one = [&](const char* name) {
            int value = -1;
            body([&](std::string_view l) {
                if (value >= 0) fail(Format("[%s] holds more than one count", name));
                value = count(l, name);
            });
            if (value < 0) fail(Format("[%s] is empty: it must hold a count", name));
            return value;
        };
        if (section == "individuals") {
            individuals_ = one("individuals");
        } else if (section == "landmarks") {
            landmarks_ = one("landmarks");
        } else if (section == "dimensions") {
            // Without this section the forms are 2-D, the initial value of dimensions_.
            dimensions_ = one("dimensions");
            sawDimensions = true;
            if (dimensions_ != 2 && dimensions_ != 3) fail(Format("[dimensions] must be 2 or 3, not %d", dimensions_));
        } else if (section == "names") {
            // A name is the whole line, so blanks within it are kept, unlike in the sections split
            // by fields.
            body([&](std::string_view l) { names.emplace_back(l); });
        } else if (section == "labels") {
            body([&](std::string_view l) {
                for (std::string_view t : fields(l)) labels.emplace_back(t);
            });
        } else if (section == "labelvalues") {
            body([&](std::string_view l) {
                std::vector<std::string> row;
                for (std::string_view t : fields(l)) row.emplace_back(t);
                // The row is measured against the labels read so far, which is why [labels] has to
                // come first: with two labels, a row of one value fails.
                if (row.size() != labels.size())
                    fail(Format("[labelvalues]: a row of %d values for %d labels (give [labels] first)",
                                static_cast<int>(row.size()), static_cast<int>(labels.size())));
                labelValues.push_back(std::move(row));
            });
        } else if (section == "groups") {
            std::vector<std::string_view> tokens;
            body([&](std::string_view l) {
                for (std::string_view t : fields(l)) tokens.push_back(t);
            });
            if (tokens.size() % 2 != 0) fail("[groups] must hold pairs of a group name and its count");
            // Each pair is unrolled into one entry per individual, in file order: "male 3 female
            // 2" gives five entries, the first three male. The total is tested before the insert,
            // so a count beyond [individuals] never enlarges the vector.
            for (std::size_t k = 0; k < tokens.size(); k += 2) {
                const int n = count(tokens[k + 1], "groups");
                if (!individuals_ || static_cast<int>(groups.size()) + n > *individuals_)
                    fail("[groups] counts more individuals than [individuals] gives");
                groups.insert(groups.end(), static_cast<std::size_t>(n), std::string(tokens[k]));
            }
        } else if (section == "rawpoints") {
            needSizes("rawpoints");
            sawPoints = true;
            // In reference mode with 10 individuals of 20 landmarks, wanted is 20 and all is 200.
            // The other 180 lines are still counted and their fields checked, but their numbers
            // are not converted.
            const std::size_t wanted = static_cast<std::size_t>(std::min(*individuals_, keep_)) *
                                       static_cast<std::size_t>(*landmarks_);
            const std::size_t all = static_cast<std::size_t>(*individuals_) * static_cast<std::size_t>(*landmarks_);
            std::size_t seen = 0;
            body([&](std::string_view l) {
                if (++seen > all) fail(Format("[rawpoints] holds more than %d individuals of %d landmarks", *individuals_, *landmarks_));
                if (seen % 4096 == 0) scope.Set(static_cast<std::int64_t>(f_.Position()));
                const std::vector<std::string_view> t = fields(l);
                if (static_cast<int>(t.size()) != dimensions_)
                    fail(Format("a point of [rawpoints] must have %d coordinates: ", dimensions_) + std::string(l));
                if (points.size() >= wanted) return;
                // A 2-D point gets z = 0, so the NaN test made when the specimens are built
                // depends on x and y alone.
                Tcoords3 p{coordinate(t[0]), coordinate(t[1]), dimensions_ == 3 ? coordinate(t[2]) : 0.0};
                points.push_back(p);
            });
            if (seen < all)
                fail(Format("[rawpoints] holds %d points; %d individuals of %d landmarks need %d",
                            static_cast<int>(seen), *individuals_, *landmarks_, static_cast<int>(all)));
        } else if (section == "wireframe") {
            body([&](std::string_view l) {
                const std::vector<std::string_view> t = fields(l);
                if (t.size() != 2) fail("a link of [wireframe] must name two landmarks: " + std::string(l));
                const int a = count(t[0], "wireframe"), b = count(t[1], "wireframe");
                // Landmarks are numbered from 1, so a 0 that count let through is refused here.
                if (landmarks_ && (a < 1 || b < 1 || a > *landmarks_ || b > *landmarks_))
                    fail(Format("[wireframe] links landmarks %d and %d; there are %d", a, b, *landmarks_));
                wireframe.emplace_back(a, b);
            });
        } else {
            // Sections of other uses (polygons, ...) are passed over.
            body([](std::string_view) {});
        }
    }
    (void)sawDimensions;
    // Past this test both sizes are known to be set, since [rawpoints] raises without them; the
    // dereferences below rely on it.
    if (!sawPoints) fail("there is no [rawpoints] section");
    const int n = std::min(*individuals_, keep_);
    if (*landmarks_ < 3) fail(Format("[landmarks] is %d; at least 3 are needed", *landmarks_));
    // Names, label rows and groups are compared with the full number of individuals, not with n,
    // so reference mode makes the same demands. An empty vector means there is nothing to match.
    if (!names.empty() && static_cast<int>(names.size()) != *individuals_)
        fail(Format("[names] holds %d names for %d individuals", static_cast<int>(names.size()), *individuals_));
    if (!labelValues.empty() && static_cast<int>(labelValues.size()) != *individuals_)
        fail(Format("[labelvalues] holds %d rows for %d individuals", static_cast<int>(labelValues.size()), *individuals_));
    if (!groups.empty() && static_cast<int>(groups.size()) != *individuals_)
        fail(Format("[groups] counts %d individuals of %d", static_cast<int>(groups.size()), *individuals_));
    // Labels without any values are dropped. The group name goes last, as its value does for each
    // specimen below, because names and values are matched by position.
    std::vector<std::string> labelNames = labelValues.empty() ? std::vector<std::string>() : labels;
    if (!groups.empty()) labelNames.push_back(kGroupLabel);
    const double nan = std::numeric_limits<double>::quiet_NaN();
    for (int s = 0; s < n; ++s) {
        auto sp = std::make_unique<TSpecimen>(*landmarks_, dimensions_);
        for (int i = 0; i < *landmarks_; ++i) {
            // The points lie specimen after specimen: with 5 landmarks, s = 2 and i = 1 give index
            // 11. The product is formed as size_t, so it does not overflow int.
            Tcoords3 p = points[static_cast<std::size_t>(s) * *landmarks_ + i];
            // A landmark with one coordinate missing counts as missing altogether; z stays 0 in
            // 2-D.
            if (std::isnan(p.x) || std::isnan(p.y) || std::isnan(p.z)) p = {nan, nan, dimensions_ == 3 ? nan : 0.0};
            sp->putXY3(i + 1, 1, p.x);
            sp->putXY3(i + 1, 2, p.y);
            if (dimensions_ == 3) sp->putXY3(i + 1, 3, p.z);
        }
        sp->setID(names.empty() ? Format("Spec%d", s + 1) : names[static_cast<std::size_t>(s)]);
        if (!labelNames.empty()) {
            std::vector<std::string> values = labelValues.empty() ? std::vector<std::string>() : labelValues[s];
            if (!groups.empty()) values.push_back(groups[static_cast<std::size_t>(s)]);
            sp->setLabelValues(std::move(values));
        }
        if (dimensions_ == 2) {
            sp->Centroids();
            sp->MinMax();
        }
        list->Add(std::move(sp));
    }
    list->setLabelNames(std::move(labelNames));
    list->setWireframe(std::move(wireframe));
    return list;
}

}  // namespace

bool LooksLikeMorphologika(std::string_view head) {
    const std::string_view line = firstLine(head);
    // The length test refuses "[]", a heading without a name.
    return line.size() > 2 && line.front() == '[' && line.back() == ']';
}

// The sections are read to the end even though one specimen is kept. With zero individuals the
// result is true and specimen stays null.
bool ReadMorphologika(TextReader& f, std::unique_ptr<TSpecimen>& specimen, ProgressSpan progress) {
    specimen.reset();
    std::unique_ptr<TdataList> list = Reader(f, 1).Run(progress);
    if (list->Count() > 0) specimen = list->Release(0);
    return true;
}

bool ReadMorphologika(TextReader& f, std::unique_ptr<TdataList>& list, ProgressSpan progress) {
    // The old list goes before reading starts, so an error leaves the caller with null.
    list.reset();
    list = Reader(f, std::numeric_limits<int>::max()).Run(progress);
    return true;
}

namespace {

std::string oneLine(std::string_view text, int row) {
    std::string s(Trim(text));
    for (char& c : s)
        if (c == '\n' || c == '\r') c = ' ';
    // The reader would skip a name beginning with an apostrophe and could take one beginning with
    // "[" for a heading, which would upset the count of names. In row 4 "[A]" becomes "Spec4 [A]"
    // and an empty name "Spec4".
    if (s.empty() || s[0] == '[' || s[0] == '\'') s = Format("Spec%d", row) + (s.empty() ? "" : " " + s);
    return s;
}

// The reader splits labels and groups at blanks, so each must be one field: "big male" becomes
// "big_male", and an empty text becomes "-" so that it keeps its place.
std::string token(std::string s) {
    for (char& c : s)
        if (c == ' ' || c == '\t') c = '_';
    return s.empty() ? "-" : s;
}

}  // namespace

// The sizes are taken from the first specimen, so the others must have the same landmarks and
// dimensions. Sizes come before the points and labels before their values, as Reader::Run
// requires.
void WriteMorphologika(const TdataList& list, const std::string& fileName) {
    const char sep = DecimalSeparator();
    const int n = list.Count();
    const int p = n > 0 ? list[0].nLM() : 0;
    const int dims = n > 0 ? list[0].nDims() : 2;
    AtomicFileWriter writer(fileName);
    std::string& out = writer.Buffer();
    out += "[individuals]\n" + std::to_string(n) + "\n[landmarks]\n" + std::to_string(p) + "\n[dimensions]\n" +
           std::to_string(dims) + "\n[names]\n";
    for (int s = 0; s < n; ++s) out += oneLine(list[s].ID(), s + 1) + "\n";
    // Labels other than the group, then the groups as runs of one name.
    const std::vector<std::string>& names = list.LabelNames();
    // Holds positions in LabelNames, not names, because a specimen's values are looked up by the
    // same position.
    std::vector<std::size_t> plain;
    std::optional<std::size_t> group;
    for (std::size_t k = 0; k < names.size(); ++k) {
        if (names[k] == kGroupLabel)
            group = k;
        else
            plain.push_back(k);
    }
    const auto value = [&](int s, std::size_t k) {
        const std::vector<std::string>& v = list[s].LabelValues();
        // A specimen with fewer values than there are names gets "-" for the rest, so the rows
        // keep equal length.
        return token(k < v.size() ? v[k] : std::string());
    };
    if (!plain.empty()) {
        out += "[labels]\n";
        for (std::size_t k = 0; k < plain.size(); ++k) out += (k ? " " : "") + token(names[plain[k]]);
        out += "\n[labelvalues]\n";
        for (int s = 0; s < n; ++s) {
            for (std::size_t k = 0; k < plain.size(); ++k) out += (k ? " " : "") + value(s, plain[k]);
            out += "\n";
        }
    }
    if (group && n > 0) {
        out += "[groups]\n";
        int start = 0;
        // Going on to s == n closes the last run; that test comes first, so value is not asked for
        // a specimen past the end. A A B A gives "A 2", "B 1", "A 1": a name may recur, since the
        // reader unrolls the runs in order and the individuals need no sorting.
        for (int s = 1; s <= n; ++s)
            if (s == n || value(s, *group) != value(start, *group)) {
                out += value(start, *group) + " " + std::to_string(s - start) + "\n";
                start = s;
            }
    }
    out += "[rawpoints]\n";
    for (int s = 0; s < n; ++s) {
        // A comment for people reading the file; the reader passes over it, so it does not count
        // as a point.
        out += "'#" + std::to_string(s + 1) + "\n";
        for (int i = 1; i <= list[s].nLM(); ++i) {
            for (int k = 1; k <= dims; ++k) {
                if (k > 1) out.push_back(' ');
                AppendRoundTrip(out, list[s].getXY3(i, k), sep);
            }
            out.push_back('\n');
        }
        writer.FlushWhenFull();
    }
    if (!list.Wireframe().empty()) {
        out += "[wireframe]\n";
        for (const auto& [a, b] : list.Wireframe()) out += std::to_string(a) + " " + std::to_string(b) + "\n";
    }
    writer.Commit();
}

void WriteMorphologikaForm(const Txy& points, const std::string& fileName, const std::string& comment) {
    // Wraps the form in a list of one, so a single form and a data set share the same layout.
    WriteMorphologika(*OneFormList(points, comment), fileName);
}

}  // namespace vek
