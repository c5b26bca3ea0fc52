#include "ui/waveform_trace.h"

#include "ui/draw.h"
#include "ui/theme.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace zel::ui {
namespace {

constexpr double kNoPhase = -1.0;
constexpr float kBandFillAlpha = 0.28f;
constexpr float kTrailAlpha = 0.16f;
constexpr float kPlayheadWidth = 1.5f;
constexpr float kMarkerHalfWidth = 3.5f;
constexpr float kMarkerHeight = 5.25f;

bool silent(const orv::CaptureRecord& record) {
    return record.min == 0.0f && record.max == 0.0f && record.phase == kNoPhase;
}

bool blank(const TraceColumn& column) {
    return column.min == 0.0f && column.max == 0.0f;
}

} // namespace

WaveformTrace::WaveformTrace(const orv::DisplayCapture& capture, std::function<double()> roundsShown)
    : capture(capture), roundsShown(std::move(roundsShown)) {}

void WaveformTrace::clearPicture() {
    columns.fill({});
    lastColumn = kTraceColumns;
}

void WaveformTrace::update(double) {
    const double rounds = roundsShown();
    if (rounds != lastRounds) {
        clearPicture();
        lastRounds = rounds;
    }
    const uint64_t count = capture.writeCount();
    takeNewRecords(capture, readCount, count, [this](const orv::CaptureRecord& record) { place(record); });
    readCount = count;
    empty = std::all_of(columns.begin(), columns.end(), blank);
}

void WaveformTrace::place(const orv::CaptureRecord& record) {
    // A phase that is not a number, like a round count that is not positive, cannot be placed either.
    if (record.phase == kNoPhase || !std::isfinite(record.phase) || !(lastRounds > 0.0)) {
        locked = false;
        return;
    }
    locked = true;
    const double x = record.phase / lastRounds;
    position = x - std::floor(x);
    const auto column = std::min<uint64_t>(
        static_cast<uint64_t>(position * static_cast<double>(kTraceColumns)), kTraceColumns - 1);
    if (column == lastColumn) {
        TraceColumn& widened = columns[column];
        widened.min = std::min(widened.min, record.min);
        widened.max = std::max(widened.max, record.max);
        return;
    }
    fillBehind(column, {record.min, record.max});
    lastColumn = column;
}

// Records come once a millisecond, so when a round lasts less than 1024 ms the playhead skips columns: the
// record fills the gap back to the previous one, wrapping when the playhead began a new pass.
void WaveformTrace::fillBehind(uint64_t column, TraceColumn value) {
    uint64_t count = 1;
    if (lastColumn < kTraceColumns) {
        if (lastColumn < column) {
            count = column - lastColumn;
        } else if (column < lastColumn / 2) {
            count = column + kTraceColumns - lastColumn;
        }
    }
    for (uint64_t k = 0; k < count; ++k) {
        columns[(column + kTraceColumns - k) % kTraceColumns] = value;
    }
}

bool WaveformTrace::active() const {
    if (!empty) {
        return true;
    }
    const uint64_t count = capture.writeCount();
    return count > 0 && !silent(capture.at(count - 1));
}

TraceColumn WaveformTrace::pixelColumn(std::size_t j, std::size_t n) const {
    const std::size_t first = std::min(j * kTraceColumns / n, kTraceColumns - 1);
    const std::size_t end = std::min((j + 1) * kTraceColumns / n, kTraceColumns);
    if (end <= first) {
        return columns[first];
    }
    TraceColumn result = columns[first];
    for (std::size_t c = first + 1; c < end; ++c) {
        result.min = std::min(result.min, columns[c].min);
        result.max = std::max(result.max, columns[c].max);
    }
    return result;
}

// The vertices from `first` up to `last`, one per pixel column: along the top edge through the highs, back
// along the bottom through the lows.
void WaveformTrace::bandOutline(NVGcontext* ctx, Rect area, VertexRange range) const {
    const std::size_t n = bandVertices(area);
    nvgBeginPath(ctx);
    for (std::size_t j = range.first; j < range.last; ++j) {
        const float x = area.x + static_cast<float>(j);
        const float y = bandLevel(area, pixelColumn(j, n).max);
        if (j == range.first) {
            nvgMoveTo(ctx, x, y);
        } else {
            nvgLineTo(ctx, x, y);
        }
    }
    for (std::size_t j = range.last; j-- > range.first;) {
        nvgLineTo(ctx, area.x + static_cast<float>(j), bandLevel(area, pixelColumn(j, n).min));
    }
    nvgClosePath(ctx);
}

