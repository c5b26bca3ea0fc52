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

// The audio of one host call as a face found it, each pointer at the call's first frame. A null pointer is
// an absent channel; a mono sidechain repeats its channel in both.
struct HostAudio {
    const float* input[2] = {nullptr, nullptr};
    float* output[2] = {nullptr, nullptr};
    const float* sidechain[2] = {nullptr, nullptr};
};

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
