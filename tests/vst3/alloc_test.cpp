// Counts every heap allocation made while the VST3 module processes audio: the audio path must make none.
// This binary replaces malloc, so calls from inside the module are counted too.
#include "support/counting_malloc.h"
#include "vst3/busy_vst3_blocks.h"

#include <gtest/gtest.h>

namespace zel::test {
namespace {

TEST(Vst3Allocations, ProcessAllocatesNothing) {
    if (!kMallocIsCounted)
        GTEST_SKIP() << "the sanitizers keep their own allocator";
    Vst3Host host(ZEL_VST3_MODULE_PATH);
    ASSERT_TRUE(host.create()) << host.error();
    long total = 0;
    ASSERT_NO_FATAL_FAILURE(countBusyVst3Blocks(host, total));
    EXPECT_EQ(total, 0);
}

} // namespace
} // namespace zel::test
