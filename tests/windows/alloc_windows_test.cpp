// Counts every heap allocation the Windows module makes while it processes audio. The module is linked
// statically against the compiler's run-time, so its operator new and malloc are its own: replacing malloc in
// this program would not see them. Instead the module's import table is patched, so that each call it makes
// into the C run-time's or the system's heap functions passes a counter first.
#include "support/busy_clap_block.h"
#include "support/module_host.h"
#include "vst3/busy_vst3_blocks.h"
#include "windows/windows_support.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string_view>
#include <vector>

namespace zel::test {
namespace {

// The originals, filled in when the import table is patched.
void* (*realMalloc)(size_t) = nullptr;
void* (*realCalloc)(size_t, size_t) = nullptr;
void* (*realRealloc)(void*, size_t) = nullptr;
void* (*realAlignedMalloc)(size_t, size_t) = nullptr;
LPVOID(WINAPI* realHeapAlloc)(HANDLE, DWORD, SIZE_T) = nullptr;
LPVOID(WINAPI* realHeapReAlloc)(HANDLE, DWORD, LPVOID, SIZE_T) = nullptr;
LPVOID(WINAPI* realVirtualAlloc)(LPVOID, SIZE_T, DWORD, DWORD) = nullptr;

// The note comes before the forwarded call, so a request that then fails is counted too. Arguments
// and result pass through unchanged, as in the other counters below.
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
// The system's heap functions use the WINAPI calling convention. The replacement has to match it,
// because the module calls through the patched slot as if the real function were there.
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

// One import to redirect. original holds the address of the matching real pointer above, so
// patchImports can fill it in without knowing the function's type.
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

// Built on the first call and shared by each later patch, so two patched modules also share the
// saved originals.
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

// Turns an offset from the image's start into a pointer: with the module at 0x180000000, rva
// 0x2000 gives 0x180002000.
template <class T>
T* at(HMODULE module, DWORD rva) {
    return reinterpret_cast<T*>(reinterpret_cast<BYTE*>(module) + rva);
}

// The loader may leave the import table read-only, so the page is made writable for the store and
// then gets its former protection back. VirtualProtect fails without a place for the old value,
// hence the reuse of old.
void writeSlot(ULONGLONG* entry, void* value) {
    DWORD old = 0;
    VirtualProtect(entry, sizeof *entry, PAGE_READWRITE, &old);
    *entry = reinterpret_cast<ULONGLONG>(value);
    VirtualProtect(entry, sizeof *entry, old, &old);
}

// Points the module's imports of the hooked functions at the counters; returns how many were patched.
int patchImports(HMODULE module) {
    // A module handle is the address where the image is loaded, which begins with the DOS header.
    const auto* dos = reinterpret_cast<const IMAGE_DOS_HEADER*>(module);
    const auto* nt = at<const IMAGE_NT_HEADERS64>(module, static_cast<DWORD>(dos->e_lfanew));
    const IMAGE_DATA_DIRECTORY& directory = nt->OptionalHeader.DataDirectory[IMAGE_DIRECTORY_ENTRY_IMPORT];
    int patched = 0;
    for (auto* import = at<IMAGE_IMPORT_DESCRIPTOR>(module, directory.VirtualAddress); import->Name != 0;
         ++import) {
        // Two parallel arrays: the first still has the import names, while the loader has
        // overwritten the second with the resolved addresses. They must advance together.
        auto* names = at<IMAGE_THUNK_DATA64>(module, import->OriginalFirstThunk);
        auto* bound = at<IMAGE_THUNK_DATA64>(module, import->FirstThunk);
        for (; names->u1.AddressOfData != 0; ++names, ++bound) {
            // An import by ordinal carries no name to compare.
            if (IMAGE_SNAP_BY_ORDINAL64(names->u1.Ordinal))
                continue;
            const auto* byName =
                at<IMAGE_IMPORT_BY_NAME>(module, static_cast<DWORD>(names->u1.AddressOfData));
            for (const Hook& hook : hooks()) {
                if (std::strcmp(reinterpret_cast<const char*>(byName->Name), hook.name) != 0)
                    continue;
                *hook.original = reinterpret_cast<void*>(bound->u1.Function);
                // The original must be saved before this write, which replaces the only copy in
                // the slot. Patching the same loaded image twice would save a counter as its own
                // original, and it would then call itself without end.
                writeSlot(&bound->u1.Function, hook.replacement);
                ++patched;
            }
        }
    }
    return patched;
}

class WindowsAllocationTest : public testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(module.init()) << module.error();
        // This only finds a module that is already loaded, so init has to come first.
        HMODULE handle = GetModuleHandleW(wideText(ZEL_MODULE_PATH).c_str());
        ASSERT_NE(handle, nullptr);
        ASSERT_GE(patchImports(handle), 3); // at least malloc, calloc and realloc
    }

    // Members are built in this order, so the variable names the temporary folder before the
    // module object exists, and they are destroyed in reverse.
    WindowsTempFolder presets{L"zel-alloc-presets"};
    WideEnv presetsEnv{L"ZEL_PRESETS", presets.path().wstring()};
    ClapModule module{ZEL_MODULE_PATH};
};

// The control for the test below: a count of zero there means something only if the counter
// demonstrably sees the module's allocations.
TEST_F(WindowsAllocationTest, CounterSeesAllocationsInsideTheModule) {
    long seen = 0;
    {
        const CountedAllocations counting;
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
    // Creation and activation happen before the counting, so what they allocate is not held
    // against processing. Blocks may have 16 to 2048 frames.
    ASSERT_TRUE(p->activate(p, 48000.0, 16, 2048));
    ASSERT_TRUE(p->start_processing(p));
    const auto* params = host.extension<clap_plugin_params>(CLAP_EXT_PARAMS);

    BusyClapBlock busy;
    const long allocations = busy.countAllocations(p, params);
    // EXPECT rather than ASSERT, so that processing is still stopped and the plugin deactivated
    // after a failure.
    EXPECT_EQ(allocations, 0);
    p->stop_processing(p);
    p->deactivate(p);
}

// The same DLL through its VST3 face (the bundle's copy, loaded and patched on its own).
TEST(WindowsVst3Allocations, ProcessAllocatesNothing) {
    const WindowsTempFolder presets{L"zel-alloc-vst3-presets"};
    const WideEnv presetsEnv{L"ZEL_PRESETS", presets.path().wstring()};
    Vst3Host host(ZEL_VST3_MODULE_PATH);
    ASSERT_TRUE(host.create()) << host.error();
    HMODULE handle = GetModuleHandleW(wideText(ZEL_VST3_MODULE_PATH).c_str());
    ASSERT_NE(handle, nullptr);
    // Patched after create, so the host's setup calls do not pass through the counters.
    ASSERT_GE(patchImports(handle), 3);
    long total = 0;
    // A fatal failure inside the helper only returns from the helper; this macro ends the test as
    // well, before total is judged.
    ASSERT_NO_FATAL_FAILURE(countBusyVst3Blocks(host, total));
    EXPECT_EQ(total, 0);
}

} // namespace
} // namespace zel::test
