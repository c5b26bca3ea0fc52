#pragma once
#include "effect/float4.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>

namespace orv {

inline constexpr size_t kCaptureRecords = 8192;
inline constexpr double kCaptureRecordSeconds = 0.001;

// About a millisecond of input: its extremes and where in the round the shape was at its first frame.
struct CaptureRecord {
    float min = 0.0f;
    float max = 0.0f;
    double phase = -1.0; // -1: the shape was not moving; otherwise not wrapped, readers take the fraction
};

// The extremes of part of one record, folded in frame by frame and in frame order, singly or four at a time,
// by whichever loop reads the input anyway. The extremes are exactly those of std::min and std::max taken
// frame by frame: a value is replaced only by a strictly smaller (larger) one, so NaN is passed over unless
// the record starts with it, and of +0 and -0 the first one met stays. Lanes meet the frames in another
// order, which only the sign of a zero can tell, so the first zero met is kept aside. Sums of the two
// channels are gathered; halving is left to the record. Audio thread.
class CaptureFold final {
public:
    void one(float left, float right) {
        const float sum = left + right;
        lo = std::min(lo, sum);
        hi = std::max(hi, sum);
        if (!zeroSeen && sum == 0.0f)
            keepZero(sum);
    }
    void four(Float4 left, Float4 right) {
        const Float4 sum = left + right;
        lo4 = min4(sum, lo4);
        hi4 = max4(sum, hi4);
        const int zeros = equalMask(sum, splat4(0.0f));
        if (zeros != 0 && !zeroSeen)
            keepZero(firstLane(sum, zeros));
    }

private:
    friend class DisplayCapture;
    explicit CaptureFold(float start)
        : lo(start), hi(start), loBefore(start), hiBefore(start), lo4(splat4(start)), hi4(splat4(start)) {}
    void keepZero(float zero) {
        zeroSeen = true;
        firstZero = zero;
    }
    float least() const;
    float greatest() const;

    float lo;
    float hi;
    float loBefore;
    float hiBefore;
    Float4 lo4;
    Float4 hi4;
    float firstZero = 0.0f;
    bool zeroSeen = false;
};

// The input condensed for the stage: a ring of records written by the audio thread and read by the editor
// without locks. The writer fills a record before it publishes the new count (release); readers load the
// count (acquire) before they read records, and skip records more than a ring behind.
class DisplayCapture final {
public:
    // Sets the frames per record for the rate; the ring and its count are kept.
    void prepare(double sampleRate);

    // Audio thread: one process call's input, before anything processes it. `base` is the shape's phase at
    // the first frame, `inc` its step per frame; with `moving` false every record is stamped -1.
    void record(const float* left, const float* right, uint32_t frames, double base, double inc, bool moving);

    // ---- Folding by the caller's own loop (audio thread): for frames [from, to) of a call that stay within
    // the record under way, beginFold at `from`, fold every frame in order, then endFold.
    uint32_t framesToRecordEnd() const { return decimation - counter; }
    CaptureFold beginFold(const float* left, const float* right, uint32_t from) const;
    void endFold(const CaptureFold& fold, uint32_t from, uint32_t to, double base, double inc, bool moving);

    // ---- Readers (main thread).
    // Records ever written; record n lives at n & (kCaptureRecords - 1) until it is overwritten.
    uint64_t writeCount() const { return written.load(std::memory_order_acquire); }
    const CaptureRecord& at(uint64_t n) const { return records[n & (kCaptureRecords - 1)]; }
    // The time one record spans is framesPerRecord() / rate().
    double rate() const { return captureRate; }
    uint32_t framesPerRecord() const { return decimation; }

private:
    std::array<CaptureRecord, kCaptureRecords> records{};
    std::atomic<uint64_t> written{0};
    double captureRate = 48000.0;
    uint32_t decimation = 48;
    uint32_t counter = 0; // frames gathered into the record under way
    float sumMin = 0.0f;  // its extremes so far, of the channels' sums
    float sumMax = 0.0f;
};

} // namespace orv
