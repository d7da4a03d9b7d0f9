#include "LinksSliders.h"

#include <cmath>
#include <functional>
#include <optional>

#include "core/EvekException.h"
#include "core/Format.h"
#include "core/TextReader.h"
#include "io/FileFormats.h"
#include "io/ReadLocation.h"
#include "Reports.h"

namespace vek {

namespace {

// Every entry of a links or sliders table must be a landmark of the reference.
void checkLandmarks(const Tmatrix* mx, const char* name, const std::string& fileName, int nLM) {
    // A count of 0 means there is no reference to check against.
    if (!mx || nLM <= 0) return;
    for (int r = 1; r <= mx->nRows(); ++r)
        for (int c = 1; c <= mx->nCols(); ++c) {
            const double v = mx->Getij(r, c);
            // Written as the test to pass, so that a value that is not a number fails it and is
            // refused.
            if (v >= 1.0 && v <= nLM) continue;
            throw EvekException(Format("%s file %s, row %d: landmark %s is outside 1..%d", name, fileName, r,
                                       Format("%g", v), nLM));
        }
}

// A sliding point slides along the line through the landmarks before and
// after it: with two of the three the same there is no line, and the
// methods would fail each its own way (or not at all).
void checkSliders(const Tmatrix* mx, const std::string& fileName) {
    if (!mx || mx->nCols() != 3) return;
    for (int r = 1; r <= mx->nRows(); ++r) {
        const double before = mx->Getij(r, 1), point = mx->Getij(r, 2), after = mx->Getij(r, 3);
        if (before != point && point != after && before != after) continue;
        throw EvekException(Format("Sliders file %s, row %d: a sliding point needs two other landmarks, one before "
                                   "and one after it (got %s %s %s)",
                                   fileName, r, Format("%g", before), Format("%g", point), Format("%g", after)));
    }
}

// A links or sliders table: read through the matrix format, every entry a
// landmark of the reference. Raises with the file and line.
std::unique_ptr<Tmatrix> readDefinitions(const std::string& fileName, const char* name, int columns, int nLM) {
    const FileFormat& format = FileFormatToRead(fileName, FileUse::ReadMatrix);
    TextReader f = TextReader::FromFile(fileName);
    std::unique_ptr<Tmatrix> mx =
        WithReadLocation(fileName, f, [&] { return format.readIntegerMatrix(f, name, columns); });
    checkLandmarks(mx.get(), name, fileName, nLM);
    if (columns == 3) checkSliders(mx.get(), fileName);
    return mx;
}

// The table of the chosen file, read under the name it is kept by. Without a
// file nothing comes back; without a file or when it cannot be read (the
// error is then raised), drop() forgets what was loaded before.
std::optional<std::unique_ptr<Tmatrix>> chosenDefinitions(const std::optional<std::string>& fileName,
                                                          std::string& keptName, const char* name, int columns,
                                                          int nLM, const std::function<void()>& drop) {
    if (!fileName) {
        drop();
        return std::nullopt;
    }
    keptName = *fileName;
    try {
        return readDefinitions(keptName, name, columns, nLM);
    } catch (...) {
        drop();
        throw;
    }
}

}  // namespace

std::string LinksSliders::DefinitionsText() const { return Format("%d links, %d sliders", nLinks, nSliders); }

void LinksSliders::DropLinks() {
    nLinks = 0;
    LinksMx.reset();
}

void LinksSliders::DropSliders() {
    nSliders = 0;
    SliderSet.reset();
    SlidersMx.reset();
}

void LinksSliders::LoadLinks(const std::optional<std::string>& fileName, const AddProc& report, int nLM) {
    auto links = chosenDefinitions(fileName, LinksFn, "Links", 2, nLM, [this] { DropLinks(); });
    if (!links) return;
    LinksMx = std::move(*links);
    nLinks = LinksMx ? LinksMx->nRows() : 0;
    ReportLinks(report, LinksFn, nLinks);
}

void LinksSliders::LoadSliders(const std::optional<std::string>& fileName, const AddProc& report, int nLM) {
    auto sliders = chosenDefinitions(fileName, SlidersFn, "Sliders", 3, nLM, [this] { DropSliders(); });
    if (!sliders) return;
    // A file without rows still counts as loaded: sliding can be switched on, with nothing to slide.
    if (!*sliders) *sliders = std::make_unique<Tmatrix>("Sliders matrix", Tkind::Rectangular, 0, 3);
    UseSliders(std::move(*sliders), SlidersFn);
    ReportSliders(report, SlidersFn, nSliders);
}

void LinksSliders::UseLinks(std::unique_ptr<Tmatrix> links, const std::string& fileName) {
    LinksFn = fileName;
    nLinks = links ? links->nRows() : 0;
    LinksMx = std::move(links);
}

void LinksSliders::UseSliders(std::unique_ptr<Tmatrix> sliders, const std::string& fileName) {
    SlidersFn = fileName;
    SlidersMx = std::move(sliders);
    nSliders = SlidersMx ? SlidersMx->nRows() : 0;
    SliderSet.reset();
    for (int i = 1; i <= nSliders; ++i) {
        // Values are whole numbers already, but may lie far outside any integer
        // type: reduce them like a byte does without converting first.
        double v = std::fmod(SlidersMx->Getij(i, 2), 256.0);
        if (v < 0.0) v += 256.0;
        SliderSet.set(static_cast<std::size_t>(v));
    }
}

// A number outside 1 to 4 gives an empty name, not an error.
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
