// The engine's process allocates nothing, with the trigger off or on, with swing, sidechain and pattern
// switches. Global operator new is replaced in this binary to count every allocation while counting is on.
#include "effect/engine.h"
#include "effect/tovrin_params.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <memory>
#include <new>
#include <vector>

namespace {

// Off except around a measured stretch, so allocations made by the test framework and by setup
// pass through uncounted.
std::atomic<bool> gCounting{false};
std::atomic<long> gAllocations{0};

// The replaced throwing and nothrow forms of operator new end up here, so one request adds exactly
// one to the count.
void* allocate(std::size_t size) {
    if (gCounting.load(std::memory_order_relaxed))
        gAllocations.fetch_add(1, std::memory_order_relaxed);
    // malloc(0) may return null, which would look like a failure here; operator new has to return
    // a usable pointer even for size zero, hence the one byte.
    if (void* p = std::malloc(size == 0 ? 1 : size))
        return p;
    throw std::bad_alloc();
}

} // namespace

void* operator new(std::size_t size) {
    return allocate(size);
}
void* operator new[](std::size_t size) {
    return allocate(size);
}
// The nothrow form has to report failure as null, so the exception from allocate stops here.
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
    try {
        return allocate(size);
    } catch (...) {
        return nullptr;
    }
}
void* operator new[](std::size_t size, const std::nothrow_t& tag) noexcept {
    return operator new(size, tag);
}
// Memory comes from malloc above, so each replaced delete has to hand it to free; the sized forms
// ignore the size.
void operator delete(void* p) noexcept {
    std::free(p);
}
void operator delete[](void* p) noexcept {
    std::free(p);
}
void operator delete(void* p, std::size_t) noexcept {
    std::free(p);
}
void operator delete[](void* p, std::size_t) noexcept {
    std::free(p);
}

namespace orv {
namespace {

struct AllocCase {
    const char* name;
    double trigger;
    double swing;
    double timing;
    bool playing;
    bool sidechain;
};

class EngineAllocationTest : public testing::TestWithParam<AllocCase> {};

TEST_P(EngineAllocationTest, ProcessMakesNoHeapAllocation) {
    const AllocCase& c = GetParam();
    zel::ParamValues params{tovrinParams()};
    auto bank = std::make_unique<PatternBank>();
    TriggerFollower trigger;
    auto capture = std::make_unique<DisplayCapture>();
    Engine engine(params, *bank, trigger, *capture);
    engine.prepare(48000.0);
    params.setParamValue(kTrigger, c.trigger);
    params.setParamValue(kSwing, c.swing);
    params.setParamValue(kTiming, c.timing);

    std::vector<float> in(512), left(512), right(512);
    for (size_t i = 0; i < in.size(); ++i)
        in[i] = (i % 97 == 0) ? 0.9f : 0.01f;
    zel::ProcessBlock b;
    b.input[0] = b.input[1] = in.data();
    // Without this the sidechain pointers stay as ProcessBlock starts them, so a case can select
    // trigger 2 with no sidechain given.
    if (c.sidechain)
        b.sidechain[0] = b.sidechain[1] = in.data();
    b.output[0] = left.data();
    b.output[1] = right.data();
    b.frames = 512;
    b.transport.playing = c.playing;

    // Edits on the main thread may allocate; only the audio side is counted.
    bank->shape(2).randomize(7, 0.8f);
    bank->publishPattern(2);
    gAllocations = 0;
    gCounting = true;
    // 400 calls of 512 frames are about 4.3 s at 48 kHz. The parameter changes at calls 100 and
    // 200 fall inside the counted stretch, so setParamValue must not allocate either.
    for (int call = 0; call < 400; ++call) {
        if (call == 100)
            params.setParamValue(kPattern, 2);
        if (call == 200)
            params.setParamValue(kSwitch, 0);
        engine.process(b);
        // 24000 frames a beat is 120 BPM at 48 kHz, so the song moves on by about 0.0213 beats a
        // call.
        b.transport.songBeats += 512.0 / 24000.0;
    }
    // Read before the reset, so it tells which pattern the 400 calls ended on; the reset itself is
    // still counted.
    const uint64_t heard = engine.heardPattern();
    engine.reset();
    gCounting = false;
    EXPECT_EQ(gAllocations.load(), 0);
    EXPECT_EQ(heard, 2u);
}

INSTANTIATE_TEST_SUITE_P(Modes, EngineAllocationTest,
                         testing::Values(AllocCase{"TriggerOffPlaying", 0, 0, 0, true, false},
                                         AllocCase{"TriggerOffSwingFree", 0, 30, 3, false, false},
                                         AllocCase{"TriggerInput", 1, 0, 0, true, false},
                                         AllocCase{"TriggerSidechainSwing", 2, 50, 1, false, true},
                                         AllocCase{"TriggerSidechainMissing", 2, 0, 2, true, false}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(AllocationCounterTest, CountsAllocationsWhileOn) {
    gAllocations = 0;
    gCounting = true;
    // Two allocations: the vector object and its buffer of 100 ints. This proves that a zero in
    // the engine test is not just a counter that never counts.
    auto* p = new std::vector<int>(100);
    gCounting = false;
    delete p;
    EXPECT_EQ(gAllocations.load(), 2);
}

} // namespace
} // namespace orv
