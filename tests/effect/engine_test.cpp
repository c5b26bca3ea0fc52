// The engine against closed forms: round lengths, the phase from the song position, swing, the one-poles,
// depth, mix, delta and pattern switching, all sample-exact where the rules fix a frame.
#include "effect/engine.h"

#include "engine_rig.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

namespace orv::test {
namespace {

// A power of two, so its product with a gain is exact in float and the tests can compare with
// EXPECT_EQ.
constexpr float kIn = 0.5f;
// Entries 683..1364 of a three-step table hold its second step.
constexpr double kSecondOfThree = 683.0 / 2048.0;

// GoogleTest builds a new fixture for each test, so parameters, transport and engine state do not
// carry over.
class EngineTest : public testing::Test {
protected:
    std::unique_ptr<EngineRig> rig = std::make_unique<EngineRig>();

    // Fast one-poles and full depth, so the first frame that reads a 0 shows at once.
    void sharp() {
        rig->set(kSmooth, 0);
        // Comes after the settings, because reset() takes up parameters as they stand, as the last
        // test checks for the pattern.
        rig->engine.reset();
    }
};

// ---- Round lengths.

struct RoundCase {
    // Becomes part of the test's name, so it must be unique in its suite and made of letters,
    // digits and underscores.
    const char* name;
    int rate;
    int timing;
    double speed;
    bool playing;
    // Whole numbers in the cases below, which lets the test add the round length to a frame index
    // in the second round.
    double roundFrames; // at 120 BPM and 48 kHz
};

// WithParamInterface adds the parameter alone; TestWithParam would bring in a second testing::Test
// base beside that of EngineTest.
class RoundLengthTest : public EngineTest, public testing::WithParamInterface<RoundCase> {};

// With levels 1 0 1 the output equals the input up to the second step, so the first changed frame
// measures the round's length. Measuring again in the second round shows that the wrap loses no
// frame.
TEST_P(RoundLengthTest, SecondStepStartsWhereTheRoundSaysInEveryRound) {
    const RoundCase& c = GetParam();
    rig->shape(0, stepsText("1 0 1"));
    rig->set(kRate, c.rate);
    rig->set(kTiming, c.timing);
    rig->set(kSpeed, c.speed);
    sharp();
    if (c.playing)
        rig->play(c.timing == 3 ? 0.37 : 0.0); // Free ignores the song position
    const auto total = static_cast<size_t>(c.roundFrames * 2.0);
    const Stereo in = Stereo::constant(total, kIn);
    const Stereo out = rig->run(in, 100);

    // The first whole frame at or past entry 683: a round of 24000 frames gives 8003.9, so frame
    // 8004.
    const long first = static_cast<long>(std::ceil(c.roundFrames * kSecondOfThree));
    EXPECT_EQ(firstChange(in, out), first);
    // Well before the round ends the gain is back at exactly 1.
    const auto settled = static_cast<size_t>(c.roundFrames * 0.9);
    // Exact equality relies on the gain landing on 1. Even in the shortest round, 4500 frames, the
    // dip ends near frame 3000 and this looks at 4050, about 22 time constants later.
    EXPECT_EQ(out.left[settled], kIn);
    // The search starts after the first dip has recovered, so it finds the second one: 24000 +
    // 8004 for the quarter.
    EXPECT_EQ(firstChange(in, out, settled), static_cast<long>(c.roundFrames) + first);
}

// Free timing takes its length from the speed alone: rate 0 and rate 4 both give 24000 frames at 2
// Hz, and 0.05 Hz gives 960000.
INSTANTIATE_TEST_SUITE_P(Rates, RoundLengthTest,
                         testing::Values(RoundCase{"Quarter", 4, 0, 1.0, true, 24000.0},
                                         RoundCase{"QuarterTriplet", 4, 1, 1.0, true, 16000.0},
                                         RoundCase{"QuarterDotted", 4, 2, 1.0, true, 36000.0},
                                         RoundCase{"FourBars", 0, 0, 1.0, true, 384000.0},
                                         RoundCase{"Half", 3, 0, 1.0, true, 48000.0},
                                         RoundCase{"ThirtySecondDotted", 7, 2, 1.0, true, 4500.0},
                                         RoundCase{"FreeTwoHertzStopped", 4, 3, 2.0, false, 24000.0},
                                         RoundCase{"FreeTwoHertzPlaying", 0, 3, 2.0, true, 24000.0},
                                         RoundCase{"FreeMinimumSpeed", 4, 3, 0.05, false, 960000.0}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(EngineTest, RoundFollowsTheHostTempo) {
    rig->shape(0, stepsText("1 0 1"));
    sharp();
    rig->tempo = 90.0; // a quarter lasts 32000 frames
    rig->play(0.0);
    const Stereo in = Stereo::constant(40000, kIn);
    const Stereo out = rig->run(in, 256);
    // 32000 × 683 / 2048 is 10671.9, so the dip is due at frame 10672; at 120 BPM it would come at
    // 8004.
    EXPECT_EQ(firstChange(in, out), static_cast<long>(std::ceil(32000.0 * kSecondOfThree)));
}

// ---- Phase from the song position.

struct SongCase {
    const char* name;
    int rate;
    int timing;
    double songBeats;
    double phase;       // expected at the call's first frame
    double roundFrames; // at 120 BPM and 48 kHz
};

class SongPhaseTest : public EngineTest, public testing::WithParamInterface<SongCase> {};

TEST_P(SongPhaseTest, PlayheadIsTheSongPositionInTheRoundPlusTheCallsFrames) {
    const SongCase& c = GetParam();
    rig->set(kRate, c.rate);
    rig->set(kTiming, c.timing);
    rig->play(c.songBeats);
    // A single call of three frames: the phase is taken from the song once and then advanced by
    // three steps. The tolerance allows for the rounding of these sums.
    rig->run(3, 3);
    EXPECT_NEAR(rig->engine.playheadPhase(), c.phase + 3.0 / c.roundFrames, 1e-12);
}

// The phase is the fraction of song beats over round beats. A triplet quarter lasts 2/3 beat, so
// beat 1 is 1.5 rounds in and gives 0.5; a dotted half lasts 3 beats, so 7.3 gives 0.433; -0.3 in
// a quarter gives 0.7.
INSTANTIATE_TEST_SUITE_P(
    Positions, SongPhaseTest,
    testing::Values(SongCase{"QuarterAtTenAndAQuarter", 4, 0, 10.25, 0.25, 24000.0},
                    SongCase{"TripletQuarterAtOne", 4, 1, 1.0, 0.5, 16000.0},
                    SongCase{"DottedHalfAtSevenPointThree", 3, 2, 7.3, 7.3 / 3.0 - 2.0, 72000.0},
                    SongCase{"OneBarAtNine", 2, 0, 9.0, 0.25, 96000.0},
                    SongCase{"QuarterInThePreRoll", 4, 0, -0.3, 0.7, 24000.0},
                    SongCase{"EighthTripletAtAwkward", 5, 1, 5.123, 5.123 * 3.0 - 15.0, 8000.0}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(EngineTest, PhaseFollowsJumpsInTheTimeline) {
    rig->play(10.25);
    rig->run(100, 100);
    rig->play(3.5);
    rig->run(1, 1);
    // Carrying on from the old place would give about 0.254 instead. The expected step relies on
    // the default rate being a quarter.
    EXPECT_NEAR(rig->engine.playheadPhase(), 0.5 + 1.0 / 24000.0, 1e-12);
}

TEST_F(EngineTest, PlayheadIsMinusOneWhileStoppedAndFollowsTheRoundInFree) {
    rig->run(100, 100);
    EXPECT_EQ(rig->engine.playheadPhase(), -1.0);
    rig->set(kTiming, 3);
    rig->set(kSpeed, 2.0);
    rig->run(6000, 128);
    // 6000 of 24000 frames. The 100 stopped frames before must not have moved the phase, or this
    // would be larger.
    EXPECT_NEAR(rig->engine.playheadPhase(), 0.25, 1e-12);
}

// ---- Depth, mix and delta (after the one-poles have landed on their targets).

struct LevelCase {
    const char* name;
    const char* levels;
    double depth;
    double mix;
    double delta;
    float gain; // output / input
};

class OutputLevelTest : public EngineTest, public testing::WithParamInterface<LevelCase> {};

// The levels are single steps, so the gain does not depend on where in the round the last frame
// falls.
TEST_P(OutputLevelTest, SettledOutputIsTheInputTimesTheExpectedGain) {
    const LevelCase& c = GetParam();
    rig->shape(0, stepsText(c.levels));
    rig->set(kDepth, c.depth);
    rig->set(kMix, c.mix);
    rig->set(kDelta, c.delta);
    rig->play(0.0);
    // Without a reset, depth, mix and delta glide from their earlier values; 20000 frames are
    // about 20 of their 20 ms time constants, enough to land exactly.
    const Stereo out = rig->run(20000, 512);
    EXPECT_EQ(out.left.back(), kIn * c.gain);
    EXPECT_EQ(out.right.back(), kIn * c.gain);
}

// The shape gain is g = 1 - (1 - level) × depth, and the output gain is (g - 1) × mix, plus 1 when
// delta is off. Level 0.25 at half mix with delta on gives -0.75 × 0.5 = -0.375. The values are
// exact in binary, so no tolerance is needed.
INSTANTIATE_TEST_SUITE_P(Settings, OutputLevelTest,
                         testing::Values(LevelCase{"DepthZero", "0", 0, 100, 0, 1.0f},
                                         LevelCase{"DepthHalfTableZero", "0", 50, 100, 0, 0.5f},
                                         LevelCase{"FullDepthQuarter", "0.25", 100, 100, 0, 0.25f},
                                         LevelCase{"MixZero", "0", 100, 0, 0, 1.0f},
                                         LevelCase{"MixHalf", "0", 100, 50, 0, 0.5f},
                                         LevelCase{"DeltaFullMix", "0.25", 100, 100, 1, -0.75f},
                                         LevelCase{"DeltaHalfMix", "0.25", 100, 50, 1, -0.375f},
                                         LevelCase{"DeltaDepthHalf", "0", 50, 100, 1, -0.5f}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(EngineTest, StoppedHostPassesTheInputOnceTheGainHasSettled) {
    rig->shape(0, stepsText("0"));
    sharp();
    rig->play(0.0);
    Stereo out = rig->run(2000, 256);
    EXPECT_EQ(out.left.back(), 0.0f);
    rig->playing = false;
    out = rig->run(2000, 256);
    // The gain leaves 0 through the one-pole, so the first stopped frame is still quieter than the
    // input; at the end it must be equal to it.
    EXPECT_LT(out.left.front(), kIn);
    EXPECT_EQ(out.left.back(), kIn);
}

// ---- Swing.

struct SwingCase {
    const char* name;
    const char* levels;
    double swing;
    double dipStart; // round fractions where the first level-0 step starts and ends
    double dipEnd;   // negative: the level never comes back
};

class SwingTest : public EngineTest, public testing::WithParamInterface<SwingCase> {};

// Looks for the start of the dip as the first changed frame and for its end as the first rise
// after that, since the gain can only fall or stay while the level is 0.
TEST_P(SwingTest, FirstStepOfEachPairIsStretched) {
    const SwingCase& c = GetParam();
    rig->shape(0, stepsText(c.levels));
    rig->set(kSwing, c.swing);
    rig->set(kTiming, 3);
    rig->set(kSpeed, 1.7); // an awkward round of 28235.29 frames
    sharp();
    const double round = 48000.0 / 1.7;
    // Cut to 28235 frames, just short of one round, so a second round cannot add a dip or a rise.
    const Stereo in = Stereo::constant(static_cast<size_t>(round), kIn);
    const Stereo out = rig->run(in, 333);
    const long start = firstChange(in, out);
    // At swing 100 with eight steps, 0.1875 × 28235.29 is 5294.1, so the dip starts at frame 5295;
    // its end at 0.25 falls on frame 7059.
    EXPECT_EQ(start, static_cast<long>(std::ceil(c.dipStart * round)));
    const long end = c.dipEnd < 0.0 ? -1 : static_cast<long>(std::ceil(c.dipEnd * round));
    EXPECT_EQ(firstRise(out, static_cast<size_t>(start)), end);
}

// The first step takes 0.5 + 0.25 × swing / 100 of its pair: 0.75 at 100 and 0.6 at 40. The pair's
// own borders stay put, so with four steps the second pair starts at 0.5 and its first step lasts
// 0.375 of the round.
INSTANTIATE_TEST_SUITE_P(
    Amounts, SwingTest,
    testing::Values(SwingCase{"NoneEightSteps", "1 0 1 0 1 0 1 0", 0, 0.125, 0.25},
                    // Swing 100: step 0 sounds for 0.1875 of the round, step 1 for 0.0625.
                    SwingCase{"FullEightSteps", "1 0 1 0 1 0 1 0", 100, 0.1875, 0.25},
                    SwingCase{"FullEightStepsSecondPair", "1 1 1 0 1 1 1 1", 100, 0.4375, 0.5},
                    SwingCase{"FortySixteenSteps", "1 0 1 0 1 0 1 0 1 0 1 0 1 0 1 0", 40, 0.6 * 0.125, 0.125},
                    SwingCase{"FullFourSteps", "1 1 0 1", 100, 0.5, 0.5 + 0.375},
                    // One step: nothing to swing.
                    SwingCase{"OneStep", "0", 100, 0.0, -1.0}),
    [](const auto& info) { return std::string(info.param.name); });

// ---- One-pole time constants: 1 - exp(-1000 / (rate × ms)).

struct SmoothCase {
    const char* name;
    double rate;
    double smooth;
    // The time constant expected from `smooth`, written out separately so the mapping is tested as
    // well.
    double ms;
};

class SmoothingTest : public testing::TestWithParam<SmoothCase> {};

TEST_P(SmoothingTest, ShapeGainFollowsTheOnePoleFromTheFirstZeroEntry) {
    const SmoothCase& c = GetParam();
    // Built here instead of coming from EngineTest, because the sample rate goes in through the
    // constructor.
    EngineRig rig(c.rate);
    rig.shape(0, stepsText("1 0 1"));
    rig.set(kSmooth, c.smooth);
    rig.set(kTiming, 3);
    rig.set(kSpeed, 2.0);
    rig.engine.reset();
    const Stereo in = Stereo::constant(static_cast<size_t>(c.rate * 0.5), kIn);
    const Stereo out = rig.run(in, 64);
    const long dip = firstChange(in, out);
    // An assertion, because the frames checked below are indexed from the dip, which would be -1
    // if none was found.
    ASSERT_EQ(dip, static_cast<long>(std::ceil(c.rate * 0.5 * kSecondOfThree)));
    const double keep = std::exp(-1000.0 / (c.rate * c.ms));
    for (int n : {0, 1, 7, 100, 300}) {
        // The gain is updated before it is applied, so frame n after the step has already had n +
        // 1 updates. Even 300 frames on, the table is still in its zero step.
        const double expected = kIn * std::pow(keep, n + 1);
        EXPECT_NEAR(out.left[dip + n], expected, 2e-5 * kIn) << "frame " << n << " after the step";
    }
}

// The same 1 ms at 48 and 96 kHz is 48 and 96 frames, so a constant counted in frames instead of
// time would fail.
INSTANTIATE_TEST_SUITE_P(TimeConstants, SmoothingTest,
                         testing::Values(SmoothCase{"Zero48k", 48000.0, 0.0, 1.0},
                                         SmoothCase{"Full48k", 48000.0, 100.0, 60.0},
                                         SmoothCase{"Half48k", 48000.0, 50.0, 30.5},
                                         SmoothCase{"Awkward44k", 44100.0, 37.0, 0.37 * 59.0 + 1.0},
                                         SmoothCase{"Zero96k", 96000.0, 0.0, 1.0}),
                         [](const auto& info) { return std::string(info.param.name); });

// The shape level is 0 throughout, which leaves depth or mix as the one thing moving in the
// output.
TEST_F(EngineTest, DepthAndMixGlideWithTwentyMilliseconds) {
    rig->shape(0, stepsText("0"));
    rig->set(kTiming, 3);
    rig->engine.reset();
    rig->run(10000, 500); // the shape gain has landed on 0
    const double keep = std::exp(-1000.0 / (48000.0 * 20.0));

    rig->set(kDepth, 0); // g = 1 - depthNow
    Stereo out = rig->run(1200, 300);
    for (int n : {0, 1, 99, 1000})
        EXPECT_NEAR(out.left[n], kIn * (1.0 - std::pow(keep, n + 1)), 1e-5) << n;

    // Fifty time constants after each change, so depth has landed back on 1 before mix starts to
    // move; otherwise two glides would overlap in the output.
    rig->run(48000, 1000);
    rig->set(kDepth, 100);
    rig->run(48000, 1000);
    rig->set(kMix, 0); // y = x (1 - mixNow)
    out = rig->run(1200, 300);
    for (int n : {0, 1, 99, 1000})
        EXPECT_NEAR(out.left[n], kIn * (1.0 - std::pow(keep, n + 1)), 1e-5) << n;
}

// A plain step from 0.99995 would stop at about 0.99995005; being this near must count as arrived.
// Comparisons with exactly 1, as in the mix stage, depend on that landing. 20 ms at 48 kHz is 960
// frames, hence the 1/960.
TEST_F(EngineTest, OnePolesLandExactlyOnTheirTargets) {
    EXPECT_EQ(approach(0.99995f, 1.0f, 0.001f), 1.0f);
    EXPECT_EQ(approach(0.5f, 1.0f, 0.5f), 0.75f);
    EXPECT_EQ(approach(1.0f, 1.0f, 0.3f), 1.0f);
    EXPECT_FLOAT_EQ(onePoleCoefficient(48000.0, 20.0), static_cast<float>(1.0 - std::exp(-1.0 / 960.0)));
}

// ---- Pattern switching.

// 87.890625 BPM at 48 kHz is exactly 2^-15 beats per frame, so bar lines fall on exact frames.
constexpr double kExactTempo = 87.890625;

class SwitchTest : public EngineTest {
protected:
    // Pattern 0 passes the input and pattern 1 silences it, both at one level for the whole round,
    // so the first changed frame is the frame of the switch whatever the phase.
    void SetUp() override {
        rig->shape(0, stepsText("1"));
        rig->shape(1, stepsText("0"));
        sharp();
    }
};

TEST_F(SwitchTest, NowSwitchesAtTheFirstFrameOfTheNextCall) {
    // The other tests here leave this setting alone and rely on its default, which waits for the
    // next bar.
    rig->set(kSwitch, 0);
    // Starts and ends within a bar, so a bar line cannot be what causes the switch at frame 0.
    rig->play(1.3);
    const Stereo before = rig->run(1000, 100);
    EXPECT_EQ(firstChange(Stereo::constant(1000, kIn), before), -1);
    rig->set(kPattern, 1);
    const Stereo in = Stereo::constant(500, kIn);
    const Stereo after = rig->run(in, 100);
    EXPECT_EQ(firstChange(in, after), 0);
    EXPECT_EQ(rig->engine.heardPattern(), 1u);
}

TEST_F(SwitchTest, NextBarWaitsForABarLineOnACallBoundary) {
    // 256-frame calls at 48 kHz and 120 BPM: a bar is 96000 frames, 375 calls, so every bar line falls
    // exactly between two calls.
    rig->play(0.0);
    const Stereo in = Stereo::constant(25600, kIn);
    EXPECT_EQ(firstChange(in, rig->run(in, 256)), -1);
    rig->set(kPattern, 1);
    const Stereo rest = Stereo::constant(96000 - 25600 + 4000, kIn);
    // At the line the song position is 96000 × 120 / (60 × 48000) = 4 exactly, so the switch is
    // due on the first frame of a call, 70400 frames into this run.
    EXPECT_EQ(firstChange(rest, rig->run(rest, 256)), 96000 - 25600);
}

TEST_F(SwitchTest, NextBarSwitchesAtABarLineInsideACall) {
    // The bar line lies at frame 131072, inside a 300-frame call.
    rig->tempo = kExactTempo;
    rig->play(0.0);
    rig->run(3000, 300);
    rig->set(kPattern, 1);
    const Stereo rest = Stereo::constant(131072 - 3000 + 3000, kIn);
    // Calls start at multiples of 300, so frame 131072 is 272 frames into its call; checking for a
    // new bar once per call would miss the exact frame.
    EXPECT_EQ(firstChange(rest, rig->run(rest, 300)), 131072 - 3000);
}

TEST_F(SwitchTest, NextBarCountsBarsOfTheTimeSignature) {
    rig->tempo = kExactTempo;
    rig->numerator = 6;
    rig->denominator = 8; // three beats: 98304 frames, 384 calls of 256
    rig->play(0.0);
    rig->run(2560, 256);
    rig->set(kPattern, 1);
    const Stereo rest = Stereo::constant(98304, kIn);
    // The run ends at frame 100864, before a four-beat bar would be over at 131072, so ignoring
    // the time signature would find no switch.
    EXPECT_EQ(firstChange(rest, rig->run(rest, 256)), 98304 - 2560);
}

TEST_F(SwitchTest, NextBarRequestedBeforeTheFirstCallWaitsForTheNextBarLine) {
    rig->tempo = kExactTempo;
    // The reset in SetUp took pattern 0, so this change is pending when playback starts. The first
    // playing frame has no earlier bar to compare with, and landing inside a bar must not count as
    // entering a new one.
    rig->set(kPattern, 1);
    rig->play(1.0); // three beats before the bar line
    const Stereo in = Stereo::constant(100000, kIn);
    EXPECT_EQ(firstChange(in, rig->run(in, 256)), 3 * 32768);
}

TEST_F(SwitchTest, NextBarWaitsForTheHostWhileStoppedAndStraight) {
    rig->set(kPattern, 1);
    // Stopped with straight timing, neither bars nor the round move, so the change must stay
    // pending however long this runs.
    rig->run(100000, 512);
    EXPECT_EQ(rig->engine.heardPattern(), 0u);
    rig->tempo = kExactTempo;
    rig->play(2.0);
    const Stereo in = Stereo::constant(70000, kIn);
    // From beat 2 the next bar line is two beats away, at 32768 frames per beat.
    EXPECT_EQ(firstChange(in, rig->run(in, 500)), 2 * 32768);
}

TEST_F(SwitchTest, NextBarWhileStoppedInFreeSwitchesAtTheRoundsEnd) {
    rig->set(kTiming, 3);
    rig->set(kSpeed, 1.7); // 28235.29 frames: the last frame of the first round is 28235
    rig->run(1000, 100);
    rig->set(kPattern, 1);
    const Stereo in = Stereo::constant(30000, kIn);
    // The switch belongs to the round's last frame, not the first of the next: at frame 28235 one
    // more step takes the phase past 1. The 1000 frames already run are subtracted.
    EXPECT_EQ(firstChange(in, rig->run(in, 100)), 28235 - 1000);
}

// A change asked for in the middle of a bar, then a discontinuity in the timeline: a jump, a loop back, or a
// stop and a restart somewhere else. Bars are 4 beats, 131072 frames at the exact tempo.
struct JumpCase {
    const char* name;
    double from;       // where playback runs before the change is asked for
    bool stopFirst;    // the host stops before it moves on
    double to;         // where the timeline continues
    long switchFrames; // frames after the discontinuity to the switch
};

// Inherits the two flat patterns and the fast one-pole from SwitchTest, whose SetUp runs before
// the test body.
class NextBarJumpTest : public SwitchTest, public testing::WithParamInterface<JumpCase> {};

TEST_P(NextBarJumpTest, PendingSwitchWaitsForTheNextBarLineAfterTheDiscontinuity) {
    const JumpCase& c = GetParam();
    rig->tempo = kExactTempo;
    rig->play(c.from);
    rig->run(3000, 256);
    rig->set(kPattern, 1);
    // Runs on with the change pending. The two runs cover 6000 frames, under 0.19 beats, so none
    // of the starting points reaches a bar line before the discontinuity.
    rig->run(3000, 256);
    if (c.stopFirst) {
        rig->playing = false;
        rig->run(5000, 256);
    }
    ASSERT_EQ(rig->engine.heardPattern(), 0u);
    rig->play(c.to);
    // Longer than a whole bar of 131072 frames, so a switch that comes a bar late is still found
    // and reported with its frame.
    const Stereo in = Stereo::constant(140000, kIn);
    EXPECT_EQ(firstChange(in, rig->run(in, 256)), c.switchFrames);
}

INSTANTIATE_TEST_SUITE_P(Discontinuities, NextBarJumpTest,
                         testing::Values(JumpCase{"JumpForwardIntoTheNextBar", 1.0, false, 5.0, 3 * 32768},
                                         JumpCase{"JumpForwardSeveralBars", 1.0, false, 13.5,
                                                  2 * 32768 + 16384},
                                         JumpCase{"LoopBackIntoTheBarBefore", 6.0, false, 1.0, 3 * 32768},
                                         JumpCase{"LoopBackWithinTheSameBar", 2.5, false, 1.0, 3 * 32768},
                                         JumpCase{"RestartInAnotherBar", 1.0, true, 9.25, 2 * 32768 + 24576},
                                         JumpCase{"LoopBackOntoABarLine", 6.0, false, 4.0, 0},
                                         JumpCase{"RestartOnABarLine", 1.0, true, 8.0, 0}),
                         [](const testing::TestParamInfo<JumpCase>& info) { return info.param.name; });

// No frame is processed, so the pattern can only have come from reset(), which does not wait for a
// bar line.
TEST_F(SwitchTest, ResetTakesThePatternParameterAsIs) {
    rig->set(kPattern, 1);
    rig->engine.reset();
    EXPECT_EQ(rig->engine.heardPattern(), 1u);
}

} // namespace
} // namespace orv::test
