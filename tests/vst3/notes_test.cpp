// Notes and silence through the VST3 face: note events restart the round and choose patterns exactly as
// the CLAP face's notes do, sample for sample, and the output's silence flags tell the host what the core
// found in the samples.
#include "effect/tovrin_params.h"
#include "vst3/vst3_test_host.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

namespace zel::test {
namespace {

using namespace Steinberg;
using namespace Steinberg::Vst;

constexpr float kIn = 0.5f;
// Silent for the first half of the round, open for the second: every round start shows in the output.
constexpr const char* kShapes = "text.shape0=steps;0,1,0 1,1,0;0 1\n"
                                "text.shape2=steps;0,1,0 1,1,0;1 0\n"
                                "text.shape7=steps;0,1,0 1,1,0;0 0 1 1\n";
// Trigger "MIDI", Switch "Now", Timing free, a round of 1/32, no smoothing, full depth.
constexpr double kTriggerMidi = 3.0;
constexpr double kSwitchNow = 0.0;
constexpr double kTimingFree = 3.0;
constexpr double kRateThirtySecond = 7.0;

struct Note {
    long frame; // of the whole run
    int16 key;
    bool on = true;
};

struct NoteCase {
    const char* name;
    uint32_t blockSize;
    std::vector<Note> notes; // in time order
    std::vector<long> cuts;  // frames where a Depth point cuts the block without changing anything
    bool reversed = false;   // the VST3 list gives each block's notes last first
};

void PrintTo(const NoteCase& c, std::ostream* os) {
    *os << c.name;
}

// The same plug-in in both faces, with the same shapes and settings, freshly activated.
class BothFaces : public testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(vst3.create()) << vst3.error();
        ASSERT_TRUE(clap.create()) << clap.error();
        ASSERT_TRUE(vst3.activate(48000.0, 4096)) << vst3.error();
        ASSERT_TRUE(clap.activate(48000.0, 4096)) << clap.error();
        vst3.sidechainBus = clap.sidechainBus = false;
    }

    void configure(double trigger) {
        for (const auto& [id, value] : {std::pair<ParamID, double>{orv::kTrigger, trigger},
                                        {orv::kSwitch, kSwitchNow},
                                        {orv::kTiming, kTimingFree},
                                        {orv::kRate, kRateThirtySecond},
                                        {orv::kSmooth, 0.0},
                                        {orv::kDepth, 100.0}})
            clap.queueParam(id, value);
        clap.process(StereoBuffer::silence(1));
        std::optional<std::string> state = clap.saveState();
        ASSERT_TRUE(state);
        *state += kShapes;
        ASSERT_TRUE(clap.loadState(*state));
        ASSERT_TRUE(vst3.loadState(*state));
        // Both start from a fresh engine.
        ASSERT_TRUE(clap.activate(48000.0, 4096)) << clap.error();
        ASSERT_TRUE(vst3.activate(48000.0, 4096)) << vst3.error();
    }

    // Plays the input through both faces in blocks, each block carrying the notes and cuts that fall in it.
    void play(const StereoBuffer& in, const NoteCase& c, StereoBuffer& fromVst3, StereoBuffer& fromClap) {
        const double cutValue = vst3.controller->plainParamToNormalized(orv::kDepth, 100.0);
        for (size_t start = 0; start < in.frames(); start += c.blockSize) {
            const size_t count = std::min<size_t>(c.blockSize, in.frames() - start);
            const auto offset = [&](long frame) {
                return static_cast<int32>(frame - static_cast<long>(start));
            };
            const auto inBlock = [&](long frame) {
                return offset(frame) >= 0 && offset(frame) < int32(count);
            };
            for (long cut : c.cuts) {
                if (!inBlock(cut))
                    continue;
                vst3.queueParam(orv::kDepth, cutValue, offset(cut));
                clap.queueParam(orv::kDepth, 100.0, static_cast<uint32_t>(offset(cut)));
            }
            std::vector<Note> here;
            for (const Note& n : c.notes)
                if (inBlock(n.frame))
                    here.push_back(n);
            for (const Note& n : here)
                clap.queueNote(n.key, static_cast<uint32_t>(offset(n.frame)), n.on);
            if (c.reversed)
                std::reverse(here.begin(), here.end());
            for (const Note& n : here)
                vst3.queueNote(n.key, offset(n.frame), n.on);
            fromVst3.append(vst3.process(in.slice(start, count)));
            ASSERT_EQ(vst3.lastResult, kResultOk);
            fromClap.append(clap.process(in.slice(start, count)));
        }
    }

