#pragma once
// An engine with its bank, trigger follower and capture over a real parameter store, fed in blocks the way
// the process glue feeds it, with a transport that moves with the frames.
#include "effect/engine.h"
#include "effect/tovrin_params.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace orv::test {

struct Stereo {
    std::vector<float> left;
    std::vector<float> right;

    static Stereo constant(size_t frames, float value) {
        return {std::vector<float>(frames, value), std::vector<float>(frames, value)};
    }
    size_t frames() const { return left.size(); }
    Stereo slice(size_t start, size_t count) const {
        return {{left.begin() + static_cast<std::ptrdiff_t>(start),
                 left.begin() + static_cast<std::ptrdiff_t>(start + count)},
                {right.begin() + static_cast<std::ptrdiff_t>(start),
                 right.begin() + static_cast<std::ptrdiff_t>(start + count)}};
    }
};

struct EngineRig {
    zel::ParamValues params{tovrinParams()};
    PatternBank bank;
    TriggerFollower trigger;
    DisplayCapture capture;
    Engine engine{params, bank, trigger, capture};

    // Transport: while `playing`, the song position moves with the processed frames from `startBeats`, and
    // the bar start is that of the bar the block starts in.
    bool playing = false;
    double tempo = 120.0;
    double startBeats = 0.0;
    uint32_t numerator = 4;
    uint32_t denominator = 4;
    uint64_t framesDone = 0; // since the transport was last placed
    bool connectSidechain = false;

    explicit EngineRig(double rate = 48000.0) { engine.prepare(rate); }

    void set(uint32_t id, double value) { ASSERT_TRUE(params.setParamValue(id, value)); }
    void shape(size_t pattern, std::string_view text) {
        ASSERT_TRUE(bank.shape(pattern).parse(text)) << text;
        bank.publishPattern(pattern);
    }
    void play(double beats) {
        playing = true;
        startBeats = beats;
        framesDone = 0;
    }

    double songBeats() const {
        return startBeats + static_cast<double>(framesDone) * tempo / (60.0 * engine.rate());
    }

    // Processes `in` in blocks of `blockSize` frames; the sidechain, when given, has the same length.
    Stereo run(const Stereo& in, uint32_t blockSize, const Stereo* sidechain = nullptr) {
        Stereo out{std::vector<float>(in.frames()), std::vector<float>(in.frames())};
        for (size_t start = 0; start < in.frames(); start += blockSize) {
            zel::ProcessBlock b;
            b.frames = static_cast<uint32_t>(std::min<size_t>(blockSize, in.frames() - start));
            b.input[0] = in.left.data() + start;
            b.input[1] = in.right.data() + start;
            b.output[0] = out.left.data() + start;
            b.output[1] = out.right.data() + start;
            if (sidechain != nullptr) {
                b.sidechain[0] = sidechain->left.data() + start;
                b.sidechain[1] = sidechain->right.data() + start;
            }
            b.transport.playing = playing;
            b.transport.tempo = tempo;
            b.transport.songBeats = songBeats();
            const double barBeats = numerator * 4.0 / denominator;
            b.transport.barStartBeats = std::floor(b.transport.songBeats / barBeats) * barBeats;
            b.transport.numerator = numerator;
            b.transport.denominator = denominator;
            engine.process(b);
            framesDone += b.frames;
        }
        return out;
    }
    Stereo run(size_t frames, uint32_t blockSize, float level = 0.5f) {
        return run(Stereo::constant(frames, level), blockSize);
    }
};

// The first frame at or after `from` whose output differs from the input, or -1.
inline long firstChange(const Stereo& in, const Stereo& out, size_t from = 0) {
    for (size_t i = from; i < in.frames(); ++i)
        if (out.left[i] != in.left[i])
            return static_cast<long>(i);
    return -1;
}

// The first frame after `from` whose output is larger than the one before it, or -1.
inline long firstRise(const Stereo& out, size_t from) {
    for (size_t i = from + 1; i < out.frames(); ++i)
        if (out.left[i] > out.left[i - 1])
            return static_cast<long>(i);
    return -1;
}

// A steps shape with the given levels (its curve a flat line).
inline std::string stepsText(std::string_view levels) {
    return "steps;0,1,0 1,1,0;" + std::string(levels);
}

} // namespace orv::test
