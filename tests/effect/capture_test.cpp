// The display capture: records per millisecond, their extremes and phase stamps, the ring, and the capture
// pass inside the engine.
#include "effect/display_capture.h"

#include "engine_rig.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <limits>
#include <memory>
#include <ostream>
#include <random>
#include <string>
#include <vector>

namespace orv::test {
namespace {

// A sample rate and the frames per record it must give.
struct DecimationCase {
    double rate;
    uint32_t frames;
};

class DecimationTest : public testing::TestWithParam<DecimationCase> {};

// The count is the rate over 1000, rounded to the nearest whole number with halves going up, and
// at least 1: 44100 gives 44.1 and so 44, 1500 gives 1.5 and so 2, while 499 would round to 0 and
// is held at 1.
TEST_P(DecimationTest, OneRecordPerMillisecondRoundedHalfAway) {
    DisplayCapture c;
    c.prepare(GetParam().rate);
    EXPECT_EQ(c.framesPerRecord(), GetParam().frames);
    EXPECT_EQ(c.rate(), GetParam().rate);
}

INSTANTIATE_TEST_SUITE_P(Rates, DecimationTest,
                         testing::Values(DecimationCase{48000.0, 48}, DecimationCase{44100.0, 44},
                                         DecimationCase{22050.0, 22}, DecimationCase{96000.0, 96},
                                         DecimationCase{1500.0, 2}, DecimationCase{499.0, 1},
                                         DecimationCase{8.0, 1}));

TEST(DisplayCaptureTest, StartsEmptyAtFortyEightKilohertz) {
    DisplayCapture c;
    EXPECT_EQ(c.writeCount(), 0u);
    EXPECT_EQ(c.framesPerRecord(), 48u);
    EXPECT_EQ(c.rate(), 48000.0);
    // A record never written reads as silence with phase -1, the same stamp as a record taken
    // while nothing moves.
    EXPECT_EQ(c.at(0).phase, -1.0);
    EXPECT_EQ(c.at(kCaptureRecords - 1).max, 0.0f);
}

// One run of successive record() calls on the same capture; the counts are running totals, not
// records per call.
struct CountCase {
    double rate;
    std::vector<uint32_t> calls;
    std::vector<uint64_t> counts; // after each call
};

class RecordCountTest : public testing::TestWithParam<CountCase> {};

// Frames left over from a call must open the next record. At 48 frames per record, 512 frames give
// 10 records and leave 32; the next 512 bring the total to 1024, which is 21 records with 16 left,
// and the third call ends exactly on record 32.
TEST_P(RecordCountTest, PartialRecordsCarryOverBetweenCalls) {
    const CountCase& c = GetParam();
    DisplayCapture capture;
    capture.prepare(c.rate);
    // Has to be at least as long as the largest call in the cases, which is 4000 frames.
    const std::vector<float> silence(4096, 0.0f);
    for (size_t k = 0; k < c.calls.size(); ++k) {
        capture.record(silence.data(), silence.data(), c.calls[k], 0.0, 0.001, true);
        EXPECT_EQ(capture.writeCount(), c.counts[k]) << "after call " << k;
    }
}

// The third case steps around the boundary: 47 frames complete nothing, one more completes a
// record, an empty call changes nothing, 95 more reach 143 and so only 2 records, and the last
// frame completes the third.
INSTANTIATE_TEST_SUITE_P(Blocks, RecordCountTest,
                         testing::Values(CountCase{48000.0, {512, 512, 512}, {10, 21, 32}},
                                         CountCase{44100.0, {512, 512, 100}, {11, 23, 25}},
                                         CountCase{48000.0, {47, 1, 0, 95, 1}, {0, 1, 1, 2, 3}},
                                         CountCase{44100.0, {43, 1, 44, 4000}, {0, 1, 2, 92}}));

TEST(DisplayCaptureTest, RecordHoldsTheExtremesOfTheChannelMeanAndItsFirstFramesPhase) {
    DisplayCapture c;
    c.prepare(48000.0);
    std::vector<float> left(96), right(96);
    for (size_t i = 0; i < 96; ++i) {
        left[i] = (i == 30 ? 0.8f : 0.1f);
        right[i] = (i == 60 ? -0.9f : 0.3f);
    }
    c.record(left.data(), right.data(), 96, 0.9, 0.01, true);
    ASSERT_EQ(c.writeCount(), 2u);
    EXPECT_EQ(c.at(0).min, (0.1f + 0.3f) * 0.5f);
    EXPECT_EQ(c.at(0).max, (0.8f + 0.3f) * 0.5f);
    EXPECT_EQ(c.at(0).phase, 0.9);
    EXPECT_EQ(c.at(1).min, (0.1f - 0.9f) * 0.5f);
    EXPECT_EQ(c.at(1).max, (0.1f + 0.3f) * 0.5f);
    // The second record starts 48 frames in, so its stamp is 0.9 + 0.48 = 1.38; a reader that
    // wants a position in the round has to take the fraction itself.
    EXPECT_DOUBLE_EQ(c.at(1).phase, 0.9 + 48 * 0.01); // not wrapped into the round
}

// The last argument says whether the phase is moving; when false, the given phase of 0.5 must not
// reach the records. No prepare() here, so the starting 48 frames per record apply and 480 frames
// make 10.
TEST(DisplayCaptureTest, NotMovingStampsMinusOne) {
    DisplayCapture c;
    const std::vector<float> x(480, 0.25f);
    c.record(x.data(), x.data(), 480, 0.5, 0.01, false);
    ASSERT_EQ(c.writeCount(), 10u);
    for (uint64_t n = 0; n < 10; ++n)
        EXPECT_EQ(c.at(n).phase, -1.0);
}

TEST(DisplayCaptureTest, RingWrapsAfter8192Records) {
    DisplayCapture c;
    const std::vector<float> quiet(48, 0.1f);
    const std::vector<float> loud(48, 0.7f);
    // Each call is exactly one record long, so this fills every slot once and overwrites none.
    for (size_t n = 0; n < kCaptureRecords; ++n)
        c.record(quiet.data(), quiet.data(), 48, 0.0, 0.0, true);
    EXPECT_EQ(c.at(0).max, 0.1f);
    c.record(loud.data(), loud.data(), 48, 0.0, 0.0, true);
    EXPECT_EQ(c.writeCount(), kCaptureRecords + 1);
    // at() takes the running record number and maps it onto the ring, so the newest record shares
    // its slot with record 0, while writeCount goes on past the ring's size.
    EXPECT_EQ(&c.at(kCaptureRecords), &c.at(0));
    EXPECT_EQ(c.at(0).max, 0.7f);
    EXPECT_EQ(c.at(1).max, 0.1f);
}

// Finished records and the count survive a change of rate. Had the 4 gathered frames survived too,
// the 43 frames below would complete a record of 44; instead it takes all 44 new ones.
TEST(DisplayCaptureTest, PrepareDropsOnlyTheRecordUnderWay) {
    DisplayCapture c;
    const std::vector<float> x(100, 0.5f);
    c.record(x.data(), x.data(), 100, 0.0, 0.0, true); // two records and 4 frames under way
    c.prepare(44100.0);
    EXPECT_EQ(c.writeCount(), 2u);
    EXPECT_EQ(c.at(1).max, 0.5f);
    c.record(x.data(), x.data(), 43, 0.0, 0.0, true);
    EXPECT_EQ(c.writeCount(), 2u);
    c.record(x.data(), x.data(), 1, 0.0, 0.0, true);
    EXPECT_EQ(c.writeCount(), 3u);
}

// The rule frame by frame: each record's extremes are std::min and std::max over the channel means in frame
// order, so NaN means are passed over unless the record starts with one, and of +0 and -0 the first stays.
struct PlainCapture {
    uint32_t decimation;
    // Frames taken into the record under way; at 0, lo and hi are stale and the next mean replaces
    // them.
    uint32_t gathered = 0;
    float lo = 0.0f;
    float hi = 0.0f;
    std::vector<CaptureRecord> records;