    Vst3Host vst3{ZEL_VST3_MODULE_PATH};
    ModuleHost clap{ZEL_MODULE_PATH};
};

size_t firstDifference(const StereoBuffer& a, const StereoBuffer& b) {
    for (size_t i = 0; i < a.frames(); ++i)
        if (a.left[i] != b.left[i] || a.right[i] != b.right[i])
            return i;
    return a.frames();
}

class NoteTimingTest : public BothFaces, public testing::WithParamInterface<NoteCase> {};

TEST_P(NoteTimingTest, NotesPlayAsInTheClapFace) {
    const NoteCase& c = GetParam();
    configure(kTriggerMidi);
    const StereoBuffer in = StereoBuffer::constant(16384, kIn);
    StereoBuffer fromVst3{{}, {}};
    StereoBuffer fromClap{{}, {}};
    play(in, c, fromVst3, fromClap);
    ASSERT_EQ(fromVst3.frames(), in.frames());
    EXPECT_EQ(firstDifference(fromVst3, fromClap), in.frames()) << "the faces part there";
    // On the MIDI trigger the sound passes alone until a note: the notes must have shaped it, or the
    // comparison proves nothing.
    EXPECT_NE(firstDifference(fromVst3, in), in.frames());
}

INSTANTIATE_TEST_SUITE_P(
    Offsets, NoteTimingTest,
    testing::Values(
        NoteCase{
            "FirstAndLastFrameOfBlocks", 512, {{0, 60}, {511, 60}, {4095, 61}, {4096, 62}, {16383, 60}}, {}},
        NoteCase{"SeveralInOneBlock", 4096, {{100, 60}, {101, 61}, {3100, 60}, {3150, 62}, {4095, 60}}, {}},
        NoteCase{"OnAndBetweenCuts",
                 1024,
                 {{200, 60}, {1500, 60}, {3000, 61}, {7000, 60}},
                 {200, 1499, 1501, 3000, 6999, 7001}},
        NoteCase{"OneFrameBlocks", 1, {{5, 60}, {3000, 60}, {6000, 60}, {6001, 60}}, {2999, 3000}},
        NoteCase{
            "UnsortedListAndNoteOffs",
            2048,
            {{10, 60}, {10, 60, false}, {900, 61}, {1500, 61, false}, {3100, 60}, {3100, 62}, {4000, 60}},
            {},
            true},
        NoteCase{"PatternKeysAmongTriggers",
                 1024,
                 {{50, 26}, {3300, 60}, {3400, 31}, {6500, 24}, {6600, 23}, {9900, 32}, {12000, 26}},
                 {3400, 12000}}),
    [](const testing::TestParamInfo<NoteCase>& info) { return std::string(info.param.name); });

TEST_F(BothFaces, ANoteChoosesAPatternAtItsFrameAndTheHostHearsOfIt) {
    configure(0.0);
    vst3.queueNote(23, 10);  // below C1
    vst3.queueNote(32, 20);  // above G1
    vst3.queueNote(26, 300); // D1: pattern 3
    vst3.process(StereoBuffer::constant(1024, kIn));
    const double third = vst3.controller->plainParamToNormalized(orv::kPattern, 2.0);
    EXPECT_DOUBLE_EQ(vst3.controller->getParamNormalized(orv::kPattern), third);
    ASSERT_EQ(vst3.sentChanges.queues.size(), 1u);
    const ValueQueue& queue = *vst3.sentChanges.queues[0];
    EXPECT_EQ(queue.id, orv::kPattern);
    EXPECT_EQ(queue.points, (std::vector<std::pair<int32, double>>{{300, third}}));

    // The same pattern again is no change, and nothing is reported.
    vst3.queueNote(26, 0);
    vst3.process(StereoBuffer::constant(64, kIn));
    EXPECT_TRUE(vst3.sentChanges.queues.empty());
}

