#pragma once
// The VST3 face kept busy for the allocation tests of every platform: automation at many offsets, the
// transport moving, the sidechain fed, blocks of odd sizes, every process call counted on its own.
#include "support/allocation_counter.h"
#include "vst3/vst3_test_host.h"

#include <gtest/gtest.h>

namespace zel::test {

// Adds to `total` what 200 blocks allocate inside process. The host must be created; this activates it.
inline void countBusyVst3Blocks(Vst3Host& host, long& total) {
    ASSERT_TRUE(host.activate(48000.0, 1024));
    host.transport.playing = true;
    host.aroundProcess = &countAroundProcess;
    const StereoBuffer input = StereoBuffer::constant(1024, 0.5f);
    for (int block = 0; block < 200; ++block) {
        const uint32_t frames = 1 + static_cast<uint32_t>(block * 37) % 1024;
        for (Steinberg::int32 k = 0; k < 8; ++k)
            host.queueParam(static_cast<Steinberg::Vst::ParamID>(k), (k + block) % 8 / 8.0,
                            static_cast<Steinberg::int32>(k * frames / 8));
        const StereoBuffer side = input.slice(0, frames);
        host.process(input.slice(0, frames), &side);
        ASSERT_EQ(host.lastResult, Steinberg::kResultOk);
        total += gAllocations.load();
    }
}

} // namespace zel::test