    void record(const float* left, const float* right, uint32_t frames) {
        for (uint32_t i = 0; i < frames; ++i) {
            const float mean = (left[i] + right[i]) * 0.5f;
            // The order of the arguments matters: std::min and std::max return the first one
            // unless the second is strictly beyond it. A comparison with NaN is false, so a NaN
            // mean leaves lo and hi as they are, and a NaN that opened the record stays to its
            // end.
            lo = gathered == 0 ? mean : std::min(lo, mean);
            hi = gathered == 0 ? mean : std::max(hi, mean);
            if (++gathered == decimation) {
                // The phase is a filler, since only the extremes are compared with this model.
                records.push_back({lo, hi, -1.0});
                gathered = 0;
            }
        }
    }
};

// The rates give records of 48, 44, 8 and 1 frames, so both long records and records of a single
// frame are checked against the plain model.
TEST(DisplayCaptureTest, ExtremesAreTheFrameByFrameMinimumAndMaximumBitForBit) {
    // A fixed seed, so a failing trial comes up again in the next run.
    std::mt19937 random(20261225);
    // Signals made of few values, so ties, zeros of both signs, NaN and infinities meet in every order.
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    // Infinities of opposite sign on the two channels also make a NaN mean, beside the NaN drawn
    // directly.
    const std::vector<float> values{0.0f, -0.0f, 0.25f, -0.25f, 0.5f, nan, inf, -inf, 1e-30f, -1e-30f};
    for (const double rate : {48000.0, 44100.0, 8000.0, 1000.0}) {
        for (int trial = 0; trial < 20; ++trial) {
            DisplayCapture capture;
            capture.prepare(rate);
            PlainCapture plain{capture.framesPerRecord(), 0, 0.0f, 0.0f, {}};
            // Each trial draws from a few of the values only, some trials mostly silence.
            std::vector<float> pool;
            // The three draws may repeat a value, which makes ties more frequent still.
            for (int k = 0; k < 3; ++k)
                pool.push_back(values[random() % values.size()]);
            // At 1000 Hz each frame is a record, so this must not exceed kCaptureRecords: the
            // comparison below reads from record 0 on and needs every record still in the ring.
            const size_t frames = 6000;
            std::vector<float> left(frames), right(frames);
            for (size_t i = 0; i < frames; ++i) {
                // Every third trial is quiet, with about one frame in eight drawn from the pool.
                const bool quiet = trial % 3 == 0 && random() % 8 != 0;
                left[i] = quiet ? 0.0f : pool[random() % pool.size()];
                right[i] = quiet ? (random() % 2 ? 0.0f : -0.0f) : pool[random() % pool.size()];
            }
            size_t start = 0;
            while (start < frames) {
                // The length may be 0, so empty calls are tried as well; the loop then simply
                // draws again.
                const auto n = static_cast<uint32_t>(std::min<size_t>(random() % 300, frames - start));
                capture.record(left.data() + start, right.data() + start, n, 0.0, 0.0, false);
                plain.record(left.data() + start, right.data() + start, n);
                start += n;
            }
            ASSERT_EQ(capture.writeCount(), plain.records.size());
            for (size_t n = 0; n < plain.records.size(); ++n) {
                const auto bits = [](float x) { return std::bit_cast<uint32_t>(x); };
                // Comparing bits tells +0 from -0, which == does not. NaNs are mapped to one
                // pattern first, because their sign and payload are not part of the rule.
                const auto quietNan = [&](float x) { return std::isnan(x) ? 0x7fc00000u : bits(x); };
                ASSERT_EQ(quietNan(capture.at(n).min), quietNan(plain.records[n].min))
                    << "rate " << rate << " trial " << trial << " record " << n;
                ASSERT_EQ(quietNan(capture.at(n).max), quietNan(plain.records[n].max))
                    << "rate " << rate << " trial " << trial << " record " << n;
            }
        }
    }
}

// ---- The capture pass inside the engine.

TEST(EngineCaptureTest, StampsArePhasesAtEachRecordsFirstFrameAcrossCalls) {
    auto rig = std::make_unique<EngineRig>();
    rig->play(2.3); // Rate 1/4 at 120 BPM: 24000 frames per round, phase 0.3
    // 68 frames are one record and 20 frames of the next, which only the following 28 complete.
    rig->run(68, 68);
    ASSERT_EQ(rig->capture.writeCount(), 1u);
    EXPECT_NEAR(rig->capture.at(0).phase, 0.3, 1e-12);
    // The next record began 20 frames before the second call: base - 20 / 24000.
    rig->run(28, 28);
    ASSERT_EQ(rig->capture.writeCount(), 2u);
    // The phase at the second call's first frame. The record began 20 frames earlier, at frame 48,
    // so its stamp is 0.3 + 48 / 24000 = 0.302.
    const double base = 0.3 + 68.0 / 24000.0;
    EXPECT_NEAR(rig->capture.at(1).phase, base - 20.0 / 24000.0, 1e-12);
}

TEST(EngineCaptureTest, StampsAtFortyFourKilohertzAreNotWrapped) {
    auto rig = std::make_unique<EngineRig>(44100.0);
    rig->set(kTiming, 3);
    rig->set(kSpeed, 20.0); // 2205 frames per round
    // One call of two rounds: 4410 frames make 100 records of 44 with 10 frames left. Record 99
    // starts at frame 4356, so its stamp is about 1.976.
    rig->run(4410, 4410);
    ASSERT_EQ(rig->capture.writeCount(), 100u);
    for (uint64_t n : {0u, 1u, 50u, 99u})
        EXPECT_NEAR(rig->capture.at(n).phase, n * 44.0 / 2205.0, 1e-9) << n;
}

// Whether a record carries a phase is settled by the state at the start of the call. The click at
// frame 10 starts the round, yet the records of that call keep -1; the next call begins 470 frames
// after the click and is stamped 470 / 24000.
TEST(EngineCaptureTest, StoppedStraightStampsMinusOneAndTriggerStampsOnlyWhileRunning) {
    auto rig = std::make_unique<EngineRig>();
    rig->run(480, 480);
    ASSERT_EQ(rig->capture.writeCount(), 10u);
    EXPECT_EQ(rig->capture.at(9).phase, -1.0);

    rig->set(kTrigger, 1);
    std::vector<float> click(480, 0.0f);
    click[10] = 0.5f;
    rig->run(Stereo{click, click}, 480); // not running at the call's start
    EXPECT_EQ(rig->capture.at(19).phase, -1.0);
    rig->run(480, 480, 0.0f); // running now
    EXPECT_NEAR(rig->capture.at(20).phase, 470.0 / 24000.0, 1e-12);
}

// The records hold the mean of the input channels, 0.3, whatever the shape does to the output.
TEST(EngineCaptureTest, CapturesTheInputBeforeProcessing) {
    auto rig = std::make_unique<EngineRig>();
    rig->shape(0, stepsText("0"));
    rig->play(0.0);
    Stereo in{std::vector<float>(96, 0.4f), std::vector<float>(96, 0.2f)};
    rig->run(in, 96);
    EXPECT_EQ(rig->capture.at(1).max, (0.4f + 0.2f) * 0.5f);
    EXPECT_EQ(rig->capture.at(1).min, (0.4f + 0.2f) * 0.5f);
}

// Every path of the engine folds the input into the records its own way; each must give the records a
// capture fed the same input call by call gives, bit for bit, also when the output overwrites the input.
struct EnginePathCase {
    const char* name;
    double trigger;
    double depth;
    double mix;
    bool playing;
};

// GoogleTest finds this by its name and prints the case's name with it, rather than the raw bytes
// of the struct.
void PrintTo(const EnginePathCase& c, std::ostream* os) {
    *os << c.name;
}

class EngineCapturePathTest : public testing::TestWithParam<EnginePathCase> {};

TEST_P(EngineCapturePathTest, SameExtremesAsTheCaptureFedTheInputInPlaceOrNot) {
    const EnginePathCase& c = GetParam();
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    const std::vector<std::vector<float>> pools{
        {0.0f, -0.0f, 0.25f, -0.25f, 0.5f, nan, inf, -inf, 1e-30f, -1e-30f},
        // Zeros of both signs beside only larger (smaller) values: the extremes are zeros, and only the first
        // one met may stand.
        {0.0f, -0.0f, -0.0f, 0.25f},
        {0.0f, -0.0f, -0.0f, -0.25f}};
    std::mt19937 random(7);
    for (const double rate : {48000.0, 44100.0, 22050.0}) {
        // Each pool is run twice, with separate output buffers on even runs and in place on odd
        // ones; run 5, for example, is the third pool in place.
        for (size_t run = 0; run < 2 * pools.size(); ++run) {
            const bool inPlace = run % 2 == 1;
            const std::vector<float>& values = pools[run / 2];
            auto rig = std::make_unique<EngineRig>(rate);
            rig->set(kTrigger, c.trigger);
            rig->set(kDepth, c.depth);
            rig->set(kMix, c.mix);
            if (c.playing)
                rig->play(0.0);
            // The reference is fed directly and never passes through an engine; it needs the same
            // rate so that its records end on the same frames.
            DisplayCapture expected;
            expected.prepare(rate);
            const size_t frames = 4000;
            std::vector<float> left(frames), right(frames);
            for (size_t i = 0; i < frames; ++i) {
                // Stretches of few values, so ties and zeros of both signs meet inside and across records.
                const bool quiet = (i / 500) % 2 == 0 && random() % 8 != 0;
                left[i] = quiet ? 0.0f : values[random() % values.size()];
                right[i] = quiet ? (random() % 2 ? 0.0f : -0.0f) : values[random() % values.size()];
            }
            std::vector<float> outLeft(frames), outRight(frames);
            for (size_t start = 0; start < frames;) {
                // One to 300 frames, so block edges fall at varying places inside the records;
                // unlike the test above, the engine gets no empty block.
                const auto n = static_cast<uint32_t>(std::min<size_t>(1 + random() % 300, frames - start));
                // This has to come before process(): in place, the engine overwrites these very
                // samples, and the reference would then record output. Phase and movement are
                // dummies, as only the extremes are compared.
                expected.record(left.data() + start, right.data() + start, n, 0.0, 0.0, false);
                zel::ProcessBlock b;
                b.frames = n;
                b.input[0] = left.data() + start;
                b.input[1] = right.data() + start;
                b.output[0] = inPlace ? left.data() + start : outLeft.data() + start;
                b.output[1] = inPlace ? right.data() + start : outRight.data() + start;
                b.transport.playing = c.playing;
                // Two beats a second, 120 BPM at every rate, counted from the frames already
                // processed so that successive blocks join without a jump.
                b.transport.songBeats = static_cast<double>(start) * 2.0 / rate;
                rig->engine.process(b);
                start += n;
            }
            ASSERT_EQ(rig->capture.writeCount(), expected.writeCount());
            const auto bits = [](float x) {
                return std::isnan(x) ? 0x7fc00000u : std::bit_cast<uint32_t>(x);
            };
            for (uint64_t r = 0; r < expected.writeCount(); ++r) {
                ASSERT_EQ(bits(rig->capture.at(r).min), bits(expected.at(r).min))
                    << "rate " << rate << (inPlace ? " in place" : "") << " record " << r;
                ASSERT_EQ(bits(rig->capture.at(r).max), bits(expected.at(r).max))
                    << "rate " << rate << (inPlace ? " in place" : "") << " record " << r;
            }
        }
    }
}

// The cases differ in trigger, depth, mix and transport; each setting other than 100 for depth or
// mix appears in a case of its own, so a failure points at one path.
INSTANTIATE_TEST_SUITE_P(Paths, EngineCapturePathTest,
                         testing::Values(EnginePathCase{"Playing", 0, 100, 100, true},
                                         EnginePathCase{"Stopped", 0, 100, 100, false},
                                         EnginePathCase{"PlayingWithDepth", 0, 60, 100, true},
                                         EnginePathCase{"Blending", 0, 100, 40, true},
                                         EnginePathCase{"Triggered", 1, 100, 100, false}),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
} // namespace orv::test
