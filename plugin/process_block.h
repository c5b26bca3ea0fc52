#pragma once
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

// What the product's process sees of one sub-block; every pointer is already at the sub-block's first frame.
struct ProcessBlock {
    const float* input[2] = {nullptr, nullptr};
    float* output[2] = {nullptr, nullptr};
    uint32_t frames = 0;
    const float* sidechain[2] = {nullptr, nullptr};
    bool playing = false;
    double tempo = 120.0;
    double songBeats = 0.0;
    double barStartBeats = 0.0;
    uint32_t numerator = 4;
    uint32_t denominator = 4;
    const NoteEvent* notes = nullptr;
    size_t noteCount = 0;
};

} // namespace zel
