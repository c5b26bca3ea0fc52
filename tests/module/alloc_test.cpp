// Counts every heap allocation made while the module processes audio: the audio path must make none.
// malloc and its relatives are replaced in this binary, so calls from inside the module land here too.
#include "module/module_fixture.h"

#include <atomic>
#include <cmath>
#include <cstddef>
#include <new>

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define ZEL_COUNT_ALLOCATIONS 0
#else
#define ZEL_COUNT_ALLOCATIONS 1
#endif

namespace {
std::atomic<bool> gCounting{false};
std::atomic<long> gAllocations{0};
} // namespace

#if ZEL_COUNT_ALLOCATIONS
namespace {
void noteAllocation() {
    if (gCounting.load(std::memory_order_relaxed))
        gAllocations.fetch_add(1, std::memory_order_relaxed);
}
} // namespace

extern "C" {
void* __libc_malloc(size_t size);
void* __libc_calloc(size_t count, size_t size);
void* __libc_realloc(void* pointer, size_t size);
void* __libc_memalign(size_t alignment, size_t size);
void __libc_free(void* pointer);

void* malloc(size_t size) {
    noteAllocation();
    return __libc_malloc(size);
}
void* calloc(size_t count, size_t size) {
    noteAllocation();
    return __libc_calloc(count, size);
}
void* realloc(void* pointer, size_t size) {
    noteAllocation();
    return __libc_realloc(pointer, size);
}
void* memalign(size_t alignment, size_t size) {
    noteAllocation();
    return __libc_memalign(alignment, size);
}
void* aligned_alloc(size_t alignment, size_t size) {
    noteAllocation();
    return __libc_memalign(alignment, size);
}
int posix_memalign(void** out, size_t alignment, size_t size) {
    noteAllocation();
    *out = __libc_memalign(alignment, size);
    return *out != nullptr ? 0 : 12; // ENOMEM
}
void free(void* pointer) {
    __libc_free(pointer);
}
}
#endif

namespace zel::test {
namespace {

class Counting final {
public:
    Counting() {
        gAllocations.store(0);
        gCounting.store(true);
    }
    ~Counting() { gCounting.store(false); }
    long count() const { return gAllocations.load(); }
};

class AllocationTest : public ModuleTest {
protected:
    void SetUp() override {
        ModuleTest::SetUp();
        if (!ZEL_COUNT_ALLOCATIONS)
            GTEST_SKIP() << "allocation counting is off under sanitizers";
    }
};

TEST_F(AllocationTest, CounterSeesAllocationsInsideTheModule) {
    long seen = 0;
    {
        const Counting counting;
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

    Bus input(2, 2048, 0.0f);
    Bus sidechain(2, 2048, 0.0f);
    Bus output(2, 2048, 0.0f);
    for (auto* bus : {&input, &sidechain})
        for (auto& channel : bus->channels)
            for (size_t i = 0; i < channel.size(); ++i)
                channel[i] = (i % 480 < 20) ? 0.9f : 0.01f * std::sin(0.05f * static_cast<float>(i));
    clap_audio_buffer inputs[2] = {input.buffer, sidechain.buffer};
    InputEvents events;
    // A parameter change in every sub-block, including choices and the trigger modes.
    events.paramValue(0, 3, 5.0);
    events.paramValue(100, 8, 1.0);
    events.paramValue(400, 2, 80.0);
    events.paramValue(700, 6, 3.0);
    events.paramValue(900, 7, 0.0);
    events.paramValue(1200, 8, 2.0);
    events.paramValue(1500, 4, 3.0);
    events.paramValue(1800, 12, 1.0);
    events.paramValue(1900, 8, 3.0); // the MIDI trigger
    clap_event_transport change = makeTransport(CLAP_TRANSPORT_HAS_TEMPO | CLAP_TRANSPORT_HAS_BEATS_TIMELINE |
                                                    CLAP_TRANSPORT_IS_PLAYING,
                                                90.0, 7.0, 4.0);
    change.header.time = 1000;
    events.add(change);
    // Notes that restart the round and choose patterns, as CLAP notes and as MIDI.
    events.note(0, true, 60);
    events.note(50, true, 26);
    events.note(1400, true, 30);
    events.note(1400, false, 30);
    events.midi(1950, 0x90, 28, 100);
    events.note(2047, true, 61);
    events.paramValue(5000, 1, 30.0);
    OutputEvents out;
    out.events.reserve(4096);
    clap_event_transport transport = makeTransport(
        CLAP_TRANSPORT_HAS_TEMPO | CLAP_TRANSPORT_HAS_BEATS_TIMELINE | CLAP_TRANSPORT_IS_PLAYING, 124.0, 0.0,
        0.0);
    clap_process process{};
    process.frames_count = 2048;
    process.transport = &transport;
    process.audio_inputs = inputs;
    process.audio_inputs_count = 2;
    process.audio_outputs = &output.buffer;
    process.audio_outputs_count = 1;
    process.in_events = events.get();
    process.out_events = out.get();

    long allocations = 0;
    {
        const Counting counting;
        for (int block = 0; block < 50; ++block)
            p->process(p, &process);
        params->flush(p, events.get(), out.get());
        p->reset(p);
        p->process(p, &process);
        allocations = counting.count();
    }
    EXPECT_EQ(allocations, 0);
    p->stop_processing(p);
    p->deactivate(p);
}

} // namespace
} // namespace zel::test
