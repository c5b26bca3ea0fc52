// Counts every heap allocation made while the module processes audio: the audio path must make none.
// This binary replaces malloc, so calls from inside the module are counted too.
#include "module/module_fixture.h"
#include "support/busy_clap_block.h"
#include "support/counting_malloc.h"

namespace zel::test {
namespace {

class AllocationTest : public ModuleTest {
protected:
    void SetUp() override {
        ModuleTest::SetUp();
        if (!kMallocIsCounted)
            GTEST_SKIP() << "allocation counting is off under sanitizers";
    }
};

TEST_F(AllocationTest, CounterSeesAllocationsInsideTheModule) {
    long seen = 0;
    {
        const CountedAllocations counting;
        create();
        seen = counting.count();
    }
    EXPECT_GT(seen, 0);
}

TEST_F(AllocationTest, ProcessAndFlushAllocateNothing) {
    const clap_plugin* p = create();
    ASSERT_NE(p, nullptr);
    ASSERT_TRUE(p->activate(p, 48000.0, 16, 2048));
    ASSERT_TRUE(p->start_processing(p));
    const auto* params = extension<clap_plugin_params>(p, CLAP_EXT_PARAMS);

    BusyClapBlock busy;
    const long allocations = busy.countAllocations(p, params);
    EXPECT_EQ(allocations, 0);
    p->stop_processing(p);
    p->deactivate(p);
}

} // namespace
} // namespace zel::test
