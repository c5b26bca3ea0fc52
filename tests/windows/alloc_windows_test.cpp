// Counts every heap allocation the Windows module makes while it processes audio. The module is linked
// statically against the compiler's run-time, so its operator new and malloc are its own: replacing malloc in
// this program would not see them. Instead the module's import table is patched, so that each call it makes
// into the C run-time's or the system's heap functions passes a counter first.
#include "support/clap_test_host.h"
#include "support/module_host.h"
#include "vst3/vst3_test_host.h"
#include "windows/windows_support.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <cstring>
#include <string_view>
#include <vector>

namespace zel::test {
namespace {

std::atomic<bool> gCounting{false};
std::atomic<long> gAllocations{0};

void noteAllocation() {
    if (gCounting.load(std::memory_order_relaxed))
        gAllocations.fetch_add(1, std::memory_order_relaxed);
}

// The originals, filled in when the import table is patched.
void* (*realMalloc)(size_t) = nullptr;
void* (*realCalloc)(size_t, size_t) = nullptr;
void* (*realRealloc)(void*, size_t) = nullptr;
void* (*realAlignedMalloc)(size_t, size_t) = nullptr;
LPVOID(WINAPI* realHeapAlloc)(HANDLE, DWORD, SIZE_T) = nullptr;
LPVOID(WINAPI* realHeapReAlloc)(HANDLE, DWORD, LPVOID, SIZE_T) = nullptr;
LPVOID(WINAPI* realVirtualAlloc)(LPVOID, SIZE_T, DWORD, DWORD) = nullptr;

void* countingMalloc(size_t size) {
    noteAllocation();
    return realMalloc(size);
}
void* countingCalloc(size_t count, size_t size) {
    noteAllocation();
    return realCalloc(count, size);
}
void* countingRealloc(void* pointer, size_t size) {
    noteAllocation();
    return realRealloc(pointer, size);
}
void* countingAlignedMalloc(size_t size, size_t alignment) {
    noteAllocation();
    return realAlignedMalloc(size, alignment);
}
LPVOID WINAPI countingHeapAlloc(HANDLE heap, DWORD flags, SIZE_T size) {
    noteAllocation();
    return realHeapAlloc(heap, flags, size);
}
LPVOID WINAPI countingHeapReAlloc(HANDLE heap, DWORD flags, LPVOID pointer, SIZE_T size) {
    noteAllocation();
    return realHeapReAlloc(heap, flags, pointer, size);
}
LPVOID WINAPI countingVirtualAlloc(LPVOID address, SIZE_T size, DWORD type, DWORD protect) {
    noteAllocation();
    return realVirtualAlloc(address, size, type, protect);
}

struct Hook {
    const char* name;
    void* replacement;
    void** original;
};

template <class F>
void* address(F f) {
    return reinterpret_cast<void*>(f);
}

template <class F>
void** slot(F* f) {
    return reinterpret_cast<void**>(f);
}

const std::vector<Hook>& hooks() {
    static const std::vector<Hook> table{
        {"malloc", address(countingMalloc), slot(&realMalloc)},
        {"calloc", address(countingCalloc), slot(&realCalloc)},
        {"realloc", address(countingRealloc), slot(&realRealloc)},
        {"_aligned_malloc", address(countingAlignedMalloc), slot(&realAlignedMalloc)},
        {"HeapAlloc", address(countingHeapAlloc), slot(&realHeapAlloc)},
        {"HeapReAlloc", address(countingHeapReAlloc), slot(&realHeapReAlloc)},
        {"VirtualAlloc", address(countingVirtualAlloc), slot(&realVirtualAlloc)},
    };
    return table;
}

template <class T>
T* at(HMODULE module, DWORD rva) {
    return reinterpret_cast<T*>(reinterpret_cast<BYTE*>(module) + rva);
}

void writeSlot(ULONGLONG* entry, void* value) {
    DWORD old = 0;
    VirtualProtect(entry, sizeof *entry, PAGE_READWRITE, &old);
    *entry = reinterpret_cast<ULONGLONG>(value);
    VirtualProtect(entry, sizeof *entry, old, &old);
}

// Points the module's imports of the hooked functions at the counters; returns how many were patched.
int patchImports(HMODULE module) {
    const auto* dos = reinterpret_cast<const IMAGE_DOS_HEADER*>(module);
    const auto* nt = at<const IMAGE_NT_HEADERS64>(module, static_cast<DWORD>(dos->e_lfanew));
    const IMAGE_DATA_DIRECTORY& directory = nt->OptionalHeader.DataDirectory[IMAGE_DIRECTORY_ENTRY_IMPORT];
    int patched = 0;
    for (auto* import = at<IMAGE_IMPORT_DESCRIPTOR>(module, directory.VirtualAddress); import->Name != 0;
         ++import) {
        auto* names = at<IMAGE_THUNK_DATA64>(module, import->OriginalFirstThunk);
        auto* bound = at<IMAGE_THUNK_DATA64>(module, import->FirstThunk);
        for (; names->u1.AddressOfData != 0; ++names, ++bound) {
            if (IMAGE_SNAP_BY_ORDINAL64(names->u1.Ordinal))
                continue;
            const auto* byName =
                at<IMAGE_IMPORT_BY_NAME>(module, static_cast<DWORD>(names->u1.AddressOfData));
            for (const Hook& hook : hooks()) {
                if (std::strcmp(reinterpret_cast<const char*>(byName->Name), hook.name) != 0)
                    continue;
                *hook.original = reinterpret_cast<void*>(bound->u1.Function);
                writeSlot(&bound->u1.Function, hook.replacement);
                ++patched;
            }
        }
    }
    return patched;
}

class Counting final {
public:
    Counting() {
        gAllocations.store(0);
        gCounting.store(true);
    }
    ~Counting() { gCounting.store(false); }
    long count() const { return gAllocations.load(); }
};

class WindowsAllocationTest : public testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(module.init()) << module.error();
        HMODULE handle = GetModuleHandleW(wideText(ZEL_MODULE_PATH).c_str());
        ASSERT_NE(handle, nullptr);
        ASSERT_GE(patchImports(handle), 3); // at least malloc, calloc and realloc
    }

