#include "effect/display_capture.h"

#include <algorithm>
#include <cmath>

namespace orv {

float CaptureFold::least() const {
    // Every lane started from the extreme before the fold, so either all lanes are NaN or none is.
    const float least = std::min(lo, lowestLane(lo4));
    // A zero extreme that was already there before is kept by every lane.
    return least == 0.0f && loBefore != 0.0f ? firstZero : least;
}

float CaptureFold::greatest() const {
    const float greatest = std::max(hi, highestLane(hi4));
    return greatest == 0.0f && hiBefore != 0.0f ? firstZero : greatest;
}

void CaptureFold::lookUpZero(const float* left, const float* right, uint32_t from, uint32_t to) {
    // Only a zero extreme asks which zero came first, and sound seldom has one.
    const bool loZero = std::min(lo, lowestLane(lo4)) == 0.0f && loBefore != 0.0f;
    const bool hiZero = std::max(hi, highestLane(hi4)) == 0.0f && hiBefore != 0.0f;
    if (!loZero && !hiZero)
        return;
    for (uint32_t k = from; k < to; ++k) {
        const float sum = left[k] + right[k];
        if (sum == 0.0f) {
            keepZero(sum);
            return;
        }
    }
}

void DisplayCapture::prepare(double sampleRate) {
    captureRate = sampleRate;
    decimation = static_cast<uint32_t>(std::max(1.0, std::round(sampleRate * kCaptureRecordSeconds)));
    counter = 0;
    sumMin = 0.0f;
    sumMax = 0.0f;
}

CaptureFold DisplayCapture::beginFold(const float* left, const float* right, uint32_t from) const {
    // A record starts from its first frame; folding that frame in again changes nothing.
    if (counter == 0)
        return CaptureFold(left[from] + right[from]);
    CaptureFold fold(sumMin);
    fold.hi = fold.hiBefore = sumMax;
    fold.hi4 = splat4(sumMax);
    return fold;
}

void DisplayCapture::endFold(const CaptureFold& fold, uint32_t from, uint32_t to, double base, double inc,
                             bool moving) {
    // Extremes are gathered over left + right and halved once per record: halving keeps the order, so it
    // gives the extremes of the means.
    const float lo = fold.least();
    const float hi = fold.greatest();
    counter += to - from;
    if (counter < decimation) {
        sumMin = lo;
        sumMax = hi;
        return;
    }
    const double firstFrame = static_cast<double>(to) - static_cast<double>(decimation);
    const uint64_t count = written.load(std::memory_order_relaxed);
    records[count & (kCaptureRecords - 1)] = {lo * 0.5f, hi * 0.5f, moving ? base + firstFrame * inc : -1.0};
    written.store(count + 1, std::memory_order_release);
    counter = 0;
}

void DisplayCapture::record(const float* left, const float* right, uint32_t frames, double base, double inc,
                            bool moving) {
    uint32_t i = 0;
    while (i < frames) {
        const uint32_t end = i + std::min(frames - i, framesToRecordEnd());
        CaptureFold fold = beginFold(left, right, i);
        uint32_t k = i;
        for (; k + 4 <= end; k += 4)
            fold.fourUnkept(load4(left + k), load4(right + k));
        for (; k < end; ++k)
            fold.one(left[k], right[k]);
        fold.lookUpZero(left, right, i, end);
        endFold(fold, i, end, base, inc, moving);
        i = end;
    }
}

} // namespace orv
