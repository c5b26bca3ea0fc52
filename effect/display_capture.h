#pragma once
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
    float curMin = 0.0f;
    float curMax = 0.0f;
};

} // namespace orv
