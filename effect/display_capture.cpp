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
    // Record by record on locals: the extremes stay in registers instead of going through the object.
    uint64_t count = written.load(std::memory_order_relaxed);
    float lo = curMin;
    float hi = curMax;
    uint32_t gathered = counter;
    uint32_t i = 0;
    while (i < frames) {
        const uint32_t end = i + std::min(frames - i, decimation - gathered);
        if (gathered == 0) {
            lo = hi = (left[i] + right[i]) * 0.5f;
            ++i;
            ++gathered;
        }
        for (; i < end; ++i, ++gathered) {
            const float m = (left[i] + right[i]) * 0.5f;
            lo = std::min(lo, m);
            hi = std::max(hi, m);
        }
        if (gathered < decimation)
            break;
        const double firstFrame = static_cast<double>(i) - static_cast<double>(decimation);
        records[count & (kCaptureRecords - 1)] = {lo, hi, moving ? base + firstFrame * inc : -1.0};
        written.store(++count, std::memory_order_release);
        gathered = 0;
    }
    curMin = lo;
    curMax = hi;
    counter = gathered;
}

} // namespace orv