// Notes of a bus the plug-in does not have, of a bus the host switched off, and events that are not notes
// change nothing.
TEST_F(BothFaces, NotesOffTheNoteBusAreNotRead) {
    configure(kTriggerMidi);
    const double first = vst3.controller->getParamNormalized(orv::kPattern);
    vst3.queueNote(26, 5, true, 0.8f, 1);
    Event pressure{};
    pressure.type = Event::kPolyPressureEvent;
    pressure.polyPressure = PolyPressureEvent{0, 26, 1.0f, -1};
    vst3.queueEvent(pressure);
    vst3.process(StereoBuffer::constant(64, kIn));
    EXPECT_DOUBLE_EQ(vst3.controller->getParamNormalized(orv::kPattern), first);

    // Switched off, then on again: only then does D1 choose pattern 3.
    for (const bool busActive : {false, true}) {
        vst3.deactivate();
        ASSERT_EQ(vst3.component->activateBus(kEvent, kInput, 0, busActive), kResultOk);
        ASSERT_TRUE(vst3.activate(48000.0, 4096));
        vst3.queueNote(26, 5);
        vst3.process(StereoBuffer::constant(64, kIn));
        EXPECT_EQ(vst3.controller->getParamNormalized(orv::kPattern) != first, busActive);
    }
}

// A host that sends more notes than one call holds: the call keeps the first ones in the host's order, the
// next call is whole again, as in the CLAP face.
TEST_F(BothFaces, AFloodOfNotesPlaysAsInTheClapFace) {
    configure(kTriggerMidi);
    const StereoBuffer in = StereoBuffer::constant(4096, kIn);
    for (int round = 0; round < 2; ++round) {
        for (int i = 0; i < 3000; ++i) {
            const auto frame = static_cast<uint32_t>(i * 4096 / 3000);
            vst3.queueNote(60, static_cast<int32>(frame));
            clap.queueNote(60, frame);
        }
        const StereoBuffer a = vst3.process(in);
        const StereoBuffer b = clap.process(in);
        EXPECT_EQ(firstDifference(a, b), in.frames());
    }
}

// ---- Silence.

TEST_F(BothFaces, SilenceFlagsFollowTheOutputSamples) {
    vst3.process(StereoBuffer::silence(512));
    EXPECT_EQ(vst3.lastSilenceFlags, 3u);

    StereoBuffer leftOnly = StereoBuffer::silence(512);
    leftOnly.left[511] = 0.25f;
    vst3.process(leftOnly);
    EXPECT_EQ(vst3.lastSilenceFlags, 2u);

    vst3.process(StereoBuffer::constant(512, kIn));
    EXPECT_EQ(vst3.lastSilenceFlags, 0u);

    const StereoBuffer silentAgain = vst3.process(StereoBuffer::silence(512));
    EXPECT_EQ(vst3.lastSilenceFlags, 3u);
    EXPECT_TRUE(
        std::all_of(silentAgain.left.begin(), silentAgain.left.end(), [](float x) { return x == 0.0f; }));

    // A block of no frames claims nothing.
    vst3.process(StereoBuffer::silence(0));
    EXPECT_EQ(vst3.lastSilenceFlags, 0u);
}

// A host's input flags are a hint the samples overrule: sound flagged silent is still played and reported
// as sound, and silence not flagged is still found silent.
TEST_F(BothFaces, InputSilenceFlagsNeverOverruleTheSamples) {
    Vst3Host unflagged(ZEL_VST3_MODULE_PATH);
    ASSERT_TRUE(unflagged.create());
    ASSERT_TRUE(unflagged.activate(48000.0, 4096));
    vst3.inputSilenceFlags = 3;
    const StereoBuffer in = StereoBuffer::constant(512, kIn);
    const StereoBuffer flagged = vst3.process(in);
    EXPECT_EQ(vst3.lastSilenceFlags, 0u);
    EXPECT_EQ(flagged.left, unflagged.process(in).left);
    EXPECT_NE(flagged.left, StereoBuffer::silence(512).left);

    vst3.inputSilenceFlags = 0;
    vst3.process(StereoBuffer::silence(512));
    EXPECT_EQ(vst3.lastSilenceFlags, 3u);
}

// Before activation the input passes, and whatever flags the host left are cleared, not trusted.
TEST(Vst3Silence, PassingThroughClaimsNoSilence) {
    Vst3Host host(ZEL_VST3_MODULE_PATH);
    ASSERT_TRUE(host.create()) << host.error();
    const StereoBuffer in = StereoBuffer::constant(256, kIn);
    EXPECT_EQ(host.process(in).left, in.left);
    EXPECT_EQ(host.lastSilenceFlags, 0u);
}

TEST(Vst3Silence, NoTail) {
    Vst3Host host(ZEL_VST3_MODULE_PATH);
    ASSERT_TRUE(host.create()) << host.error();
    EXPECT_EQ(host.processor->getTailSamples(), 0u);
}

} // namespace
} // namespace zel::test
