#include "effect/note_control.h"

#include "effect/pattern_bank.h"
#include "effect/trigger_follower.h"

#include <algorithm>

namespace orv {

int patternForKey(int16_t key) {
    const int index = key - kFirstPatternKey;
    return index >= 0 && index < static_cast<int>(kPatternCount) ? index : -1;
}

void NoteHold::prepare(double sampleRate) {
    // The audio trigger's hold, so both sources restart the round at the same pace.
    holdLength = static_cast<int64_t>(sampleRate * kTriggerHoldMs / 1000.0);
    reset();
}

bool NoteHold::hit(uint32_t frame) {
    // The follower lets a hit through once holdLength frames after the last one have passed.
    if (sinceHit + static_cast<int64_t>(frame) <= holdLength)
        return false;
    sinceHit = -static_cast<int64_t>(frame);
    return true;
}

void NoteHold::endBlock(uint32_t frames) {
    sinceHit = std::min(sinceHit + static_cast<int64_t>(frames), kNever);
}

} // namespace orv
