#pragma once
// One counter for every allocation test, whatever routes the heap calls to it: the replaced malloc of a Linux
// test binary (counting_malloc.h) or the patched import table of the Windows module.
#include <atomic>

namespace zel::test {

inline std::atomic<bool> gCountingAllocations{false};
inline std::atomic<long> gAllocations{0};

// Called by the replaced heap functions on every allocation, from any thread; it must not allocate.
inline void noteAllocation() {
    if (gCountingAllocations.load(std::memory_order_relaxed))
        gAllocations.fetch_add(1, std::memory_order_relaxed);
}

// Counts from construction to destruction. One at a time, on the test's thread.
class CountedAllocations final {
public:
    CountedAllocations() {
        gAllocations.store(0);
        gCountingAllocations.store(true);
    }
    ~CountedAllocations() { gCountingAllocations.store(false); }
    CountedAllocations(const CountedAllocations&) = delete;
    CountedAllocations& operator=(const CountedAllocations&) = delete;
    long count() const { return gAllocations.load(); }
};

// For a test host's hook around each process call: counting starts afresh before it and stops after it.
inline void countAroundProcess(bool starting) {
    if (starting)
        gAllocations.store(0);
    gCountingAllocations.store(starting);
}

} // namespace zel::test
