/*
 * Turns the rows of a matrix file into landmark specimens and back. Reading first parses the file
 * into a MatrixStrings and then has buildForms check the shape and convert the text, for one row
 * or for all of them. Writing takes a single path for lists and lone forms alike. It looks through
 * the data for missing landmarks before any output, because the header declares the missing-value
 * code ahead of the rows.
 */
#include "NtsFormat.h"

#include <cmath>
#include <limits>

#include "FileWriter.h"
#include "MatrixReader.h"
#include "NumberText.h"
#include "core/EvekException.h"
#include "core/Format.h"
#include "core/TextReader.h"
#include "core/TextUtil.h"

namespace vek {

namespace {

bool isNA(std::string_view v) { return v.size() == 2 && (v[0] == 'N' || v[0] == 'n') && (v[1] == 'A' || v[1] == 'a'); }

void buildForms(const MatrixStrings& m, int maxRows, TdataList& into, ProgressSpan progress) {
    if (m.dim != 2 && m.dim != 3) throw EvekException(Format("Error: DIM=%d; landmarks have 2 or 3 coordinates", m.dim));
    // Seven columns with DIM=2 would leave half a landmark, so the shape is refused before any row
    // is converted.
    if (m.cols % m.dim != 0)
        throw EvekException(Format("Error: %d columns are not a whole number of landmarks of %d coordinates", m.cols, m.dim));
    const int nLM = m.cols / m.dim;
    if (nLM < 3) throw EvekException(Format("Error: %d landmarks; at least 3 are needed", nLM));
    double code = 0.0;
    // The code is compared as a number, so differently written texts of the same value match. A
    // code that does not parse as a number marks nothing, and only NA and null entries then count
    // as missing.
    const bool numericCode = m.missingFlag != 0 && TryParseReal(m.missingCode, code);
    const int rows = std::min(m.rows, maxRows);
    ProgressScope scope(progress, rows);
    const double nan = std::numeric_limits<double>::quiet_NaN();
    for (int p = 1; p <= rows; ++p) {
        if (p % 64 == 0) scope.Set(p);
        auto s = std::make_unique<TSpecimen>(nLM, m.dim);
        for (int i = 1; i <= nLM; ++i) {
            bool missing = false;
            for (int k = 1; k <= m.dim; ++k) {
                // The values lie in one array, row after row. With 6 columns and DIM=2, row 2,
                // landmark 3, x is at 1*6 + 2*2 + 0 = 10.
                const std::string_view raw = m.values[static_cast<std::size_t>(p - 1) * m.cols + (i - 1) * m.dim + (k - 1)];
                double v = 0.0;
                if (!raw.data() || isNA(raw)) {
                    missing = true;
                    continue;
                }
                if (!TryParseReal(raw, v))
                    throw EvekException(FloatConversionMessage(raw) + "\nBad decimal character in coordinates? should be:" +
                                        DecimalSeparator());
                if (numericCode && v == code) missing = true;
                s->putXY3(i, k, v);
            }
            // One missing coordinate takes the whole landmark with it: "12 NA" stores NaN for both
            // x and y. This runs after the coordinate loop, so it also overwrites values already
            // put.
            if (missing)
                for (int k = 1; k <= m.dim; ++k) s->putXY3(i, k, nan);
        }
        std::string id;
        // Labels may be fewer than rows. A row without one, or with an empty one, is named by its
        // number, so row 4 becomes Spec4.
        if (m.rowLabels && p <= static_cast<int>(m.rowLabels->size())) id = (*m.rowLabels)[static_cast<std::size_t>(p - 1)];
        s->setID(id.empty() ? Format("Spec%d", p) : id);
        if (m.dim == 2) {
            s->Centroids();
            s->MinMax();
        }
        into.Add(std::move(s));
    }
}

}  // namespace

// The pointer is emptied first, so an error leaves no stale specimen behind. A matrix without rows
// gives a null specimen and still returns true.
bool ReadNtsForms(TextReader& f, std::unique_ptr<TSpecimen>& specimen, ProgressSpan progress) {
    specimen.reset();
    MatrixStrings m;
    ReadMatrixStrings(f, m, progress);
    TdataList one;
    buildForms(m, 1, one, NoProgress());
    if (one.Count() > 0) specimen = one.Release(0);
    return true;
}

bool ReadNtsForms(TextReader& f, std::unique_ptr<TdataList>& list, ProgressSpan progress) {
    list.reset();
    MatrixStrings m;
    ProgressScope scope(progress, 10);
    ReadMatrixStrings(f, m, scope.Steps(0, 8));
    // Built aside and handed over only once every row has converted, so an error leaves the caller
    // with an empty pointer, not half a list.
    auto fresh = std::make_unique<TdataList>();
    buildForms(m, m.rows, *fresh, scope.Steps(8, 10));
    list = std::move(fresh);
    return true;
}

namespace {

// Labels are written on one line with blanks between them, so a blank or quote inside an ID must
// go: "fly 12" becomes fly_12.
std::string label(const TSpecimen& s, int row) {
    std::string id(Trim(s.ID()));
    if (id.empty()) return Format("Spec%d", row);
    for (char& c : id)
        if (c == ' ' || c == '\t' || c == '"' || c == '\'') c = '_';
    return id;
}

// A code no present coordinate equals.
double missingCode(const TdataList& list) {
    const auto used = [&](double code) {
        for (int s = 0; s < list.Count(); ++s)
            for (int i = 1; i <= list[s].nLM(); ++i)
                for (int k = 1; k <= list[s].nDims(); ++k)
                    if (list[s].getXY3(i, k) == code) return true;
        return false;
    };
    // Each try adds a digit: -9999 * 10 - 9 = -99999. NaN equals no number, so missing coordinates
    // never rule a code out.
    double code = -9999.0;
    while (used(code)) code = code * 10.0 - 9.0;
    return code;
}

void writeForms(const TdataList& list, const std::string& fileName, const std::string& comment) {
    const char sep = DecimalSeparator();
    // The header states one shape for the file, taken from the first specimen, so the specimens
    // must agree in landmarks and dimensions. An empty list is declared with 2 dimensions and 0
    // columns.
    const int dims = list.Count() > 0 ? list[0].nDims() : 2;
    const int nLM = list.Count() > 0 ? list[0].nLM() : 0;
    bool anyMissing = false;
    for (int s = 0; s < list.Count() && !anyMissing; ++s)
        for (int i = 1; i <= list[s].nLM(); ++i)
            if (std::isnan(list[s].getXY3(i, 1))) anyMissing = true;
    const double code = anyMissing ? missingCode(list) : 0.0;
    AtomicFileWriter writer(fileName);
    std::string& out = writer.Buffer();
    out += "\" " + comment + "\n";
    // Five specimens of four 2-D landmarks give "1 5L 8 0 DIM=2", or "1 5L 8 1 -9999 DIM=2" when a
    // landmark is missing.
    out += "1 " + std::to_string(list.Count()) + "L " + std::to_string(nLM * dims);
    if (anyMissing) {
        out += " 1 ";
        AppendRoundTrip(out, code, sep);
    } else {
        out += " 0";
    }
    out += " DIM=" + std::to_string(dims) + "\n";
    for (int s = 0; s < list.Count(); ++s) {
        out += label(list[s], s + 1);
        out.push_back(s + 1 == list.Count() ? '\n' : ' ');
        writer.FlushWhenFull();
    }
    if (list.Count() == 0) out += "\n";
    for (int s = 0; s < list.Count(); ++s) {
        const TSpecimen& sp = list[s];
        for (int i = 1; i <= sp.nLM(); ++i)
            for (int k = 1; k <= sp.nDims(); ++k) {
                if (i > 1 || k > 1) out.push_back(' ');
                const double v = sp.getXY3(i, k);
                // NaN is swapped for the code here because AppendRoundTrip would write it as NA,
                // which is not what the header declares.
                AppendRoundTrip(out, std::isnan(v) ? code : v, sep);
            }
        out.push_back('\n');
        writer.FlushWhenFull();
    }
    writer.Commit();
}

}  // namespace

void WriteNtsForms(const TdataList& list, const std::string& fileName) {
    writeForms(list, fileName, "landmarks, one specimen per row: x1 y1 x2 y2 ...");
}

// The comment serves twice: as the quoted first line and, through the specimen's ID, as the row
// label.
void WriteNtsForm(const Txy& points, const std::string& fileName, const std::string& comment) {
    writeForms(*OneFormList(points, comment), fileName, comment);
}

}  // namespace vek
