// The plot options file of the command-line tool: the checker over a fuzzed
// file. Beyond crashes and leaks it checks its promises: a refused file
// leaves the options as they were, and an accepted one leaves every value
// within its key's range.
#include <cstddef>
#include <cstdint>
#include <fstream>
#include <string>
#include <vector>

#include "FuzzSupport.h"
#include "plot/PlotOptionKeys.h"
#include "plot/PlotOptionsFile.h"

using namespace vek;

namespace {

std::string g_file;

bool sameSet(const PlotOptionsSet& a, const PlotOptionsSet& b) {
    return SameStoredOptions(a.PlotSpecimensOp, b.PlotSpecimensOp, false) &&
           SameStoredOptions(a.PlotSplineOp, b.PlotSplineOp, true) &&
           SameStoredOptions(a.PlotPrinWarpsOp, b.PlotPrinWarpsOp, true) &&
           SameStoredOptions(a.PlotPartialWarpsOp, b.PlotPartialWarpsOp, true);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    g_file = (fuzz::ScratchDir("plot-options") / "options.ini").string();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzz::Quiet();
    std::ofstream(g_file, std::ios::binary | std::ios::trunc)
        .write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    const PlotOptionsSet before;
    PlotOptionsSet options;
    std::vector<std::string> warnings;
    std::string error;
    {
        fuzz::HeapBound bound(size);
        error = ReadPlotOptionsFile(g_file, options, warnings);
    }
    if (!error.empty()) {
        VEK_FUZZ_CHECK(sameSet(options, before), "a refused file changed the options: " + error);
        return 0;
    }
    // Accepted: clamping into the ranges changes nothing.
    PlotOptionsSet clamped = options;
    ClampToRanges(clamped.PlotSpecimensOp);
    ClampToRanges(clamped.PlotSplineOp);
    ClampToRanges(clamped.PlotPrinWarpsOp);
    ClampToRanges(clamped.PlotPartialWarpsOp);
    VEK_FUZZ_CHECK(sameSet(clamped, options), "an accepted file left a value out of its range");
    return 0;
}