// One rectangle per pixel column, from its high to its low, under the outline. A concave outline would be
// filled through a fan whose triangles cover the stage many times over; the rectangles cover the band once.
// They meet edge to edge, so they go without antialiased fringes, which would overlap and show seams; the
// outline draws the edges.
void WaveformTrace::bandColumns(NVGcontext* ctx, Rect area, VertexRange range) const {
    const std::size_t n = bandVertices(area);
    nvgBeginPath(ctx);
    for (std::size_t j = range.first; j + 1 < range.last; ++j) {
        const TraceColumn c = pixelColumn(j, n);
        const float top = bandLevel(area, c.max);
        const float bottom = bandLevel(area, c.min);
        if (bottom > top) {
            nvgRect(ctx, area.x + static_cast<float>(j), top, 1.0f, bottom - top);
        }
    }
}

std::size_t WaveformTrace::bandVertices(Rect area) {
    return static_cast<std::size_t>(std::max(area.w, 0.0f)) + 1;
}

float WaveformTrace::bandLevel(Rect area, float value) {
    const float half = area.h / 2.0f;
    return area.y + half - std::clamp(value, -1.0f, 1.0f) * half;
}

// The vertices whose columns reach into the span from x0 to x1, with one more on each side so the outline
// runs on past the span's edges.
WaveformTrace::VertexRange WaveformTrace::verticesWithin(Rect area, float x0, float x1) {
    const auto n = static_cast<float>(bandVertices(area));
    const float first = std::clamp(std::floor(x0 - area.x) - 1.0f, 0.0f, n);
    const float last = std::clamp(std::ceil(x1 - area.x) + 2.0f, first, n);
    return {static_cast<std::size_t>(first), static_cast<std::size_t>(last)};
}

void WaveformTrace::drawBand(NVGcontext* ctx, Rect area, NVGcolor colour, float glow, float x0,
                             float x1) const {
    const VertexRange range = verticesWithin(area, x0, x1);
    bandColumns(ctx, area, range);
    nvgShapeAntiAlias(ctx, 0);
    nvgFillColor(ctx, withAlpha(colour, kBandFillAlpha));
    nvgFill(ctx);
    nvgShapeAntiAlias(ctx, 1);
    bandOutline(ctx, area, range);
    nvgStrokeColor(ctx, withAlpha(colour, litAlpha(glow)));
    nvgStrokeWidth(ctx, 1.0f);
    nvgStroke(ctx);
}

void WaveformTrace::drawPlayhead(NVGcontext* ctx, Rect area, float glow) const {
    const float e = area.x + static_cast<float>(position) * area.w;
    const NVGcolor highlight = highlightColour();
    nvgBeginPath(ctx);
    nvgMoveTo(ctx, e, area.y);
    nvgLineTo(ctx, e, area.bottom());
    strokeWithGlow(ctx, highlight, kPlayheadWidth, glow);
    nvgBeginPath(ctx);
    nvgMoveTo(ctx, e - kMarkerHalfWidth, area.y);
    nvgLineTo(ctx, e + kMarkerHalfWidth, area.y);
    nvgLineTo(ctx, e, area.y + kMarkerHeight);
    nvgClosePath(ctx);
    nvgFillColor(ctx, highlight);
    nvgFill(ctx);
}

// Locked, the part of the round already drawn in this pass is lighter than what is left of the last one.
void WaveformTrace::draw(NVGcontext* ctx, Rect area, float glow) {
    if (empty) {
        return;
    }
    if (!locked) {
        drawBand(ctx, area, accentColour(), glow, area.x, area.right());
        return;
    }
    // Each side draws only the columns it shows.
    const float e = area.x + static_cast<float>(position) * area.w;
    nvgSave(ctx);
    nvgIntersectScissor(ctx, area.x, area.y, e - area.x, area.h);
    drawBand(ctx, area, highlightColour(), glow, area.x, e);
    nvgRestore(ctx);
    nvgSave(ctx);
    nvgIntersectScissor(ctx, e, area.y, area.right() - e, area.h);
    drawBand(ctx, area, accentColour(), glow, e, area.right());
    nvgRestore(ctx);
    drawPlayhead(ctx, area, glow);
}

// The band the playhead swept over since the last frame; after a wrap it starts afresh.
void WaveformTrace::drawTrail(NVGcontext* ctx, Rect area, float) {
    if (!locked) {
        lastTrailPosition = -1.0;
        return;
    }
    const double from =
        lastTrailPosition >= 0.0 && lastTrailPosition <= position ? lastTrailPosition : position;
    lastTrailPosition = position;
    if (from >= position) {
        return;
    }
    nvgBeginPath(ctx);
    nvgRect(ctx, area.x + static_cast<float>(from) * area.w, area.y,
            static_cast<float>(position - from) * area.w, area.h);
    nvgFillColor(ctx, withAlpha(accentColour(), kTrailAlpha));
    nvgFill(ctx);
}

} // namespace zel::ui
