// ReadMatrixStrings and ReadMatrixCoordinates in reference and data mode,
// with either decimal separator. Beyond crashes and leaks it checks that the
// texts layer holds a full table of valid numbers, that every coordinate is
// the number of its cell, and that both modes agree on the first specimen.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <exception>
#include <memory>
#include <string>

#include "FuzzSupport.h"
#include "core/EvekException.h"
#include "SpecimenCheck.h"
#include "core/Format.h"
#include "core/TextReader.h"
#include "io/MatrixReader.h"

using namespace vek;

namespace {

// Each input is parsed three times under each decimal separator: as cell texts, as a list of
// specimens and as a single reference specimen. The texts come first because the coordinates are
// then checked cell by cell against them, and the reference against the list. An EvekException
// counts as an ordinary result, recorded as Raised beside the readers' true and false, so that the
// two coordinate modes can be compared even when they refuse the input.
enum class Outcome { Raised, False, True };

void CheckStrings(const MatrixStrings& m, char sep) {
    VEK_FUZZ_CHECK(m.rows >= 0 && m.cols >= 0, "negative size");
    // Both factors are widened before multiplying, so a large table cannot overflow int; the sign
    // check above keeps a negative size from wrapping to a huge one.
    VEK_FUZZ_CHECK(m.values.size() == static_cast<std::size_t>(m.rows) * static_cast<std::size_t>(m.cols),
                   "values " + std::to_string(m.values.size()) + " for " + std::to_string(m.rows) + " x " +
                       std::to_string(m.cols));
    for (const auto& v : m.values) {
        // A null data pointer marks a missing value; a text that is empty but not null still has
        // to parse as a number.
        if (!v.data()) {
            VEK_FUZZ_CHECK(m.missingFlag != 0, "a missing value without the flag");
            continue;
        }
        double d;
        VEK_FUZZ_CHECK(TryParseReal(v, d, sep), "stored value '" + std::string(v) + "' is not a number");
    }
    if (m.rowLabels) VEK_FUZZ_CHECK(static_cast<int>(m.rowLabels->size()) >= m.rows, "too few row labels");
    if (m.colLabels) VEK_FUZZ_CHECK(static_cast<int>(m.colLabels->size()) >= m.cols, "too few column labels");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzz::Quiet();
    const std::string text(reinterpret_cast<const char*>(data), size);
    fuzz::WithEachSeparator([&](char sep) {
        fuzz::HeapBound bound(size);
        TextReader sf = TextReader::FromText(text);
        MatrixStrings m;
        // Stays false if the reader throws, which the coordinate pass below relies on.
        bool stringsOk = false;
        try {
            stringsOk = ReadMatrixStrings(sf, m, vek::NoProgress());
            VEK_FUZZ_CHECK(stringsOk, "ReadMatrixStrings returned false");
            CheckStrings(m, sep);
        } catch (const EvekException&) {}

        std::unique_ptr<TdataList> list;
        Outcome dataOutcome = Outcome::Raised;
        std::string dataError;
        try {
            TextReader f = TextReader::FromText(text);
            dataOutcome = ReadMatrixCoordinates(f, list, vek::NoProgress()) ? Outcome::True : Outcome::False;
        } catch (const EvekException& e) {
            dataError = e.what();
        }
        // The implication runs one way: texts may read while the coordinates are refused, but not
        // the reverse.
        if (dataOutcome != Outcome::Raised) {
            VEK_FUZZ_CHECK(stringsOk, "coordinates read from a file whose texts do not read");
            VEK_FUZZ_CHECK(list && list->Count() == m.rows, "one specimen per row");
            // A table without rows gives False together with an empty, non-null list.
            VEK_FUZZ_CHECK((dataOutcome == Outcome::True) == (m.rows > 0), "result and row count");
            for (int p = 1; p <= list->Count(); ++p) {
                const TSpecimen& s = (*list)[p - 1];
                // For example, 6 columns with dim 2 must give 3 landmarks.
                VEK_FUZZ_CHECK(s.nDims() == m.dim && s.nLM() * m.dim == m.cols && s.nLM() >= 3, "layout");
                for (int i = 1; i <= s.nLM(); ++i)
                    for (int k = 1; k <= m.dim; ++k) {
                        double v;
                        // Landmark coordinates lie side by side in a row: with dim 3, landmark 2
                        // and k = 1 give column (2 - 1) * 3 + 1 = 4.
                        VEK_FUZZ_CHECK(TryParseReal(m.Value(p, (i - 1) * m.dim + k), v, sep), "cell text");
                        // Compared exactly, without tolerance, so a NaN would fail too.
                        VEK_FUZZ_CHECK(v == s.getXY3(i, k), "coordinate is not the number of its cell");
                    }
            }
        }

        std::unique_ptr<TSpecimen> ref;
        Outcome refOutcome = Outcome::Raised;
        std::string refError;
        try {
            TextReader f = TextReader::FromText(text);
            refOutcome = ReadMatrixCoordinates(f, ref, vek::NoProgress()) ? Outcome::True : Outcome::False;
        } catch (const EvekException& e) {
            refError = e.what();
            VEK_FUZZ_CHECK(!ref, "a specimen left after an error");
        }
        // Only the outcomes must agree; the error texts may differ and serve the message.
        VEK_FUZZ_CHECK(refOutcome == dataOutcome, "reference mode: " + refError + " / data mode: " + dataError);
        // True here means the data mode also gave True, so the list has a first specimen.
        if (refOutcome == Outcome::True) {
            fuzz::SameContent(*ref, (*list)[0], "reference and data mode");
            VEK_FUZZ_CHECK(ref->ID() == (*list)[0].ID(), "identifier");
        }
    });
    return 0;
}
