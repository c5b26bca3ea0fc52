#pragma once
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>

namespace orv {

inline constexpr double kTriggerReleaseMs = 10.0;
inline constexpr double kTriggerAverageMs = 40.0;
inline constexpr double kTriggerHoldMs = 60.0;
// No audio comes near this (+48 dBFS); louder samples, infinities included, count as this loud, so that one
// damaged sample can neither overflow the averages nor keep the level up for long after it.
inline constexpr float kTriggerPeakLimit = 256.0f;

// Finds hits on a stereo signal: a peak follower with instant attack and a fast release, compared with a
// fixed threshold and with its own slower running average, with a hold-off after each hit. A steady tone
// therefore counts once, at its first peak: by the end of the hold the average has caught up with it.
struct TriggerFollower final {
    float level = 0.0f;   // peak follower, linear amplitude
    float average = 0.0f; // slow running average of level
    float releaseCoef = 0.0f;
    float averageCoef = 0.0f;
    float thresholdGain = 0.0f;
    int32_t hold = 0; // frames before another hit may count
    int32_t holdLength = 0;

    void prepare(double sampleRate);
    void reset();
    // `dB` as the threshold parameter holds it.
    void setThreshold(double dB);

    // One frame of the source; true on a hit.
    bool step(float left, float right) {
        // Held to the limit, infinities included. A NaN stays NaN, and std::max below keeps the level then: a
        // frame with a NaN counts as no peak.
        const float peak = std::min(std::max(std::fabs(left), std::fabs(right)), kTriggerPeakLimit);
        level = std::max(level * releaseCoef, peak);
        const bool hit = hold == 0 && level >= thresholdGain && level >= 2.0f * average;
        average += (1.0f - averageCoef) * (level - average);
        if (hit)
            hold = holdLength;
        else if (hold > 0)
            --hold;
        return hit;
    }

private:
    double thresholdDb = std::numeric_limits<double>::quiet_NaN(); // none yet
};

} // namespace orv
