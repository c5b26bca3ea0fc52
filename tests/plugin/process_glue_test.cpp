/*
 * Sends single host process calls to a TestProduct and checks how the glue turns each into calls
 * of the product. Call holds the buses, events and transport of one host call. The glue cuts the
 * block at the frames of parameter, transport and unknown events, applies each event between the
 * sub-blocks, and hands over buffers, notes and song position relative to the sub-block.
 * TestProduct notes every sub-block in calls, in order, and the tests read that list after run.
 * The remaining tests cover pass-through, sidechain, latency and the floating-point mode.
 */
#include "plugin/float_mode.h"
#include "support/clap_test_host.h"
#include "support/test_product.h"

#include <gtest/gtest.h>

#include <limits>

#include <memory>
#include <optional>

namespace zel::test {
namespace {

// One host process call with stereo buses (or the given widths).
struct Call {
    Bus input;
    Bus sidechain;
    Bus output;
    // Copies of the buffer records, whose sample pointers still lead into the buses above. Tests
    // may clear the list to play a host that supplies no input.
    std::vector<clap_audio_buffer> inputs;
    InputEvents events;
    OutputEvents out;
    // Empty means the host gives no transport, and run then passes a null pointer.
    std::optional<clap_event_transport> transport;
    clap_process process{};

    // The three buses get clearly different sample arguments, 1, 5000 and -7, so that reading the
    // wrong bus or leaving the output untouched shows up in the results.
    explicit Call(uint32_t frames, uint32_t inChannels = 2, uint32_t outChannels = 2,
                  uint32_t sideChannels = 0)
        : input(inChannels, frames, 1.0f), sidechain(sideChannels, frames, 5000.0f),
          output(outChannels, frames, -7.0f) {
        inputs.push_back(input.buffer);
        if (sideChannels > 0)
            inputs.push_back(sidechain.buffer);
        process.frames_count = frames;
        // In CLAP, -1 says that the host has no steady clock.
        process.steady_time = -1;
    }

    // The pointers are filled in here and not in the constructor, because tests change the input
    // list, the events and the transport in between. The same Call can be run more than once.
    void run(TestProduct& plugin) {
        process.transport = transport ? &*transport : nullptr;
        process.audio_inputs = inputs.data();
        process.audio_inputs_count = static_cast<uint32_t>(inputs.size());
        process.audio_outputs = &output.buffer;
        process.audio_outputs_count = 1;
        process.in_events = events.get();
        process.out_events = out.get();
        const clap_plugin* clap = plugin.clapPlugin();
        EXPECT_EQ(clap->process(clap, &process), CLAP_PROCESS_CONTINUE);
    }
};

class ProcessGlue : public testing::Test {
protected:
    std::unique_ptr<TestProduct> make(PluginKind kind = PluginKind::Effect, bool sidechain = false) {
        auto p = std::make_unique<TestProduct>(host.get(), kind, sidechain);
        // Activated for up to 48000 frames, the longest block used below. This also reports the
        // latency once, so later tests should compare the host's count with an earlier reading.
        p->clapPlugin()->activate(p->clapPlugin(), 48000.0, 1, 48000);
        return p;
    }

