// What a host offers beyond playing the effect, through the built module: notes that restart the shape and
// choose patterns, sleeping on silence, the tail, remote-control pages, the preset browser and preset loads.
#include "clap/presets_extension.h"
#include "effect/tovrin_params.h"
#include "module/module_fixture.h"
#include "support/module_effect_fixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <limits>
#include <memory>
#include <string>
#include <vector>

namespace zel::test {
namespace {

using orv::kDepth;
using orv::kMix;
using orv::kPattern;
using orv::kRate;
using orv::kSmooth;
using orv::kSwitch;
using orv::kTiming;
using orv::kTrigger;

constexpr double kRateThirtySecond = 7.0; // one round lasts 3000 frames at 120 BPM and 48 kHz
constexpr double kTimingFree = 3.0;
constexpr double kTriggerMidi = 3.0;
constexpr double kSwitchNow = 0.0;
constexpr double kSwitchNextBar = 1.0;
constexpr long kHoldFrames = 2880; // 60 ms at 48 kHz
// Not zero and exactly representable, so a frame the effect leaves alone compares equal to it and
// a silenced one differs.
constexpr float kIn = 0.5f;
// Silent for the first half of the round, open for the second.
constexpr const char* kDuckThenOpen = "steps;0,1,0 1,1,0;0 1";

// The effect through the module, with helpers to set shapes and parameters and to play notes at absolute
// frames.
class HostedEffect : public ModuleEffectFixture {
protected:
    // The frame counts from the start of the buffer given to play(), not from a block. Keys 24 to
    // 31 choose patterns, so a test that only wants a hit uses a key outside them, such as 60.
    struct Timed {
        long frame;
        int16_t key;
    };
    // Plays `in` in blocks with note-ons at absolute frames and a Depth event (which cuts the block into
    // sub-blocks without changing anything) at each of `cuts`.
    StereoBuffer play(const StereoBuffer& in, uint32_t blockSize, const std::vector<Timed>& notes,
                      const std::vector<long>& cuts = {}) {
        StereoBuffer out{{}, {}};
        for (size_t start = 0; start < in.frames(); start += blockSize) {
            // The last block is shorter when the length is no multiple of the block size: 16000
            // frames in blocks of 512 end with one of 128.
            const size_t count = std::min<size_t>(blockSize, in.frames() - start);
            // The range is half open, so an event on a block border belongs to the later block
            // alone, at offset 0. In blocks of 512 the frame 3583 falls in the one starting at
            // 3072, at its last offset, 511.
            const auto inBlock = [&](long frame) {
                return frame >= static_cast<long>(start) && frame < static_cast<long>(start + count);
            };
            // Cuts are queued ahead of the notes, so where both share a frame, such as 200 in
            // AcrossSubBlockCuts, the cut is queued first.
            for (long cut : cuts)
                if (inBlock(cut))
                    host->queueParam(kDepth, 100.0, static_cast<uint32_t>(cut - static_cast<long>(start)));
            for (const Timed& n : notes)
                if (inBlock(n.frame))
                    host->queueNote(n.key, static_cast<uint32_t>(n.frame - static_cast<long>(start)));
            const StereoBuffer piece = host->process(in.slice(start, count));
            // The pieces are joined again, so the caller can compare frame numbers of the output
            // with those of the input whatever the block size was.
            out.left.insert(out.left.end(), piece.left.begin(), piece.left.end());
            out.right.insert(out.right.end(), piece.right.begin(), piece.right.end());
        }
        return out;
    }
};

// Frames where the output leaves the input after following it: with the duck-then-open shape these are the
// frames where a round started.
std::vector<long> roundStarts(const StereoBuffer& in, const StereoBuffer& out) {
    // A start is the first differing frame after a frame that followed the input; frame 0 needs no
    // frame before it. A restart can only be seen while the shape is open. The tests get by with
    // this because the silent half of a round lasts 1500 frames and the hold 2880, so a hit that
    // counts comes after the sound has returned.
    std::vector<long> starts;
    for (size_t i = 0; i < in.frames(); ++i) {
        const bool differs = out.left[i] != in.left[i] || out.right[i] != in.right[i];
        const bool followedBefore =
            i == 0 || (out.left[i - 1] == in.left[i - 1] && out.right[i - 1] == in.right[i - 1]);
        if (differs && followedBefore)
            starts.push_back(static_cast<long>(i));
    }
    return starts;
}

// The audio trigger's rule: a hit counts when more than the hold has passed since the last one that counted.
std::vector<long> countedHits(const std::vector<long>& notes) {
    // The distance is measured from the last hit that counted, so a held note does not lengthen
    // the hold: of 10, 2890 and 2891 the second is dropped (2880 is not more than the hold) and
    // the third counts (2881).
    std::vector<long> counted;
    for (long frame : notes)
        if (counted.empty() || frame - counted.back() > kHoldFrames)
            counted.push_back(frame);
    return counted;
}

// One set of notes and block borders; the expected restarts are not stored but worked out from the
// notes by countedHits.
struct NoteCase {
    const char* name;
    uint32_t blockSize;
    std::vector<long> notes; // absolute frames, in order
    std::vector<long> cuts;  // parameter events that end sub-blocks
};

// The parameter interface is mixed in beside the fixture, so the cases can use play() and the
// shape helpers.
class MidiTriggerTest : public HostedEffect, public testing::WithParamInterface<NoteCase> {};

TEST_P(MidiTriggerTest, EveryNoteOnOutsideTheHoldRestartsTheRoundAtItsFrame) {
    const NoteCase& c = GetParam();
    loadShapes({{0, kDuckThenOpen}});
    // Smooth is 0 so that the shape jumps at the very frame of the hit; a glide would leave no
    // sharp edge to compare.
    setParams({{kTrigger, kTriggerMidi}, {kRate, kRateThirtySecond}, {kSmooth, 0}});
    const StereoBuffer in = StereoBuffer::constant(16000, kIn);
    std::vector<Timed> notes;
    for (long frame : c.notes)
        notes.push_back({frame, 60});
    const StereoBuffer out = play(in, c.blockSize, notes, c.cuts);
    // Comparing the whole list also catches restarts nobody asked for. The rounds last 3000
    // frames, so one that repeated by itself would add a start, such as 3000 after the note at
    // frame 0.
    EXPECT_EQ(roundStarts(in, out), countedHits(c.notes));
}

INSTANTIATE_TEST_SUITE_P(
    AwkwardFrames, MidiTriggerTest,
    testing::Values(
        // Frame 0 of the first block, one inside the hold, the last frame of a block, two close together.
        NoteCase{"FirstFrameHoldAndLastFrameOfABlock", 512, {0, 2500, 3583, 7000, 7100}, {}},
        // Several in one block, counted and held alike.
        NoteCase{"SeveralInOneBlock", 16000, {100, 3100, 3150, 6200, 9081, 9082}, {}},
        // Notes on the frames where parameter events cut the block, and between the cuts.
        NoteCase{"AcrossSubBlockCuts", 4096, {200, 3500, 7000, 12000}, {200, 1000, 3499, 6999, 7001}},
        // A hit one frame after the hold counts; one on its last frame does not.
        NoteCase{"HoldEdges", 1024, {10, 10 + kHoldFrames, 10 + kHoldFrames + 1}, {}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(HostedEffect, WithoutANoteTheMidiTriggerLeavesTheSoundAloneAndNoteOffsDoNotCount) {
    loadShapes({{0, kDuckThenOpen}});
    setParams({{kTrigger, kTriggerMidi}, {kRate, kRateThirtySecond}, {kSmooth, 0}});
    const StereoBuffer in = StereoBuffer::constant(8192, kIn);
    // The third argument makes this a note-off. The output has to equal the input in every frame,
    // or roundStarts would report the first that differs.
    host->queueNote(60, 100, false);
    const StereoBuffer out = host->process(in);
    EXPECT_TRUE(roundStarts(in, out).empty());
}

TEST_F(HostedEffect, NotesRestartNothingWhileTheTriggerIsNotMidi) {
    loadShapes({{0, kDuckThenOpen}});
    setParams({{kTiming, kTimingFree}, {kRate, kRateThirtySecond}, {kSmooth, 0}});
    const StereoBuffer in = StereoBuffer::constant(8192, kIn);
    const StereoBuffer free = host->process(in);
    // The reset takes the effect back to where the first run began. Without it the second block
    // would start 8192 frames further on, in the middle of a 3000-frame round, and differ even
    // with the note ignored.
    host->plugin()->reset(host->plugin());
    host->queueNote(60, 700);
    EXPECT_EQ(host->process(in).left, free.left);
}

TEST_F(HostedEffect, NotePortIsOfferedToHosts) {
    const auto* ports = host->extension<clap_plugin_note_ports>(CLAP_EXT_NOTE_PORTS);
    ASSERT_NE(ports, nullptr);
    // The flag asks for input ports when true and output ports when false: the effect takes notes
    // in and sends none out.
    EXPECT_EQ(ports->count(host->plugin(), true), 1u);
    EXPECT_EQ(ports->count(host->plugin(), false), 0u);
    clap_note_port_info info{};
    ASSERT_TRUE(ports->get(host->plugin(), 0, true, &info));
    EXPECT_STREQ(info.name, "Notes");
    // Index 1 is one past the only port and has to be refused.
    EXPECT_FALSE(ports->get(host->plugin(), 1, true, &info));
}

// ---- Patterns chosen by notes.

// The value events for Pattern the plug-in sent, as (time, value).
std::vector<std::pair<uint32_t, double>> patternReports(const OutputEvents& sent) {
    // Other events the plug-in sends are left out, so the tests can compare the complete list and
    // notice a report too many. Values count patterns from 0: 2.0 is pattern 3.
    std::vector<std::pair<uint32_t, double>> reports;
    for (const OutputEvents::Seen& e : sent.events)
        if (e.type == CLAP_EVENT_PARAM_VALUE && e.id == kPattern)
            reports.emplace_back(e.time, e.value);
    return reports;
}

TEST_F(HostedEffect, NoteChoosesAPatternAtItsFrameWithSwitchNowAndTellsTheHost) {
    // Slot 0 lets the sound through and slots 2 and 7 silence it, so the first frame that is not
    // kIn is the frame of the switch.
    loadShapes({{0, "steps;0,1,0 1,1,0;1"}, {2, "steps;0,1,0 1,1,0;0"}, {7, "steps;0,1,0 1,1,0;0"}});
    setParams({{kTiming, kTimingFree}, {kSwitch, kSwitchNow}, {kSmooth, 0}});
    const StereoBuffer in = StereoBuffer::constant(1024, kIn);
    // Drops whatever was sent while the shapes and parameters were being set, so that only reports
    // caused by the notes remain.
    host->sent.events.clear();
    // Keys 24 to 31 choose patterns 1 to 8, the value being the key less 24. 23 and 32 lie just
    // outside on either side and must neither switch nor report.
    host->queueNote(23, 10);  // below C1
    host->queueNote(32, 20);  // above G1
    host->queueNote(26, 300); // D1: pattern 3
    const StereoBuffer out = host->process(in);
    const auto first = std::find_if(out.left.begin(), out.left.end(), [](float x) { return x != kIn; });
    // If no frame differed, find_if would return the end and this would fail with 1024 instead of
    // 300.
    EXPECT_EQ(first - out.left.begin(), 300);
    EXPECT_EQ(host->paramValue(kPattern), 2.0);
    // The report carries the frame of the note, so a host can record the change where it was
    // heard.
    EXPECT_EQ(patternReports(host->sent), (std::vector<std::pair<uint32_t, double>>{{300, 2.0}}));

    // G1 in the next block: pattern 8; the same note again changes nothing, so nothing is reported.
    host->sent.events.clear();
    host->queueNote(31, 0);
    host->queueNote(31, 5);
    host->process(in);
    EXPECT_EQ(host->paramValue(kPattern), 7.0);
    EXPECT_EQ(patternReports(host->sent), (std::vector<std::pair<uint32_t, double>>{{0, 7.0}}));
}

TEST_F(HostedEffect, NoteChoosesAPatternAtTheNextBarLineWithSwitchNextBar) {
    loadShapes({{0, "steps;0,1,0 1,1,0;1"}, {4, "steps;0,1,0 1,1,0;0"}});
    setParams({{kSwitch, kSwitchNextBar}, {kSmooth, 0}});
    host->transport.playing = true;
    host->locate(3.5); // the bar line at beat 4 is 12000 frames on at 120 BPM
    // Long enough to hold the bar line at 12000 with room after it. Half a beat from 3.5 to 4 is
    // 24000 / 2 frames.
    const StereoBuffer in = StereoBuffer::constant(16384, kIn);
    host->queueNote(28, 100); // E1: pattern 5
    const StereoBuffer out = host->process(in);
    const auto first = std::find_if(out.left.begin(), out.left.end(), [](float x) { return x != kIn; });
    EXPECT_EQ(first - out.left.begin(), 12000);
    // The note came at frame 100, but slot 0 goes on sounding until the bar line; only then does
    // the silent slot 4 take over.
    EXPECT_EQ(host->paramValue(kPattern), 4.0);
}

TEST_F(HostedEffect, ANoteThatChoosesAPatternAlsoRestartsTheRoundOnTheMidiTrigger) {
    loadShapes({{0, "steps;0,1,0 1,1,0;1"}, {1, kDuckThenOpen}});
    setParams({{kTrigger, kTriggerMidi}, {kSwitch, kSwitchNow}, {kRate, kRateThirtySecond}, {kSmooth, 0}});
    const StereoBuffer in = StereoBuffer::constant(4096, kIn);
    host->queueNote(25, 777); // C#1: pattern 2, and a hit
    const StereoBuffer out = host->process(in);
    // One note does both jobs at one frame: slot 1 is taken and its round begins with the silent
    // half at 777. The round ends at 3777, still inside the buffer, so one that repeated would
    // show as a second start.
    EXPECT_EQ(roundStarts(in, out), std::vector<long>{777});
}

// ---- Sleeping on silence.

TEST_F(HostedEffect, SilenceIsQuietWithBothChannelsConstantAndSoundIsNot) {
    host->process(StereoBuffer::silence(512));
    EXPECT_EQ(host->lastStatus(), CLAP_PROCESS_CONTINUE_IF_NOT_QUIET);
    // One bit per channel, the left being bit 0: 3 marks both as constant, 2 only the right.
    EXPECT_EQ(host->lastConstantMask(), 3u);

    StereoBuffer leftOnly = StereoBuffer::silence(512);
    // A single sample at the very end of the block is enough to keep the effect awake and to clear
    // the left channel's bit.
    leftOnly.left[511] = 0.25f;
    host->process(leftOnly);
    EXPECT_EQ(host->lastStatus(), CLAP_PROCESS_CONTINUE);
    EXPECT_EQ(host->lastConstantMask(), 2u);

    host->process(StereoBuffer::constant(512, kIn));
    EXPECT_EQ(host->lastStatus(), CLAP_PROCESS_CONTINUE);
    // The input holds one value throughout, yet no bit is set: the mask reports silent channels
    // here, not steady sound.
    EXPECT_EQ(host->lastConstantMask(), 0u);

    // The first silent block after sound is quiet at once, and its output is exactly zero, so
    // nothing rings on.
    const StereoBuffer silentAgain = host->process(StereoBuffer::silence(512));
    EXPECT_EQ(host->lastStatus(), CLAP_PROCESS_CONTINUE_IF_NOT_QUIET);
    EXPECT_EQ(host->lastConstantMask(), 3u);
    EXPECT_TRUE(
        std::all_of(silentAgain.left.begin(), silentAgain.left.end(), [](float x) { return x == 0.0f; }));
}

// Only the left channel is touched; the right stays silent, so the mask is 3 for a quiet case and
// 2 otherwise.
struct SilenceCase {
    const char* name;
    uint32_t frames;
    long at;     // the one sample of the left channel that is set; -1: none
    float value; // what it is set to
    bool quiet;
};

class SilenceTest : public HostedEffect, public testing::WithParamInterface<SilenceCase> {};

TEST_P(SilenceTest, OnlyAllZeroChannelsCountAsSilent) {
    const SilenceCase& c = GetParam();
    StereoBuffer in = StereoBuffer::silence(c.frames);
    // A position of -1 leaves the buffer all zero, and the cast to size_t is made only for real
    // positions.
    if (c.at >= 0)
        in.left[static_cast<size_t>(c.at)] = c.value;
    host->process(in);
    EXPECT_EQ(host->lastStatus(), c.quiet ? CLAP_PROCESS_CONTINUE_IF_NOT_QUIET : CLAP_PROCESS_CONTINUE);
    EXPECT_EQ(host->lastConstantMask(), c.quiet ? 3u : 2u);
}

// -0.0f compares equal to zero and so counts as silent, although its bits differ. NaN compares
// unequal to everything and must keep the effect awake. 1e-30f is there because its square
// underflows to zero in a float, so a check by energy would miss it. Frame 76 of 77 is the last of
// a block whose length is no power of two. The generated test names may hold letters, digits and
// underscores only.
INSTANTIATE_TEST_SUITE_P(Samples, SilenceTest,
                         testing::Values(SilenceCase{"AllZero", 512, -1, 0.0f, true},
                                         SilenceCase{"NegativeZero", 77, 40, -0.0f, true},
                                         SilenceCase{"FirstSample", 512, 0, 0.001f, false},
                                         SilenceCase{"LastOfAnOddBlock", 77, 76, 1e-30f, false},
                                         SilenceCase{"SecondChunk", 1000, 130, -0.5f, false},
                                         SilenceCase{"NotANumber", 300, 299,
                                                     std::numeric_limits<float>::quiet_NaN(), false},
                                         SilenceCase{"OneFrame", 1, 0, 0.0f, true}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(HostedEffect, OnTheSidechainTriggerASoundingSidechainKeepsTheInstanceAwake) {
    // In this mode the sidechain is what triggers the shape, so a host must not put the effect to
    // sleep on a silent main input alone.
    setParams({{kTrigger, 2.0}});
    StereoBuffer click = StereoBuffer::silence(512);
    click.left[300] = 0.9f;
    host->process(StereoBuffer::silence(512), &click);
    EXPECT_EQ(host->lastStatus(), CLAP_PROCESS_CONTINUE);
    EXPECT_EQ(host->lastConstantMask(), 3u); // the output is silent all the same
    // The same trigger mode with a silent sidechain: now nothing is left to wait for and the
    // effect may sleep.
    const StereoBuffer quiet = StereoBuffer::silence(512);
    host->process(StereoBuffer::silence(512), &quiet);
    EXPECT_EQ(host->lastStatus(), CLAP_PROCESS_CONTINUE_IF_NOT_QUIET);
    // The sidechain does not matter to the other trigger modes.
    setParams({{kTrigger, 1.0}});
    host->process(StereoBuffer::silence(512), &click);
    EXPECT_EQ(host->lastStatus(), CLAP_PROCESS_CONTINUE_IF_NOT_QUIET);
}

TEST_F(HostedEffect, SilenceIsNotQuietUntilAMixGlideHasSettled) {
    host->process(StereoBuffer::silence(64));
    ASSERT_EQ(host->lastStatus(), CLAP_PROCESS_CONTINUE_IF_NOT_QUIET);
    // Starts a glide of Mix in the middle of a silent block. A sleeping host stops calling
    // process, which would leave the glide half done, so the status has to stay at continue until
    // it has landed.
    host->queueParam(kMix, 20.0, 10);
    host->process(StereoBuffer::silence(64));
    EXPECT_EQ(host->lastStatus(), CLAP_PROCESS_CONTINUE);
    EXPECT_EQ(host->lastConstantMask(), 3u); // the output is silent all the same
    // Starts at 1 for the block that held the event. The limit of 1000 makes a glide that never
    // settles fail the test instead of hanging it.
    int blocks = 1;
    while (host->lastStatus() != CLAP_PROCESS_CONTINUE_IF_NOT_QUIET && blocks < 1000) {
        host->process(StereoBuffer::silence(64));
        ++blocks;
    }
    EXPECT_EQ(host->lastStatus(), CLAP_PROCESS_CONTINUE_IF_NOT_QUIET);
    // A 20 ms one-pole lands within a few hundred milliseconds, and not within the first few blocks.
    EXPECT_GT(blocks, 5);
    // A block of 64 frames is 1.33 ms at 48 kHz, so the bounds are about 7 ms and 800 ms.
    EXPECT_LT(blocks, 600);
}

TEST_F(HostedEffect, AfterTheHostSleptThroughSilenceTheSoundComesBackInTime) {
    // A second instance is called through the silence; this one sleeps as soon as it may, as a host does.
    ModuleHost awake(ZEL_MODULE_PATH);
    ASSERT_TRUE(awake.create());
    ASSERT_TRUE(awake.activate(48000.0));
    // Both instances get the same rate and the same song position, so a later difference can only
    // come from the sleep.
    for (ModuleHost* h : {host.get(), &awake}) {
        h->queueParam(kRate, 4.0);
        h->transport.playing = true;
        h->locate(0.0);
    }
    const StereoBuffer sound = StereoBuffer::constant(4096, kIn);
    // Both hear the same sound first, so they enter the silence in the same state.
    host->process(sound);
    awake.process(sound);
    const uint32_t silentFrames = 48000;
    host->process(StereoBuffer::silence(512));
    // The sleep below is allowed only because the effect has just said that it is quiet.
    ASSERT_EQ(host->lastStatus(), CLAP_PROCESS_CONTINUE_IF_NOT_QUIET);
    // The other instance gets the 512 frames this one has already seen as well as the 48000 it
    // sleeps through, so both have passed the same stretch of song.
    awake.run(StereoBuffer::silence(512 + silentFrames), 512);
    // The sleeping host's transport did not move, so it is set to where the other one's has
    // arrived; a host's song also runs on while an effect sleeps.
    host->locate(awake.songBeats());
    const StereoBuffer slept = host->process(sound);
    const StereoBuffer called = awake.process(sound);
    // The shape's one-pole picks up from where it slept and lands on the shape within milliseconds.
    const size_t landed = 2048;
    // From frame 2048 the samples must be exactly equal, not merely close: any lasting drift of
    // the round caused by the sleep would show.
    EXPECT_EQ(slept.slice(landed, sound.frames() - landed).left,
              called.slice(landed, sound.frames() - landed).left);
}

TEST_F(HostedEffect, TailIsZero) {
    const auto* tail = host->extension<clap_plugin_tail>(CLAP_EXT_TAIL);
    ASSERT_NE(tail, nullptr);
    // Zero tells the host that the sound ends with the input, which agrees with the first silent
    // block being quiet.
    EXPECT_EQ(tail->get(host->plugin()), 0u);
}

// ---- Remote controls.

TEST_F(HostedEffect, RemoteControlPagesMapShapeAndTrigger) {
    const auto* remote = host->extension<clap_plugin_remote_controls>(CLAP_EXT_REMOTE_CONTROLS);
    ASSERT_NE(remote, nullptr);
    // Hosts that ask for the extension by its compatibility name get the very same table.
    EXPECT_EQ(host->extension<clap_plugin_remote_controls>(CLAP_EXT_REMOTE_CONTROLS_COMPAT), remote);
    ASSERT_EQ(remote->count(host->plugin()), 2u);
    const auto* params = host->extension<clap_plugin_params>(CLAP_EXT_PARAMS);
    // Looks the name up by id, as a host would. An empty slot becomes "-" and an id no parameter
    // has becomes "unknown", so a wrong page shows itself in the failure message.
    const auto nameOf = [&](clap_id id) -> std::string {
        if (id == CLAP_INVALID_ID)
            return "-";
        for (uint32_t i = 0; i < params->count(host->plugin()); ++i) {
            clap_param_info info{};
            if (params->get_info(host->plugin(), i, &info) && info.id == id)
                return info.name;
        }
        return "unknown";
    };
    // A page has eight slots whether they are used or not; the second page fills five and leaves
    // three holding the invalid id.
    const std::vector<std::pair<std::string, std::vector<std::string>>> expected{
        {"Shape", {"Depth", "Swing", "Smooth", "Mix", "Pattern", "Rate", "Timing", "Speed"}},
        {"Trigger", {"Trigger", "Threshold", "Switch", "Delta", "Complexity", "-", "-", "-"}}};
    for (uint32_t p = 0; p < 2; ++p) {
        clap_remote_controls_page page{};
        ASSERT_TRUE(remote->get(host->plugin(), p, &page));
        EXPECT_EQ(page.page_name, expected[p].first);
        EXPECT_EQ(page.page_id, p);
        EXPECT_STREQ(page.section_name, "Tovrin");
        EXPECT_FALSE(page.is_for_preset);
        std::vector<std::string> names;
        for (clap_id id : page.param_ids)
            names.push_back(nameOf(id));
        EXPECT_EQ(names, expected[p].second);
    }
    clap_remote_controls_page page{};
    // Index 2 is one past the last page. A null page is refused for a valid index too.
    EXPECT_FALSE(remote->get(host->plugin(), 2, &page));
    EXPECT_FALSE(remote->get(host->plugin(), 0, nullptr));
}

// ---- The preset browser.

// A host's preset indexer that records what a provider declares and what it says of each preset.
struct Indexer {
    // The C table handed to the provider. Its callbacks capture nothing, as they have to convert
    // to plain function pointers, and find their way back to this object through indexer_data.
    clap_preset_discovery_indexer clap{};
    std::vector<std::string> fileTypes;
    std::vector<clap_preset_discovery_location> locations;
    std::vector<std::string> locationNames;
    std::vector<std::string> locationPaths;

    Indexer() {
        clap.clap_version = kClapVersion;
        clap.name = "test indexer";
        clap.vendor = "";
        clap.url = "";
        clap.version = "1";
        clap.indexer_data = this;
        clap.declare_filetype = [](const clap_preset_discovery_indexer* i,
                                   const clap_preset_discovery_filetype* type) noexcept {
            // Building a std::string from a null pointer is undefined, so a missing extension is
            // recorded as a text the tests can compare.
            self(i).fileTypes.emplace_back(type->file_extension ? type->file_extension : "(null)");
            return true;
        };
        clap.declare_location = [](const clap_preset_discovery_indexer* i,
                                   const clap_preset_discovery_location* location) noexcept {
            Indexer& x = self(i);
            // The stored struct only copies the pointers to name and path. Their text is copied
            // separately below, so that it can be read after the call whatever the provider does
            // with its own memory.
            x.locations.push_back(*location);
            x.locationNames.emplace_back(location->name);
            x.locationPaths.emplace_back(location->location ? location->location : "(null)");
            return true;
        };
        // Sound packs are accepted without being recorded, and no extension is offered.
        clap.declare_soundpack = [](const clap_preset_discovery_indexer*,
                                    const clap_preset_discovery_soundpack*) noexcept { return true; };
        clap.get_extension = [](const clap_preset_discovery_indexer*, const char*) noexcept -> const void* {
            return nullptr;
        };
    }
    // A copy would carry an indexer_data that still points at the first object, so its callbacks
    // would write there.
    Indexer(const Indexer&) = delete;
    Indexer& operator=(const Indexer&) = delete;

    static Indexer& self(const clap_preset_discovery_indexer* i) {
        return *static_cast<Indexer*>(i->indexer_data);
    }
};

// What the receiver was told of one preset. A missing name or load key is kept as "(null)", which
// tells it from an empty one.
struct FoundPreset {
    std::string name;
    std::string loadKey;
    std::vector<std::string> pluginIds;
    uint32_t flags = 0;
    std::vector<std::string> features;
    std::vector<std::string> creators;
    clap_timestamp modified = 0;
};

// A metadata receiver that keeps every preset it is told of, and the errors.
struct Receiver {
    // Works like the indexer's table, with receiver_data leading back to this object.
    clap_preset_discovery_metadata_receiver clap{};
    std::vector<FoundPreset> presets;
    std::vector<std::string> errors;

    Receiver() {
        clap.receiver_data = this;
        clap.on_error = [](const clap_preset_discovery_metadata_receiver* r, int32_t,
                           const char* message) noexcept {
            self(r).errors.emplace_back(message ? message : "(null)");
        };
        clap.begin_preset = [](const clap_preset_discovery_metadata_receiver* r, const char* name,
                               const char* key) noexcept {
            // Opens a new entry, and the callbacks after it write to the last one. A provider
            // therefore has to begin a preset before it describes it; back() on an empty vector is
            // undefined.
            self(r).presets.push_back({name ? name : "(null)", key ? key : "(null)", {}, 0, {}, {}, 0});
            return true;
        };
        clap.add_plugin_id = [](const clap_preset_discovery_metadata_receiver* r,
                                const clap_universal_plugin_id* id) noexcept {
            // Kept as "abi:id", so one comparison checks both halves, as in
            // "clap:com.vemko.tovrin".
            self(r).presets.back().pluginIds.push_back(std::string(id->abi) + ":" + id->id);
        };
        clap.set_soundpack_id = [](const clap_preset_discovery_metadata_receiver*, const char*) noexcept {};
        clap.set_flags = [](const clap_preset_discovery_metadata_receiver* r, uint32_t flags) noexcept {
            self(r).presets.back().flags = flags;
        };
        clap.add_creator = [](const clap_preset_discovery_metadata_receiver* r,
                              const char* creator) noexcept {
            self(r).presets.back().creators.emplace_back(creator);
        };
        clap.set_description = [](const clap_preset_discovery_metadata_receiver*, const char*) noexcept {};
        // Only the time of the last change is kept; the creation time is ignored.
        clap.set_timestamps = [](const clap_preset_discovery_metadata_receiver* r, clap_timestamp,
                                 clap_timestamp modified) noexcept {
            self(r).presets.back().modified = modified;
        };
        clap.add_feature = [](const clap_preset_discovery_metadata_receiver* r,
                              const char* feature) noexcept {
            self(r).presets.back().features.emplace_back(feature);
        };
        clap.add_extra_info = [](const clap_preset_discovery_metadata_receiver*, const char*,
                                 const char*) noexcept {};
    }
    // Not copyable for the same reason as the indexer: receiver_data points at this very object.
    Receiver(const Receiver&) = delete;
    Receiver& operator=(const Receiver&) = delete;

    static Receiver& self(const clap_preset_discovery_metadata_receiver* r) {
        return *static_cast<Receiver*>(r->receiver_data);
    }
};

constexpr uint32_t kFactory = CLAP_PRESET_DISCOVERY_IS_FACTORY_CONTENT;
constexpr uint32_t kUser = CLAP_PRESET_DISCOVERY_IS_USER_CONTENT;
constexpr uint32_t kFavourite = CLAP_PRESET_DISCOVERY_IS_FAVORITE;

class PresetBrowserTest : public ModuleTest {
protected:
    void SetUp() override {
        ModuleTest::SetUp();
        // The factory comes from the module's entry, so a provider can be tested without creating
        // a plug-in.
        discovery = static_cast<const clap_preset_discovery_factory*>(
            module.entry()->get_factory(CLAP_PRESET_DISCOVERY_FACTORY_ID));
        ASSERT_NE(discovery, nullptr);
        // The user presets live in a folder named after the plug-in's id. It has to exist before
        // writeFile, as a stream does not create folders.
        userFolder = folder.path() / descriptor->id;
        std::filesystem::create_directories(userFolder);
    }
    void TearDown() override {
        // The provider goes before the base class takes down its part, and while the indexer it
        // was given is still alive. Tests that never call start() leave it null.
        if (provider != nullptr)
            provider->destroy(provider);
        ModuleTest::TearDown();
    }

    void writeFile(const std::string& name, const std::string& text) {
        // Binary keeps the line ends as written. The temporary stream is closed at the end of the
        // statement, so the file is complete before the plug-in can read it.
        std::ofstream(userFolder / name, std::ios::binary) << text;
    }
    // Creates and initialises the provider, which declares its file types and locations to the
    // indexer. Call it once per test: TearDown destroys only the last one. It returns null when
    // creation failed, so callers assert on the result.
    const clap_preset_discovery_provider* start() {
        const clap_preset_discovery_provider_descriptor* d = discovery->get_descriptor(discovery, 0);
        provider = discovery->create(discovery, &indexer.clap, d->id);
        EXPECT_NE(provider, nullptr);
        // EXPECT_NE does not leave the function, so the null check is needed before init is called
        // through the pointer.
        if (provider != nullptr) {
            EXPECT_TRUE(provider->init(provider));
        }
        return provider;
    }

    const clap_preset_discovery_factory* discovery = nullptr;
    const clap_preset_discovery_provider* provider = nullptr;
    std::filesystem::path userFolder;
    Indexer indexer;
};

// Its values serve as marks: a depth of 37 in the parameters afterwards shows that this file was
// really read.
constexpr const char* kValidPreset = "zel-state 1\ndepth=37\nsmooth=3\ntext.shape0=steps;0,1,0 1,1,0;0 1\n";

TEST_F(PresetBrowserTest, OneProviderForThePlugin) {
    EXPECT_EQ(discovery->count(discovery), 1u);
    const clap_preset_discovery_provider_descriptor* d = discovery->get_descriptor(discovery, 0);
    ASSERT_NE(d, nullptr);
    EXPECT_STREQ(d->id, "com.vemko.tovrin.presets");
    EXPECT_STREQ(d->name, "Tovrin presets");
    EXPECT_STREQ(d->vendor, "Vemko");
    // Index 1 is one past the only descriptor. Below it, an unknown id, a missing indexer and a
    // missing id are each refused with null.
    EXPECT_EQ(discovery->get_descriptor(discovery, 1), nullptr);
    EXPECT_EQ(discovery->create(discovery, &indexer.clap, "com.vemko.other"), nullptr);
    EXPECT_EQ(discovery->create(discovery, nullptr, d->id), nullptr);
    EXPECT_EQ(discovery->create(discovery, &indexer.clap, nullptr), nullptr);
}

TEST_F(PresetBrowserTest, DeclaresTheBuiltInsAndTheUserFolder) {
    ASSERT_NE(start(), nullptr);
    EXPECT_EQ(indexer.fileTypes, std::vector<std::string>{"txt"});
    ASSERT_EQ(indexer.locations.size(), 2u);
    EXPECT_EQ(indexer.locations[0].kind, uint32_t{CLAP_PRESET_DISCOVERY_LOCATION_PLUGIN});
    EXPECT_EQ(indexer.locations[0].flags, kFactory);
    // Built-in presets have no path, so the location is null and a preset is found by its load key
    // alone.
    EXPECT_EQ(indexer.locationPaths[0], "(null)");
    EXPECT_EQ(indexer.locations[1].kind, uint32_t{CLAP_PRESET_DISCOVERY_LOCATION_FILE});
    EXPECT_EQ(indexer.locations[1].flags, kUser);
    EXPECT_EQ(indexer.locationPaths[1], userFolder.string());
    EXPECT_EQ(indexer.locationNames, (std::vector<std::string>{"Built-in presets", "User presets"}));
}

TEST_F(PresetBrowserTest, BuiltInsAreListedWithCategoriesAndFavourites) {
    // Two of these names are built in and the third is not; a favourite without a matching preset
    // has to be passed over without an error.
    writeFile("favourites.list", "Hard Pump\nTide\nMine\n");
    ASSERT_NE(start(), nullptr);
    Receiver receiver;
    ASSERT_TRUE(
        provider->get_metadata(provider, CLAP_PRESET_DISCOVERY_LOCATION_PLUGIN, nullptr, &receiver.clap));
    EXPECT_TRUE(receiver.errors.empty());

    // The same list, in the same order, as the plug-in's own preset bar shows.
    const clap_plugin* p = create();
    // The plug-in's own list serves as the reference, so a preset moved or renamed in only one of
    // the two places fails here.
    const auto* own = extension<PresetsExtension>(p, kPresetsExtensionId);
    ASSERT_NE(own, nullptr);
    ASSERT_EQ(receiver.presets.size(), 21u);
    for (uint32_t i = 0; i < receiver.presets.size(); ++i) {
        const FoundPreset& found = receiver.presets[i];
        char name[256];
        char category[256];
        ASSERT_TRUE(own->get(p, i, name, sizeof name, category, sizeof category));
        EXPECT_EQ(found.name, name);
        EXPECT_EQ(found.loadKey, name);
        EXPECT_EQ(found.features, std::vector<std::string>{category});
        EXPECT_EQ(found.pluginIds, std::vector<std::string>{"clap:com.vemko.tovrin"});
        EXPECT_EQ(found.creators, std::vector<std::string>{"Vemko"});
        const bool favourite = found.name == "Hard Pump" || found.name == "Tide";
        // The favourite flag is added to the factory flag and does not replace it.
        EXPECT_EQ(found.flags, favourite ? kFactory | kFavourite : kFactory) << found.name;
    }
}

TEST_F(PresetBrowserTest, UserFilesAreUserContentWithFavourites) {
    writeFile("Mine.txt", kValidPreset);
    writeFile("Other.txt", kValidPreset);
    writeFile("favourites.list", "Mine\n");
    ASSERT_NE(start(), nullptr);
    Receiver receiver;
    // Each call describes one file, and both use the same receiver, so the presets add up in the
    // order of the calls.
    ASSERT_TRUE(provider->get_metadata(provider, CLAP_PRESET_DISCOVERY_LOCATION_FILE,
                                       (userFolder / "Mine.txt").c_str(), &receiver.clap));
    ASSERT_TRUE(provider->get_metadata(provider, CLAP_PRESET_DISCOVERY_LOCATION_FILE,
                                       (userFolder / "Other.txt").c_str(), &receiver.clap));
    ASSERT_EQ(receiver.presets.size(), 2u);
    EXPECT_EQ(receiver.presets[0].name, "Mine");
    // A user file holds a single preset, so its path is enough and no load key is given.
    EXPECT_EQ(receiver.presets[0].loadKey, "(null)");
    EXPECT_EQ(receiver.presets[0].flags, kUser | kFavourite);
    EXPECT_EQ(receiver.presets[0].features, std::vector<std::string>{"User"});
    EXPECT_TRUE(receiver.presets[0].creators.empty());
    // The exact time depends on the run, so the test only asks that one was set.
    EXPECT_GT(receiver.presets[0].modified, 0u);
    EXPECT_EQ(receiver.presets[1].name, "Other");
    EXPECT_EQ(receiver.presets[1].flags, kUser);
    EXPECT_TRUE(receiver.errors.empty());
}

TEST_F(PresetBrowserTest, UserFileWithABuiltInsNameIsListedAndLoadedAsTheUsersOwn) {
    // The file shares its name with a built-in, so listing and loading both have to tell them
    // apart. The "User/" prefix does this, in the browser and in the saved state alike.
    writeFile("Hard Pump.txt", kValidPreset);
    ASSERT_NE(start(), nullptr);
    Receiver receiver;
    const std::string path = (userFolder / "Hard Pump.txt").string();
    ASSERT_TRUE(
        provider->get_metadata(provider, CLAP_PRESET_DISCOVERY_LOCATION_FILE, path.c_str(), &receiver.clap));
    ASSERT_EQ(receiver.presets.size(), 1u);
    EXPECT_EQ(receiver.presets[0].name, "User/Hard Pump");
    EXPECT_EQ(receiver.presets[0].flags, kUser);

    const clap_plugin* p = create();
    const auto* load = extension<clap_plugin_preset_load>(p, CLAP_EXT_PRESET_LOAD);
    ASSERT_TRUE(load->from_location(p, CLAP_PRESET_DISCOVERY_LOCATION_FILE, path.c_str(), nullptr));
    TestStream stream;
    ASSERT_TRUE(extension<clap_plugin_state>(p, CLAP_EXT_STATE)->save(p, &stream.out));
    // The line breaks on both sides make the whole line match, so a bare "Hard Pump" or a longer
    // name would not pass.
    EXPECT_NE(stream.text.find("\ntext.zel.preset=User/Hard Pump\n"), std::string::npos) << stream.text;
}

TEST_F(PresetBrowserTest, WhatIsNotAPresetFileIsAnErrorWithoutAPreset) {
    writeFile("notes.md", kValidPreset);
    ASSERT_NE(start(), nullptr);
    // A missing file, a valid preset with the wrong extension, a folder and an empty path. Each
    // gets a new receiver, so the one expected error is counted per path.
    for (const std::filesystem::path& path :
         {userFolder / "missing.txt", userFolder / "notes.md", userFolder, std::filesystem::path()}) {
        Receiver receiver;
        EXPECT_FALSE(provider->get_metadata(provider, CLAP_PRESET_DISCOVERY_LOCATION_FILE, path.c_str(),
                                            &receiver.clap))
            << path;
        EXPECT_TRUE(receiver.presets.empty()) << path;
        EXPECT_EQ(receiver.errors.size(), 1u) << path;
    }
    Receiver receiver;
    EXPECT_FALSE(
        provider->get_metadata(provider, CLAP_PRESET_DISCOVERY_LOCATION_FILE, nullptr, &receiver.clap));
    // An unknown kind is refused, as is a null location just above and a null receiver just below.
    EXPECT_FALSE(provider->get_metadata(provider, 7, nullptr, &receiver.clap));
    EXPECT_FALSE(provider->get_metadata(provider, CLAP_PRESET_DISCOVERY_LOCATION_PLUGIN, nullptr, nullptr));
}

// ---- Loading from the browser.

TEST_F(PresetBrowserTest, BuiltInLoadsByItsKeyAndTheHostHearsOfIt) {
    const clap_plugin* p = create();
    const auto* load = extension<clap_plugin_preset_load>(p, CLAP_EXT_PRESET_LOAD);
    ASSERT_NE(load, nullptr);
    const auto* params = extension<clap_plugin_params>(p, CLAP_EXT_PARAMS);
    ASSERT_TRUE(load->from_location(p, CLAP_PRESET_DISCOVERY_LOCATION_PLUGIN, nullptr, "Hard Pump"));
    // The host double notes a load as kind, location and key; kind 1 is the plug-in's own
    // location.
    EXPECT_EQ(host.presetsLoaded, std::vector<std::string>{"1|(null)|Hard Pump"});
    EXPECT_TRUE(host.presetErrors.empty());
    // The load changes the state the host would save, so it is told once that the project needs
    // saving.
    EXPECT_EQ(host.dirtyMarks, 1);
    double smooth = 0;
    ASSERT_TRUE(params->get_value(p, kSmooth, &smooth));
    EXPECT_EQ(smooth, 4.0);
}

TEST_F(PresetBrowserTest, UserFileLoadsAndItsNameBecomesThePresetName) {
    writeFile("Mine.txt", kValidPreset);
    const clap_plugin* p = create();
    const auto* load = extension<clap_plugin_preset_load>(p, CLAP_EXT_PRESET_LOAD);
    // Kept in a variable, since the same text is needed for the load and for the message expected
    // from the host.
    const std::string path = (userFolder / "Mine.txt").string();
    ASSERT_TRUE(load->from_location(p, CLAP_PRESET_DISCOVERY_LOCATION_FILE, path.c_str(), nullptr));
    EXPECT_EQ(host.presetsLoaded, std::vector<std::string>{"0|" + path + "|(null)"});
    const auto* params = extension<clap_plugin_params>(p, CLAP_EXT_PARAMS);
    double depth = 0;
    ASSERT_TRUE(params->get_value(p, kDepth, &depth));
    EXPECT_EQ(depth, 37.0);
    TestStream stream;
    ASSERT_TRUE(extension<clap_plugin_state>(p, CLAP_EXT_STATE)->save(p, &stream.out));
    // The name is the file's without its extension, and it is saved with the state so that it is
    // still known after a reload.
    EXPECT_NE(stream.text.find("\ntext.zel.preset=Mine\n"), std::string::npos) << stream.text;
}

struct LoadFailure {
    const char* name;
    uint32_t kind;
    const char* location; // under the user folder; null for none
    const char* key;
    const char* reason; // a part of the message the host is given
};

// Adds the cases to the browser fixture, which provides the user folder and the host that collects
// the errors.
class PresetLoadFailureTest : public PresetBrowserTest, public testing::WithParamInterface<LoadFailure> {};

TEST_P(PresetLoadFailureTest, ReportsTheReasonAndChangesNothing) {
    const LoadFailure& c = GetParam();
    writeFile("Broken.txt", "not a preset at all\n");
    // Two MiB of filler behind a valid first line, so the size is the reason for the refusal and
    // not the header.
    writeFile("Huge.txt", "zel-state 1\n" + std::string(2u << 20, '#'));
    const clap_plugin* p = create();
    const auto* load = extension<clap_plugin_preset_load>(p, CLAP_EXT_PRESET_LOAD);
    TestStream before;
    ASSERT_TRUE(extension<clap_plugin_state>(p, CLAP_EXT_STATE)->save(p, &before.out));
    // A missing location has to arrive as a null pointer; an empty string would be a different
    // case. The string also outlives the call that uses its characters.
    const std::string path = c.location != nullptr ? (userFolder / c.location).string() : std::string();
    EXPECT_FALSE(load->from_location(p, c.kind, c.location != nullptr ? path.c_str() : nullptr, c.key));
    // Exactly one error: a failure reported twice would show up in the host twice.
    ASSERT_EQ(host.presetErrors.size(), 1u);
    EXPECT_NE(host.presetErrors[0].find(c.reason), std::string::npos) << host.presetErrors[0];
    EXPECT_TRUE(host.presetsLoaded.empty());
    EXPECT_EQ(host.dirtyMarks, 0);
    TestStream after;
    ASSERT_TRUE(extension<clap_plugin_state>(p, CLAP_EXT_STATE)->save(p, &after.out));
    // The whole saved text is compared, so a load that set some parameters or the preset name
    // before giving up is caught.
    EXPECT_EQ(after.text, before.text);
}

// For the unknown built-in the expected part is the key itself, so the message has to name what
// was asked for. The unknown kind comes with a valid key, to show that the key alone does not make
// it load.
INSTANTIATE_TEST_SUITE_P(
    Cases, PresetLoadFailureTest,
    testing::Values(
        LoadFailure{"UnknownBuiltIn", CLAP_PRESET_DISCOVERY_LOCATION_PLUGIN, nullptr, "No Such", "No Such"},
        LoadFailure{"BuiltInWithoutKey", CLAP_PRESET_DISCOVERY_LOCATION_PLUGIN, nullptr, nullptr, "load key"},
        LoadFailure{"MissingFile", CLAP_PRESET_DISCOVERY_LOCATION_FILE, "Gone.txt", nullptr,
                    "No preset file"},
        LoadFailure{"NotAPreset", CLAP_PRESET_DISCOVERY_LOCATION_FILE, "Broken.txt", nullptr, "Not a preset"},
        LoadFailure{"TooLarge", CLAP_PRESET_DISCOVERY_LOCATION_FILE, "Huge.txt", nullptr, "too large"},
        LoadFailure{"FileWithoutLocation", CLAP_PRESET_DISCOVERY_LOCATION_FILE, nullptr, nullptr, "location"},
        LoadFailure{"UnknownKind", 9, nullptr, "Hard Pump", "Unknown kind"}),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace
} // namespace zel::test
