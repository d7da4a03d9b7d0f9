#include <gtest/gtest.h>

#include "core/EvekException.h"
#include "core/MemoryCheck.h"

namespace vek {
namespace {

TEST(MemoryCheck, RefusesWhatCannotFitAndSaysWhatToDo) {
    SetUsableMemoryForTesting(std::uint64_t(23'400'000'000));
    EXPECT_NO_THROW(RequireMemory(23.4e9, "A table", "split it."));
    try {
        RequireMemory(21.6e9 * 2, "Three tables", "leave them out.");
        FAIL();
    } catch (const EvekException& e) {
        EXPECT_STREQ(e.what(), "Three tables needs 43.2 GB; this process may use 23.4 GB in all; leave them out.");
    }
    SetUsableMemoryForTesting(std::nullopt);
    // The real machine has some memory, and no run here asks for an exabyte.
    EXPECT_GT(UsableMemory(), 0u);
    EXPECT_THROW(RequireMemory(1e18, "An exabyte", "no."), EvekException);
    EXPECT_EQ(MemoryText(512e6), "512.0 MB");
}

}  // namespace
}  // namespace vek
