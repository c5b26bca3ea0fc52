#pragma once
#include <cstdint>
#include <memory>

namespace zel {

// The editor's clock for a host that offers none. A host on Windows need not offer CLAP's timer support
// (its message loop runs anyway), so the module sets a timer of its own on the main thread's message queue;
// on Linux a host that shows an editor offers timers, and there is no such fallback.
class OwnClock {
public:
    using Tick = void (*)(void* context);

    virtual ~OwnClock() = default;
    OwnClock() = default;
    OwnClock(const OwnClock&) = delete;
    OwnClock& operator=(const OwnClock&) = delete;
};

// Main thread. Calls `tick(context)` from the thread's message dispatch about every `periodMs` until the
// returned clock is destroyed; a tick that arrives while one runs is skipped. Null when this platform has no
// such clock or it could not be set.
std::unique_ptr<OwnClock> startOwnClock(uint32_t periodMs, OwnClock::Tick tick, void* context);

} // namespace zel
