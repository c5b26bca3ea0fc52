#include "effect/trigger_follower.h"

namespace orv {
namespace {

// exp(-1000 / (sampleRate × ms)): what a level keeps of itself per frame to decay with that time constant.
float decayPerFrame(double sampleRate, double ms) {
    return static_cast<float>(std::exp(-1000.0 / (sampleRate * ms)));
}

} // namespace

void TriggerFollower::prepare(double sampleRate) {
    releaseCoef = decayPerFrame(sampleRate, kTriggerReleaseMs);
    averageCoef = decayPerFrame(sampleRate, kTriggerAverageMs);
    holdLength = static_cast<int32_t>(sampleRate * kTriggerHoldMs / 1000.0);
    reset();
}

void TriggerFollower::reset() {
    level = 0.0f;
    average = 0.0f;
    hold = 0;
}

void TriggerFollower::setThreshold(double dB) {
    // pow once per change, not once per process call.
    if (dB == thresholdDb)
        return;
    thresholdDb = dB;
    thresholdGain = static_cast<float>(std::pow(10.0, dB / 20.0));
}

} // namespace orv
