#pragma once
#include <cmath>
#include <cstdint>

namespace zel {

// The host's song position as the product sees it. Faces fill in only what their host says is valid and
// leave the rest at these defaults: stopped, 120 BPM, 4/4, at the song's start.
// Whether a host's tempo can be run at: hosts have sent 0, negative, infinite and NaN tempos.
inline bool usableTempo(double bpm) {
    return std::isfinite(bpm) && bpm > 0.0;
}

struct Transport {
    bool playing = false;
    double tempo = 120.0;       // beats (quarter notes) per minute, above 0
    double songBeats = 0.0;     // quarter notes since the song's start
    double barStartBeats = 0.0; // where the bar holding songBeats begins
    uint32_t numerator = 4;
    uint32_t denominator = 4; // never 0
};

} // namespace zel
