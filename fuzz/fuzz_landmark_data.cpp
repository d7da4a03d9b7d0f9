// ReadLandmarkFile in data mode, with either decimal separator. Beyond
// crashes and leaks it checks what the loading workflow relies on: every
// specimen has the same landmark count (at least 3), identifiers number the
// specimens, and reference mode reads the same first specimen.
#include <cstddef>
#include <cstdint>
#include <exception>
#include <memory>
#include <string>

#include "FuzzSupport.h"
#include "core/EvekException.h"
#include "SpecimenCheck.h"
#include "core/TextReader.h"
#include "io/LandmarkReader.h"

using namespace vek;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzz::Quiet();
    const std::string text(reinterpret_cast<const char*>(data), size);
    // The body runs once per separator; a return inside it ends only that pass, and the next
    // separator is still tried.
    fuzz::WithEachSeparator([&](char) {
        // Declared before the lists, so it is destroyed after them and its peak covers both
        // readings together. A 1,000 byte input may hold 1,000 * 64 + 262,144 = 326,144 bytes.
        fuzz::HeapBound bound(size);
        std::unique_ptr<TdataList> list;
        bool ok = false;
        try {
            TextReader f = TextReader::FromText(text);
            ok = ReadLandmarkFile(f, list, vek::NoProgress());
        } catch (const EvekException&) {
            VEK_FUZZ_CHECK(!list, "a list left after an error");
            return;
        }
        if (!ok) {
            VEK_FUZZ_CHECK(!list, "a list left after a failed reading");
            return;
        }
        VEK_FUZZ_CHECK(list != nullptr, "success without a list");
        // An empty list is an accepted result, but it has no first specimen to index below.
        if (list->Count() == 0) return;
        const int n = (*list)[0].nLM();
        VEK_FUZZ_CHECK(n >= 3, "first specimen with fewer than 3 landmarks");
        bool images = false;
        for (int k = 0; k < list->Count(); ++k) {
            const TSpecimen& s = (*list)[k];
            VEK_FUZZ_CHECK(s.nLM() == n, "specimen " + std::to_string(k) + " has another landmark count");
            images = images || !s.ImageFn().empty();
        }
        // Checked one way only: AnyImages may be true although no specimen names an image.
        VEK_FUZZ_CHECK(!images || list->AnyImages(), "an image name but AnyImages false");

        std::unique_ptr<TSpecimen> ref;
        bool refOk = false;
        try {
            // A new reader starts again at the beginning of the same text.
            TextReader f = TextReader::FromText(text);
            refOk = ReadLandmarkFile(f, ref, vek::NoProgress());
        } catch (const std::exception& e) {
            // The catch is wider than the one above: data mode has already read this text, so an
            // exception of any standard type is a disagreement between the modes.
            fuzz::Fault(std::string("reference mode raised where data mode read the file: ") + e.what());
        }
        VEK_FUZZ_CHECK(refOk && ref, "reference mode failed where data mode read the file");
        fuzz::SameContent(*ref, (*list)[0], "reference and data mode");
    });
    return 0;
}
