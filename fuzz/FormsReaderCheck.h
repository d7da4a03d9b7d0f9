#pragma once
// The checks shared by the harnesses of the readers of forms: an error
// leaves nothing, every specimen of a file has the landmark count of the
// first (at least 3), a missing landmark is missing whole, a named image
// shows in AnyImages, and reference mode reads the first specimen of data
// mode.
#include <cmath>
#include <memory>
#include <string>

#include "FuzzSupport.h"
#include "SpecimenCheck.h"
#include "core/EvekException.h"
#include "core/TextReader.h"

namespace vek::fuzz {

template <class ReadData, class ReadReference>
void CheckFormsReader(const std::string& text, ReadData readData, ReadReference readReference) {
    WithEachSeparator([&](char) {
        HeapBound bound(text.size());
        std::unique_ptr<TdataList> list;
        bool ok = false;
        try {
            TextReader f = TextReader::FromText(text);
            ok = readData(f, list);
        } catch (const EvekException&) {
            VEK_FUZZ_CHECK(!list, "a list left after an error");
            return;
        }
        if (!ok) {
            VEK_FUZZ_CHECK(!list, "a list left after a failed reading");
            return;
        }
        VEK_FUZZ_CHECK(list != nullptr, "success without a list");
        if (list->Count() == 0) return;
        const int n = (*list)[0].nLM();
        VEK_FUZZ_CHECK(n >= 3, "first specimen with fewer than 3 landmarks");
        bool images = false;
        for (int k = 0; k < list->Count(); ++k) {
            const TSpecimen& s = (*list)[k];
            VEK_FUZZ_CHECK(s.nLM() == n, "specimen " + std::to_string(k) + " has another landmark count");
            images = images || !s.ImageFn().empty();
            for (int i = 1; i <= s.nLM(); ++i) {
                int nan = 0;
                for (int d = 1; d <= s.nDims(); ++d) nan += std::isnan(s.getXY3(i, d)) ? 1 : 0;
                VEK_FUZZ_CHECK(nan == 0 || nan == s.nDims() || (s.nDims() == 3 && nan == 2),
                               "a landmark missing in part");
            }
        }
        VEK_FUZZ_CHECK(!images || list->AnyImages(), "an image name but AnyImages false");
        std::unique_ptr<TSpecimen> ref;
        bool refOk = false;
        try {
            TextReader f = TextReader::FromText(text);
            refOk = readReference(f, ref);
        } catch (const std::exception& e) {
            Fault(std::string("reference mode raised where data mode read the file: ") + e.what());
        }
        VEK_FUZZ_CHECK(refOk && ref, "reference mode failed where data mode read the file");
        SameContent(*ref, (*list)[0], "reference and data mode");
    });
}

}  // namespace vek::fuzz
