#pragma once
#include <cstddef>
#include <vector>

namespace zel::host {

struct LoopSettings {
    double seconds = 8.0;
    double tempo = 120.0;
    double sampleRate = 48000.0;
};

struct StereoLoop {
    std::vector<float> left;
    std::vector<float> right;
};

// A demo loop for hearing volume shaping: a sustained minor-seventh pad, a soft kick on every beat and
// hats on the eighths. The same settings give the same samples on every run.
StereoLoop synthesiseLoop(const LoopSettings& settings);

} // namespace zel::host