    WindowsTempFolder presets{L"zel-alloc-presets"};
    WideEnv presetsEnv{L"ZEL_PRESETS", presets.path().wstring()};
    ClapModule module{ZEL_MODULE_PATH};
};

TEST_F(WindowsAllocationTest, CounterSeesAllocationsInsideTheModule) {
    long seen = 0;
    {
        const Counting counting;
        ModuleHost host(module);
        ASSERT_TRUE(host.create()) << host.error();
        seen = counting.count();
    }
    EXPECT_GT(seen, 0);
}

TEST_F(WindowsAllocationTest, ProcessAndFlushAllocateNothing) {
    ModuleHost host(module);
    ASSERT_TRUE(host.create()) << host.error();
    const clap_plugin* p = host.plugin();
    ASSERT_TRUE(p->activate(p, 48000.0, 16, 2048));
    ASSERT_TRUE(p->start_processing(p));
    const auto* params = host.extension<clap_plugin_params>(CLAP_EXT_PARAMS);

    Bus input(2, 2048, 0.0f);
    Bus sidechain(2, 2048, 0.0f);
    Bus output(2, 2048, 0.0f);
    for (auto* bus : {&input, &sidechain})
        for (auto& channel : bus->channels)
            for (size_t i = 0; i < channel.size(); ++i)
                channel[i] = (i % 480 < 20) ? 0.9f : 0.01f * std::sin(0.05f * static_cast<float>(i));
    clap_audio_buffer inputs[2] = {input.buffer, sidechain.buffer};
    InputEvents events;
    // A parameter change in every sub-block, among them the choices and the trigger modes.
    events.paramValue(0, 3, 5.0);
    events.paramValue(100, 8, 1.0);
    events.paramValue(400, 2, 80.0);
    events.paramValue(700, 6, 3.0);
    events.paramValue(900, 7, 0.0);
    events.paramValue(1200, 8, 2.0);
    events.paramValue(1500, 4, 3.0);
    events.paramValue(1800, 12, 1.0);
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

void countAroundProcess(bool starting) {
    if (starting)
        gAllocations.store(0);
    gCounting.store(starting);
}

// The same DLL through its VST3 face (the bundle's copy, loaded and patched on its own): automation at many
// offsets, the transport moving, the sidechain fed, blocks of odd sizes, every process call counted.
TEST(WindowsVst3Allocations, ProcessAllocatesNothing) {
    const WindowsTempFolder presets{L"zel-alloc-vst3-presets"};
    const WideEnv presetsEnv{L"ZEL_PRESETS", presets.path().wstring()};
    Vst3Host host(ZEL_VST3_MODULE_PATH);
    ASSERT_TRUE(host.create()) << host.error();
    HMODULE handle = GetModuleHandleW(wideText(ZEL_VST3_MODULE_PATH).c_str());
    ASSERT_NE(handle, nullptr);
    ASSERT_GE(patchImports(handle), 3);
    ASSERT_TRUE(host.activate(48000.0, 1024));
    host.transport.playing = true;
    host.aroundProcess = &countAroundProcess;
    const StereoBuffer input = StereoBuffer::constant(1024, 0.5f);
    long total = 0;
    for (int block = 0; block < 200; ++block) {
        const uint32_t frames = 1 + static_cast<uint32_t>(block * 37) % 1024;
        for (int k = 0; k < 8; ++k)
            host.queueParam(static_cast<Steinberg::Vst::ParamID>(k), (k + block) % 8 / 8.0,
                            static_cast<Steinberg::int32>(k * frames / 8));
        const StereoBuffer side = input.slice(0, frames);
        host.process(input.slice(0, frames), &side);
        ASSERT_EQ(host.lastResult, Steinberg::kResultOk);
        total += gAllocations.load();
    }
    EXPECT_EQ(total, 0);
}

} // namespace
} // namespace zel::test
