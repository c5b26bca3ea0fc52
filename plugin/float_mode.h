#pragma once
#include <cstdint>

namespace zel {

// Flush-to-zero and denormals-are-zero for the lifetime of the object; the previous mode comes back after.
// Denormal numbers in feedback paths (one-pole smoothers decaying to silence) are very slow on x86. The mode
// is written only when it differs: most hosts already process with both flags set, and writing it stalls.
class ScopedFlushDenormals final {
public:
    ScopedFlushDenormals() noexcept;
    ~ScopedFlushDenormals();

    ScopedFlushDenormals(const ScopedFlushDenormals&) = delete;
    ScopedFlushDenormals& operator=(const ScopedFlushDenormals&) = delete;

private:
    uint32_t saved = 0;
    bool changed = false;
};

// The current mode has both flags set (for tests).
bool flushingDenormals() noexcept;

} // namespace zel
