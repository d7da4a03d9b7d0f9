/*
 * Holds the links and slider definitions read from files, together with the counts and slide
 * switches that depend on them. Each load either replaces its table completely or drops it, so
 * counts, switches and matrices stay in step. SliderSet is derived from the slider table and is
 * rebuilt after every successful load.
 */
#include "LinksSliders.h"

#include <cmath>

#include "core/EvekException.h"
#include "core/Format.h"
#include "core/TextReader.h"
#include "io/MatrixReader.h"
#include "io/ReadLocation.h"

namespace vek {

namespace {

// Every entry of a links or sliders table must be a landmark of the reference.
void checkLandmarks(const Tmatrix* mx, const char* name, const std::string& fileName, int nLM) {
    // nLM is 0 while there is no reference; any entry is then accepted.
    if (!mx || nLM <= 0) return;
    for (int r = 1; r <= mx->nRows(); ++r)
        for (int c = 1; c <= mx->nCols(); ++c) {
            const double v = mx->Getij(r, c);
            // Compared as doubles, since an entry may exceed the int range. Written as a test for
            // good values, so NaN is refused too. With nLM = 5, entry 5 passes and 6 raises the
            // error.
            if (v >= 1.0 && v <= nLM) continue;
            throw EvekException(Format("%s file %s, row %d: landmark %s is outside 1..%d", name, fileName, r,
                                       Format("%g", v), nLM));
        }
}

}  // namespace

std::string LinksSliders::OtherLab() const { return Format("%d links, %d sliders", nLinks, nSliders); }

void LinksSliders::DropLinks() {
    nLinks = 0;
    LinksMx.reset();
}

// SlidersFn keeps its value; the switches go off because without a table there is nothing to
// slide.
void LinksSliders::DropSliders() {
    nSliders = 0;
    SliderSet.reset();
    SlidersMx.reset();
    SlideEnabled = false;
    SlideChecked = false;
    SlidersFileChecked = false;
}

void LinksSliders::LoadLinks(const std::optional<std::string>& fileName, const AddProc& report, int nLM) {
    if (!fileName) {
        DropLinks();
        return;
    }
    LinksFn = *fileName;
    try {
        TextReader f = TextReader::FromFile(LinksFn);
        WithReadLocation(LinksFn, f, [&] { ReadIntegerMatrix(f, LinksMx, "Links", 2); });
        checkLandmarks(LinksMx.get(), "Links", LinksFn, nLM);
    } catch (...) {
        // The matrix may already be filled when checkLandmarks raises, so it is dropped rather
        // than left with a stale count.
        DropLinks();
        throw;
    }
    nLinks = LinksMx ? LinksMx->nRows() : 0;
    if (report) {
        report(Format("Links read from file: %s", LinksFn));
        report(Format("  %d links read", nLinks));
    }
}

void LinksSliders::LoadSliders(const std::optional<std::string>& fileName, const AddProc& report, int nLM) {
    if (!fileName) {
        DropSliders();
        return;
    }
    SlidersFn = *fileName;
    try {
        TextReader f = TextReader::FromFile(SlidersFn);
        WithReadLocation(SlidersFn, f, [&] { ReadIntegerMatrix(f, SlidersMx, "Sliders", 3); });
        checkLandmarks(SlidersMx.get(), "Sliders", SlidersFn, nLM);
    } catch (...) {
        DropSliders();
        throw;
    }
    nSliders = SlidersMx ? SlidersMx->nRows() : 0;
    if (report) {
        report(Format("Sliding semilandmarks definitions read from file: %s", SlidersFn));
        report(Format("  %d semilandmarks defined", nSliders));
    }
    SlideEnabled = true;
    SlideChecked = true;
    SlidersFileChecked = true;
    // Cleared first, or members from the previous file would remain in the set.
    SliderSet.reset();
    for (int i = 1; i <= nSliders; ++i) {
        // Values are whole numbers already, but may lie far outside any integer
        // type: reduce them like a byte does without converting first.
        double v = std::fmod(SlidersMx->Getij(i, 2), 256.0);
        // fmod keeps the sign of its argument: -3 stays -3 and becomes 253 here, while 300 has
        // already become 44. The index thus falls in 0..255 before the conversion to an unsigned
        // type.
        if (v < 0.0) v += 256.0;
        SliderSet.set(static_cast<std::size_t>(v));
    }
}

// The numbers 1 to 4 are the ones SetSlideMethod accepts; any other gives an empty name.
const char* SlideMethodName(unsigned method) {
    switch (method) {
        case 1: return "Chord - min d2";
        case 2: return "Chord - min BE";
        case 3: return "Adjacent - min d2";
        case 4: return "Adjacent - min BE";
        default: return "";
    }
}

}  // namespace vek
