// The built module under a sloppy host: buffers that are not there, sample rates nobody can run, calls in
// the wrong order, values that are not numbers. Each gets the format's failure result or is treated as
// absent; nothing crashes (these run under AddressSanitizer and UndefinedBehaviorSanitizer too).
#include "module/module_fixture.h"

#include <array>
#include <cmath>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

namespace zel::test {
namespace {

constexpr clap_id kTrigger = 8;
constexpr double kTriggerSidechain = 2.0;
constexpr clap_id kDepth = 0;
// The frame count divides evenly by 32, so events at frames 0, 32 and 64 cut a block into three
// equal spans.
constexpr uint32_t kFrames = 96;

// One process call's buses, each of which a case may take apart.
struct Buses {
    // The sample vectors come before the pointer arrays because members initialise in declaration
    // order, and the arrays take data() from them. A copied or moved Buses would still hold
    // addresses inside the old object, so each test builds one and leaves it in place.
    std::vector<float> in0 = std::vector<float>(kFrames, 0.5f);
    std::vector<float> in1 = std::vector<float>(kFrames, 0.5f);
    std::vector<float> out0 = std::vector<float>(kFrames, 0.0f);
    std::vector<float> out1 = std::vector<float>(kFrames, 0.0f);
    std::vector<float> side0 = std::vector<float>(kFrames, 0.9f);
    std::vector<float> side1 = std::vector<float>(kFrames, 0.9f);
    std::array<float*, 2> inPointers{in0.data(), in1.data()};
    std::array<float*, 2> outPointers{out0.data(), out1.data()};
    std::array<float*, 2> sidePointers{side0.data(), side1.data()};
    std::array<clap_audio_buffer, 2> inputs{};
    clap_audio_buffer output{};

