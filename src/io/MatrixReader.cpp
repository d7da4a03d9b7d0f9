/*
 * Reads tables of numbers with a one-line header, either into specimens or into a matrix of whole
 * numbers. ReadMatrixStrings takes header, labels and values in file order and keeps the values as
 * checked text; buildSpecimens then turns rows into specimens, and the two ReadMatrixCoordinates
 * differ in how many rows they use and where the result goes. The kept values are views of the
 * reader's text, so the reader must outlive them. ReadIntegerMatrix parses its stricter layout by
 * itself and shares the size and letter helpers.
 */
#include "MatrixReader.h"

#include <cmath>

#include "Tokens.h"
#include "core/EvekException.h"
#include "core/Format.h"
#include "core/Progress.h"
#include "core/TextReader.h"
#include "core/TextUtil.h"

namespace vek {

// r and c count from 1 and rows are stored one after another: with 6 columns, Value(2, 3) is
// element 8. A view with null data marks a missing value and is replaced by the declared code.
std::string_view MatrixStrings::Value(int r, int c) const {
    std::string_view v = values[static_cast<std::size_t>(r - 1) * static_cast<std::size_t>(cols) + (c - 1)];
    return v.data() ? v : std::string_view(missingCode);
}

namespace {

// Fields of one line, split like coordinate lines; reused to avoid allocations.
class LineFields {
public:
    void Split(std::string_view line) {
        // Relies on SplitCoordinateLine reporting the full number of fields even when the buffer
        // is too small. A line of 100 fields returns 100 with 64 slots, then is split again after
        // the resize; the larger buffer stays for later lines.
        int n = SplitCoordinateLine(line, buffer_.data(), static_cast<int>(buffer_.size()));
        if (n > static_cast<int>(buffer_.size())) {
            buffer_.resize(static_cast<std::size_t>(n));
            n = SplitCoordinateLine(line, buffer_.data(), n);
        }
        count_ = n;
        next_ = 0;
    }
    bool Empty() const { return next_ >= count_; }
    // Has no range check: callers must test Empty() first.
    std::string_view Take() { return buffer_[static_cast<std::size_t>(next_++)]; }
    int Count() const { return count_; }
    std::string_view At(int i) const { return buffer_[static_cast<std::size_t>(i)]; }

private:
    std::vector<std::string_view> buffer_ = std::vector<std::string_view>(64);
    int count_ = 0;
    int next_ = 0;
};

// Strips a trailing label letter (one of letters) from a size field.
char takeLetter(std::string& field, const char* letters) {
    // Returns the letter in upper case, or 0 with the field unchanged. From 12b it gives B and
    // leaves 12; a field of one character is left alone, so stripping cannot empty it.
    if (field.size() <= 1) return 0;
    char last = static_cast<char>(std::toupper(static_cast<unsigned char>(field.back())));
    for (const char* l = letters; *l; ++l)
        if (last == *l) {
            field.pop_back();
            return last;
        }
    return 0;
}

int sizeField(const std::string& text) {
    int v = ParseInt(text);
    if (v < 0) throw ERangeError(Format("Range check error: %d is not a size (it must be 0 or more)", v));
    return v;
}

void readLabels(TextReader& f, TLabels& labels, int count, const char* eofMessage) {
    LineFields fields;
    while (static_cast<int>(labels.size()) < count) {
        if (f.SeekEof()) throw EvekException(eofMessage);
        fields.Split(f.ReadLine());
        for (int i = 0; i < fields.Count(); ++i) labels.emplace_back(fields.At(i));
    }
}

}  // namespace

bool ReadMatrixStrings(TextReader& f, MatrixStrings& out, ProgressSpan progress) {
    out = MatrixStrings();
    bool firstLine = true;
    std::string_view header;
    while (true) {
        if (f.SeekEof()) throw EvekException("Empty file");
        std::string_view line = f.ReadLine();
        if (firstLine && line.size() >= 2 && UpperCase(line.substr(0, 2)) == "LM")
            throw EvekException("Wrong format, perhaps this is a vek file?");
        firstLine = false;
        if (line[0] == '"' || line[0] == '\'') continue;
        header = line;
        break;
    }
    LineFields h;
    h.Split(header);
    if (h.Count() < 4) throw EvekException("Bad format for DXM header line.");
    if (h.At(0) != "1") throw EvekException("Must be Daxmat matrix type = 1");
    std::string rowField(h.At(1)), colField(h.At(2));
    // Row labels can stand in three places: L as a block before the data, B at the start of each
    // row, E at its end. Columns know just the L form.
    const char rowLetter = takeLetter(rowField, "LBE");
    out.rows = sizeField(rowField);
    const char colLetter = takeLetter(colField, "L");
    out.cols = sizeField(colField);
    out.missingFlag = ParseInt(h.At(3));
    // A missing value code pushes the DIM= field back by one: counting from 0, it is field 4 in 1
    // 10 6 0 DIM=2 and field 5 in 1 10 6 1 -9 DIM=2.
    int dimField = 4;
    if (out.missingFlag != 0) {
        if (h.Count() < 5) throw EvekException("Missing value code must be provided.");
        out.missingCode = std::string(h.At(4));
        dimField = 5;
    }
    if (h.Count() > dimField) {
        std::string dim = UpperCase(h.At(dimField));
        if (dim.rfind("DIM=", 0) == 0) out.dim = ParseInt(std::string_view(dim).substr(4));
    }
    if (rowLetter) out.rowLabels = std::make_unique<TLabels>();
    if (rowLetter == 'L') readLabels(f, *out.rowLabels, out.rows, "End of file reading row labels.");
    if (colLetter) {
        out.colLabels = std::make_unique<TLabels>();
        readLabels(f, *out.colLabels, out.cols, "End of file reading column labels.");
    }

    const char sep = DecimalSeparator();
    // Fixed before the loop because a lone decimal separator sets missingFlag to 1 below. Testing
    // the flag there would compare later values with a code that the header did not give.
    const bool codeGiven = out.missingFlag != 0;
    const std::size_t total = static_cast<std::size_t>(out.rows) * static_cast<std::size_t>(out.cols);
    // Grow with the data: a header that promises more than the file holds
    // fails at the file's end instead of allocating first.
    out.values.reserve(std::min(total, f.Remaining() / 2 + 1));
    LineFields fields;
    ProgressScope scope(progress, static_cast<std::int64_t>(f.Remaining()));
    const std::size_t start = f.Position();
    for (int r = 1; r <= out.rows; ++r) {
        if (r % 64 == 0) scope.Set(static_cast<std::int64_t>(f.Position() - start));
        if (f.SeekEof()) {
            // Rows of no values and no in-row label need no input: stop at
            // the end instead of counting through a huge row count.
            if (out.cols == 0 && rowLetter != 'B' && rowLetter != 'E') break;
            if (out.cols > 0 || rowLetter == 'B') throw EvekException(Format("End of file reading row %d.", r));
        }
        // A row starts on a new line, so fields left on the previous row's last line are ignored:
        // with 2 columns and no labels, 1 2 3 yields 1 and 2. A row may also run over several
        // lines, as next() fetches another when the current one is used up.
        fields.Split(f.ReadLine());
        auto next = [&](const std::string& eofMessage) {
            while (fields.Empty()) {
                if (f.SeekEof()) throw EvekException(eofMessage);
                fields.Split(f.ReadLine());
            }
            return fields.Take();
        };
        const std::string rowEof = Format("End of file reading row %d.", r);
        if (rowLetter == 'B') out.rowLabels->emplace_back(next(rowEof));
        for (int c = 1; c <= out.cols; ++c) {
            std::string_view v = next(rowEof);
            // A value written as the declared code is missing, whatever the code's text.
            if ((v.size() == 1 && v[0] == sep) || (codeGiven && v == out.missingCode)) {
                out.missingFlag = 1;
                // Adds the null view that Value() recognises as missing, which keeps later values
                // at their positions.
                out.values.emplace_back();
                continue;
            }
            double d;
            // Parsed as a check while row and column are known; the text itself is what is stored.
            if (!TryParseReal(v, d, sep))
                throw EvekException(Format("Invalid data value (%s) for row %d, column %d", v, r, c));
            out.values.push_back(v);
        }
        if (rowLetter == 'E') out.rowLabels->emplace_back(next(Format("End of file reading end label for row %d.", r)));
    }
    return true;
}

namespace {

// Builds the specimens of rows 1..maxRows; raises the errors of the landmark layout.
void buildSpecimens(const MatrixStrings& m, int maxRows, TdataList& into, ProgressSpan progress) {
    if (m.missingFlag != 0) throw EvekException("No misssing values permitted");
    // dim is tested first, so the remainder is not taken by 0. With dim 2, 10 columns make 5
    // landmarks and 7 columns are refused.
    if (m.dim < 1 || m.cols % m.dim != 0)
        throw EvekException("Error: number of columns not a multple of dimensions");
    const int nLM = m.cols / m.dim;
    if (nLM < 3) throw EvekException("Error: cannot use < 3 landmarks");
    const int rows = std::min(m.rows, maxRows);
    ProgressScope scope(progress, rows);
    for (int p = 1; p <= rows; ++p) {
        if (p % 64 == 0) scope.Set(p);
        auto s = std::make_unique<TSpecimen>(nLM, m.dim);
        for (int i = 1; i <= nLM; ++i)
            for (int k = 1; k <= m.dim; ++k) {
                // The coordinates of a landmark stand side by side: for dim 2, landmark 3 has its
                // first in column 5 and its second in column 6.
                std::string_view text = m.Value(p, (i - 1) * m.dim + k);
                double v;
                if (!TryParseReal(text, v))
                    throw EvekException(FloatConversionMessage(text) +
                                        "\nBad decimal character in coordinates? should be:" + DecimalSeparator());
                s->putXY3(i, k, v);
            }
        std::string id;
        if (m.rowLabels && p <= static_cast<int>(m.rowLabels->size())) id = (*m.rowLabels)[static_cast<std::size_t>(p - 1)];
        if (id.empty()) id = Format("Spec%d", p);
        s->setID(id);
        // A label with a dot, such as fly01.jpg, doubles as the image name.
        if (id.find('.') != std::string::npos) s->setImageFn(id);
        s->setScale(0.0);
        s->Centroids();
        s->MinMax();
        into.Add(std::move(s));
    }
}

}  // namespace

bool ReadMatrixCoordinates(TextReader& f, std::unique_ptr<TSpecimen>& specimen, ProgressSpan progress) {
    specimen.reset();
    MatrixStrings m;
    // Reads and checks the whole matrix although one row is used, so an error in a later row fails
    // here too.
    ReadMatrixStrings(f, m, progress);
    TdataList one;
    buildSpecimens(m, 1, one, NoProgress());
    if (one.Count() == 0) return false;
    specimen = one.Release(0);
    return true;
}

bool ReadMatrixCoordinates(TextReader& f, std::unique_ptr<TdataList>& list, ProgressSpan progress, TSpecimen** last) {
    MatrixStrings m;
    // Reading the text is most of the work.
    ProgressScope scope(progress, 10);
    ReadMatrixStrings(f, m, scope.Steps(0, 8));
    auto fresh = std::make_unique<TdataList>();
    buildSpecimens(m, m.rows, *fresh, scope.Steps(8, 10));
    // New specimens are added to what list already holds. They were built in fresh, so an
    // exception from the steps above leaves the caller's list untouched.
    if (!list) list = std::make_unique<TdataList>();
    list->setAnyImages(false);
    // Taken before AppendFrom, so the result does not depend on what that leaves in fresh.
    const int read = fresh->Count();
    list->AppendFrom(*fresh);
    if (last) *last = read > 0 ? &(*list)[list->Count() - 1] : nullptr;
    return read > 0;
}

void ReadIntegerMatrix(TextReader& f, std::unique_ptr<Tmatrix>& mx, const std::string& name, int ncols) {
    mx.reset();
    if (f.SeekEof()) return;
    std::string_view header;
    while (!f.Eof()) {
        std::string_view line = f.ReadLine();
        if (line.empty() || line[0] == '"' || line[0] == '\'') continue;
        header = line;
        break;
    }
    // A file of nothing but comment lines arrives here with an empty header and fails this test.
    if (NthToken(header, 1) != "1") throw EvekException(name + ": Must be Daxmat matrix type = 1");
    std::string rowField = NthToken(header, 2), colField = NthToken(header, 3);
    const bool rowLabels = takeLetter(rowField, "L") != 0;
    const bool colLabels = takeLetter(colField, "L") != 0;
    const int rows = sizeField(rowField);
    const int cols = ParseInt(colField);
    if (cols != ncols) throw EvekException(name + Format(" file must have just %d columns - not %d.", ncols, cols));
    if (NthToken(header, 4) != "0") throw EvekException("No misssing values permitted.");
    // Labels are counted and discarded, but have to be passed over to reach the values.
    auto skipLabels = [&](int count) {
        int seen = 0;
        while (seen < count) {
            if (f.SeekEof()) throw EvekException(name + Format(": EOF in trying to read row %d, column %d.", 1, 1));
            seen += CountTokens(f.ReadLine());
        }
    };
    if (rowLabels) skipLabels(rows);
    if (colLabels) skipLabels(cols);
    std::vector<double> values;
    values.reserve(std::min(static_cast<std::size_t>(rows) * static_cast<std::size_t>(cols),
                            f.Remaining() / 2 + 1));
    for (int r = 1; r <= rows; ++r)
        for (int c = 1; c <= cols; ++c) {
            std::string_view field = f.ReadField();
            if (field.empty()) throw EvekException(name + Format(": EOF in trying to read row %d, column %d.", r, c));
            double v;
            // The decimal point is fixed here, whatever DecimalSeparator() returns.
            if (!TryParseReal(field, v, '.')) throw EvekException(name + Format(": Error in reading mxtrix[%d,%d]", r, c));
            // Landmark numbers: 1.5 names no landmark, and rounding it would
            // pick one the file does not name.
            if (v != std::floor(v))
                throw EvekException(name + Format(": row %d, column %d holds %s, not a whole landmark number", r, c,
                                                  std::string(field)));
            values.push_back(v);
        }
    // Moves past the rest of the last value's line; with no values, no such line was begun.
    if (!values.empty()) f.SkipLine();
    // Built once all values have been read, so a failure before this leaves mx null. The copy
    // relies on the matrix storing its elements row by row.
    auto result = std::make_unique<Tmatrix>(name + " matrix", Tkind::Rectangular, rows, cols);
    std::copy(values.begin(), values.end(), result->data());
    mx = std::move(result);
}

}  // namespace vek
