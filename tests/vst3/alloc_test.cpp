// Counts every heap allocation made while the VST3 module processes audio: the audio path must make none.
// malloc and its relatives are replaced in this binary, so calls from inside the module land here too.
#include "vst3/vst3_test_host.h"

#include <gtest/gtest.h>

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

using namespace Steinberg;
using namespace Steinberg::Vst;

void count(bool starting) {
    if (starting)
        gAllocations.store(0);
    gCounting.store(starting);
}

// Automation at many offsets, the transport moving, the sidechain fed, blocks of odd sizes: every process
// call is counted on its own.
TEST(Vst3Allocations, ProcessAllocatesNothing) {
    if (!ZEL_COUNT_ALLOCATIONS)
        GTEST_SKIP() << "the sanitizers keep their own allocator";
    Vst3Host host(ZEL_VST3_MODULE_PATH);
    ASSERT_TRUE(host.create()) << host.error();
    ASSERT_TRUE(host.activate(48000.0, 1024));
    host.transport.playing = true;
    host.aroundProcess = &count;
    const StereoBuffer input = StereoBuffer::constant(1024, 0.5f);
    long total = 0;
    for (int block = 0; block < 200; ++block) {
        const uint32_t frames = 1 + static_cast<uint32_t>(block * 37) % 1024;
        for (int32 k = 0; k < 8; ++k)
            host.queueParam(static_cast<ParamID>(k), (k + block) % 8 / 8.0,
                            static_cast<int32>(k * frames / 8));
        const StereoBuffer side = input.slice(0, frames);
        host.process(input.slice(0, frames), &side);
        ASSERT_EQ(host.lastResult, kResultOk);
        total += gAllocations.load();
    }
    EXPECT_EQ(total, 0);
}

// Notes in every block, several at one frame, note-offs and pattern keys among them, on the MIDI trigger.
TEST(Vst3Allocations, ProcessWithNotesAllocatesNothing) {
    if (!ZEL_COUNT_ALLOCATIONS)
        GTEST_SKIP() << "the sanitizers keep their own allocator";
    Vst3Host host(ZEL_VST3_MODULE_PATH);
    ASSERT_TRUE(host.create()) << host.error();
    ASSERT_TRUE(host.activate(48000.0, 1024));
    constexpr ParamID kTrigger = 8;
    host.queueParam(kTrigger, 1.0);
    host.process(StereoBuffer::silence(1));
    host.aroundProcess = &count;
    const StereoBuffer input = StereoBuffer::constant(1024, 0.5f);
    long total = 0;
    for (int block = 0; block < 200; ++block) {
        const uint32_t frames = 1 + static_cast<uint32_t>(block * 37) % 1024;
        for (int32 k = 0; k < 6; ++k) {
            const auto frame = static_cast<int32>(k * frames / 4);
            // C1 only: the pattern it chooses is already the current one, so the host is told nothing,
            // and the host's own queues, which allocate, stay out of the count.
            host.queueNote(static_cast<int16>(k % 2 == 0 ? 60 : 24), frame, k != 3);
        }
        host.process(input.slice(0, frames));
        ASSERT_EQ(host.lastResult, kResultOk);
        total += gAllocations.load();
    }
    EXPECT_EQ(total, 0);
}

} // namespace
} // namespace zel::test
