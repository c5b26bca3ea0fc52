/*
 * Provides no clock on Linux: the caller gets null.
 */
#include "plugin/own_clock.h"

namespace zel {

std::unique_ptr<OwnClock> startOwnClock(uint32_t, OwnClock::Tick, void*) {
    return nullptr;
}

} // namespace zel
