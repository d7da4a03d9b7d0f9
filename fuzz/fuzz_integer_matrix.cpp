// ReadIntegerMatrix as the links ("Links", 2 columns) and sliders ("Sliders",
// 3 columns) files use it. Beyond crashes and leaks it checks that an old
// matrix never survives, that a result has the asked columns and whole
// numbers only, and that only a blank file gives no matrix without an error.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <exception>
#include <memory>
#include <string>

#include "FuzzSupport.h"
#include "core/EvekException.h"
#include "core/Matrix.h"
#include "core/TextReader.h"
#include "io/MatrixReader.h"

using namespace vek;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzz::Quiet();
    const std::string text(reinterpret_cast<const char*>(data), size);
    fuzz::HeapBound bound(size);
    for (const auto& [name, ncols] : {std::pair<const char*, int>{"Links", 2}, {"Sliders", 3}}) {
        auto mx = std::make_unique<Tmatrix>("old", Tkind::Rectangular, 2, ncols);
        try {
            TextReader f = TextReader::FromText(text);
            ReadIntegerMatrix(f, mx, name, ncols);
        } catch (const EvekException&) {
            VEK_FUZZ_CHECK(!mx, "a matrix left after an error");
            continue;
        }
        if (!mx) {
            std::string_view body(text);
            if (body.substr(0, 3) == "\xEF\xBB\xBF") body.remove_prefix(3);
            VEK_FUZZ_CHECK(body.find_first_not_of(" \t\r\n") == std::string_view::npos,
                           "no matrix and no error for a file that is not blank");
            continue;
        }
        VEK_FUZZ_CHECK(mx->nCols() == ncols && mx->nRows() >= 0, "size");
        VEK_FUZZ_CHECK(mx->comment() == std::string(name) + " matrix", "comment " + mx->comment());
        for (int i = 1; i <= mx->nRows(); ++i)
            for (int j = 1; j <= ncols; ++j) {
                const double v = mx->Getij(i, j);
                VEK_FUZZ_CHECK(std::isfinite(v) && std::nearbyint(v) == v, "entry is not a whole number");
            }
    }
    return 0;
}
