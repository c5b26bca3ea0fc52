// The engine's frame loop is arranged for speed; this plain frame-by-frame reading of the rules must give the
// same output bits over random settings, shapes, transports and block sizes.
#include "effect/engine.h"

#include "engine_rig.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <ostream>
#include <random>

namespace orv::test {
namespace {

// The rules one frame at a time, in their written order. It reads the rig's parameters like the engine does.
struct ReferenceEngine {
    // Keeps references, so the rig must outlive this object; a setting changed on the rig is
    // picked up at the next process().
    ReferenceEngine(const zel::ParamValues& p, const PatternBank& b) : params(p), bank(b) {}

    const zel::ParamValues& params;
    const PatternBank& bank;
    double rate = 48000.0;
    // The pattern now heard. A changed parameter waits in `wanted` until switchPattern takes it
    // over.
    size_t pattern = 0;
    // Position in the round from 0 up to 1, carried from call to call unless the song position
    // sets it anew.
    double phase = 0.0;
    // True while a triggered round advances; it drops at the round's end, and `triggered` stays
    // set.
    bool running = false;
    bool triggered = false;
    // While false, the three fields below are not used as the previous frame's values.
    bool barSeen = false;
    double lastBar = 0.0;
    double lastBeats = 0.0; // the song position and tempo at lastBar's frame
    double lastTempo = 120.0;
    // deltaNow is the share of dry signal left in the output: 1 with delta off, 0 with it on.
    float gain = 1.0f, depthNow = 1.0f, mixNow = 1.0f, deltaNow = 1.0f;
    TriggerFollower follower;

    // Takes depth, mix and delta straight from the parameters, so the first frames do not glide;
    // the shape gain still starts from 1.
    void prepare(double sampleRate) {
        rate = sampleRate;
        follower.prepare(sampleRate);
        pattern = patternIndex(params.paramValue(kPattern));
        depthNow = static_cast<float>(params.paramValue(kDepth) / 100.0);
        mixNow = static_cast<float>(params.paramValue(kMix) / 100.0);
        deltaNow = params.paramValue(kDelta) > 0.5 ? 0.0f : 1.0f;
    }

