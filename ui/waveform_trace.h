#pragma once
#include "effect/display_capture.h"
#include "ui/stage.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <nanovg.h>

namespace zel::ui {

inline constexpr std::size_t kTraceColumns = 1024;

// The lowest and highest level seen in one column of a pass across the stage.
struct TraceColumn {
    float min = 0.0f;
    float max = 0.0f;
};

// Hands `place` a copy of every record from `readCount` (or the oldest one still in the ring) up to
// `count` - 1. The audio thread goes on writing meanwhile, so each record is copied first and the write
// count read again afterwards: when the writer may have reached the record's slot during the copy, the
// record is skipped. `Capture` answers writeCount() and at(n) as the display capture does.
template <class Capture, class Place>
void takeNewRecords(const Capture& capture, uint64_t readCount, uint64_t count, Place&& place) {
    constexpr uint64_t kStillThere = orv::kCaptureRecords - 1;
    const uint64_t oldest = count > kStillThere ? count - kStillThere : 0;
    for (uint64_t i = std::max(readCount, oldest); i < count; ++i) {
        const orv::CaptureRecord record = capture.at(i);
        // The copy's loads must not drift past the second look at the count.
        std::atomic_thread_fence(std::memory_order_acquire);
        if (i + kStillThere < capture.writeCount()) {
            continue;
        }
        place(record);
    }
}

// The input folded onto the round: 1024 columns of one pass across the stage, each pass overwriting the
// last just behind the playhead.
class WaveformTrace final : public Trace {
public:
    // `roundsShown`: how many rounds of the shape the stage's width shows.
    WaveformTrace(const orv::DisplayCapture& capture, std::function<double()> roundsShown);

    void update(double dt) override;
    bool active() const override;
    void draw(NVGcontext* ctx, Rect area, float glow) override;
    void drawTrail(NVGcontext* ctx, Rect area, float glow) override;

    // Puts one record on the round at the fraction of its phase; records without a phase unlock the
    // playhead and are dropped.
    void place(const orv::CaptureRecord& record);
    // What pixel column j of n shows: the extremes of the trace columns it covers, or of the one it lies in
    // when it covers none (a stage wider than the columns repeats them).
    TraceColumn pixelColumn(std::size_t j, std::size_t n) const;

    const std::array<TraceColumn, kTraceColumns>& picture() const { return columns; }
    bool isEmpty() const { return empty; }
    bool isLocked() const { return locked; }
    double playheadPosition() const { return position; }
    // kTraceColumns while no record has been placed since the picture was cleared.
    uint64_t newestColumn() const { return lastColumn; }
    uint64_t recordsRead() const { return readCount; }

private:
    void clearPicture();
    void fillBehind(uint64_t column, TraceColumn value);
    // Band vertices first..last-1, one per pixel column.
    struct VertexRange {
        std::size_t first = 0;
        std::size_t last = 0;
    };
    void bandOutline(NVGcontext* ctx, Rect area, VertexRange range) const;
    void bandColumns(NVGcontext* ctx, Rect area, VertexRange range) const;
    static std::size_t bandVertices(Rect area);
    static float bandLevel(Rect area, float value);
    static VertexRange verticesWithin(Rect area, float x0, float x1);
    // The band where it lies between x0 and x1.
    void drawBand(NVGcontext* ctx, Rect area, NVGcolor colour, float glow, float x0, float x1) const;
    void drawPlayhead(NVGcontext* ctx, Rect area, float glow) const;

    const orv::DisplayCapture& capture;
    std::function<double()> roundsShown;
    uint64_t readCount = 0;
    std::array<TraceColumn, kTraceColumns> columns{};
    bool empty = true;
    double lastRounds = 0.0;
    uint64_t lastColumn = kTraceColumns;
    double position = 0.0;
    bool locked = false;
    double lastTrailPosition = -1.0;
};

} // namespace zel::ui
