/*
 * Keeps a due time for each host timer: follow syncs the entries with the current list, takeDue
 * collects expired ids and next tells how long a loop may wait.
 */
#include "tools/host/timer_clock.h"

#include <algorithm>

namespace zel::host {

namespace {

// A zero period would fire on every turn of the loop; one millisecond is the finest a timer gets.
constexpr uint32_t kMinPeriodMs = 1;

} // namespace

void TimerClock::follow(const std::vector<HostTimer>& timers, Clock::time_point now) {
    std::erase_if(entries_, [&timers](const Entry& entry) {
        return std::none_of(timers.begin(), timers.end(),
                            [&entry](const HostTimer& timer) { return timer.id == entry.id; });
    });
    for (const HostTimer& timer : timers) {
        const bool known = std::any_of(entries_.begin(), entries_.end(),
                                       [&timer](const Entry& entry) { return entry.id == timer.id; });
        // Known timers keep their due time, so frequent calls do not postpone them. A new one
        // first fires a full period from now.
        if (!known) {
            const auto period = std::chrono::milliseconds(std::max(timer.periodMs, kMinPeriodMs));
            entries_.push_back({timer.id, period, now + period});
        }
    }
}

std::vector<clap_id> TimerClock::takeDue(Clock::time_point now) {
    std::vector<clap_id> due;
    for (Entry& entry : entries_) {
        if (entry.due <= now) {
            due.push_back(entry.id);
            entry.due += entry.period;
            // With period 10 and due 100, a call at 103 sets 110; one at 125 sets 135, dropping
            // missed ticks instead of firing a burst.
            if (entry.due <= now) {
                entry.due = now + entry.period;
            }
        }
    }
    return due;
}

TimerClock::Clock::time_point TimerClock::next(Clock::time_point otherwise) const {
    // `otherwise` is the latest time returned, and the answer when there are no timers.
    Clock::time_point earliest = otherwise;
    for (const Entry& entry : entries_) {
        earliest = std::min(earliest, entry.due);
    }
    return earliest;
}

} // namespace zel::host
