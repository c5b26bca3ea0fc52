#include "effect/display_capture.h"

#include "effect/float4.h"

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

// Folds the sums of frames [from, to) into the extremes exactly as std::min and std::max taken frame by frame
// would: a value is replaced only by a strictly smaller (larger) one, so NaN sums are passed over, a NaN
// extreme stays, and of +0 and -0 the first one met stays. Four lanes meet the frames in another order; only
// the zero signs can tell, so a zero extreme is looked up again in frame order.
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
    float lanes[8];
    store4(lanes, lo4);
    store4(lanes + 4, hi4);
    for (int j = 0; j < 4; ++j) {
        lo = std::min(lo, lanes[j]);
        hi = std::max(hi, lanes[4 + j]);
    }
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

void DisplayCapture::prepare(double sampleRate) {
    captureRate = sampleRate;
    decimation = static_cast<uint32_t>(std::max(1.0, std::round(sampleRate * kCaptureRecordSeconds)));
    counter = 0;
    curMin = 0.0f;
    curMax = 0.0f;
}

void DisplayCapture::record(const float* left, const float* right, uint32_t frames, double base, double inc,
                            bool moving) {
    // Record by record on locals. The extremes are gathered over left + right and halved once per record:
    // halving is exact and keeps the order, so it gives the same extremes.
    uint64_t count = written.load(std::memory_order_relaxed);
    float lo = curMin * 2.0f;
    float hi = curMax * 2.0f;
    uint32_t gathered = counter;
    uint32_t i = 0;
    while (i < frames) {
        const uint32_t end = i + std::min(frames - i, decimation - gathered);
        if (gathered == 0) {
            lo = hi = left[i] + right[i];
            ++i;
            ++gathered;
        }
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
    curMin = lo * 0.5f;
    curMax = hi * 0.5f;
    counter = gathered;
}

} // namespace orv
