#pragma once
#include "pluginterfaces/base/ftypes.h"

#include <atomic>

namespace zel::vst3 {

// The count of references to an object the host holds through FUnknown. It starts at one, the maker's. Any
// thread: a host may release on another thread than the one that took the reference.
class ReferenceCount final {
public:
    // The references now held.
    Steinberg::uint32 add() noexcept { return count.fetch_add(1, std::memory_order_relaxed) + 1; }
    // The references left; at zero the owner deletes itself, having seen every other thread's last use.
    Steinberg::uint32 drop() noexcept { return count.fetch_sub(1, std::memory_order_acq_rel) - 1; }

private:
    std::atomic<Steinberg::uint32> count{1};
};

} // namespace zel::vst3
