#pragma once
#include <cstdint>
#include <limits>

namespace orv {

// Notes C1 to G1 (MIDI notes 24 to 31, with middle C as C4 at 60) choose patterns 1 to 8.
inline constexpr int16_t kFirstPatternKey = 24;

// The pattern index a note-on chooses, or -1 for a key outside the eight.
int patternForKey(int16_t key);

// Note-ons as hits on the MIDI trigger: one counts only once the hold after the last counted one is over, the
// rule the audio trigger follows. Audio thread.
class NoteHold final {
public:
    void prepare(double sampleRate);
    void reset() { sinceHit = kNever; }
    // A note-on at `frame` of the block under way; true when it counts.
    bool hit(uint32_t frame);
    // The block under way ends after `frames`.
    void endBlock(uint32_t frames);

private:
    static constexpr int64_t kNever = std::numeric_limits<int64_t>::max() / 2;

    int64_t holdLength = 0;
    int64_t sinceHit = kNever; // frames from the last counted hit to the first frame of the block under way
};

} // namespace orv