    TestHost host;
};

TEST_F(ProcessGlue, ParameterEventCutsTheBlock) {
    auto p = make();
    Call call(256);
    // The event at frame 100 splits 256 frames into 100 with the old gain and 156 with the new
    // one.
    call.events.paramValue(100, kGain, 80.0);
    call.run(*p);
    ASSERT_EQ(p->calls.size(), 2u);
    EXPECT_EQ(p->calls[0].frames, 100u);
    EXPECT_EQ(p->calls[0].gain, 50.0);
    EXPECT_EQ(p->calls[1].frames, 156u);
    EXPECT_EQ(p->calls[1].gain, 80.0);
    // Buffers are advanced to the sub-block.
    EXPECT_EQ(p->calls[1].block.input[0], call.input.channels[0].data() + 100);
    EXPECT_EQ(p->calls[1].block.output[1], call.output.channels[1].data() + 100);
    // The product doubles its input, so the last frame shows that the second sub-block wrote to
    // the end of the host's buffer.
    EXPECT_EQ(call.output.channels[0][255], 2.0f * call.input.channels[0][255]);
}

TEST_F(ProcessGlue, EventsAtTheSameFrameMakeOneCut) {
    auto p = make();
    Call call(64);
    // An event at frame 0 applies before the first sub-block and must not create an empty one in
    // front of it. The cuts at 20 and 40 then leave 20, 20 and 24 frames.
    call.events.paramValue(0, kGain, 10.0);
    call.events.paramValue(20, kGain, 20.0);
    call.events.paramValue(20, kMode, 1.0);
    call.events.paramValue(40, kGain, 30.0);
    call.run(*p);
    ASSERT_EQ(p->calls.size(), 3u);
    EXPECT_EQ(p->calls[0].frames, 20u);
    EXPECT_EQ(p->calls[0].gain, 10.0);
    EXPECT_EQ(p->calls[1].frames, 20u);
    EXPECT_EQ(p->calls[1].gain, 20.0);
    EXPECT_EQ(p->calls[2].frames, 24u);
    EXPECT_EQ(p->calls[2].gain, 30.0);
    EXPECT_EQ(p->paramValue(kMode), 1.0);
}

TEST_F(ProcessGlue, NoteEventDoesNotCut) {
    // Both kinds must get one uncut block. They differ in the note list: an effect's stays empty,
    // while a note effect finds the note in it with its time.
    for (PluginKind kind : {PluginKind::Effect, PluginKind::NoteEffect}) {
        auto p = make(kind);
        Call call(256);
        call.events.note(100, true, 60, 0.5);
        call.run(*p);
        ASSERT_EQ(p->calls.size(), 1u);
        if (kind == PluginKind::Effect) {
            EXPECT_EQ(p->calls[0].notes.size(), 0u);
        } else {
            ASSERT_EQ(p->calls[0].notes.size(), 1u);
            EXPECT_EQ(p->calls[0].notes[0].time, 100u);
            EXPECT_TRUE(p->calls[0].notes[0].on);
            EXPECT_EQ(p->calls[0].notes[0].key, 60);
            EXPECT_FLOAT_EQ(p->calls[0].notes[0].velocity, 0.5f);
        }
    }
}

TEST_F(ProcessGlue, EventPastTheEndAppliesAfterTheLastSubBlock) {
    auto p = make();
    Call call(128);
    // Frame 500 lies outside the 128 frames, so it can make no cut. The value still has to be
    // stored, or the next call would start with the old gain.
    call.events.paramValue(500, kGain, 90.0);
    call.run(*p);
    ASSERT_EQ(p->calls.size(), 1u);
    EXPECT_EQ(p->calls[0].gain, 50.0);
    EXPECT_EQ(p->paramValue(kGain), 90.0);
}

TEST_F(ProcessGlue, EmptyBlockStillAppliesEvents) {
    auto p = make();
    // Without frames there is nothing to process and the product is not called, yet the parameter
    // change must not get lost.
    Call call(0);
    call.events.paramValue(0, kGain, 70.0);
    call.run(*p);
    EXPECT_TRUE(p->calls.empty());
    EXPECT_EQ(p->paramValue(kGain), 70.0);
}

TEST_F(ProcessGlue, TransportDefaults) {
    auto p = make();
    Call call(32);
    call.run(*p);
    ASSERT_EQ(p->calls.size(), 1u);
    // Refers into the calls list, so it is read before another run could add to the list and move
    // its elements.
    const ProcessBlock& b = p->calls[0].block;
    EXPECT_FALSE(b.transport.playing);
    EXPECT_EQ(b.transport.tempo, 120.0);
    EXPECT_EQ(b.transport.songBeats, 0.0);
    EXPECT_EQ(b.transport.barStartBeats, 0.0);
    EXPECT_EQ(b.transport.numerator, 4u);
    EXPECT_EQ(b.transport.denominator, 4u);
}

TEST_F(ProcessGlue, TransportRecordIsRead) {
    auto p = make();
    Call call(32);
    // These beat positions are exact in CLAP's fixed-point format as well as in a double, so plain
    // equality is the right test.
    call.transport = makeTransport(CLAP_TRANSPORT_HAS_TEMPO | CLAP_TRANSPORT_HAS_BEATS_TIMELINE |
                                       CLAP_TRANSPORT_HAS_TIME_SIGNATURE | CLAP_TRANSPORT_IS_PLAYING,
                                   93.5, 10.25, 8.0, 7, 8);
    call.run(*p);
    const ProcessBlock& b = p->calls[0].block;
    EXPECT_TRUE(b.transport.playing);
    EXPECT_EQ(b.transport.tempo, 93.5);
    EXPECT_EQ(b.transport.songBeats, 10.25);
    EXPECT_EQ(b.transport.barStartBeats, 8.0);
    EXPECT_EQ(b.transport.numerator, 7u);
    EXPECT_EQ(b.transport.denominator, 8u);
}

TEST_F(ProcessGlue, PlayingNeedsTheBeatsTimelineAndBadValuesAreIgnored) {
    auto p = make();
    Call call(32);
    // Three faults in one record. Without the beats timeline the positions 10 and 8 are not used
    // and playing stays false; a tempo of 0 falls back to 120; and the denominator 0 discards the
    // whole signature, so the numerator is 4 and not 3.
    call.transport = makeTransport(CLAP_TRANSPORT_HAS_TEMPO | CLAP_TRANSPORT_IS_PLAYING |
                                       CLAP_TRANSPORT_HAS_TIME_SIGNATURE,
                                   0.0, 10.0, 8.0, 3, 0);
    call.run(*p);
    const ProcessBlock& b = p->calls[0].block;
    EXPECT_FALSE(b.transport.playing);
    EXPECT_EQ(b.transport.tempo, 120.0);
    EXPECT_EQ(b.transport.songBeats, 0.0);
    EXPECT_EQ(b.transport.numerator, 4u);
}

TEST_F(ProcessGlue, TempoThatCannotBeRunAtKeepsTheDefault) {
    // The song position advances by a product with the tempo. Infinity or NaN would spoil it for
    // the rest of the block, and a negative tempo would run it backwards.
    const double odd[] = {std::numeric_limits<double>::infinity(), -std::numeric_limits<double>::infinity(),
                          std::numeric_limits<double>::quiet_NaN(), -90.0};
    for (const double tempo : odd) {
        auto p = make();
        Call call(32);
        call.transport = makeTransport(CLAP_TRANSPORT_HAS_TEMPO | CLAP_TRANSPORT_HAS_BEATS_TIMELINE |
                                           CLAP_TRANSPORT_IS_PLAYING,
                                       tempo, 10.0, 8.0, 4, 4);
        call.run(*p);
        ASSERT_EQ(p->calls.size(), 1u);
        EXPECT_EQ(p->calls[0].block.transport.tempo, 120.0) << tempo;
        // A bad tempo costs just the tempo: the rest of the record is still used.
        EXPECT_TRUE(p->calls[0].block.transport.playing) << tempo;
    }
}

TEST_F(ProcessGlue, SongPositionAdvancesPerSubBlockWhilePlaying) {
    auto p = make();
    Call call(48000);
    call.transport = makeTransport(CLAP_TRANSPORT_HAS_TEMPO | CLAP_TRANSPORT_HAS_BEATS_TIMELINE |
                                       CLAP_TRANSPORT_IS_PLAYING,
                                   120.0, 3.0, 0.0);
    // The value does not matter here; the event is needed to cut the block in half, so that there
    // is a second position to look at.
    call.events.paramValue(24000, kGain, 1.0);
    call.run(*p);
    ASSERT_EQ(p->calls.size(), 2u);
    EXPECT_DOUBLE_EQ(p->calls[0].block.transport.songBeats, 3.0);
    EXPECT_DOUBLE_EQ(p->calls[1].block.transport.songBeats,
                     4.0); // 24000 frames at 120 BPM and 48 kHz: one beat
}

TEST_F(ProcessGlue, SongPositionHoldsWhileStopped) {
    auto p = make();
    Call call(48000);
    // The same cut as in the test above but without the playing flag, so both halves have to
    // report beat 3.
    call.transport =
        makeTransport(CLAP_TRANSPORT_HAS_TEMPO | CLAP_TRANSPORT_HAS_BEATS_TIMELINE, 120.0, 3.0, 0.0);
    call.events.paramValue(24000, kGain, 1.0);
    call.run(*p);
    ASSERT_EQ(p->calls.size(), 2u);
    EXPECT_DOUBLE_EQ(p->calls[1].block.transport.songBeats, 3.0);
}

TEST_F(ProcessGlue, TransportEventReplacesTheWholeTransport) {
    auto p = make();
    Call call(256);
    call.transport = makeTransport(CLAP_TRANSPORT_HAS_TEMPO | CLAP_TRANSPORT_HAS_BEATS_TIMELINE |
                                       CLAP_TRANSPORT_IS_PLAYING,
                                   140.0, 2.0, 0.0);
    // Mid-block: beats but no tempo, so the tempo falls back to 120.
    clap_event_transport change =
        makeTransport(CLAP_TRANSPORT_HAS_BEATS_TIMELINE | CLAP_TRANSPORT_IS_PLAYING, 0.0, 16.0, 16.0);
    // Placed at frame 96, where the event makes a cut of its own. With the parameter event at 192
    // this gives three sub-blocks.
    change.header.time = 96;
    call.events.add(change);
    call.events.paramValue(192, kGain, 1.0);
    call.run(*p);
    ASSERT_EQ(p->calls.size(), 3u);
    EXPECT_EQ(p->calls[0].block.transport.tempo, 140.0);
    EXPECT_EQ(p->calls[1].frames, 96u);
    EXPECT_EQ(p->calls[1].block.transport.tempo, 120.0);
    EXPECT_DOUBLE_EQ(p->calls[1].block.transport.songBeats, 16.0); // measured from the event's own frame
    EXPECT_EQ(p->calls[1].block.transport.barStartBeats, 16.0);
    // From the new position, 96 frames at 120 BPM and 48 kHz add 0.004 beats. The old tempo of 140
    // must play no part.
    EXPECT_DOUBLE_EQ(p->calls[2].block.transport.songBeats, 16.0 + 96.0 * 120.0 / (60.0 * 48000.0));
}

TEST_F(ProcessGlue, OtherSpacesAndModulationCutButChangeNothing) {
    auto p = make();
    Call call(64);
    clap_event_param_mod mod{};
    // Modulation is a passing offset and not a new value, so the stored gain must stay at 50.
    mod.header = {sizeof mod, 10, CLAP_CORE_EVENT_SPACE_ID, CLAP_EVENT_PARAM_MOD, 0};
    mod.param_id = kGain;
    mod.amount = 20.0;
    call.events.add(mod);
    clap_event_param_value foreign{};
    // Event types have a meaning just within their own space. In space 77 the number of a value
    // event may stand for anything, so the gain of 99 must not be applied. The cuts at 10 and 30
    // still happen.
    foreign.header = {sizeof foreign, 30, 77, CLAP_EVENT_PARAM_VALUE, 0};
    foreign.param_id = kGain;
    foreign.value = 99.0;
    call.events.add(foreign);
    call.run(*p);
    ASSERT_EQ(p->calls.size(), 3u);
    EXPECT_EQ(p->paramValue(kGain), 50.0);
}

TEST_F(ProcessGlue, NotesAreSortedWithEqualTimesInHostOrder) {
    auto p = make(PluginKind::NoteEffect);
    Call call(128);
    call.events.note(50, true, 1);
    // The two notes at frame 10 have to keep this order. A sort that swapped equal times could
    // turn an off followed by an on into the reverse and silence the new note.
    call.events.note(10, true, 2);
    call.events.note(10, false, 3);
    call.events.note(500, true, 4); // clamped to the last frame
    call.events.note(0, true, 5);
    call.run(*p);
    ASSERT_EQ(p->calls.size(), 1u);
    const auto& notes = p->calls[0].notes;
    ASSERT_EQ(notes.size(), 5u);
    const int16_t keys[] = {5, 2, 3, 1, 4};
    const uint32_t times[] = {0, 10, 10, 50, 127};
    for (size_t i = 0; i < 5; ++i) {
        EXPECT_EQ(notes[i].key, keys[i]) << i;
        EXPECT_EQ(notes[i].time, times[i]) << i;
    }
    EXPECT_FALSE(notes[2].on);
}

TEST_F(ProcessGlue, NotesFollowTheirSubBlock) {
    auto p = make(PluginKind::Instrument);
    Call call(200);
    call.events.note(20, true, 1);
    call.events.paramValue(100, kGain, 1.0);
    call.events.note(150, true, 2);
    // Listed after the note at 150 although it is earlier. A note exactly on the cut belongs to
    // the sub-block that starts there, so it gets time 0, and the one at 150 gets 50.
    call.events.note(100, true, 3);
    call.run(*p);
    ASSERT_EQ(p->calls.size(), 2u);
    ASSERT_EQ(p->calls[0].notes.size(), 1u);
    EXPECT_EQ(p->calls[0].notes[0].time, 20u);
    ASSERT_EQ(p->calls[1].notes.size(), 2u);
    EXPECT_EQ(p->calls[1].notes[0].key, 3);
    EXPECT_EQ(p->calls[1].notes[0].time, 0u);
    EXPECT_EQ(p->calls[1].notes[1].time, 50u);
}

TEST_F(ProcessGlue, NoteListOverflowsAt1024) {
    auto p = make(PluginKind::NoteEffect);
    Call call(64);
    // 1100 notes for 1024 places: the list stops growing at its limit and the other 76 are counted
    // as dropped.
    for (int i = 0; i < 1100; ++i)
        call.events.note(static_cast<uint32_t>(i % 64), true, static_cast<int16_t>(i % 128));
    call.run(*p);
    ASSERT_EQ(p->calls.size(), 1u);
    EXPECT_EQ(p->calls[0].notes.size(), kMaxNotes);
    EXPECT_EQ(p->droppedNotes(), 76u);
    // The list starts empty on every call.
    Call next(64);
    next.events.note(3, true, 9);
    next.run(*p);
    ASSERT_EQ(p->calls.back().notes.size(), 1u);
    EXPECT_EQ(p->calls.back().notes[0].key, 9);
}

TEST_F(ProcessGlue, NoteFieldsAndPortFilter) {
    auto p = make(PluginKind::NoteEffect);
    Call call(64);
    // The arguments after the key are velocity, port, note id and channel. Velocities outside 0 to
    // 1 are moved to the nearest limit, here 1.7 to 1 and below -0.5 to 0.
    call.events.note(1, true, 60, 1.7, 0, 42, 3); // velocity clamped
    call.events.note(2, false, 61, -0.5, -1, 43); // port -1 counts
    call.events.note(3, true, 62, 1.0, 1);        // port 1 does not
    call.run(*p);
    const auto& notes = p->calls[0].notes;
    ASSERT_EQ(notes.size(), 2u);
    EXPECT_EQ(notes[0].noteId, 42);
    EXPECT_EQ(notes[0].channel, 3);
    EXPECT_EQ(notes[0].velocity, 1.0f);
    EXPECT_EQ(notes[1].noteId, 43);
    EXPECT_EQ(notes[1].velocity, 0.0f);
    EXPECT_FALSE(notes[1].on);
}

TEST_F(ProcessGlue, MidiNotes) {
    auto p = make(PluginKind::NoteEffect);
    Call call(64);
    // The low half of the status byte is the channel, here 3. The key 0xC5 becomes 0x45 once the
    // top bit is gone.
    call.events.midi(1, 0x93, 0xC5, 127); // key byte masked to 7 bits
    call.events.midi(2, 0x90, 64, 0);     // note on with velocity 0 is an off
    call.events.midi(3, 0x8F, 65, 64);
    call.events.midi(4, 0xB0, 7, 100);     // control change: not a note
    call.events.midi(5, 0x90, 66, 100, 1); // other port
    call.run(*p);
    const auto& notes = p->calls[0].notes;
    ASSERT_EQ(notes.size(), 3u);
    EXPECT_TRUE(notes[0].on);
    EXPECT_EQ(notes[0].key, 0x45);
    EXPECT_EQ(notes[0].channel, 3);
    EXPECT_EQ(notes[0].velocity, 1.0f);
    // MIDI has no note ids, so -1 marks the note as having none.
    EXPECT_EQ(notes[0].noteId, -1);
    EXPECT_FALSE(notes[1].on);
    EXPECT_FALSE(notes[2].on);
    EXPECT_EQ(notes[2].channel, 15);
    // Velocity is divided by 127, not 128, so that the highest MIDI value gives exactly 1.
    EXPECT_FLOAT_EQ(notes[2].velocity, 64.0f / 127.0f);
}

TEST_F(ProcessGlue, MonoOutputPassesAudioThrough) {
    auto p = make();
    // The product works in stereo, so with a single output channel it is not called and the glue
    // copies the input through instead.
    Call call(64, 1, 1);
    call.run(*p);
    EXPECT_TRUE(p->calls.empty());
    EXPECT_EQ(call.output.channels[0], call.input.channels[0]);
}

TEST_F(ProcessGlue, PassThroughZeroesChannelsWithoutASource) {
    auto p = make();
    // The second output channel has no input to copy from. It must be zeroed, or the host would
    // play whatever was in the buffer.
    Call call(64, 1, 2);
    call.run(*p);
    EXPECT_TRUE(p->calls.empty());
    EXPECT_EQ(call.output.channels[0], call.input.channels[0]);
    EXPECT_EQ(call.output.channels[1], std::vector<float>(64, 0.0f));
}

TEST_F(ProcessGlue, InstrumentReadsItsClearedOutput) {
    auto p = make(PluginKind::Instrument);
    Call call(32, 0, 2);
    // The constructor has already added an input record with no channels; clearing the list leaves
    // no input bus at all.
    call.inputs.clear();
    call.run(*p);
    ASSERT_EQ(p->calls.size(), 1u);
    EXPECT_TRUE(p->calls[0].outputWasZero);
    // With no input bus the block's input points at the output, which is cleared first. The
    // product can read its input without a null check and finds silence.
    EXPECT_EQ(p->calls[0].block.input[0], call.output.channels[0].data());
    EXPECT_EQ(p->calls[0].block.sidechain[0], nullptr);
}

TEST_F(ProcessGlue, SidechainBus) {
    auto p = make(PluginKind::Effect, true);
    Call stereo(32, 2, 2, 2);
    stereo.run(*p);
    EXPECT_EQ(p->calls.back().block.sidechain[0], stereo.sidechain.channels[0].data());
    EXPECT_EQ(p->calls.back().block.sidechain[1], stereo.sidechain.channels[1].data());

    // A mono sidechain is given to both sides through the same pointer, and that pointer moves on
    // with the sub-block, here by 8 frames.
    Call mono(32, 2, 2, 1);
    mono.events.paramValue(8, kGain, 1.0);
    mono.run(*p);
    EXPECT_EQ(p->calls.back().block.sidechain[0], mono.sidechain.channels[0].data() + 8);
    EXPECT_EQ(p->calls.back().block.sidechain[1], mono.sidechain.channels[0].data() + 8);

    // The product has a sidechain port but the host connects nothing to it: the pointers are null,
    // and a product has to check them.
    Call none(32);
    none.run(*p);
    EXPECT_EQ(p->calls.back().block.sidechain[0], nullptr);

    auto plain = make(PluginKind::Effect, false);
    // The reverse case: the host supplies a second bus to a product without a sidechain, and it
    // must not reach the block.
    Call ignored(32, 2, 2, 2);
    ignored.run(*plain);
    EXPECT_EQ(plain->calls.back().block.sidechain[0], nullptr);
}

TEST_F(ProcessGlue, LatencyChangeAsksForOneRestart) {
    auto p = make();
    Call first(16);
    first.run(*p);
    EXPECT_EQ(host.restartRequests, 0);
    // Changed between calls, so the next process notices that it differs from the reported value
    // and asks for a restart. The request is not repeated in the third call, because one is
    // already pending.
    p->latencyValue = 64;
    Call second(16);
    second.run(*p);
    EXPECT_EQ(host.restartRequests, 1);
    EXPECT_TRUE(p->face.restartRequested());
    Call third(16);
    third.run(*p);
    EXPECT_EQ(host.restartRequests, 1);

    const int changesBefore = host.latencyChanges;
    // Activating again takes over the new latency, tells the host once and clears the pending
    // request, so that a later change can ask again.
    p->clapPlugin()->activate(p->clapPlugin(), 48000.0, 1, 512);
    EXPECT_FALSE(p->face.restartRequested());
    EXPECT_EQ(p->face.reportedLatency(), 64);
    EXPECT_EQ(host.latencyChanges, changesBefore + 1);
    const auto* latency = static_cast<const clap_plugin_latency*>(
        p->clapPlugin()->get_extension(p->clapPlugin(), CLAP_EXT_LATENCY));
    EXPECT_EQ(latency->get(p->clapPlugin()), 64u);
}

TEST_F(ProcessGlue, DenormalsAreFlushedOnlyDuringTheCall) {
    auto p = make();
    const bool before = flushingDenormals();
    Call call(16);
    call.run(*p);
#if defined(__SSE__)
    // The product records the mode while it runs. The check is limited to builds with SSE, while
    // restoring the mode afterwards is checked on every platform.
    EXPECT_TRUE(p->calls[0].flushing);
#endif
    EXPECT_EQ(flushingDenormals(), before);
}

TEST_F(ProcessGlue, HostThatAlreadyFlushesKeepsItsModeThroughTheCall) {
    auto p = make();
    const bool before = flushingDenormals();
    {
        // Plays a host that had flushing switched on before the call and expects to find it so
        // afterwards.
        const ScopedFlushDenormals hostMode;
        Call call(16);
        call.run(*p);
        // The second run starts in the mode the first one left behind. Glue that switched flushing
        // off on its way out, instead of restoring what it found, would be caught by the check
        // after the runs.
        call.run(*p);
#if defined(__SSE__)
        EXPECT_TRUE(p->calls[1].flushing);
        EXPECT_TRUE(flushingDenormals());
#endif
    }
    EXPECT_EQ(flushingDenormals(), before);
}

} // namespace
} // namespace zel::test
