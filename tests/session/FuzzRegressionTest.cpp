// Inputs found by fuzzing the settings, the line helpers and the batch
// workflow (fuzz/), kept under tests/data/fuzz: each must end in a clean
// error or a clean result.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "session/LinksSliders.h"

namespace {

std::string dataFile(const std::string& name) { return std::string(VEK_TEST_DATA) + "/fuzz/" + name; }

TEST(FuzzRegression, SliderNumbersFarOutsideIntegersReduceModulo256) {
    vek::LinksSliders ls;
    ls.LoadSliders(dataFile("sliders-huge-landmark.dxm"), {});
    ASSERT_EQ(ls.nSliders, 4);
    // 1e300 and -1e300 are multiples of 256; -1 is 255; 300 is 44.
    std::vector<int> set;
    for (int b = 0; b < 256; ++b)
        if (ls.SliderSet.test(static_cast<std::size_t>(b))) set.push_back(b);
    EXPECT_EQ(set, (std::vector<int>{0, 44, 255}));
}

}  // namespace
