#pragma once
// A test binary linked with zel_counting_malloc replaces malloc and its relatives, so that every allocation,
// also one made inside a module it loaded, reaches the counter. The sanitizers keep their own allocator, so
// their builds leave malloc alone and the tests that count skip.
#include "support/allocation_counter.h"

namespace zel::test {

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
inline constexpr bool kMallocIsCounted = false;
#else
inline constexpr bool kMallocIsCounted = true;
#endif

} // namespace zel::test