    // Reads the settings once per call, so they are fixed within a block. In a frame, the trigger
    // comes first, then the pattern switch, the table read, the glides, the output and last the
    // phase, so a frame sounds at the phase it began with.
    void process(const zel::ProcessBlock& b) {
        const auto rateIndex = static_cast<size_t>(params.paramValue(kRate));
        const auto timing = static_cast<int>(params.paramValue(kTiming));
        const auto trigger = static_cast<int>(params.paramValue(kTrigger));
        const bool nextBar = params.paramValue(kSwitch) > 0.5;
        const size_t wanted = patternIndex(params.paramValue(kPattern));
        double beats = kRateBeats[rateIndex];
        // Triplet and dotted lengths: a one-beat round at 120 BPM and 48 kHz is 24000 frames, its
        // triplet 16000 and its dotted form 36000.
        if (timing == 1)
            beats *= 2.0 / 3.0;
        if (timing == 2)
            beats *= 1.5;
        const double seconds =
            timing == 3 ? 1.0 / params.paramValue(kSpeed) : beats * 60.0 / b.transport.tempo;
        // The cap at 1 covers rounds shorter than a frame, so that the single subtraction at the
        // wrap below is enough.
        const double step = std::min(1.0, 1.0 / (seconds * rate));
        // Maps 0..100 to a time constant of 1..60 ms; 50 gives 30.5 ms.
        const float shapeCoef = onePoleCoefficient(rate, params.paramValue(kSmooth) / 100.0 * 59.0 + 1.0);
        const float depthTarget = static_cast<float>(params.paramValue(kDepth) / 100.0);
        const float mixTarget = static_cast<float>(params.paramValue(kMix) / 100.0);
        const float deltaTarget = params.paramValue(kDelta) > 0.5 ? 0.0f : 1.0f;
        const float slowCoef = onePoleCoefficient(rate, 20.0);
        const double swing = params.paramValue(kSwing) / 100.0;
        follower.setThreshold(params.paramValue(kThreshold));
        const bool triggerOn = trigger != 0;
        // The phase is derived from the song position at the start of a call, so a timeline jump
        // needs no handling of its own here. floor rather than truncation keeps the pre-roll in
        // range: -0.3 beats in a one-beat round gives 0.7.
        if (!triggerOn && timing != 3 && b.transport.playing)
            phase = songBeats(b, 0) / beats - std::floor(songBeats(b, 0) / beats);
        const float* source[2] = {trigger == 2 ? b.sidechain[0] : b.input[0],
                                  trigger == 2 ? b.sidechain[1] : b.input[1]};
        for (uint32_t i = 0; i < b.frames; ++i) {
            // The follower steps only in the trigger modes and when there is a source. A hit
            // restarts a round that is still running, and this frame already reads the table's
            // start.
            if (triggerOn && source[0] != nullptr && follower.step(source[0][i], source[1][i])) {
                phase = 0.0;
                running = triggered = true;
            }
            // Must come before the table read, so that the frame on the bar line already hears the
            // new pattern and swings by its step count.
            switchPattern(b, i, wanted, nextBar, step);
            double position = phase * 2048.0;
            // Swing moves the border inside a pair of steps, so a single step is left alone. The
            // map is made per frame because the pattern may change within the block.
            if (swing > 0.0 && bank.stepCount(pattern) >= 2)
                position = SwingMap::make(swing, bank.stepCount(pattern)).tablePosition(phase);
            // Keeps the index inside the table if the position comes out at 2048.
            const int k = std::min(static_cast<int>(position), 2047);
            // With a trigger the shape applies from the first hit on, also after the round has
            // ended, when the held phase goes on reading the same entry.
            const bool acts = triggerOn ? triggered : (timing == 3 || b.transport.playing);
            // When the shape does not act, the target is 1 and still goes through the one-pole, so
            // stopping glides back instead of jumping.
            const float raw = acts ? bank.table(pattern)[k] : 1.0f;
            gain = approach(gain, raw, shapeCoef);
            depthNow = approach(depthNow, depthTarget, slowCoef);
            mixNow = approach(mixNow, mixTarget, slowCoef);
            deltaNow = approach(deltaNow, deltaTarget, slowCoef);
            // Depth scales the distance from unity: a gain of 0.25 at depth 0.5 gives 1 - 0.75 ×
            // 0.5 = 0.625.
            const float g = 1.0f - (1.0f - gain) * depthNow;
            for (int c = 0; c < 2; ++c) {
                const float x = b.input[c][i];
                float y = x * g;
                // At full mix with delta off, y stays as it is: subtracting and adding x could
                // round to other bits. With x = 0.5, y = 0.125, mix 0.5 and delta on, the result
                // is -0.375 × 0.5 = -0.1875.
                if (mixNow != 1.0f || deltaNow != 1.0f)
                    y = (y - x) * mixNow + deltaNow * x;
                b.output[c][i] = y;
            }
            const bool advancing = triggerOn ? running : acts;
            if (advancing) {
                phase += step;
                if (phase >= 1.0) {
                    if (triggerOn) {
                        // A triggered round plays once and parks one step before its end. With a
                        // round of 24000 frames the position is 2047.9, so entry 2047 is held
                        // until the next hit.
                        phase = 1.0 - step;
                        running = false;
                    } else {
                        // Keeps the fraction past the end, so rounds that are not a whole number
                        // of frames do not drift.
                        phase -= 1.0;
                    }
                }
            }
        }
    }

    double songBeats(const zel::ProcessBlock& b, uint32_t i) const {
        return b.transport.songBeats + static_cast<double>(i) * b.transport.tempo / (rate * 60.0);
    }

