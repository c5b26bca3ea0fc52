/*
 * Sets two bits of the SSE control register on construction and puts the saved register back on
 * destruction if it was changed; without SSE none of this has an effect.
 */
#include "plugin/float_mode.h"

#if defined(__SSE__)
#include <xmmintrin.h>
#endif

namespace zel {

#if defined(__SSE__)
namespace {
constexpr uint32_t kFlushToZero = 0x8000;
constexpr uint32_t kDenormalsAreZero = 0x0040;
} // namespace

ScopedFlushDenormals::ScopedFlushDenormals() noexcept : saved(_mm_getcsr()) {
    const uint32_t wanted = saved | kFlushToZero | kDenormalsAreZero;
    changed = wanted != saved;
    if (changed)
        _mm_setcsr(wanted);
}

ScopedFlushDenormals::~ScopedFlushDenormals() {
    // Restores the whole register, so other mode changes made during the scope are undone too.
    if (changed)
        _mm_setcsr(saved);
}

bool flushingDenormals() noexcept {
    const uint32_t both = kFlushToZero | kDenormalsAreZero;
    return (_mm_getcsr() & both) == both;
}
#else
// Other processors keep their default mode.
ScopedFlushDenormals::ScopedFlushDenormals() noexcept = default;
ScopedFlushDenormals::~ScopedFlushDenormals() = default;

bool flushingDenormals() noexcept {
    return false;
}
#endif

} // namespace zel
