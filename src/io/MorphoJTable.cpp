/*
 * Reads and writes tables that hold one specimen per row, an identifier and then its coordinates.
 * Both readers go through readTable, which takes the separator from the first line with text,
 * decides whether that line is a header and then demands the same number of coordinates in each
 * row; they differ in how many specimens they keep. LooksLikeSpecimenTable applies the same
 * splitting and header test to the first two lines with text. Fields are views into the line, so
 * they are used before the next one is read.
 */
#include "MorphoJTable.h"

#include <cmath>
#include <limits>
#include <vector>

#include "FileWriter.h"
#include "NumberText.h"
#include "core/EvekException.h"
#include "core/Format.h"
#include "core/TextReader.h"
#include "core/TextUtil.h"

namespace vek {

namespace {

// The field separator of a table line; ' ' for runs of blanks.
char separatorOf(std::string_view line) {
    // The order matters: a line with tabs or semicolons may also hold commas as decimal
    // separators, so the comma is tried after them.
    if (line.find('\t') != std::string_view::npos) return '\t';
    if (line.find(';') != std::string_view::npos) return ';';
    // With decimal commas a comma between fields cannot be told from one in a number.
    if (line.find(',') != std::string_view::npos && DecimalSeparator() != ',') return ',';
    return ' ';
}

std::string_view unquoted(std::string_view f) {
    f = Trim(f);
    if (f.size() >= 2 && f.front() == '"' && f.back() == '"') f = f.substr(1, f.size() - 2);
    return f;
}

void split(std::string_view line, char sep, std::vector<std::string_view>& out) {
    out.clear();
    // Blanks are taken in runs; the other separators each end a field, so "a;;1" gives three
    // fields, the middle one empty and later taken as missing.
    if (sep == ' ') {
        std::size_t i = 0;
        while (i < line.size()) {
            while (i < line.size() && (line[i] == ' ' || line[i] == '\t')) ++i;
            const std::size_t b = i;
            while (i < line.size() && line[i] != ' ' && line[i] != '\t') ++i;
            if (i > b) out.push_back(unquoted(line.substr(b, i - b)));
        }
        return;
    }
    std::size_t b = 0;
    while (true) {
        const std::size_t e = line.find(sep, b);
        out.push_back(unquoted(line.substr(b, e == std::string_view::npos ? std::string_view::npos : e - b)));
        if (e == std::string_view::npos) break;
        b = e + 1;
    }
}

bool isMissing(std::string_view v) {
    return v.empty() || (v.size() == 2 && (v[0] == 'N' || v[0] == 'n') && (v[1] == 'A' || v[1] == 'a'));
}

bool isValue(std::string_view v) {
    double d;
    return isMissing(v) || TryParseReal(v, d);
}

bool allValues(const std::vector<std::string_view>& f, std::size_t from) {
    // With no field at or after from the answer is true, so a first line that is an identifier
    // alone is not taken as a header and fails later as a row without coordinates.
    for (std::size_t k = from; k < f.size(); ++k)
        if (!isValue(f[k])) return false;
    return true;
}

bool ownTable(const std::vector<std::string_view>& header) {
    return header.size() >= 2 && LowerCase(header[0]) == "index" && LowerCase(header[1]) == "id";
}

}  // namespace

bool LooksLikeSpecimenTable(std::string_view head) {
    std::vector<std::string_view> lines;
    while (!head.empty() && lines.size() < 2) {
        const std::size_t end = std::min(head.find('\n'), head.size());
        const std::string_view line = Trim(head.substr(0, end));
        // The last line may lack a line break, and remove_prefix must not pass the end.
        head.remove_prefix(std::min(end + 1, head.size()));
        if (!line.empty()) lines.push_back(line);
    }
    if (lines.empty()) return false;
    const char sep = separatorOf(lines[0]);
    std::vector<std::string_view> f;
    split(lines[0], sep, f);
    std::size_t firstValue = 1;
    if (!allValues(f, 1)) {
        if (ownTable(f)) return true;
        if (lines.size() < 2) return false;
        // A header says nothing about the values, so the second line is judged in its place.
        split(lines[1], sep, f);
    }
    // The size test comes first because the subtraction is unsigned: an identifier and 6 values, 7
    // fields, is the least that passes.
    return f.size() >= firstValue + 6 && (f.size() - firstValue) % 2 == 0 && allValues(f, firstValue);
}

namespace {

std::unique_ptr<TdataList> readTable(TextReader& f, int keep, ProgressSpan progress) {
    ProgressScope scope(progress, static_cast<std::int64_t>(f.Remaining()));
    auto list = std::make_unique<TdataList>();
    std::vector<std::string_view> fields;
    char sep = 0;
    bool first = true;
    std::size_t idColumn = 0, firstValue = 1;
    int dims = 2, values = -1, row = 0;
    const double nan = std::numeric_limits<double>::quiet_NaN();
    while (!f.Eof() && list->Count() < keep) {
        const std::string_view line = Trim(f.ReadLine());
        if (line.empty()) continue;
        if (!sep) sep = separatorOf(line);
        split(line, sep, fields);
        if (first) {
            first = false;
            if (!allValues(fields, 1)) {
                if (ownTable(fields)) {
                    idColumn = 1;
                    firstValue = 2;
                }
                for (std::string_view h : fields)
                    if (LowerCase(h) == "z1") dims = 3;
                // The header fixes the count for the rows: "ID x1 y1 x2 y2 x3 y3" has 7 fields and
                // asks for 6 coordinates. Without a header values stays -1 until the first row
                // sets it.
                values = static_cast<int>(fields.size() - firstValue);
                continue;
            }
        }
        ++row;
        if ((row & 1023) == 0) scope.Set(static_cast<std::int64_t>(f.Position()));
        // Also keeps the unsigned subtraction below from wrapping.
        if (fields.size() <= firstValue)
            throw EvekException("Error in table of specimens,\nrow " + std::to_string(row) +
                                " holds no coordinates after its identifier");
        const int n = static_cast<int>(fields.size() - firstValue);
        if (values >= 0 && n != values)
            throw EvekException(Format("Error in table of specimens,\nrow %d holds %d coordinates, not %d as %s", row, n,
                                       values, row == 1 ? "the header names" : "the rows before it"));
        values = n;
        if (n % dims != 0 || n / dims < 3)
            throw EvekException(Format("Error in table of specimens,\n%d coordinates are not x and y of 3 or more landmarks", n));
        auto s = std::make_unique<TSpecimen>(n / dims, dims);
        for (int i = 0; i < n / dims; ++i) {
            bool missing = false;
            for (int k = 0; k < dims; ++k) {
                const std::string_view v = fields[firstValue + static_cast<std::size_t>(i * dims + k)];
                double d = 0.0;
                // One missing coordinate makes the landmark missing: the loop puts 0 for it and
                // still checks the others, then the whole landmark is overwritten with NaN.
                if (isMissing(v)) {
                    missing = true;
                } else if (!TryParseReal(v, d)) {
                    throw EvekException(FloatConversionMessage(v) + "\nBad decimal character in coordinates? should be:" +
                                        DecimalSeparator());
                }
                s->putXY3(i + 1, k + 1, d);
            }
            if (missing)
                for (int k = 0; k < dims; ++k) s->putXY3(i + 1, k + 1, nan);
        }
        const std::string id(fields[idColumn]);
        s->setID(id.empty() ? Format("Spec%d", row) : id);
        if (dims == 2) {
            s->Centroids();
            s->MinMax();
        }
        list->Add(std::move(s));
    }
    return list;
}

}  // namespace

bool ReadSpecimenTable(TextReader& f, std::unique_ptr<TSpecimen>& specimen, ProgressSpan progress) {
    // Cleared first, so the specimen stays null when reading raises or the table has no rows; the
    // result is true in the latter case too.
    specimen.reset();
    std::unique_ptr<TdataList> list = readTable(f, 1, progress);
    if (list->Count() > 0) specimen = list->Release(0);
    return true;
}

bool ReadSpecimenTable(TextReader& f, std::unique_ptr<TdataList>& list, ProgressSpan progress) {
    // Assigned only after readTable returns, so an error leaves the caller's list as it was.
    list = readTable(f, std::numeric_limits<int>::max(), progress);
    return true;
}

void WriteSpecimenTable(const TdataList& list, const std::string& fileName) {
    const char dec = DecimalSeparator();
    const std::string ext = UpperExtension(fileName);
    const char sep = ext == ".CSV" ? (dec == ',' ? ';' : ',') : '\t';
    // The header and the number of dimensions come from the first specimen, so the specimens of
    // the list must agree with it in both.
    const int p = list.Count() > 0 ? list[0].nLM() : 0;
    const int dims = list.Count() > 0 ? list[0].nDims() : 2;
    AtomicFileWriter writer(fileName);
    std::string& out = writer.Buffer();
    out += "ID";
    for (int i = 1; i <= p; ++i)
        for (int k = 0; k < dims; ++k) out += sep + std::string(1, "xyz"[k]) + std::to_string(i);
    out += "\n";
    for (int s = 0; s < list.Count(); ++s) {
        std::string id(Trim(list[s].ID()));
        // These characters would split or quote the field on reading; in a comma-separated file
        // "A,1" becomes "A_1".
        for (char& c : id)
            if (c == sep || c == '\t' || c == '\n' || c == '"') c = '_';
        out += id.empty() ? Format("Spec%d", s + 1) : id;
        for (int i = 1; i <= list[s].nLM(); ++i)
            for (int k = 1; k <= dims; ++k) {
                out.push_back(sep);
                AppendRoundTrip(out, list[s].getXY3(i, k), dec);
            }
        out += "\n";
        writer.FlushWhenFull();
    }
    writer.Commit();
}

void WriteSpecimenTableForm(const Txy& points, const std::string& fileName, const std::string& comment) {
    WriteSpecimenTable(*OneFormList(points, comment), fileName);
}

}  // namespace vek
