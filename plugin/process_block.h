#pragma once
#include "plugin/transport.h"

#include <cstddef>
#include <cstdint>

namespace zel {

// One note event of a sub-block; `time` is relative to the sub-block's first frame.
struct NoteEvent {
    uint32_t time = 0;
    bool on = false;
    int16_t key = 0;
    int16_t channel = 0;
    float velocity = 0.0f;
    int32_t noteId = -1;
};

// What the product found of one sub-block's output. Left as it is, the sub-block counts as sounding.
struct OutputStatus {
    // The input was silent and nothing inside is still gliding: the host may stop calling until sound or an
    // event arrives, and nothing is lost when it does.
    bool quiet = false;
    // Output channels whose every sample is zero.
    bool silent[2] = {false, false};
};

// A status that is quiet and silent throughout where a call has sound to judge (`any`), sounding otherwise:
// where addUp starts.
inline OutputStatus allQuiet(bool any) {
    return {.quiet = any, .silent = {any, any}};
}

// A call's status from its sub-blocks': quiet and silent only where every sub-block was. Start from allQuiet.
inline void addUp(OutputStatus& call, const OutputStatus& sub) {
    call.quiet = call.quiet && sub.quiet;
    call.silent[0] = call.silent[0] && sub.silent[0];
    call.silent[1] = call.silent[1] && sub.silent[1];
}

// The silent output channels as bits, channel 0 in bit 0: the form both formats' constant flags take.
inline uint64_t silentChannelMask(const OutputStatus& status) {
    return (status.silent[0] ? 1u : 0u) | (status.silent[1] ? 2u : 0u);
}

// The frame of a call's `frames` at which a note the host placed at `time` is played: one before the call
// counts at its first frame, one past it at its last, as the host cannot have meant a frame outside.
inline uint32_t noteFrame(int64_t time, uint32_t frames) {
    const int64_t last = frames > 0 ? static_cast<int64_t>(frames) - 1 : 0;
    return static_cast<uint32_t>(time < 0 ? 0 : (time > last ? last : time));
}

// A host's note velocity held to 0..1; one that is not a number counts as 0.
inline float noteVelocity(double velocity) {
    return velocity > 0.0 ? static_cast<float>(velocity < 1.0 ? velocity : 1.0) : 0.0f;
}

// The audio of one host call as a face found it, each pointer at the call's first frame. A null pointer is
// an absent channel; a mono sidechain repeats its channel in both.
struct HostAudio {
    const float* input[2] = {nullptr, nullptr};
    float* output[2] = {nullptr, nullptr};
    const float* sidechain[2] = {nullptr, nullptr};
};

// A channel `start` frames on; an absent channel stays absent.
template <class Sample>
Sample* channelFrom(Sample* channel, uint32_t start) {
    return channel != nullptr ? channel + start : nullptr;
}

// The transport `frames` after the one given: only a playing song moves.
inline Transport transportAfter(const Transport& transport, double frames, double sampleRate) {
    Transport moved = transport;
    if (transport.playing)
        moved.songBeats += frames * transport.tempo / (60.0 * sampleRate);
    return moved;
}

// What the product's process sees of one sub-block; every pointer is already at the sub-block's first frame,
// and null where the host gave no buffer.
struct ProcessBlock {
    const float* input[2] = {nullptr, nullptr};
    float* output[2] = {nullptr, nullptr};
    uint32_t frames = 0;
    const float* sidechain[2] = {nullptr, nullptr};
    // At the sub-block's first frame.
    Transport transport;
    const NoteEvent* notes = nullptr;
    size_t noteCount = 0;
    // Where the product reports its output; null when the caller does not ask.
    OutputStatus* status = nullptr;
};

} // namespace zel
