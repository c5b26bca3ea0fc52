#pragma once
#include "tools/host/host_context.h"

#include <chrono>
#include <vector>

namespace zel::host {

// When each of the plug-in's timers fires next: every timer at its own registered period, the first time one
// period after it was first seen. A late turn fires a timer once, not once for every period missed.
class TimerClock final {
public:
    using Clock = std::chrono::steady_clock;

    // Takes in the timers registered now: new ones start, unregistered ones are forgotten.
    void follow(const std::vector<HostTimer>& timers, Clock::time_point now);
    // The ids of the timers due at `now`; each is rescheduled one period on.
    std::vector<clap_id> takeDue(Clock::time_point now);
    // The earliest next firing, or `otherwise` when there are no timers.
    Clock::time_point next(Clock::time_point otherwise) const;

private:
    struct Entry {
        clap_id id;
        Clock::duration period;
        Clock::time_point due;
    };
    std::vector<Entry> entries_;
};

} // namespace zel::host
