#pragma once
// Tidy tables for R and Python: plain CSV with a header row, commas between
// fields, full stops in numbers whatever the program's decimal separator,
// and every number written so that it reads back to the same double.
// Fields that hold a comma, a quote or a line break are quoted, with quotes
// doubled (RFC 4180).
#include <string>
#include <string_view>
#include <vector>

#include "io/FileWriter.h"

namespace vek {

class TextReader;

// Writes a table row by row to a file that appears whole on Commit, or not
// at all when an error comes first.
class CsvWriter {
public:
    explicit CsvWriter(const std::string& fileName) : fileName_(fileName), writer_(fileName) {}

    CsvWriter& Text(std::string_view field);
    // NA for NAN, a value left undefined; raises EInOutError for an
    // infinite one (see RequireFinite).
    CsvWriter& Number(double value);
    CsvWriter& Number(int value);
    void EndRow();
    void Commit() { writer_.Commit(); }

private:
    void separate();
    std::string fileName_;
    AtomicFileWriter writer_;
    bool rowStarted_ = false;
    long row_ = 1;  // the header is row 1
    long field_ = 0;
};

// A table read back: the header's names and the rows' fields as texts.
struct CsvTable {
    std::vector<std::string> names;
    std::vector<std::vector<std::string>> rows;
    std::vector<int> lines;  // the line of the file where each row starts

    // Position of the named column; raises EvekException when there is none.
    std::size_t Column(std::string_view name) const;
    // The field as a double; raises EConvertError when it is not a number.
    double Number(std::size_t row, std::size_t column) const;
};

// Reads a whole CSV table (fields between separators: commas, or tabs for
// TSV). Raises EvekException for an unterminated quote or a row whose field
// count differs from the header's, naming the line.
CsvTable ReadCsvTable(TextReader& f, char separator = ',');

}  // namespace vek
