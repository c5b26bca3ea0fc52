#include "effect/display_capture.h"

#include <algorithm>
#include <cmath>

namespace orv {

void DisplayCapture::prepare(double sampleRate) {
    captureRate = sampleRate;
    decimation = static_cast<uint32_t>(std::max(1.0, std::round(sampleRate * kCaptureRecordSeconds)));
    counter = 0;
    curMin = 0.0f;
    curMax = 0.0f;
}

void DisplayCapture::record(const float* left, const float* right, uint32_t frames, double base, double inc,
                            bool moving) {
    // Record by record on locals, so the extremes stay in registers. They are gathered over left + right and
    // halved once per record: halving is exact and keeps the order, so it gives the same extremes.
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
        // Two frames a turn, still taken in order.
        for (; i + 1 < end; i += 2) {
            const float first = left[i] + right[i];
            const float second = left[i + 1] + right[i + 1];
            lo = std::min(std::min(lo, first), second);
            hi = std::max(std::max(hi, first), second);
        }
        if (i < end) {
            const float sum = left[i] + right[i];
            lo = std::min(lo, sum);
            hi = std::max(hi, sum);
            ++i;
        }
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
