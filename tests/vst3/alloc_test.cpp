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

// Notes in every block, several at one frame, note-offs and pattern keys among them, on the MIDI trigger.
TEST(Vst3Allocations, ProcessWithNotesAllocatesNothing) {
    if (!kMallocIsCounted)
        GTEST_SKIP() << "the sanitizers keep their own allocator";
    Vst3Host host(ZEL_VST3_MODULE_PATH);
    ASSERT_TRUE(host.create()) << host.error();
    ASSERT_TRUE(host.activate(48000.0, 1024));
    constexpr Steinberg::Vst::ParamID kTrigger = 8;
    host.queueParam(kTrigger, 1.0);
    host.process(StereoBuffer::silence(1));
    host.aroundProcess = &countAroundProcess;
    const StereoBuffer input = StereoBuffer::constant(1024, 0.5f);
    long total = 0;
    for (int block = 0; block < 200; ++block) {
        const uint32_t frames = 1 + static_cast<uint32_t>(block * 37) % 1024;
        for (Steinberg::int32 k = 0; k < 6; ++k) {
            const auto frame = static_cast<Steinberg::int32>(k * frames / 4);
            // C1 only: the pattern it chooses is already the current one, so the host is told nothing,
            // and the host's own queues, which allocate, stay out of the count.
            host.queueNote(static_cast<Steinberg::int16>(k % 2 == 0 ? 60 : 24), frame, k != 3);
        }
        host.process(input.slice(0, frames));
        ASSERT_EQ(host.lastResult, Steinberg::kResultOk);
        total += gAllocations.load();
    }
    EXPECT_EQ(total, 0);
}

} // namespace
} // namespace zel::test
