/*
 * Walks two specimens side by side and aborts through VEK_FUZZ_CHECK at the first field that
 * differs. SameContent compares each count before it indexes, so the bounds taken from a also hold
 * for b, and it passes the outlines pair by pair to SameOutline. The where text is handed down and
 * gains a suffix on the way, so the fault message tells which part differed.
 */
#pragma once
// Comparison of specimens read two ways from one file, for the harnesses'
// differential checks.
#include <string>

#include "FuzzSupport.h"
#include "core/Specimen.h"

namespace vek::fuzz {

// Kind and n must match first, since the loop below takes both from a and reads b with them.
// SameDouble accepts two NaNs as equal, which a plain == would report as a difference.
inline void SameOutline(const TOutline& a, const TOutline& b, const std::string& where) {
    VEK_FUZZ_CHECK(a.kind() == b.kind() && a.n() == b.n() && a.max() == b.max() && a.x1() == b.x1() &&
                       a.y1() == b.y1() && SameDouble(a.xBar(), b.xBar()) && SameDouble(a.yBar(), b.yBar()) &&
                       a.clockwise() == b.clockwise(),
                   where);
    for (int i = 1; i <= a.n(); ++i) {
        // Each kind is read only through its own accessors; the points count from 1.
        switch (a.kind()) {
            case TOutlineKind::OutlineChain: VEK_FUZZ_CHECK(a.geti(i) == b.geti(i), where); break;
            case TOutlineKind::OutlineRadii: VEK_FUZZ_CHECK(SameDouble(a.getri(i), b.getri(i)), where); break;
            case TOutlineKind::OutlineRadiiXY:
                VEK_FUZZ_CHECK(a.getRij(i, 1) == b.getRij(i, 1) && a.getRij(i, 2) == b.getRij(i, 2), where);
                break;
            case TOutlineKind::OutlineXY:
                VEK_FUZZ_CHECK(a.getPij(i, 1) == b.getPij(i, 1) && a.getPij(i, 2) == b.getPij(i, 2), where);
                break;
        }
    }
}

// Everything the file gave the specimen except its identifier, which the
// reading mode decides.
inline void SameContent(const TSpecimen& a, const TSpecimen& b, const std::string& where) {
    VEK_FUZZ_CHECK(a.nLM() == b.nLM() && a.nDims() == b.nDims(), where);
    for (int i = 1; i <= a.nLM(); ++i)
        for (int k = 1; k <= a.nDims(); ++k)
            VEK_FUZZ_CHECK(SameDouble(a.getXY3(i, k), b.getXY3(i, k)), where + " landmark " + std::to_string(i));
    VEK_FUZZ_CHECK(a.comment() == b.comment() && a.Variables() == b.Variables() && a.ImageFn() == b.ImageFn() &&
                       SameDouble(a.scale(), b.scale()),
                   where);
    VEK_FUZZ_CHECK(a.nCurves() == b.nCurves(), where);
    for (int c = 1; c <= a.nCurves(); ++c) {
        VEK_FUZZ_CHECK(a.GetNcurvesI(c) == b.GetNcurvesI(c), where);
        for (int j = 1; j <= a.GetNcurvesI(c); ++j) {
            const Tcoords p = a.getCXY(c, j), q = b.getCXY(c, j);
            VEK_FUZZ_CHECK(SameDouble(p.x, q.x) && SameDouble(p.y, q.y), where + " curve");
        }
    }
    const TOutlineList* oa = a.OutlineList();
    const TOutlineList* ob = b.OutlineList();
    // Both lists must be present or both absent, so testing oa alone is enough before ob is
    // dereferenced.
    VEK_FUZZ_CHECK((oa == nullptr) == (ob == nullptr), where);
    if (oa) {
        VEK_FUZZ_CHECK(oa->Count() == ob->Count(), where);
        // Outlines are indexed from 0, unlike landmarks and curves.
        for (int k = 0; k < oa->Count(); ++k) SameOutline((*oa)[k], (*ob)[k], where + " outline");
    }
}

}  // namespace vek::fuzz
