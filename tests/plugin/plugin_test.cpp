/*
 * Drives a TestProduct through its C plug-in record, as a host would, and compares the answers
 * with the object's own fields and with the counters kept by TestHost. Values move two ways. Host
 * events passed to flush go into the parameter store and are not echoed, while gestures and edits
 * made on the object change the store at once and wait in a ring until flush or process hands them
 * to the output list. Tests that look at outgoing events therefore make their edits first and
 * drain afterwards.
 */
#include "support/clap_test_host.h"
#include "support/test_product.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

namespace zel::test {
namespace {

// GoogleTest builds a new fixture for each test, so the host's counters and lists start afresh and
// no test depends on what another one did.
class PluginTest : public testing::Test {
protected:
    std::unique_ptr<TestProduct> make(PluginKind kind = PluginKind::Effect, bool sidechain = false) {
        return std::make_unique<TestProduct>(host.get(), kind, sidechain);
    }

    // get_extension returns an untyped pointer and the cast checks nothing, so T has to be the
    // struct that belongs to id. With T as void a test asks just whether the id is known.
    template <class T>
    static const T* extension(const TestProduct& p, const char* id) {
        return static_cast<const T*>(p.clapPlugin()->get_extension(p.clapPlugin(), id));
    }

    // Products made by make are locals of the test body, so they are destroyed before this member
    // and the host pointer they were given stays valid for their whole life.
    TestHost host;
};

// ---- Record and plug-in callbacks.

TEST_F(PluginTest, RecordPointsBackAtTheObject) {
    auto p = make();
    const clap_plugin* clap = p->clapPlugin();
    // plugin_data holds the address of the face member, not of the product. The way back is
    // therefore two steps, fromClap to the face and plugin() to the product, as the last check of
    // this test does.
    EXPECT_EQ(clap->plugin_data, &p->face);
    EXPECT_STREQ(clap->desc->id, kTestDescriptor.id);
    EXPECT_STREQ(clap->desc->name, kTestDescriptor.name);
    EXPECT_STREQ(clap->desc->version, kTestDescriptor.version);
    EXPECT_TRUE(clap->init(clap));
    EXPECT_EQ(&ClapPlugin::fromClap(clap)->plugin(), p.get());
}

TEST_F(PluginTest, ActivateStoresRateAndPrepares) {
    auto p = make();
    // Set before activate, because activate is where the latency is read and reported: 12 arrives
    // in reportedLatency and the host hears of one change.
    p->latencyValue = 12;
    const clap_plugin* clap = p->clapPlugin();
    ASSERT_TRUE(clap->activate(clap, 44100.0, 1, 4096));
    EXPECT_EQ(p->sampleRate, 44100.0);
    EXPECT_EQ(p->preparedRate, 44100.0);
    EXPECT_EQ(p->face.reportedLatency(), 12);
    EXPECT_EQ(host.latencyChanges, 1);
    EXPECT_TRUE(p->active);
    clap->reset(clap);
    EXPECT_EQ(p->resets, 1);
    clap->deactivate(clap);
    EXPECT_FALSE(p->active);
}

TEST_F(PluginTest, DestroyDeletesTheObject) {
    // A raw pointer on purpose: destroy deletes the object, so a unique_ptr would delete it a
    // second time.
    auto* p = new TestProduct(host.get());
    const clap_plugin* clap = p->clapPlugin();
    clap->destroy(clap); // leak checkers see it if this does not delete
    SUCCEED();
}

TEST_F(PluginTest, ExtensionsByKind) {
    auto effect = make(PluginKind::Effect);
    EXPECT_EQ(extension<clap_plugin_note_ports>(*effect, CLAP_EXT_NOTE_PORTS), nullptr);
    EXPECT_NE(extension<clap_plugin_params>(*effect, CLAP_EXT_PARAMS), nullptr);
    EXPECT_NE(extension<clap_plugin_latency>(*effect, CLAP_EXT_LATENCY), nullptr);
    EXPECT_NE(extension<clap_plugin_render>(*effect, CLAP_EXT_RENDER), nullptr);
    EXPECT_NE(extension<clap_plugin_state>(*effect, CLAP_EXT_STATE), nullptr);
    EXPECT_NE(extension<clap_plugin_audio_ports>(*effect, CLAP_EXT_AUDIO_PORTS), nullptr);
    EXPECT_EQ(extension<void>(*effect, "clap.plugin-info-as-vst3/0"), nullptr);
    // The trailing space makes this a different id. Ids have to match as whole strings, so a
    // prefix comparison would fail here.
    EXPECT_EQ(extension<void>(*effect, "clap.params "), nullptr);
    // No editor library in this binary: no GUI.
    EXPECT_EQ(extension<clap_plugin_gui>(*effect, CLAP_EXT_GUI), nullptr);
    EXPECT_EQ(extension<clap_plugin_timer_support>(*effect, CLAP_EXT_TIMER_SUPPORT), nullptr);

    auto noteEffect = make(PluginKind::NoteEffect);
    const auto* notes = extension<clap_plugin_note_ports>(*noteEffect, CLAP_EXT_NOTE_PORTS);
    ASSERT_NE(notes, nullptr);
    EXPECT_EQ(notes->count(noteEffect->clapPlugin(), true), 1u);
    EXPECT_EQ(notes->count(noteEffect->clapPlugin(), false), 0u);
    clap_note_port_info info{};
    ASSERT_TRUE(notes->get(noteEffect->clapPlugin(), 0, true, &info));
    EXPECT_EQ(info.id, 0u);
    EXPECT_STREQ(info.name, "Notes");
    EXPECT_EQ(info.supported_dialects, CLAP_NOTE_DIALECT_CLAP);
    EXPECT_EQ(info.preferred_dialect, CLAP_NOTE_DIALECT_CLAP);
    // Port 0 on the input side is the sole valid request: index 1 is past the end, and the output
    // side has no note port at all.
    EXPECT_FALSE(notes->get(noteEffect->clapPlugin(), 1, true, &info));
    EXPECT_FALSE(notes->get(noteEffect->clapPlugin(), 0, false, &info));
}

// One row of the port table: how the product is built, and the number of input ports the host
// should then see.
struct PortCase {
    PluginKind kind;
    bool sidechain;
    uint32_t inputs;
};

class AudioPorts : public PluginTest, public testing::WithParamInterface<PortCase> {};

TEST_P(AudioPorts, CountsAndDescribes) {
    const PortCase c = GetParam();
    auto p = make(c.kind, c.sidechain);
    const auto* ports = extension<clap_plugin_audio_ports>(*p, CLAP_EXT_AUDIO_PORTS);
    const clap_plugin* clap = p->clapPlugin();
    EXPECT_EQ(ports->count(clap, true), c.inputs);
    EXPECT_EQ(ports->count(clap, false), 1u);
    // One record serves every get below. A get that returns false need not write it, so the fields
    // of an optional port are checked just where that port exists; otherwise they could be left
    // over from the port before.
    clap_audio_port_info info{};
    ASSERT_TRUE(ports->get(clap, 0, false, &info));
    EXPECT_STREQ(info.name, "Output");
    EXPECT_EQ(info.flags, uint32_t{CLAP_AUDIO_PORT_IS_MAIN});
    EXPECT_EQ(info.channel_count, 2u);
    EXPECT_STREQ(info.port_type, CLAP_PORT_STEREO);
    // in_place_pair names the input port whose buffer the host may share with this output. An
    // instrument has no input to pair with, so it answers with the invalid id instead of 0.
    EXPECT_EQ(info.in_place_pair, c.kind == PluginKind::Instrument ? CLAP_INVALID_ID : 0u);
    EXPECT_EQ(ports->get(clap, 0, true, &info), c.inputs >= 1);
    if (c.inputs >= 1) {
        EXPECT_STREQ(info.name, "Input");
        EXPECT_EQ(info.in_place_pair, 0u);
    }
    EXPECT_EQ(ports->get(clap, 1, true, &info), c.inputs == 2);
    if (c.inputs == 2) {
        EXPECT_EQ(info.id, 1u);
        EXPECT_STREQ(info.name, "Sidechain");
        // No main flag, and no in-place pair below: the sidechain is an extra input that must not
        // share memory with the output.
        EXPECT_EQ(info.flags, 0u);
        EXPECT_EQ(info.in_place_pair, CLAP_INVALID_ID);
    }
    EXPECT_FALSE(ports->get(clap, 2, true, &info));
    EXPECT_FALSE(ports->get(clap, 1, false, &info));
}

// The last row shows that kind wins over the sidechain argument: an instrument built with a
// sidechain still has no inputs. A note effect has the same audio ports as an effect.
INSTANTIATE_TEST_SUITE_P(Kinds, AudioPorts,
                         testing::Values(PortCase{PluginKind::Effect, false, 1},
                                         PortCase{PluginKind::Effect, true, 2},
                                         PortCase{PluginKind::NoteEffect, true, 2},
                                         PortCase{PluginKind::Instrument, true, 0}));

TEST_F(PluginTest, RenderModeSetsOffline) {
    auto p = make();
    const auto* render = extension<clap_plugin_render>(*p, CLAP_EXT_RENDER);
    EXPECT_FALSE(render->has_hard_realtime_requirement(p->clapPlugin()));
    EXPECT_TRUE(render->set(p->clapPlugin(), CLAP_RENDER_OFFLINE));
    EXPECT_TRUE(p->offline);
    // Switching back matters as much as switching on; a setter that could just raise the flag
    // would leave the product offline for live playback.
    EXPECT_TRUE(render->set(p->clapPlugin(), CLAP_RENDER_REALTIME));
    EXPECT_FALSE(p->offline);
}

// ---- Params extension.

TEST_F(PluginTest, ParamInfoFlags) {
    auto p = make();
    const auto* params = extension<clap_plugin_params>(*p, CLAP_EXT_PARAMS);
    const clap_plugin* clap = p->clapPlugin();
    ASSERT_EQ(params->count(clap), 5u);
    clap_param_info info{};
    // get_info takes a position, while get_value and the text calls take an id. The same constants
    // serve for both because ids and positions agree in the test table, with 5 as the first
    // position past the end.
    ASSERT_TRUE(params->get_info(clap, kMode, &info));
    // A choice list carries the enum flag on top of the stepped one. The switch below is stepped
    // too but lacks it, so the two kinds must not be merged.
    EXPECT_EQ(info.flags, uint32_t{CLAP_PARAM_IS_AUTOMATABLE | CLAP_PARAM_IS_STEPPED} | kClapParamIsEnum);
    EXPECT_STREQ(info.name, "Mode");
    EXPECT_STREQ(info.module, "");
    EXPECT_EQ(info.cookie, nullptr);
    // The maximum is the number of the last choice, not the count of choices: values 0 to 3 make
    // four.
    EXPECT_EQ(info.max_value, 3.0);
    ASSERT_TRUE(params->get_info(clap, kSwitch, &info));
    EXPECT_EQ(info.flags, uint32_t{CLAP_PARAM_IS_AUTOMATABLE | CLAP_PARAM_IS_STEPPED});
    ASSERT_TRUE(params->get_info(clap, kGain, &info));
    EXPECT_EQ(info.flags, uint32_t{CLAP_PARAM_IS_AUTOMATABLE});
    EXPECT_EQ(info.default_value, 50.0);
    ASSERT_TRUE(params->get_info(clap, kSecret, &info));
    EXPECT_EQ(info.flags, uint32_t{CLAP_PARAM_IS_HIDDEN});
    EXPECT_FALSE(params->get_info(clap, 5, &info));
}

TEST_F(PluginTest, ParamValuesAndTexts) {
    auto p = make();
    const auto* params = extension<clap_plugin_params>(*p, CLAP_EXT_PARAMS);
    const clap_plugin* clap = p->clapPlugin();
    // Starts at a value the parameter does not have, so the 50 below must have been written by
    // get_value.
    double value = -1.0;
    EXPECT_TRUE(params->get_value(clap, kGain, &value));
    EXPECT_EQ(value, 50.0);
    EXPECT_FALSE(params->get_value(clap, 99, &value));

    char text[64];
    ASSERT_TRUE(params->value_to_text(clap, kMode, 2.0, text, sizeof text));
    EXPECT_STREQ(text, "1/16");
    // A size of 4 leaves room for three characters and the terminator, so "1/16" is cut to "1/1"
    // and the call still succeeds.
    ASSERT_TRUE(params->value_to_text(clap, kMode, 2.0, text, 4));
    EXPECT_STREQ(text, "1/1");
    // With size 0 not even the terminator fits, so the call has to fail without touching the
    // buffer.
    EXPECT_FALSE(params->value_to_text(clap, kMode, 2.0, text, 0));
    EXPECT_FALSE(params->value_to_text(clap, 99, 2.0, text, sizeof text));

    // Spaces around the word are ignored, but a word that is not one of the switch's texts, such
    // as "yes" below, is refused.
    EXPECT_TRUE(params->text_to_value(clap, kSwitch, "  On  ", &value));
    EXPECT_EQ(value, 1.0);
    EXPECT_FALSE(params->text_to_value(clap, kSwitch, "yes", &value));
    EXPECT_TRUE(params->text_to_value(clap, kMode, "next bar", &value));
    EXPECT_EQ(value, 3.0);
    EXPECT_FALSE(params->text_to_value(clap, 99, "1", &value));
    // Nothing is stored by either direction.
    EXPECT_EQ(p->paramValue(kMode), 0.0);
    EXPECT_EQ(p->paramValue(kSwitch), 0.0);
}

TEST_F(PluginTest, DisplayDescriptorCarriesValuesByPosition) {
    auto p = make();
    const auto* params = extension<clap_plugin_params>(*p, CLAP_EXT_PARAMS);
    const clap_plugin* clap = p->clapPlugin();
    char text[64];
    // This parameter stores 0 to 1 but shows 0 to 100, so a value is carried to the same relative
    // position in the other range: 0.25 becomes 25 and a typed 80 becomes 0.8. A typed 150 lies
    // past the displayed end and gives the stored maximum, 1.0.
    ASSERT_TRUE(params->value_to_text(clap, kAmount, 0.25, text, sizeof text));
    EXPECT_STREQ(text, "25 %");
    double value = 0.0;
    ASSERT_TRUE(params->text_to_value(clap, kAmount, "80 %", &value));
    EXPECT_DOUBLE_EQ(value, 0.8);
    ASSERT_TRUE(params->text_to_value(clap, kAmount, "150", &value));
    EXPECT_DOUBLE_EQ(value, 1.0);
    // Same range: the typed value is clamped, not carried.
    ASSERT_TRUE(params->text_to_value(clap, kGain, "150", &value));
    EXPECT_EQ(value, 100.0);
    // findParam is dereferenced without a check, which needs an id that exists in the table. The
    // direct call formats just as the extension does.
    EXPECT_EQ(p->formatParam(*p->findParam(kAmount), 0.5), "50 %");
}

TEST_F(PluginTest, FlushAppliesParamEventsAndReportsEdits) {
    auto p = make();
    const auto* params = extension<clap_plugin_params>(*p, CLAP_EXT_PARAMS);
    InputEvents in;
    in.paramValue(0, kGain, 10.0);
    in.paramValue(0, kGain, 20.0);
    // A stepped parameter is rounded to a whole step, so 2.4 is stored as 2. The note and the
    // unknown id that follow have to be skipped without disturbing the rest.
    in.paramValue(5, kMode, 2.4);
    in.note(0, true, 60);
    in.paramValue(0, 99, 1.0);
    OutputEvents out;
    // Queued before the flush, so this edit is the single event expected in the output. The host's
    // own three changes must not come back to it.
    p->editParam(kSwitch, 1.0);
    params->flush(p->clapPlugin(), in.get(), out.get());
    EXPECT_EQ(p->paramValue(kGain), 20.0);
    EXPECT_EQ(p->paramValue(kMode), 2.0);
    ASSERT_EQ(out.events.size(), 1u);
    EXPECT_EQ(out.events[0].type, CLAP_EVENT_PARAM_VALUE);
    EXPECT_EQ(out.events[0].id, uint32_t{kSwitch});
}

// ---- Editor-side edits.

TEST_F(PluginTest, GestureReachesTheHostAsThreeEvents) {
    auto p = make();
    p->beginGesture(kGain);
    p->editParam(kGain, 150.0);
    p->endGesture(kGain);
    EXPECT_EQ(p->paramValue(kGain), 100.0);
    // Begin, edit and end each ask for a flush, since a host that is not processing would
    // otherwise have no reason to collect them.
    EXPECT_EQ(host.flushRequests, 3);
    EXPECT_TRUE(host.rescans.empty()); // only stepped kinds ask for new texts

    OutputEvents out;
    // The input list is null here: a flush that just collects edits has to accept that.
    extension<clap_plugin_params>(*p, CLAP_EXT_PARAMS)->flush(p->clapPlugin(), nullptr, out.get());
    ASSERT_EQ(out.events.size(), 3u);
    EXPECT_EQ(out.events[0].type, CLAP_EVENT_PARAM_GESTURE_BEGIN);
    // A gesture event is the 16-byte header plus a 4-byte parameter id.
    EXPECT_EQ(out.events[0].size, 20u);
    EXPECT_EQ(out.events[0].id, uint32_t{kGain});
    const auto& value = out.events[1];
    EXPECT_EQ(value.type, CLAP_EVENT_PARAM_VALUE);
    // With 8-byte pointers: 16 for the header, 4 for the id and 4 of padding, 8 for the cookie, 10
    // for the note address, 6 of padding and 8 for the value.
    EXPECT_EQ(value.size, 56u);
    EXPECT_EQ(value.time, 0u);
    EXPECT_EQ(value.space, CLAP_CORE_EVENT_SPACE_ID);
    EXPECT_EQ(value.flags, 0u);
    EXPECT_EQ(value.value, 100.0); // as stored
    EXPECT_EQ(value.raw.cookie, nullptr);
    // In CLAP, -1 in these four fields means any note, port, channel and key, so the change
    // applies to the whole parameter and not to one voice.
    EXPECT_EQ(value.raw.note_id, -1);
    EXPECT_EQ(value.raw.port_index, -1);
    EXPECT_EQ(value.raw.channel, -1);
    EXPECT_EQ(value.raw.key, -1);
    EXPECT_EQ(out.events[2].type, CLAP_EVENT_PARAM_GESTURE_END);
    EXPECT_EQ(out.events[2].size, 20u);
}

TEST_F(PluginTest, DragBackToTheStartRecordsNoStepButReportsEveryEvent) {
    auto p = make();
    p->beginGesture(kGain);
    p->editParam(kGain, 80.0);
    p->editParam(kGain, 50.0);
    p->endGesture(kGain);
    // The step is decided when the gesture ends, by comparing the value with the one at its start:
    // 50 to 80 to 50 is no change. The host still gets begin, both values and end, because it may
    // be recording the movement.
    EXPECT_TRUE(p->history.undo.empty());
    EXPECT_EQ(p->changeDepth, 0u);
    OutputEvents out;
    extension<clap_plugin_params>(*p, CLAP_EXT_PARAMS)->flush(p->clapPlugin(), nullptr, out.get());
    ASSERT_EQ(out.events.size(), 4u);
    EXPECT_EQ(out.events[1].value, 80.0);
    EXPECT_EQ(out.events[2].value, 50.0);

    // The counterpart: this gesture starts at 50 and ends at 80, so it does leave one step.
    p->beginGesture(kGain);
    p->editParam(kGain, 80.0);
    p->endGesture(kGain);
    EXPECT_EQ(p->history.undo.size(), 1u);
}

// A rescan tells a host that values or texts changed behind its back: hosts that rebuild their parameters
// for it reset them to defaults. An edit is an event, stepped or not.
TEST_F(PluginTest, SteppedEditsReachTheHostAsEventsWithoutARescan) {
    auto p = make();
    p->beginGesture(kMode);
    // The rounded 2.0 has to appear in the store and in the event alike; sending 1.6 would leave
    // host and product with different values.
    p->editParam(kMode, 1.6);
    p->endGesture(kMode);
    EXPECT_EQ(p->paramValue(kMode), 2.0);
    EXPECT_TRUE(host.rescans.empty());
    OutputEvents out;
    extension<clap_plugin_params>(*p, CLAP_EXT_PARAMS)->flush(p->clapPlugin(), nullptr, out.get());
    ASSERT_EQ(out.events.size(), 3u);
    EXPECT_EQ(out.events[1].type, CLAP_EVENT_PARAM_VALUE);
    EXPECT_EQ(out.events[1].value, 2.0);
}

TEST_F(PluginTest, EditsOfUnknownIdsOrNotANumberDoNothing) {
    auto p = make();
    p->editParam(99, 1.0);
    // NaN compares false with both limits, so clamping alone would let it into the store. It has
    // to be refused before anything is stored, queued or requested.
    p->editParam(kGain, std::nan(""));
    EXPECT_EQ(p->paramValue(kGain), 50.0);
    EXPECT_EQ(host.flushRequests, 0);
    OutputEvents out;
    extension<clap_plugin_params>(*p, CLAP_EXT_PARAMS)->flush(p->clapPlugin(), nullptr, out.get());
    EXPECT_TRUE(out.events.empty());
}

TEST_F(PluginTest, TextEditIsOneGesture) {
    auto p = make();
    EXPECT_TRUE(p->setParamFromText(kAmount, "60 %"));
    EXPECT_DOUBLE_EQ(p->paramValue(kAmount), 0.6);
    // A text that cannot be parsed and an unknown id must fail before a gesture begins. That is
    // why the output below holds just the three events of the successful edit and the change depth
    // is back at 0.
    EXPECT_FALSE(p->setParamFromText(kAmount, "lots"));
    EXPECT_FALSE(p->setParamFromText(99, "1"));
    EXPECT_DOUBLE_EQ(p->paramValue(kAmount), 0.6);
    EXPECT_EQ(p->changeDepth, 0u);
    OutputEvents out;
    extension<clap_plugin_params>(*p, CLAP_EXT_PARAMS)->flush(p->clapPlugin(), nullptr, out.get());
    ASSERT_EQ(out.events.size(), 3u);
    EXPECT_EQ(out.events[0].type, CLAP_EVENT_PARAM_GESTURE_BEGIN);
    EXPECT_EQ(out.events[1].type, CLAP_EVENT_PARAM_VALUE);
    EXPECT_DOUBLE_EQ(out.events[1].value, 0.6);
    EXPECT_EQ(out.events[2].type, CLAP_EVENT_PARAM_GESTURE_END);
}

TEST_F(PluginTest, SixHundredEditsBetweenProcessCallsDeliver511) {
    auto p = make();
    // More edits than the ring can hold, with no drain in between. The first 511 are kept and the
    // later ones are lost to the host, while the store goes on to the last, 599 % 100 = 99.
    for (int i = 0; i < 600; ++i)
        p->editParam(kGain, i % 100);
    EXPECT_EQ(p->paramValue(kGain), 99.0); // the store has every edit
    OutputEvents out;
    Bus in(2, 16);
    Bus outBus(2, 16);
    // Zeroed, so the input event list and the transport are null; process has to cope with both.
    clap_process process{};
    process.frames_count = 16;
    process.audio_inputs = &in.buffer;
    process.audio_inputs_count = 1;
    process.audio_outputs = &outBus.buffer;
    process.audio_outputs_count = 1;
    process.out_events = out.get();
    p->clapPlugin()->process(p->clapPlugin(), &process);
    ASSERT_EQ(out.events.size(), 511u);
    EXPECT_EQ(out.events.front().value, 0.0);
    EXPECT_EQ(out.events.back().value, 10.0); // edit 510
    out.events.clear();
    // The 89 edits that found no room are gone, not postponed, so a second call has nothing to
    // deliver.
    p->clapPlugin()->process(p->clapPlugin(), &process);
    EXPECT_TRUE(out.events.empty());
}

TEST_F(PluginTest, RejectedPushesStillDrainTheRing) {
    auto p = make();
    p->editParam(kGain, 1.0);
    p->editParam(kGain, 2.0);
    OutputEvents out;
    // The list now refuses each push but still notes the attempt. The product does not retry:
    // keeping refused events would let a host that refuses them fill the ring for good.
    out.accept = false;
    extension<clap_plugin_params>(*p, CLAP_EXT_PARAMS)->flush(p->clapPlugin(), nullptr, out.get());
    EXPECT_EQ(out.events.size(), 2u);
    out.events.clear();
    extension<clap_plugin_params>(*p, CLAP_EXT_PARAMS)->flush(p->clapPlugin(), nullptr, out.get());
    EXPECT_TRUE(out.events.empty());
}

TEST_F(PluginTest, HostWithoutExtensionsIsSimplyNotAsked) {
    // Withdrawn before the product is built, so it cannot have picked up either extension at an
    // earlier moment.
    host.offerParams = false;
    host.offerLatency = false;
    auto p = make();
    const clap_plugin* clap = p->clapPlugin();
    ASSERT_TRUE(clap->activate(clap, 48000.0, 1, 64));
    p->beginGesture(kMode);
    p->editParam(kMode, 2.0);
    p->endGesture(kMode);
    EXPECT_EQ(p->paramValue(kMode), 2.0);
    EXPECT_EQ(host.flushRequests, 0);
    EXPECT_TRUE(host.rescans.empty());
    EXPECT_EQ(host.latencyChanges, 0);
}

TEST_F(PluginTest, NoHostAtAll) {
    // Lives on the stack, so this test must not call destroy, which would delete it.
    TestProduct p(nullptr);
    const clap_plugin* clap = p.clapPlugin();
    ASSERT_TRUE(clap->activate(clap, 48000.0, 1, 64));
    // A latency change after activate would normally make process ask for a restart. With nobody
    // to ask, the flag has to stay down, as the last line checks.
    p.latencyValue = 5;
    p.editParam(kGain, 10.0);
    Bus in(2, 8);
    Bus out(2, 8);
    clap_process process{};
    process.frames_count = 8;
    process.audio_inputs = &in.buffer;
    process.audio_inputs_count = 1;
    process.audio_outputs = &out.buffer;
    process.audio_outputs_count = 1;
    EXPECT_EQ(clap->process(clap, &process), CLAP_PROCESS_CONTINUE);
    EXPECT_EQ(p.calls.size(), 1u);
    EXPECT_FALSE(p.face.restartRequested());
}

// ---- Editor sizing without an editor.

TEST_F(PluginTest, ZoomIsClamped) {
    auto p = make();
    p->setZoom(7.0);
    EXPECT_EQ(p->zoom, 3.0);
    p->setZoom(0.1);
    EXPECT_EQ(p->zoom, 0.5);
    p->setZoom(1.25);
    EXPECT_EQ(p->zoom, 1.25);
    // NaN leaves the zoom as it was, at 1.25, where 7.0 and 0.1 were moved to the nearest limit,
    // 3.0 or 0.5.
    p->setZoom(std::nan(""));
    EXPECT_EQ(p->zoom, 1.25);
    EXPECT_TRUE(host.resizeRequests.empty());
}

TEST_F(PluginTest, EditorSizeFallsBackToTheDefault) {
    auto p = make();
    EXPECT_EQ(p->editorSize().w, 400.0f);
    EXPECT_EQ(p->editorSize().h, 300.0f);
    p->rememberEditorSize({640.0f, 480.0f});
    EXPECT_EQ(p->editorSize().w, 640.0f);
    EXPECT_EQ(p->editorSize().h, 480.0f);
    // A width of zero is no usable size, so the width goes back to the default 400 even though 640
    // had been remembered before.
    p->rememberEditorSize({0.0f, 480.0f});
    EXPECT_EQ(p->editorSize().w, 400.0f);
}

TEST_F(PluginTest, DescriptionAndThemeDefaults) {
    auto p = make();
    EXPECT_EQ(p->description(), "A product for tests");
    // Compares addresses: a product without its own theme points at the shared neutral one and
    // holds no copy.
    EXPECT_EQ(p->theme, &kNeutralTheme);
    EXPECT_EQ(p->theme->accent, 0xa4a4a4u);
    EXPECT_TRUE(p->logo.empty());
    EXPECT_EQ(p->face.editorTimer(), CLAP_INVALID_ID);
    // The rate already has a usable value before the first activate.
    EXPECT_EQ(p->sampleRate, 48000.0);
    EXPECT_EQ(p->zoom, 1.0);
    EXPECT_EQ(p->display.glow, 0.5f);
    EXPECT_EQ(p->display.trails, 0.2f);
    EXPECT_FALSE(p->display.frozen);
}

} // namespace
} // namespace zel::test
