// The trigger follower on its own and inside the engine: clicks, the hold, steady tones, a missing sidechain.
#include "effect/trigger_follower.h"

#include "engine_rig.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>
#include <numbers>
#include <vector>

namespace orv::test {
namespace {

// The expected frame numbers below rest on this rate: 60 ms is 2880 frames and half a second is
// 24000.
constexpr double kRate = 48000.0;

// Returns the frames at which the follower reported a hit. The right channel is the left one
// negated, so a follower that summed the two channels would see silence and find nothing. The
// follower keeps its state afterwards, which is why the tests take a fresh one for each signal.
std::vector<size_t> hits(TriggerFollower& follower, const std::vector<float>& signal) {
    std::vector<size_t> found;
    for (size_t i = 0; i < signal.size(); ++i)
        if (follower.step(signal[i], -signal[i]))
            found.push_back(i);
    return found;
}

// Positions in `at` must lie below `frames`, as they are written without a check.
std::vector<float> clicks(size_t frames, std::initializer_list<size_t> at, float amplitude) {
    std::vector<float> signal(frames, 0.0f);
    for (size_t i : at)
        signal[i] = amplitude;
    return signal;
}

TriggerFollower preparedFollower(double rate = kRate, double thresholdDb = -24.0) {
    TriggerFollower f;
    f.prepare(rate);
    f.setThreshold(thresholdDb);
    return f;
}

TEST(TriggerFollowerTest, ConstantsFollowTheSampleRate) {
    TriggerFollower f = preparedFollower(44100.0);
    // The hold is 60 ms in frames: 44100 * 0.06 = 2646, and 48000 * 0.06 = 2880 below.
    EXPECT_EQ(f.holdLength, 2646);
    // The coefficients are per-frame decay factors, exp(-1000 / (rate * ms)), with 10 ms for the
    // release and 40 ms for the average. Here the release gives exp(-1000 / 441000), about 0.9977.
    EXPECT_FLOAT_EQ(f.releaseCoef, static_cast<float>(std::exp(-1000.0 / (44100.0 * 10.0))));
    EXPECT_FLOAT_EQ(f.averageCoef, static_cast<float>(std::exp(-1000.0 / (44100.0 * 40.0))));
    // 10^(-24 / 20) = 0.0630957, so the click of 0.1 in the next test lies above the default
    // threshold and the one of 0.05 below it.
    EXPECT_NEAR(f.thresholdGain, 0.0630957, 1e-6);
    EXPECT_EQ(preparedFollower(48000.0).holdLength, 2880);
}

TEST(TriggerFollowerTest, LoneClickAboveTheThresholdCountsAndOneBelowDoesNot) {
    TriggerFollower f = preparedFollower();
    EXPECT_EQ(hits(f, clicks(4800, {1000}, 0.1f)), std::vector<size_t>{1000});
    TriggerFollower quiet = preparedFollower();
    EXPECT_TRUE(hits(quiet, clicks(4800, {1000}, 0.05f)).empty());
}

TEST(TriggerFollowerTest, HoldIgnoresASecondHitWithinSixtyMilliseconds) {
    TriggerFollower f = preparedFollower();
    EXPECT_EQ(hits(f, clicks(9600, {100, 100 + 1440}, 0.5f)), std::vector<size_t>{100}); // 30 ms apart
    TriggerFollower g = preparedFollower();
    EXPECT_EQ(hits(g, clicks(9600, {100, 100 + 3360}, 0.5f)), (std::vector<size_t>{100, 3460})); // 70 ms
    TriggerFollower h = preparedFollower();
    // The hold covers the 2880 frames after the hit: a click on its last frame counts one frame later, on
    // its decaying level.
    TriggerFollower edge = preparedFollower();
    // The input is silent again at frame 2981, so the hit there can come only from state the
    // follower kept from the click at 2980. The next check puts the click itself on 2981 and
    // expects the same frame.
    EXPECT_EQ(hits(edge, clicks(9600, {100, 100 + 2880}, 0.5f)), (std::vector<size_t>{100, 2981}));
    EXPECT_EQ(hits(h, clicks(9600, {100, 100 + 2881}, 0.5f)), (std::vector<size_t>{100, 2981}));
}

// One damaged sample on either channel of the source, then ordinary clicks a while later.
struct DamagedSampleCase {
    const char* name;
    float value;
    bool onRight;
};

// Each case plants one value at frame 1000, where the clicks are silent, so the chosen channel
// receives exactly that value and the other one zero.
class DamagedSampleTest : public testing::TestWithParam<DamagedSampleCase> {};

TEST_P(DamagedSampleTest, LeavesNoTraceInTheFollowerAndLaterHitsStillCount) {
    const DamagedSampleCase& c = GetParam();
    TriggerFollower f = preparedFollower();
    const std::vector<float> later = clicks(48000, {24000, 36000}, 0.5f);
    std::vector<size_t> found;
    for (size_t i = 0; i < later.size(); ++i) {
        const float bad = i == 1000 ? c.value : 0.0f;
        if (f.step(c.onRight ? later[i] : bad + later[i], c.onRight ? bad + later[i] : later[i]))
            found.push_back(i);
        // Checked after each step, and fatal, so a failure names the first frame at which the
        // state went bad. An infinity or NaN that entered a recursive average would otherwise stay
        // there and block later hits.
        ASSERT_TRUE(std::isfinite(f.level) && std::isfinite(f.average)) << "frame " << i;
    }
    // The damaged sample may count as a hit or not, but the two clicks half a second later must.
    found.erase(std::remove(found.begin(), found.end(), size_t{1000}), found.end());
    EXPECT_EQ(found, (std::vector<size_t>{24000, 36000}));
}

constexpr float kInf = std::numeric_limits<float>::infinity();
// Still finite, so a check of the input for infinity or NaN lets it through, yet doubling or
// squaring it overflows a float.
constexpr float kBig = std::numeric_limits<float>::max();
constexpr float kNan = std::numeric_limits<float>::quiet_NaN();
INSTANTIATE_TEST_SUITE_P(Samples, DamagedSampleTest,
                         testing::Values(DamagedSampleCase{"InfinityLeft", kInf, false},
                                         DamagedSampleCase{"InfinityRight", kInf, true},
                                         DamagedSampleCase{"MinusInfinity", -kInf, false},
                                         DamagedSampleCase{"LargestFloat", kBig, false},
                                         DamagedSampleCase{"MinusLargestFloat", -kBig, true},
                                         DamagedSampleCase{"NanLeft", kNan, false},
                                         DamagedSampleCase{"NanRight", kNan, true}),
                         [](const testing::TestParamInfo<DamagedSampleCase>& info) {
                             // GoogleTest builds the test name from this string, so it must be
                             // unique and hold only letters, digits and underscores.
                             return info.param.name;
                         });

class SteadySineTest : public testing::TestWithParam<double> {};

// Two seconds are more than thirty holds, so the hold alone cannot explain a single hit: the
// follower must also refuse to fire again on a level that stays up. At 20 Hz the rectified peaks
// are 25 ms apart, which makes the level ripple most.
TEST_P(SteadySineTest, TriggersOnceAtItsFirstPeak) {
    const double hz = GetParam();
    std::vector<float> sine(static_cast<size_t>(kRate * 2.0));
    for (size_t i = 0; i < sine.size(); ++i)
        sine[i] =
            static_cast<float>(0.5 * std::sin(2.0 * std::numbers::pi * hz * static_cast<double>(i) / kRate));
    TriggerFollower f = preparedFollower();
    const std::vector<size_t> found = hits(f, sine);
    ASSERT_EQ(found.size(), 1u);
    // A quarter period plus one frame: 601 frames at 20 Hz, 13 at 1000 Hz.
    EXPECT_LE(static_cast<double>(found[0]), kRate / hz / 4.0 + 1.0); // on the way up to the first peak
}

INSTANTIATE_TEST_SUITE_P(Frequencies, SteadySineTest, testing::Values(20.0, 55.0, 100.0, 440.0, 1000.0));

// ---- Inside the engine.

class EngineTriggerTest : public testing::Test {
protected:
    std::unique_ptr<EngineRig> rig = std::make_unique<EngineRig>();
    void SetUp() override {
        // With smoothing at 0 the tests can name the exact frame at which the output changes. The
        // value is set before the reset, so a test begins with a freshly reset engine that already
        // has it.
        rig->set(kSmooth, 0);
        rig->engine.reset();
    }
};

TEST_F(EngineTriggerTest, EachSidechainHitStartsOneRoundThatIgnoresTheSong) {
    rig->set(kTrigger, 2);
    rig->shape(0, stepsText("0 1 1"));
    // The song runs from a position unrelated to the hits, while the frames expected below count
    // from the hits alone.
    rig->play(1.37);
    const Stereo in = Stereo::constant(40000, 0.5f);
    // The second click comes 1440 frames after the first, inside the hold of 2880. The third falls
    // at 19500 of the round's 24000 frames, so it has to cut a running round short.
    const std::vector<float> side = clicks(40000, {500, 500 + 1440, 20000}, 0.5f);
    const Stereo sidechain{side, side};
    const Stereo out = rig->run(in, 128, &sidechain);
    // Unity gain until the first hit; the 30 ms hit is held off; a third of the round of 24000 frames later
    // the shape opens; the hit at 20000 starts the round again.
    EXPECT_EQ(firstChange(in, out), 500);
    // A third of 24000 is 8000 frames; the rise is expected 4 frames after that step boundary.
    EXPECT_EQ(firstRise(out, 500), 500 + 8004);
    // The search starts at 10000, after the closed first step, where input and output agree again
    // until the restart closes the shape.
    EXPECT_EQ(firstChange(in, out, 10000), 20000);
}

TEST_F(EngineTriggerTest, FinishedRoundHoldsItsLastValueUntilTheNextHit) {
    rig->set(kTrigger, 2);
    rig->shape(0, stepsText("1 1 0"));
    const Stereo in = Stereo::constant(60000, 0.5f);
    const std::vector<float> side = clicks(60000, {1000}, 0.5f);
    const Stereo sidechain{side, side};
    const Stereo out = rig->run(in, 256, &sidechain);
    // The third step begins two thirds into the round, at 16000 frames; the first change is
    // expected 3 frames ahead of it.
    EXPECT_EQ(firstChange(in, out), 1000 + 15997);
    // The round ends at frame 25000, so this sample lies 1000 frames past it and must still have
    // the last step's zero.
    EXPECT_EQ(out.left[1000 + 24000 + 1000], 0.0f);
    EXPECT_EQ(out.left.back(), 0.0f);
    EXPECT_FALSE(rig->engine.roundRunning());
    EXPECT_TRUE(rig->engine.hitSeen());
    // The phase stays on the round's last frame, 23999 / 24000, instead of wrapping to 0, whereas
    // the playhead reports -1 once nothing moves.
    EXPECT_NEAR(rig->engine.roundPhase(), 1.0 - 1.0 / 24000.0, 1e-12);
    EXPECT_EQ(rig->engine.playheadPhase(), -1.0);
}

TEST_F(EngineTriggerTest, SteadySineOnTheInputStartsOneRoundOnly) {
    rig->set(kTrigger, 1);
    const size_t frames = 48000 * 3;
    Stereo in{std::vector<float>(frames), std::vector<float>(frames)};
    for (size_t i = 0; i < frames; ++i)
        in.left[i] = in.right[i] =
            static_cast<float>(0.5 * std::sin(2.0 * std::numbers::pi * 100.0 * i / kRate));
    // The first window covers the one round of 0.5 s; every later window is shorter than a round, so a hit
    // in it would leave the round running at its end.
    const size_t window = 19200;
    // The engine keeps its state between runs, so the slices act as one continuous signal. The
    // remaining 115200 frames make exactly six windows of 19200, which leaves no part unchecked.
    rig->run(in.slice(0, 28800), 256);
    EXPECT_TRUE(rig->engine.hitSeen());
    for (size_t start = 28800; start + window <= frames; start += window) {
        rig->run(in.slice(start, window), 256);
        EXPECT_FALSE(rig->engine.roundRunning()) << "a hit in the window from " << start;
    }
}

TEST_F(EngineTriggerTest, SidechainWithoutASidechainBusNeverTriggers) {
    rig->set(kTrigger, 2);
    // A shape of one zero step would silence the clicks on any hit, so an unchanged output proves
    // that the input did not stand in for the missing bus.
    rig->shape(0, stepsText("0"));
    const Stereo in{clicks(20000, {100, 5000, 10000}, 0.9f), clicks(20000, {100, 5000, 10000}, 0.9f)};
    const Stereo out = rig->run(in, 256);
    EXPECT_EQ(firstChange(in, out), -1);
    EXPECT_FALSE(rig->engine.hitSeen());
    EXPECT_EQ(rig->engine.playheadPhase(), -1.0);
}

TEST_F(EngineTriggerTest, InfiniteSidechainSampleDoesNotStopLaterHits) {
    rig->set(kTrigger, 2);
    rig->shape(0, stepsText("0 1 1"));
    const Stereo in = Stereo::constant(72000, 0.5f);
    std::vector<float> side = clicks(72000, {48000}, 0.5f);
    side[500] = std::numeric_limits<float>::infinity();
    const Stereo sidechain{side, side};
    const Stereo out = rig->run(in, 256, &sidechain);
    // Whatever the damaged sample started has run its round by frame 48000, where the click starts one.
    EXPECT_EQ(out.left[47999], 0.5f);
    // A round started at frame 500 would end by 24500 on an open step, so the only change left to
    // find after 47000 is the click's own.
    EXPECT_EQ(firstChange(in, out, 47000), 48000);
}

TEST_F(EngineTriggerTest, InputHitRestartsTheRoundFromZero) {
    rig->set(kTrigger, 1);
    const Stereo in{clicks(2000, {700}, 0.5f), clicks(2000, {700}, 0.5f)};
    // The whole signal is one block, so the hit at 700 falls inside it and the round must start
    // there, not at the block's edge.
    rig->run(in, 2000);
    EXPECT_TRUE(rig->engine.roundRunning());
    // The 1300 frames from 700 to 1999 have been played, so the playhead stands at 1300 / 24000,
    // the phase of the next frame.
    EXPECT_NEAR(rig->engine.playheadPhase(), 1300.0 / 24000.0, 1e-12);
}

TEST_F(EngineTriggerTest, ResetForgetsHits) {
    rig->set(kTrigger, 1);
    const Stereo in{clicks(2000, {700}, 0.5f), clicks(2000, {700}, 0.5f)};
    // 500 is the block size, not a length: all 2000 frames run and the click at 700 is heard. Only
    // 1300 frames follow it, so without the reset both the round and the hold of 2880 would still
    // be running.
    rig->run(in, 500);
    rig->engine.reset();
    EXPECT_FALSE(rig->engine.hitSeen());
    EXPECT_FALSE(rig->engine.roundRunning());
    EXPECT_EQ(rig->engine.roundPhase(), 0.0);
    EXPECT_EQ(rig->trigger.level, 0.0f);
    EXPECT_EQ(rig->trigger.hold, 0);
}

} // namespace
} // namespace orv::test
