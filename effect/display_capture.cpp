#include "effect/display_capture.h"

#include <algorithm>
#include <cmath>

namespace orv {

namespace {

// The first sum of frames [from, to) that is zero, either sign. One exists when the caller asks.
float firstZeroSum(const float* left, const float* right, uint32_t from, uint32_t to) {
    for (uint32_t k = from; k < to; ++k) {
        const float sum = left[k] + right[k];
        if (sum == 0.0f)
            return sum;
    }
    return 0.0f;
}

// Folds the sums of frames [from, to) into the extremes by CaptureFold's rules, for a caller that can read
// the frames again: four lanes, and a zero extreme looked up again in frame order.
void foldSums(const float* left, const float* right, uint32_t from, uint32_t to, float& lo, float& hi) {
    const float loBefore = lo;
    const float hiBefore = hi;
    Float4 lo4 = splat4(lo);
    Float4 hi4 = splat4(hi);
    uint32_t k = from;
    for (; k + 4 <= to; k += 4) {
        const Float4 sum = load4(left + k) + load4(right + k);
        lo4 = min4(sum, lo4);
        hi4 = max4(sum, hi4);
    }
    // Every lane started from the extremes before, so either all lanes are NaN or none is.
    lo = std::min(lo, lowestLane(lo4));
    hi = std::max(hi, highestLane(hi4));
    for (; k < to; ++k) {
        const float sum = left[k] + right[k];
        lo = std::min(lo, sum);
        hi = std::max(hi, sum);
    }
    // A zero extreme that was already there before is kept by every lane.
    if (lo == 0.0f && loBefore != 0.0f)
        lo = firstZeroSum(left, right, from, to);
    if (hi == 0.0f && hiBefore != 0.0f)
        hi = firstZeroSum(left, right, from, to);
}

} // namespace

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
    // Record by record on locals.
    uint64_t count = written.load(std::memory_order_relaxed);
    float lo = sumMin;
    float hi = sumMax;
    uint32_t gathered = counter;
    uint32_t i = 0;
    while (i < frames) {
        const uint32_t end = i + std::min(frames - i, decimation - gathered);
        // A record starts from its first frame; folding that frame in again changes nothing.
        if (gathered == 0)
            lo = hi = left[i] + right[i];
        gathered += end - i;
        foldSums(left, right, i, end, lo, hi);
        i = end;
        if (gathered < decimation)
            break;
        const double firstFrame = static_cast<double>(i) - static_cast<double>(decimation);
        records[count & (kCaptureRecords - 1)] = {lo * 0.5f, hi * 0.5f,
                                                  moving ? base + firstFrame * inc : -1.0};
        written.store(++count, std::memory_order_release);
        gathered = 0;
    }
    sumMin = lo;
    sumMax = hi;
    counter = gathered;
}

} // namespace orv
