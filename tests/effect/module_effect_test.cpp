// The effect through the built module, driven like a host: parameter events, transport, sidechain bus, state.
#include "effect/tovrin_params.h"
#include "support/module_effect_fixture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

namespace zel::test {
namespace {

// The product's parameter ids, as a host learns them from the params extension.
using orv::kDelta;
using orv::kDepth;
using orv::kMix;
using orv::kPattern;
using orv::kRate;
using orv::kSmooth;
using orv::kSpeed;
using orv::kSwing;
using orv::kSwitch;
using orv::kThreshold;
using orv::kTiming;
using orv::kTrigger;

// A half is exact in binary, and so is its product with the levels used below (0.5 × -0.75 =
// -0.375), so outputs can be compared for equality with no tolerance.
constexpr float kIn = 0.5f;

// Compares both channels bit for bit and gives the first frame where either differs, or -1 when
// none does. The result counts from the start of the buffer even when the search starts at a later
// frame. The output must be at least as long as the input.
long firstChange(const StereoBuffer& in, const StereoBuffer& out, size_t from = 0) {
    for (size_t i = from; i < in.frames(); ++i)
        if (out.left[i] != in.left[i] || out.right[i] != in.right[i])
            return static_cast<long>(i);
    return -1;
}

class EffectModuleTest : public ModuleEffectFixture {};

// The right channel is the left one inverted and halved, so swapped or summed channels would show
// up as a change. 333 does not divide 4096, so the block edges fall at uneven places in the
// signal.
TEST_F(EffectModuleTest, FreshInstanceWithTheHostStoppedPassesTheInputThrough) {
    StereoBuffer in = StereoBuffer::constant(4096, 0.0f);
    for (size_t i = 0; i < in.frames(); ++i) {
        in.left[i] = std::sin(0.01f * static_cast<float>(i));
        in.right[i] = -0.5f * in.left[i];
    }
    EXPECT_EQ(firstChange(in, host->run(in, 333)), -1);
}

// Rate is first set to 2, so the 4 read back must come from the 3.6 event, rounded to the nearest
// step, and not from a value that was already there.
TEST_F(EffectModuleTest, RateEventOfThreePointSixPlaysQuarterNotes) {
    loadShapes({{0, "steps;0,1,0 1,1,0;1 0 1"}});
    setParams({{kRate, 2}});
    setParams({{kRate, 3.6}, {kSmooth, 0}});
    EXPECT_EQ(host->paramValue(kRate), 4.0);
    EXPECT_EQ(host->paramText(kRate, 4.0), "1/4");
    host->transport.playing = true;
    host->locate(0.0);
    const StereoBuffer in = StereoBuffer::constant(48000, kIn);
    const StereoBuffer out = host->run(in, 512);
    // The second of the three steps is the silent one. It begins a third of the way into the
    // table, and 2048 / 3 = 682.67, so entry 683 is the first one with level 0.
    EXPECT_EQ(firstChange(in, out), 8004);                // 24000 × 683 / 2048, rounded up
    // The search skips the silent step of the first round, which is over by about frame 16000.
    // Frame 21600 lies in the third step, where the level is 1 again, so the next change belongs
    // to the second round.
    EXPECT_EQ(firstChange(in, out, 21600), 24000 + 8004); // the next round
}

// At 24000 frames a beat the bar line is at frame 96000, which is exactly 375 blocks of 256. The
// switch therefore has to happen on the first frame of a block, with no event there to cause it.
TEST_F(EffectModuleTest, NextBarSwitchLandsOnTheBarLineBetweenTwoBlocks) {
    loadShapes({{0, "steps;0,1,0 1,1,0;1"}, {1, "steps;0,1,0 1,1,0;0"}});
    setParams({{kSmooth, 0}});
    host->transport.playing = true;
    host->locate(0.0);
    const StereoBuffer first = StereoBuffer::constant(256 * 150, kIn);
    EXPECT_EQ(firstChange(first, host->run(first, 256)), -1);
    host->queueParam(kPattern, 1, 77); // mid-bar, inside a block
    const StereoBuffer rest = StereoBuffer::constant(96000 - 256 * 150 + 2000, kIn);
    // Frames of this second run count from 38400, so the bar line is at 57600. The 2000 extra
    // frames leave room to see the change after it.
    EXPECT_EQ(firstChange(rest, host->run(rest, 256)), 96000 - 256 * 150);
    EXPECT_EQ(host->paramValue(kPattern), 1.0);
}

// At beat 3.7 the next bar line is 0.3 beats or 7200 frames away, far beyond this block of 256. A
// switch that waited for the bar would leave the whole block unchanged.
TEST_F(EffectModuleTest, NowSwitchLandsOnTheEventsFrame) {
    loadShapes({{0, "steps;0,1,0 1,1,0;1"}, {4, "steps;0,1,0 1,1,0;0"}});
    setParams({{kSmooth, 0}, {kSwitch, 0}});
    host->transport.playing = true;
    host->locate(3.7);
    host->queueParam(kPattern, 4, 100);
    const StereoBuffer in = StereoBuffer::constant(256, kIn);
    EXPECT_EQ(firstChange(in, host->process(in)), 100);
}

// The shape lets a quarter through, so the difference is 0.25 × 0.5 - 0.5 = -0.375. Smoothing
// stays at its default here, which is why just the last frame is compared, once the level has
// settled.
TEST_F(EffectModuleTest, DeltaAtFullMixGivesWhatTheShapeTakesAwayInverted) {
    loadShapes({{0, "steps;0,1,0 1,1,0;0.25"}});
    setParams({{kDelta, 1}, {kMix, 100}, {kDepth, 100}});
    host->transport.playing = true;
    const StereoBuffer out = host->run(StereoBuffer::constant(20000, kIn), 256);
    EXPECT_EQ(out.left.back(), -0.75f * kIn);
    EXPECT_EQ(out.right.back(), -0.75f * kIn);
}

// The hits are on the main input, which must not stand in for the absent bus. The shape is silent
// throughout, so a round started by a hit would mute it; the other frames are zero and could not
// show a change.
TEST_F(EffectModuleTest, SidechainTriggerWithoutASidechainBusNeverTriggers) {
    host->sidechainBus = false;
    loadShapes({{0, "steps;0,1,0 1,1,0;0"}});
    setParams({{kTrigger, 2}, {kSmooth, 0}});
    StereoBuffer in = StereoBuffer::constant(20000, 0.0f);
    for (size_t i : {100u, 5000u, 12000u})
        in.left[i] = in.right[i] = 0.9f;
    EXPECT_EQ(firstChange(in, host->run(in, 256)), -1);
}

// The shape starts with a silent step, so the first muted frame marks the start of a round. The
// main input is steady from frame 0, so a change at 3000 can come just from the single sidechain
// frame.
TEST_F(EffectModuleTest, SidechainHitsStartRoundsOnTheMainInput) {
    loadShapes({{0, "steps;0,1,0 1,1,0;0 1 1"}});
    setParams({{kTrigger, 2}, {kSmooth, 0}});
    StereoBuffer side = StereoBuffer::silence(20000);
    side.left[3000] = 0.5f; // one channel is enough
    const StereoBuffer in = StereoBuffer::constant(20000, kIn);
    EXPECT_EQ(firstChange(in, host->run(in, 256, &side)), 3000);
}

TEST_F(EffectModuleTest, InPlaceProcessingMatchesSeparateBuffers) {
    loadShapes({{0, "steps;0,1,0 1,1,0;0 1 0.5 1"}});
    setParams({{kTrigger, 1}, {kSwing, 30}});
    StereoBuffer in = StereoBuffer::constant(30000, 0.05f);
    for (size_t i = 0; i < in.frames(); i += 7000)
        in.left[i] = 0.8f;
    const StereoBuffer separate = host->run(in, 200);
    // Puts the playing state back to its start. Otherwise the second run would continue from the
    // first one's round, and the two outputs would differ for a reason unrelated to the shared
    // buffers.
    host->plugin()->reset(host->plugin());
    host->inPlace = true;
    const StereoBuffer inPlace = host->run(in, 200);
    EXPECT_EQ(inPlace.left, separate.left);
    EXPECT_EQ(inPlace.right, separate.right);
    // Guards against an empty success: two runs that merely passed the input through would match
    // as well.
    EXPECT_NE(firstChange(in, separate), -1);
}

TEST_F(EffectModuleTest, StateCarriesTheEightShapesAndLoadsOnlyThoseNamed) {
    const std::string defaultShape = "curve;0,0,0.5 1,1,0;1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1";
    loadShapes({{2, "steps;0,1,0 1,1,0;1 0 0.5"}, {9, "steps;0,1,0 1,1,0;0"}, {0, "curve;bad"}});
    const std::optional<std::string> state = host->saveState();
    ASSERT_TRUE(state);
    for (int p = 0; p < 8; ++p) {
        const std::string expected = p == 2 ? "steps;0,1,0 1,1,0;1 0 0.5" : defaultShape;
        // The line breaks on both sides make this match a whole line, so a longer value or a key
        // with the same beginning does not count. Pattern 0 is expected to keep its default, since
        // its text could not be read.
        EXPECT_NE(state->find("\ntext.shape" + std::to_string(p) + "=" + expected + "\n"), std::string::npos)
            << p;
    }
    EXPECT_EQ(state->find("text.shape9"), std::string::npos);
}

// Timing 3 lets the shape play while the host is stopped. With no smoothing the new level 0 must
// already hold on frame 0 of the second run.
TEST_F(EffectModuleTest, LoadedShapeIsHeardFromTheNextBlock) {
    loadShapes({{0, "steps;0,1,0 1,1,0;1"}});
    setParams({{kSmooth, 0}, {kTiming, 3}});
    const StereoBuffer in = StereoBuffer::constant(2000, kIn);
    EXPECT_EQ(firstChange(in, host->run(in, 500)), -1);
    loadShapes({{0, "steps;0,1,0 1,1,0;0"}});
    EXPECT_EQ(firstChange(in, host->run(in, 500)), 0);
}

} // namespace
} // namespace zel::test