    // Called once per frame. The early returns leave the last bar and position as they were, so
    // playback that resumes somewhere else shows up as a jump below.
    void switchPattern(const zel::ProcessBlock& b, uint32_t i, size_t wanted, bool nextBar, double step) {
        if (!nextBar) {
            pattern = wanted;
            return;
        }
        if (!b.transport.playing) {
            // While stopped there is no bar line to wait for, so the change comes on the last
            // frame of the round. Without a trigger, only Free timing advances the phase here.
            if (phase + step >= 1.0)
                pattern = wanted;
            return;
        }
        // Bar length in quarter notes: 6/8 gives 3.
        const double barBeats = b.transport.numerator * 4.0 / b.transport.denominator;
        const double beats = songBeats(b, i);
        // Start of the bar holding this frame, counted from the block's bar start because a call
        // can cross a bar line: from 4, beat 8.1 in four-beat bars gives 8.
        const double bar =
            b.transport.barStartBeats + std::floor((beats - b.transport.barStartBeats) / barBeats) * barBeats;
        // A frame more than one frame away from where the last one would lead is a jump: the bar it lands in
        // is the one to leave, unless it lands on a bar line.
        if (barSeen && std::fabs(beats - (lastBeats + lastTempo / (rate * 60.0))) >
                           std::max(lastTempo, b.transport.tempo) / (rate * 60.0))
            barSeen = false;
        // After a seen bar, a change of bar switches; without one, only a frame exactly on a bar
        // line does.
        if (barSeen ? bar != lastBar : bar == beats)
            pattern = wanted;
        // Stored after the comparison, for the next frame. The tempo is kept too, since it says
        // how far this frame leads.
        lastBeats = beats;
        lastTempo = b.transport.tempo;
        lastBar = bar;
        barSeen = true;
    }
};

// One block through the engine and through the reference, each into its own output from frame `start`.
void processBoth(Engine& engine, ReferenceEngine& reference, zel::ProcessBlock b, Stereo& actual,
                 Stereo& expected, size_t start) {
    // The block is a copy, so the outputs can be exchanged here without touching the caller's.
    b.output[0] = actual.left.data() + start;
    b.output[1] = actual.right.data() + start;
    engine.process(b);
    b.output[0] = expected.left.data() + start;
    b.output[1] = expected.right.data() + start;
    reference.process(b);
}

TEST(EngineReferenceTest, SameOutputBitsAsTheRulesFrameByFrame) {
    // The fixed seed repeats the same trials with the same standard library; the distributions may
    // differ between libraries.
    std::mt19937 random(20261222);
    auto uniform = [&](double lo, double hi) {
        return std::uniform_real_distribution<double>(lo, hi)(random);
    };
    auto pick = [&](int n) { return static_cast<int>(random() % static_cast<unsigned>(n)); };
    for (int trial = 0; trial < 40; ++trial) {
        auto rig = std::make_unique<EngineRig>();
        for (size_t p = 0; p < kPatternCount; ++p) {
            rig->bank.shape(p).randomize(static_cast<uint32_t>(random()), static_cast<float>(uniform(0, 1)));
            rig->bank.shape(p).kind = pick(2) ? zel::ShapeKind::Steps : zel::ShapeKind::Curve;
            // Publishing follows the edits, the order EngineRig::shape keeps too.
            rig->bank.publishPattern(p);
        }
        rig->engine.prepare(48000.0);
        ReferenceEngine reference(rig->params, rig->bank);
        reference.prepare(48000.0);
        rig->tempo = uniform(60, 180);
        rig->playing = pick(4) != 0;
        rig->startBeats = uniform(-2, 30);
        const Stereo side = Stereo::constant(48000, 0.0f);
        Stereo in = Stereo::constant(48000, 0.0f);
        for (size_t i = 0; i < in.frames(); ++i) {
            // Peaks on the left at frames 17, 9017, 18017 and so on stand out of the noise as
            // trigger hits.
            in.left[i] = static_cast<float>(uniform(-0.05, 0.05) + (i % 9000 == 17 ? 0.8 : 0.0));
            in.right[i] = static_cast<float>(uniform(-0.05, 0.05));
        }
        Stereo sidechain = side;
        // Peaks at 4000, 15000, 26000 and 37000 miss those of the input, so listening to the wrong
        // source shows.
        for (size_t i = 4000; i < sidechain.frames(); i += 11000)
            sidechain.left[i] = 0.7f;
        Stereo expected = Stereo::constant(in.frames(), 0.0f);
        Stereo actual = expected;
        size_t start = 0;
        while (start < in.frames()) {
            // New settings between calls, as parameter events would bring them.
            if (pick(3) == 0) {
                rig->set(kDepth, uniform(0, 100));
                rig->set(kSwing, pick(2) ? 0.0 : uniform(0, 100));
                rig->set(kSmooth, uniform(0, 100));
                rig->set(kRate, pick(8));
                rig->set(kTiming, pick(4));
                rig->set(kSpeed, uniform(0.05, 20));
                rig->set(kPattern, pick(8));
                rig->set(kSwitch, pick(2));
                rig->set(kTrigger, pick(3));
                // Exactly 100 half of the time, so that the path without the mix formula is
                // reached as well.
                rig->set(kMix, pick(2) ? 100.0 : uniform(0, 100));
                rig->set(kDelta, pick(4) == 0);
            }
            // Jumps, loops and restarts in the timeline, now and then onto a bar line.
            if (pick(12) == 0)
                rig->play(pick(3) == 0 ? 4.0 * pick(8) : uniform(-2, 30));
            // framesDone goes on counting while stopped, so a restart lands further on in the
            // song.
            if (pick(15) == 0)
                rig->playing = !rig->playing;
            const auto frames =
                static_cast<uint32_t>(std::min<size_t>(1 + random() % 700, in.frames() - start));
            zel::ProcessBlock b;
            b.frames = frames;
            b.input[0] = in.left.data() + start;
            b.input[1] = in.right.data() + start;
            if (pick(2)) {
                b.sidechain[0] = sidechain.left.data() + start;
                b.sidechain[1] = sidechain.right.data() + start;
            }
            b.transport.playing = rig->playing;
            b.transport.tempo = rig->tempo;
            b.transport.songBeats = rig->songBeats();
            b.transport.barStartBeats = std::floor(b.transport.songBeats / 4.0) * 4.0;
            processBoth(rig->engine, reference, b, actual, expected, start);
            // Moved after both have run, since songBeats() is computed from it; EngineRig::run
            // does this for its own callers.
            rig->framesDone += frames;
            start += frames;
        }
        for (size_t i = 0; i < in.frames(); ++i) {
            // Exact comparison; it ends the test at the first differing frame, as later ones may
            // merely follow from it.
            ASSERT_EQ(actual.left[i], expected.left[i]) << "trial " << trial << " frame " << i;
            ASSERT_EQ(actual.right[i], expected.right[i]) << "trial " << trial << " frame " << i;
        }
        // Catches a differing switch that the output hides, for instance at depth 0.
        EXPECT_EQ(rig->engine.heardPattern(), reference.pattern) << trial;
    }
}

// Features of the shape narrower than a few frames, met when the gain has settled on the level around them:
// the frame loop's shortcut for a settled gain must not step over them.
struct NarrowCase {
    const char* shape;
    double speed; // Hz, free-running
    uint32_t blockSize;
};

// GoogleTest finds this by argument-dependent lookup; without it a failure would print the
// struct's bytes.
void PrintTo(const NarrowCase& c, std::ostream* os) {
    *os << c.shape << " at " << c.speed << " Hz in blocks of " << c.blockSize;
}

class NarrowFeatureTest : public testing::TestWithParam<NarrowCase> {};

TEST_P(NarrowFeatureTest, SameOutputBitsAsTheRulesFrameByFrame) {
    const NarrowCase& c = GetParam();
    auto rig = std::make_unique<EngineRig>();
    rig->shape(0, c.shape);
    rig->set(kTiming, 3);
    rig->set(kSpeed, c.speed);
    // The 1 ms one-pole lets the gain settle between two passes of the feature, which the shortcut
    // needs to come into play.
    rig->set(kSmooth, 0.0);
    rig->engine.prepare(48000.0);
    ReferenceEngine reference(rig->params, rig->bank);
    reference.prepare(48000.0);
    const Stereo in = Stereo::constant(48000, 0.5f);
    Stereo actual = Stereo::constant(in.frames(), 0.0f);
    Stereo expected = actual;
    for (size_t start = 0; start < in.frames(); start += c.blockSize) {
        zel::ProcessBlock b;
        b.frames = static_cast<uint32_t>(std::min<size_t>(c.blockSize, in.frames() - start));
        b.input[0] = in.left.data() + start;
        b.input[1] = in.right.data() + start;
        processBoth(rig->engine, reference, b, actual, expected, start);
    }
    // Counted instead of asserted per frame, so a failure tells how much differs.
    size_t differing = 0;
    for (size_t i = 0; i < in.frames(); ++i)
        differing += actual.left[i] != expected.left[i] || actual.right[i] != expected.right[i];
    EXPECT_EQ(differing, 0u);
}

// A spike of three table entries on a level, and a one-entry notch, at rounds of 2400 frames and about that.
constexpr const char* kSpike = "curve;0,0.5,0 0.5,0.5,0 0.5005,1,0 0.501,0.5,0 1,0.5,0;1";
// The notch spans 0.0005 of the round: about one table entry, or 1.2 frames of 2400.
constexpr const char* kNotch = "curve;0,0.8,0 0.25,0.8,0 0.25025,0.1,0 0.2505,0.8,0 1,0.8,0;1";

// 20 Hz gives exactly 2400 frames, so the feature meets the same frames in each round; 19.3 Hz
// gives about 2487.05, so it drifts against them.
INSTANTIATE_TEST_SUITE_P(Shapes, NarrowFeatureTest,
                         testing::Values(NarrowCase{kSpike, 20.0, 256}, NarrowCase{kSpike, 19.3, 61},
                                         NarrowCase{kSpike, 17.77, 1000}, NarrowCase{kNotch, 20.0, 128},
                                         NarrowCase{kNotch, 18.9, 37}, NarrowCase{kNotch, 13.1, 512}));

} // namespace
} // namespace orv::test