    // Each data32 points at a pointer array, not at samples. A case can therefore null one entry
    // of sidePointers and the plug-in sees it through inputs[1] with nothing rewired. Input 0 is
    // the main bus and input 1 the sidechain.
    Buses() {
        inputs[0].data32 = inPointers.data();
        inputs[0].channel_count = 2;
        inputs[1].data32 = sidePointers.data();
        inputs[1].channel_count = 2;
        output.data32 = outPointers.data();
        output.channel_count = 2;
    }
};

struct NullCase {
    // Becomes the test's suffix through the name generator, so it has to be unique in the table
    // and usable as an identifier.
    const char* name;
    // Receives both the buses and the finished call, since some cases null a channel and others
    // null the whole bus list. The table's lambdas capture nothing, which lets them convert to
    // this plain function pointer.
    void (*breakIt)(Buses& buses, clap_process& call);
};

const NullCase kNullCases[] = {
    {"SidechainChannelsNull",
     [](Buses& b, clap_process&) {
         b.sidePointers = {nullptr, nullptr};
     }},
    {"SidechainRightNull", [](Buses& b, clap_process&) { b.sidePointers[1] = nullptr; }},
    {"SidechainLeftNull", [](Buses& b, clap_process&) { b.sidePointers[0] = nullptr; }},
    {"SidechainListNull", [](Buses& b, clap_process&) { b.inputs[1].data32 = nullptr; }},
    {"SidechainMonoNull",
     [](Buses& b, clap_process&) {
         // With one channel declared, only entry 0 counts, so the null sits on the sole channel
         // the bus claims to have.
         b.inputs[1].channel_count = 1;
         b.sidePointers[0] = nullptr;
     }},
    {"InputsNullWithACount", [](Buses&, clap_process& c) { c.audio_inputs = nullptr; }},
    {"InputListNull", [](Buses& b, clap_process&) { b.inputs[0].data32 = nullptr; }},
    {"InputChannelNull", [](Buses& b, clap_process&) { b.inPointers[1] = nullptr; }},
    {"OutputsNullWithACount", [](Buses&, clap_process& c) { c.audio_outputs = nullptr; }},
    {"OutputListNull", [](Buses& b, clap_process&) { b.output.data32 = nullptr; }},
    {"OutputChannelNull", [](Buses& b, clap_process&) { b.outPointers[0] = nullptr; }},
    {"EverythingNull",
     [](Buses& b, clap_process& c) {
         // The counts stay at 2 and 1, so the plug-in can't learn from them that the lists are
         // gone.
         c.audio_inputs = nullptr;
         c.audio_outputs = nullptr;
         b.inputs[1].data32 = nullptr;
     }},
};

class NullBuffers : public ModuleTest, public testing::WithParamInterface<NullCase> {};

// Trigger on the sidechain and parameter events inside the block, so the call is cut into sub-blocks that
// each start past the buffers' first frame.
TEST_P(NullBuffers, AreAbsentInEverySubBlock) {
    const clap_plugin* p = create();
    ASSERT_NE(p, nullptr);
    // The largest block allowed equals the block sent, so the call runs right at the activated
    // limit.
    ASSERT_TRUE(p->activate(p, 48000.0, 1, kFrames));
    ASSERT_TRUE(p->start_processing(p));
    Buses buses;
    InputEvents events;
    // Events are added in rising time order, as CLAP requires of an input list. The trigger
    // changes at frame 0, so the sidechain is selected before any sample is processed; depth then
    // changes at 32 and 64, giving spans 0-31, 32-63 and 64-95.
    events.paramValue(0, kTrigger, kTriggerSidechain);
    events.paramValue(32, kDepth, 80.0);
    events.paramValue(64, kDepth, 20.0);
    OutputEvents out;
    clap_process call{};
    call.frames_count = kFrames;
    // In CLAP, -1 says that the host has no steady time to offer.
    call.steady_time = -1;
    call.audio_inputs = buses.inputs.data();
    call.audio_inputs_count = 2;
    call.audio_outputs = &buses.output;
    call.audio_outputs_count = 1;
    call.in_events = events.get();
    call.out_events = out.get();
    // Runs after every field is filled in; any earlier, and the assignments above would put back
    // the pointers a case had nulled.
    GetParam().breakIt(buses, call);
    // The same call goes in three times, so later blocks also start from the state that a block
    // with missing buffers left behind.
    for (int block = 0; block < 3; ++block)
        EXPECT_EQ(p->process(p, &call), CLAP_PROCESS_CONTINUE);
    // Reads the vectors themselves, since a case may have nulled outPointers or the bus. Output
    // that the plug-in can't reach keeps its initial zeros and passes as finite.
    for (const float* channel : {buses.out0.data(), buses.out1.data()})
        for (uint32_t i = 0; i < kFrames; ++i)
            ASSERT_TRUE(std::isfinite(channel[i])) << GetParam().name << " frame " << i;
    p->stop_processing(p);
    p->deactivate(p);
}

INSTANTIATE_TEST_SUITE_P(EveryKind, NullBuffers, testing::ValuesIn(kNullCases),
                         [](const auto& info) { return std::string(info.param.name); });

// ---- Sample rates.

struct RateCase {
    double rate;
    // The expected result of activate and of the start_processing call that follows it.
    bool accepted;
};

// The limits are pinned from both sides: 7999 is refused and 8000 accepted, 768000 accepted and
// 768001 refused. NaN has its own row because it compares false with everything, so a plain "below
// minimum or above maximum" check would let it through.
const RateCase kRates[] = {
    {0.0, false},
    {-48000.0, false},
    {-1.0, false},
    {std::numeric_limits<double>::quiet_NaN(), false},
    {std::numeric_limits<double>::infinity(), false},
    {-std::numeric_limits<double>::infinity(), false},
    {1e-300, false},
    {7999.0, false},
    {768001.0, false},
    {1e12, false},
    {8000.0, true},
    {11025.0, true},
    {22050.5, true},
    {44100.0, true},
    {48000.0, true},
    {96000.0, true},
    {192000.0, true},
    {384000.0, true},
    {768000.0, true},
};

class SampleRates : public ModuleTest, public testing::WithParamInterface<RateCase> {};

TEST_P(SampleRates, RunnableRatesActivateAndOthersAreRefused) {
    const clap_plugin* p = create();
    ASSERT_NE(p, nullptr);
    // A non-fatal check, so after a wrong answer the test still goes on to start_processing.
    EXPECT_EQ(p->activate(p, GetParam().rate, 1, 512), GetParam().accepted);
    EXPECT_EQ(p->start_processing(p), GetParam().accepted) << "processing needs an activation";
    if (!GetParam().accepted) {
        // A refused activation leaves the plug-in as it was: a good one still works.
        ASSERT_TRUE(p->activate(p, 48000.0, 1, 512));
        ASSERT_TRUE(p->start_processing(p));
    }
    Buses buses;
    // Value initialisation leaves both event lists null, so this block carries no events at all.
    // For a refused rate it runs at the 48000 fallback, otherwise at the rate under test.
    clap_process call{};
    call.frames_count = kFrames;
    call.audio_inputs = buses.inputs.data();
    call.audio_inputs_count = 2;
    call.audio_outputs = &buses.output;
    call.audio_outputs_count = 1;
    EXPECT_EQ(p->process(p, &call), CLAP_PROCESS_CONTINUE);
    for (uint32_t i = 0; i < kFrames; ++i)
        ASSERT_TRUE(std::isfinite(buses.out0[i])) << "frame " << i;
    p->stop_processing(p);
    p->deactivate(p);
}

INSTANTIATE_TEST_SUITE_P(Table, SampleRates, testing::ValuesIn(kRates));

// ---- Calls out of order and odd values.

TEST_F(ModuleTest, StartProcessingNeedsAnActivation) {
    const clap_plugin* p = create();
    ASSERT_NE(p, nullptr);
    EXPECT_FALSE(p->start_processing(p));
    ASSERT_TRUE(p->activate(p, 48000.0, 1, 512));
    EXPECT_TRUE(p->start_processing(p));
    p->stop_processing(p);
    p->deactivate(p);
    // Deactivating takes the activation back, so the plug-in refuses again just as it did when
    // new.
    EXPECT_FALSE(p->start_processing(p));
}

// Uses EXPECT because gtest's ASSERT macros return without a value and can't be used in a function
// returning a string. After a failed save it returns whatever text was written.
std::string savedState(const clap_plugin* p, const clap_plugin_state* state) {
    TestStream stream;
    EXPECT_TRUE(state->save(p, &stream.out));
    return stream.text;
}

// A broken host's stream that never ends is refused before it fills the memory, and the state stays.
TEST_F(ModuleTest, StateStreamThatNeverEndsIsRefused) {
    const clap_plugin* p = create();
    ASSERT_NE(p, nullptr);
    const auto* state = extension<clap_plugin_state>(p, CLAP_EXT_STATE);
    ASSERT_NE(state, nullptr);
    const std::string before = savedState(p, state);
    // Every read fills the whole request and reports it as delivered. It never returns 0 for the
    // end or a negative error, so only the loader's own limit can stop the loop.
    struct Endless {
        uint64_t bytes = 0;
        static int64_t read(const clap_istream* s, void* data, uint64_t size) noexcept {
            std::memset(data, 'x', static_cast<size_t>(size));
            static_cast<Endless*>(s->ctx)->bytes += size;
            return static_cast<int64_t>(size);
        }
    } endless;
    const clap_istream in{&endless, Endless::read};
    EXPECT_FALSE(state->load(p, &in));
    // The count is what the loader asked for in total, and it may reach at most 128 * 1048576 =
    // 134217728 bytes.
    EXPECT_LE(endless.bytes, uint64_t{128} << 20);
    // Comparing two saves shows that the refused load changed nothing that gets saved.
    EXPECT_EQ(savedState(p, state), before);
}

TEST_F(ModuleTest, RenderRefusesAModeItDoesNotKnow) {
    const clap_plugin* p = create();
    ASSERT_NE(p, nullptr);
    const auto* render = extension<clap_plugin_render>(p, CLAP_EXT_RENDER);
    ASSERT_NE(render, nullptr);
    EXPECT_TRUE(render->set(p, CLAP_RENDER_OFFLINE));
    EXPECT_TRUE(render->set(p, CLAP_RENDER_REALTIME));
    // The known modes are 0 and 1, so 2 and -1 are the nearest values on either side.
    EXPECT_FALSE(render->set(p, 2));
    EXPECT_FALSE(render->set(p, -1));
}

TEST_F(ModuleTest, ValueToTextOfWhatIsNoNumberIsRefused) {
    const clap_plugin* p = create();
    ASSERT_NE(p, nullptr);
    const auto* params = extension<clap_plugin_params>(p, CLAP_EXT_PARAMS);
    ASSERT_NE(params, nullptr);
    const double odd[] = {std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::infinity(),
                          -std::numeric_limits<double>::infinity()};
    for (uint32_t i = 0; i < params->count(p); ++i) {
        clap_param_info info{};
        ASSERT_TRUE(params->get_info(p, i, &info));
        for (double value : odd) {
            char text[64] = "untouched";
            // There are two acceptable outcomes. A conversion may succeed if its text shows
            // neither "nan" nor "inf", or it may be refused, but only for NaN. An infinity must
            // therefore give readable text for every parameter.
            if (params->value_to_text(p, info.id, value, text, sizeof text)) {
                const std::string shown(text);
                EXPECT_EQ(shown.find("nan"), std::string::npos) << info.name << ": " << shown;
                EXPECT_EQ(shown.find("inf"), std::string::npos) << info.name << ": " << shown;
            } else {
                EXPECT_TRUE(std::isnan(value)) << info.name << " refused " << value;
            }
        }
    }
}

TEST_F(ModuleTest, GuiCreateRefusesWhatTheEditorCannotBe) {
    const clap_plugin* p = create();
    ASSERT_NE(p, nullptr);
    const auto* gui = extension<clap_plugin_gui>(p, CLAP_EXT_GUI);
    ASSERT_NE(gui, nullptr);
    EXPECT_FALSE(gui->create(p, "cocoa", false));
    EXPECT_FALSE(gui->create(p, nullptr, false));
    // X11 is the right API here, but the last argument asks for a floating window, and that alone
    // must cause the refusal.
    EXPECT_FALSE(gui->create(p, CLAP_WINDOW_API_X11, true));
    // Window id 0 is X11's "no window". No create has succeeded by this point either, so there is
    // no editor to attach.
    const clap_window none{.api = CLAP_WINDOW_API_X11, .x11 = 0};
    EXPECT_FALSE(gui->set_parent(p, &none));
}

} // namespace
} // namespace zel::test
