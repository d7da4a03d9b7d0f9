/*
 * Turns rows of texts and numbers into quoted CSV, and delimited text back into rows of strings.
 * In the writer, separate() runs before each field to place the comma and count the field, the
 * value goes straight into the file writer's buffer, and EndRow closes the line. The reader joins
 * physical lines into a record, splits it, and takes the first record as the header. Fields stay
 * texts until CsvTable::Number converts one.
 */
#include "CsvTable.h"

#include <charconv>
#include <cmath>

#include "core/EvekException.h"
#include "core/Format.h"
#include "core/TextReader.h"

namespace vek {

namespace {

void appendNumber(std::string& out, double value) {
    if (std::isnan(value)) {
        out += "NA";
    } else if (std::isinf(value)) {
        out += value < 0 ? "-Inf" : "Inf";
    } else {
        // With no precision given, to_chars writes the shortest digits that read back to the same
        // double. The longest take 24 characters, as in -2.2250738585072014e-308, so the buffer
        // cannot run out.
        char buf[32];
        const auto res = std::to_chars(buf, buf + sizeof buf, value);
        out.append(buf, res.ptr);
    }
}

}  // namespace

// Has to come before the value is checked or appended: field_ then already numbers this field,
// from 1, when RequireFinite needs a place to report.
void CsvWriter::separate() {
    if (rowStarted_) writer_.Buffer().push_back(',');
    rowStarted_ = true;
    ++field_;
}

CsvWriter& CsvWriter::Text(std::string_view field) {
    separate();
    std::string& out = writer_.Buffer();
    // The field 5" x 3, wide has both a quote and a comma, and goes out as "5"" x 3, wide".
    if (field.find_first_of(",\"\r\n") == std::string_view::npos) {
        out.append(field);
        return *this;
    }
    out.push_back('"');
    for (char c : field) {
        if (c == '"') out.push_back('"');
        out.push_back(c);
    }
    out.push_back('"');
    return *this;
}

CsvWriter& CsvWriter::Number(double value) {
    separate();
    // A value left undefined (a statistic without the data to define it) is
    // marked missing; a number that overflowed is no result to write.
    if (!std::isnan(value)) RequireFinite(value, fileName_, row_, field_);
    appendNumber(writer_.Buffer(), value);
    return *this;
}

CsvWriter& CsvWriter::Number(int value) {
    separate();
    writer_.Buffer() += std::to_string(value);
    return *this;
}

// Fields are appended to Buffer() directly rather than through Write, so the writer gets its
// chance to flush here, between whole rows.
void CsvWriter::EndRow() {
    writer_.Buffer().push_back('\n');
    rowStarted_ = false;
    ++row_;
    field_ = 0;
    writer_.FlushWhenFull();
}

std::size_t CsvTable::Column(std::string_view name) const {
    for (std::size_t k = 0; k < names.size(); ++k)
        if (names[k] == name) return k;
    throw EvekException("No column " + std::string(name) + " in the table");
}

double CsvTable::Number(std::size_t row, std::size_t column) const {
    const std::string& text = rows.at(row).at(column);
    if (text == "NA" || text == "NaN") return std::nan("");
    if (text == "Inf" || text == "-Inf") return text[0] == '-' ? -HUGE_VAL : HUGE_VAL;
    double value = 0.0;
    const auto res = std::from_chars(text.data(), text.data() + text.size(), value);
    // The number must fill the field: an empty text, "1.5 " with its trailing space, "+1" and the
    // overflowing 1e999 are all refused.
    if (res.ec != std::errc() || res.ptr != text.data() + text.size()) throw EConvertError(FloatConversionMessage(text));
    return value;
}

CsvTable ReadCsvTable(TextReader& f, char separator) {
    CsvTable table;
    int lineNo = 0;
    while (!f.Eof()) {
        const int firstLine = ++lineNo;
        std::string record(f.ReadLine());
        // A quoted field may hold line breaks: join lines until the quotes pair up.
        auto quotesOpen = [](const std::string& s) {
            // Parity is enough, as a doubled quote inside a field flips the state twice.
            bool open = false;
            for (char c : s)
                if (c == '"') open = !open;
            return open;
        };
        while (quotesOpen(record)) {
            if (f.Eof()) throw EvekException(Format("Unterminated quote in the record of line %d", firstLine));
            record += "\n" + std::string(f.ReadLine());
            ++lineNo;
        }
        // Blank lines are skipped but still counted, so later line numbers stay those of the file.
        if (record.empty()) continue;
        // One field exists before any separator: "a,,b," gives four, the second and last empty.
        std::vector<std::string> fields(1);
        bool quoted = false;
        for (std::size_t i = 0; i < record.size(); ++i) {
            const char c = record[i];
            if (quoted) {
                if (c == '"' && i + 1 < record.size() && record[i + 1] == '"') {
                    fields.back().push_back('"');
                    ++i;
                } else if (c == '"') {
                    quoted = false;
                } else {
                    fields.back().push_back(c);
                }
            } else if (c == '"') {
                quoted = true;
            } else if (c == separator) {
                fields.emplace_back();
            } else {
                fields.back().push_back(c);
            }
        }
        // A record yields at least one field, so empty names can only mean that the header is
        // still to come.
        if (table.names.empty()) {
            table.names = std::move(fields);
            continue;
        }
        if (fields.size() != table.names.size())
            throw EvekException(Format("Line %d has %d fields; the header has %d", firstLine,
                                       static_cast<int>(fields.size()), static_cast<int>(table.names.size())));
        // rows and lines grow together; lines[k] belongs to rows[k].
        table.rows.push_back(std::move(fields));
        table.lines.push_back(firstLine);
    }
    return table;
}

}  // namespace vek
