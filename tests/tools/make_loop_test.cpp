// The demo loop generator: length, format, determinism and an audible, unclipped signal.

#include "tool_runner.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <ostream>

namespace zel::test {
namespace {

struct LoopCase {
    std::vector<std::string> options;
    int sampleRate;
    // Expected length at sampleRate. At 90 BPM, 16 beats of 60/90 s at 48000 Hz make 512000
    // frames; where --seconds is given it sets the length whatever the tempo, so 0.5 s at 140 BPM
    // is 24000.
    int64_t frames;
};

// GoogleTest finds this by argument-dependent lookup and prints the command line for a failing
// case instead of raw bytes.
void PrintTo(const LoopCase& c, std::ostream* out) {
    *out << "zel-make-loop OUT";
    for (const std::string& option : c.options) {
        *out << ' ' << option;
    }
}

class MakeLoop : public testing::TestWithParam<LoopCase> {};

TEST_P(MakeLoop, LengthAndRate) {
    const TempDir dir;
    const auto path = dir.file("loop.wav");
    std::vector<std::string> arguments{path.string()};
    arguments.insert(arguments.end(), GetParam().options.begin(), GetParam().options.end());
    const ToolRun run = runTool(ZEL_MAKE_LOOP_PATH, arguments);
    // Stops here on failure, since there may be no file to read.
    ASSERT_EQ(run.exitCode, 0) << run.err;
    const WavData loop = readWav(path);
    EXPECT_EQ(loop.channels, 2);
    EXPECT_EQ(loop.sampleRate, GetParam().sampleRate);
    EXPECT_EQ(loop.frames, GetParam().frames);
}

// Four bars of 4/4 by default: 8 s at 120 BPM, 10.666... s at 90 BPM.
INSTANTIATE_TEST_SUITE_P(Options, MakeLoop,
                         testing::Values(LoopCase{{}, 48000, 384000},
                                         LoopCase{{"--tempo", "90"}, 48000, 512000},
                                         LoopCase{{"--rate", "44100", "--seconds", "2"}, 44100, 88200},
                                         LoopCase{{"--seconds", "0.5", "--tempo", "140"}, 48000, 24000}));

TEST(MakeLoopOutput, SameBytesEveryRun) {
    const TempDir dir;
    ASSERT_EQ(runTool(ZEL_MAKE_LOOP_PATH, {dir.file("a.wav").string()}).exitCode, 0);
    ASSERT_EQ(runTool(ZEL_MAKE_LOOP_PATH, {dir.file("b.wav").string()}).exitCode, 0);
    const std::string a = readText(dir.file("a.wav"));
    // 384000 frames of two four-byte samples take 3072000 bytes; the file must be larger because
    // it has a header as well.
    EXPECT_GT(a.size(), 384000u * 8u);
    // Comparing inside EXPECT_TRUE keeps a failure from printing both files, which run to
    // megabytes.
    EXPECT_TRUE(a == readText(dir.file("b.wav"))) << "the two loops differ";
}

TEST(MakeLoopOutput, LoudButNotClipped) {
    const TempDir dir;
    ASSERT_EQ(runTool(ZEL_MAKE_LOOP_PATH, {dir.file("loop.wav").string()}).exitCode, 0);
    const WavData loop = readWav(dir.file("loop.wav"));
    float peak = 0.0f;
    double energy = 0.0;
    for (const float sample : loop.samples) {
        peak = std::max(peak, std::abs(sample));
        energy += static_cast<double>(sample) * sample;
    }
    // samples holds both channels interleaved, so this is the level over left and right together.
    const double rms = std::sqrt(energy / static_cast<double>(loop.samples.size()));
    EXPECT_LT(peak, 1.0f);
    EXPECT_GT(peak, 0.3f);
    EXPECT_GT(rms, 0.05);
    // The pad sustains: no 10 ms stretch after the fade-in is silent.
    const int window = 480;
    // Frames 0 to 2399 and the last 2400, 50 ms each at 48 kHz, are left out because of the fades.
    // Each step then covers 480 frames, which is 10 ms.
    for (int64_t first = 2400; first + window < loop.frames - 2400; first += window) {
        double stretch = 0.0;
        for (int64_t i = first; i < first + window; ++i) {
            // Index 2 * i is the left sample of frame i; the right channel is not looked at.
            stretch += std::abs(loop.samples[2 * i]);
        }
        ASSERT_GT(stretch / window, 0.01) << "silent near frame " << first;
    }
}

} // namespace
} // namespace zel::test
