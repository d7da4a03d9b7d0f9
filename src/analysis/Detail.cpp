/*
 * Shared checks that raise subscript errors in the wording of the matrix and specimen accessors,
 * and a test for degenerate configurations.
 */
#include "Detail.h"

#include "core/EvekException.h"
#include "core/Format.h"
#include "core/Subscript.h"

namespace vek::detail {

void RaiseMatrixSubscript(const char* accessor, long long i, long long j, const std::string& comment) {
    throw EvekException(std::string("subscript out of bounds in\nTMatrix.") + accessor + ": " +
                        Format("%d %d. comment = %s", i, j, comment));
}

void RequireLandmarks(const TSpecimen& s, int n) {
    // Asking for no landmarks succeeds even when s has no two-coordinate array.
    if (n <= 0) return;
    if (!s.xy()) RaiseSubscript("TSpecimen.getXY", 1);
    if (s.nLM() < n) RaiseSubscript("TSpecimen.getXY", s.nLM() + 1);
}

bool AllCoincide(const Txy& xy) {
    const Tcoords* p = xy.data();
    // The comparison is exact, so landmarks that differ only by rounding do not coincide.
    for (int i = 1; i < xy.n(); ++i)
        if (p[i].x != p[0].x || p[i].y != p[0].y) return false;
    return true;
}

}  // namespace vek::detail
