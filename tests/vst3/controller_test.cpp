// The controller and the processor's set-up as a host sees them: buses, parameters and their texts,
// activation at any rate and block size, and calls a host should not make.
#include "vst3/vst3_test_host.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

namespace zel::test {
namespace {

using namespace Steinberg;
using namespace Steinberg::Vst;

// The tests loop over indices 0 to 12 with this count. EveryParameterIsListedAsTheCoreDescribesIt
// checks it against the controller, and the bad-call test uses it as the first index past the end.
constexpr int32 kParamCount = 13;

// Stops at the first zero or after `capacity` characters, so a name field filled to its end
// without a terminator is not read past. Each unit is cut down to a char, so only ASCII comes
// through intact.
std::string narrow(const char16* text, size_t capacity) {
    std::string out;
    for (size_t i = 0; i < capacity && text[i] != 0; ++i)
        out += static_cast<char>(text[i]);
    return out;
}

// The SDK's UTF-16 text (char16_t on Linux, wchar_t on Windows) of an ASCII text.
std::basic_string<TChar> wide(std::string_view text) {
    // One TChar per char with no decoding, which is why the text must be ASCII. Callers keep the
    // result in a variable, because the controller is handed a writable pointer into it.
    return std::basic_string<TChar>(text.begin(), text.end());
}

// GoogleTest builds a new fixture for each test, so arrangements and parameter values set by one
// test do not reach the next. The plug-in is created but not activated: tests that process audio
// set the arrangement first if they need one, then activate.
class ControllerTest : public testing::Test {
protected:
    // A fatal failure here keeps the test body from running, so the tests use host.component,
    // host.processor and host.controller without checking them.
    void SetUp() override { ASSERT_TRUE(host.create()) << host.error(); }

    Vst3Host host{ZEL_VST3_MODULE_PATH};
};

TEST_F(ControllerTest, BusesAreStereoInOutWithAnInactiveSidechainAndANoteInput) {
    IComponent& c = *host.component;
    EXPECT_EQ(c.getBusCount(kAudio, kInput), 2);
    EXPECT_EQ(c.getBusCount(kAudio, kOutput), 1);
    EXPECT_EQ(c.getBusCount(kEvent, kInput), 1);
    EXPECT_EQ(c.getBusCount(kEvent, kOutput), 0);

    BusInfo bus{};
    ASSERT_EQ(c.getBusInfo(kAudio, kInput, 0, bus), kResultOk);
    EXPECT_EQ(bus.channelCount, 2);
    EXPECT_EQ(bus.busType, kMain);
    // Masked before comparing, because the bus may carry other flags too.
    EXPECT_EQ(bus.flags & BusInfo::kDefaultActive, static_cast<uint32>(BusInfo::kDefaultActive));
    ASSERT_EQ(c.getBusInfo(kAudio, kInput, 1, bus), kResultOk);
    EXPECT_EQ(bus.channelCount, 2);
    EXPECT_EQ(bus.busType, kAux);
    // The sidechain has to start inactive, unlike the main input above; both are otherwise stereo
    // inputs.
    EXPECT_EQ(bus.flags & BusInfo::kDefaultActive, 0u);
    EXPECT_EQ(narrow(bus.name, 128), "Sidechain");
    ASSERT_EQ(c.getBusInfo(kAudio, kOutput, 0, bus), kResultOk);
    EXPECT_EQ(bus.channelCount, 2);
    EXPECT_EQ(bus.busType, kMain);

    // One past the last bus in each direction, then a negative index, which the signed parameter
    // lets a host pass. Inputs are 0 and 1, so 2 is the first bad one.
    EXPECT_EQ(c.getBusInfo(kAudio, kInput, 2, bus), kInvalidArgument);
    EXPECT_EQ(c.getBusInfo(kAudio, kOutput, 1, bus), kInvalidArgument);
    EXPECT_EQ(c.getBusInfo(kAudio, kInput, -1, bus), kInvalidArgument);
    EXPECT_EQ(c.activateBus(kAudio, kInput, 2, true), kInvalidArgument);

    // The note input is active from the start: many hosts never activate an effect's event bus.
    ASSERT_EQ(c.getBusInfo(kEvent, kInput, 0, bus), kResultOk);
    EXPECT_EQ(bus.mediaType, kEvent);
    EXPECT_EQ(bus.direction, kInput);
    // For an event bus this counts note channels, not audio channels.
    EXPECT_EQ(bus.channelCount, 16);
    EXPECT_EQ(bus.busType, kMain);
    EXPECT_EQ(bus.flags & BusInfo::kDefaultActive, static_cast<uint32>(BusInfo::kDefaultActive));
    EXPECT_EQ(narrow(bus.name, 128), "Notes");
    EXPECT_EQ(c.getBusInfo(kEvent, kInput, 1, bus), kInvalidArgument);
    EXPECT_EQ(c.getBusInfo(kEvent, kOutput, 0, bus), kInvalidArgument);
    // Activating a bus that is active by default must still succeed.
    EXPECT_EQ(c.activateBus(kEvent, kInput, 0, true), kResultOk);
    EXPECT_EQ(c.activateBus(kEvent, kInput, 1, true), kInvalidArgument);
    EXPECT_EQ(c.activateBus(kEvent, kOutput, 0, true), kInvalidArgument);
}

// `inputs` lists the main input first and the sidechain second. `expected` tells two refusals
// apart: kResultFalse for a possible number of buses with speakers that cannot be served,
// kInvalidArgument for more buses than there are.
struct ArrangementCase {
    const char* name;
    std::vector<SpeakerArrangement> inputs;
    std::vector<SpeakerArrangement> outputs;
    tresult expected;
};

TEST_F(ControllerTest, ArrangementsTheCoreCanServeAreTakenOthersRefused) {
    // Leaving the sidechain out is allowed, so one input passes while three fail. Mono is taken on
    // either input but refused on the output.
    const ArrangementCase cases[] = {
        {"stereo with sidechain",
         {SpeakerArr::kStereo, SpeakerArr::kStereo},
         {SpeakerArr::kStereo},
         kResultOk},
        {"stereo", {SpeakerArr::kStereo}, {SpeakerArr::kStereo}, kResultOk},
        {"mono main in", {SpeakerArr::kMono, SpeakerArr::kStereo}, {SpeakerArr::kStereo}, kResultOk},
        {"mono sidechain", {SpeakerArr::kStereo, SpeakerArr::kMono}, {SpeakerArr::kStereo}, kResultOk},
        {"mono out", {SpeakerArr::kStereo}, {SpeakerArr::kMono}, kResultFalse},
        {"surround in", {SpeakerArr::k51, SpeakerArr::kStereo}, {SpeakerArr::kStereo}, kResultFalse},
        {"surround out", {SpeakerArr::kStereo}, {SpeakerArr::k51}, kResultFalse},
        {"three inputs",
         {SpeakerArr::kStereo, SpeakerArr::kStereo, SpeakerArr::kStereo},
         {SpeakerArr::kStereo},
         kInvalidArgument},
        {"two outputs", {SpeakerArr::kStereo}, {SpeakerArr::kStereo, SpeakerArr::kStereo}, kInvalidArgument},
    };
    for (const ArrangementCase& c : cases) {
        // setBusArrangements takes pointers to non-const arrays, so the constant table is copied
        // first.
        std::vector<SpeakerArrangement> in = c.inputs;
        std::vector<SpeakerArrangement> out = c.outputs;
        // All cases run on the same processor one after another, so a refusal must not spoil the
        // answer to the case after it.
        EXPECT_EQ(host.processor->setBusArrangements(in.data(), static_cast<int32>(in.size()), out.data(),
                                                     static_cast<int32>(out.size())),
                  c.expected)
            << c.name;
    }
    EXPECT_EQ(host.processor->setBusArrangements(nullptr, 1, nullptr, 1), kInvalidArgument);

    // What was taken last is what the buses report.
    SpeakerArrangement in[] = {SpeakerArr::kMono, SpeakerArr::kStereo};
    SpeakerArrangement out[] = {SpeakerArr::kStereo};
    // Set again after the table, so the checks below do not depend on its order. A mono main input
    // is used because it differs from the stereo the buses start with.
    ASSERT_EQ(host.processor->setBusArrangements(in, 2, out, 1), kResultOk);
    SpeakerArrangement arrangement = 0;
    ASSERT_EQ(host.processor->getBusArrangement(kInput, 0, arrangement), kResultOk);
    EXPECT_EQ(arrangement, SpeakerArr::kMono);
    BusInfo bus{};
    ASSERT_EQ(host.component->getBusInfo(kAudio, kInput, 0, bus), kResultOk);
    // The channel count follows the arrangement: the same bus reports 2 in a new instance and 1
    // here.
    EXPECT_EQ(bus.channelCount, 1);
    ASSERT_EQ(host.processor->getBusArrangement(kOutput, 0, arrangement), kResultOk);
    EXPECT_EQ(arrangement, SpeakerArr::kStereo);
    EXPECT_EQ(host.processor->getBusArrangement(kOutput, 1, arrangement), kInvalidArgument);
}

// A mono track's input is not shaped: it reaches both output channels unchanged.
TEST_F(ControllerTest, MonoMainInputPassesThrough) {
    SpeakerArrangement in[] = {SpeakerArr::kMono, SpeakerArr::kStereo};
    SpeakerArrangement out[] = {SpeakerArr::kStereo};
    // The arrangement goes in before activation, since VST3 lets a host change it only while the
    // component is inactive.
    ASSERT_EQ(host.processor->setBusArrangements(in, 2, out, 1), kResultOk);
    ASSERT_TRUE(host.activate(48000.0));
    // A ramp from 0 to 63/64, in steps of 1/64 that a float holds exactly. Since no two samples
    // are equal, a shifted, scaled or repeated sample shows up in the exact comparison at the end.
    std::vector<float> mono(64);
    for (size_t i = 0; i < mono.size(); ++i)
        mono[i] = static_cast<float>(i) / 64.0f;
    // The outputs start at 9, outside the ramp's range, so a channel that process leaves unwritten
    // cannot pass.
    std::vector<float> left(64, 9.0f), right(64, 9.0f);
    float* inChannels[] = {mono.data()};
    float* outChannels[] = {left.data(), right.data()};
    // Only the main input is handed over although two inputs were arranged, so process also has to
    // cope with a missing sidechain. The call is built by hand because the test host's own buffers
    // are stereo.
    AudioBusBuffers inputs[1]{};
    inputs[0].numChannels = 1;
    inputs[0].channelBuffers32 = inChannels;
    AudioBusBuffers outputs[1]{};
    outputs[0].numChannels = 2;
    outputs[0].channelBuffers32 = outChannels;
    // Zeroed, so the block carries no parameter changes, events or process context.
    ProcessData data{};
    data.symbolicSampleSize = kSample32;
    data.numSamples = 64;
    data.numInputs = 1;
    data.numOutputs = 1;
    data.inputs = inputs;
    data.outputs = outputs;
    ASSERT_EQ(host.processor->process(data), kResultOk);
    EXPECT_EQ(left, mono);
    EXPECT_EQ(right, mono);
}

TEST_F(ControllerTest, LatencyAndTailAreNone) {
    EXPECT_EQ(host.processor->getLatencySamples(), 0u);
    EXPECT_EQ(host.processor->getTailSamples(), kNoTail);
    EXPECT_EQ(host.processor->canProcessSampleSize(kSample32), kResultTrue);
    // Double precision is refused here and once more by setupProcessing in the next test.
    EXPECT_EQ(host.processor->canProcessSampleSize(kSample64), kResultFalse);
}

struct RateCase {
    double rate;
    int32 maxBlock;
    bool accepted;
};

TEST_F(ControllerTest, SetupTakesEveryRateTheEngineRunsAndRefusesTheRest) {
    const double inf = std::numeric_limits<double>::infinity();
    // The limits belong to the range: 8000 and 768000 are accepted, 7999 and 768001 are not. A
    // block of one frame is the smallest accepted. NaN has its own case because every ordered
    // comparison with it is false, so a check written as "too low or too high" would let it in.
    const RateCase cases[] = {
        {8000.0, 512, true},        {44100.0, 1, true},     {48000.0, 4096, true}, {768000.0, 8192, true},
        {7999.0, 512, false},       {768001.0, 512, false}, {0.0, 512, false},     {-48000.0, 512, false},
        {std::nan(""), 512, false}, {inf, 512, false},      {48000.0, 0, false},   {48000.0, -1, false},
    };
    for (const RateCase& c : cases) {
        ProcessSetup setup{kRealtime, kSample32, c.maxBlock, c.rate};
        // Only acceptance is compared, so a refusal may use any error code.
        EXPECT_EQ(host.processor->setupProcessing(setup) == kResultOk, c.accepted)
            << c.rate << " " << c.maxBlock;
    }
    // The rate and block size are ordinary ones, which leaves the sample size as the reason for
    // the refusal.
    ProcessSetup doubles{kRealtime, kSample64, 512, 48000.0};
    EXPECT_NE(host.processor->setupProcessing(doubles), kResultOk);
}

// Activation in the orders hosts use, then blocks of every size up to the maximum at the extreme rates.
TEST_F(ControllerTest, ActivationAndBlocksOfAnySizeAreSafe) {
    EXPECT_EQ(host.processor->setProcessing(true), kResultFalse) << "processing before activation";
    // The second rate reuses the same instance, so the loop has to stop processing and deactivate
    // at its end before it activates again.
    for (const double rate : {8000.0, 768000.0}) {
        ASSERT_TRUE(host.activate(rate, 512)) << host.error();
        EXPECT_EQ(host.component->setActive(true), kResultOk);
        EXPECT_EQ(host.processor->setProcessing(true), kResultOk);
        host.transport.playing = true;
        // The last size equals the 512 given to activate, and 511 is one below it. The odd sizes
        // catch code that counts on even or power-of-two blocks.
        for (const uint32_t frames : {1u, 2u, 3u, 17u, 511u, 512u}) {
            const StereoBuffer out = host.process(StereoBuffer::constant(frames, 0.5f));
            EXPECT_EQ(host.lastResult, kResultOk);
            // Only finiteness is asked for, not particular values. ASSERT stops at the first bad
            // sample instead of reporting hundreds.
            for (size_t i = 0; i < frames; ++i)
                ASSERT_TRUE(std::isfinite(out.left[i]) && std::isfinite(out.right[i]));
        }
        host.process(StereoBuffer::silence(0));
        EXPECT_EQ(host.lastResult, kResultOk) << "a block of no frames only carries values";
        EXPECT_EQ(host.processor->setProcessing(false), kResultOk);
        // Deactivation follows the end of processing, and doing it twice must succeed both times.
        EXPECT_EQ(host.component->setActive(false), kResultOk);
        EXPECT_EQ(host.component->setActive(false), kResultOk);
    }
}

TEST_F(ControllerTest, EveryParameterIsListedAsTheCoreDescribesIt) {
    // Fatal, because the loop below would otherwise ask for indices that do not exist.
    ASSERT_EQ(host.controller->getParameterCount(), kParamCount);
    // The CLAP module serves as the reference, so the names, ranges and defaults are not repeated
    // here. Both faces are asked by the same index, so their order must agree as well as their
    // ids.
    ModuleHost clap(ZEL_MODULE_PATH);
    ASSERT_TRUE(clap.create()) << clap.error();
    const auto* params = clap.extension<clap_plugin_params>(CLAP_EXT_PARAMS);
    ASSERT_NE(params, nullptr);
    for (int32 i = 0; i < kParamCount; ++i) {
        ParameterInfo info{};
        ASSERT_EQ(host.controller->getParameterInfo(i, info), kResultOk);
        clap_param_info expected{};
        ASSERT_TRUE(params->get_info(clap.plugin(), static_cast<uint32_t>(i), &expected));
        SCOPED_TRACE(expected.name);
        EXPECT_EQ(info.id, expected.id);
        EXPECT_EQ(narrow(info.title, 128), expected.name);
        const bool stepped = (expected.flags & CLAP_PARAM_IS_STEPPED) != 0;
        // VST3 counts the steps between values, not the values: a range of 0 to 3 has four values
        // and a stepCount of 3. Zero means continuous.
        EXPECT_EQ(info.stepCount, stepped ? static_cast<int32>(expected.max_value - expected.min_value) : 0);
        EXPECT_EQ((info.flags & ParameterInfo::kIsList) != 0, (expected.flags & kClapParamIsEnum) != 0);
        // Hidden parameters are the ones a host may not automate.
        EXPECT_EQ((info.flags & ParameterInfo::kCanAutomate) != 0,
                  (expected.flags & CLAP_PARAM_IS_HIDDEN) == 0);
        // The VST3 default is normalised and CLAP's is plain, so it is converted before comparing.
        // The next check shows that a new controller starts at that default.
        EXPECT_DOUBLE_EQ(host.controller->normalizedParamToPlain(info.id, info.defaultNormalizedValue),
                         expected.default_value);
        EXPECT_DOUBLE_EQ(host.controller->getParamNormalized(info.id), info.defaultNormalizedValue);
    }
}

// Every parameter: normalised to plain and back, the text of a value and the value of that text, and the
// same texts as the CLAP face shows for the same plain values.
TEST_F(ControllerTest, EveryParameterRoundTripsThroughPlainAndText) {
    ModuleHost clap(ZEL_MODULE_PATH);
    ASSERT_TRUE(clap.create()) << clap.error();
    for (int32 i = 0; i < kParamCount; ++i) {
        ParameterInfo info{};
        ASSERT_EQ(host.controller->getParameterInfo(i, info), kResultOk);
        SCOPED_TRACE(narrow(info.title, 128));
        for (const double n : {0.0, 0.125, 0.25, 0.5, 0.75, 1.0}) {
            const double plain = host.controller->normalizedParamToPlain(info.id, n);
            const double back = host.controller->plainParamToNormalized(info.id, plain);
            // A continuous value must come back as it was. A stepped one snaps: with three steps
            // the positions are 0, 1/3, 2/3 and 1, so 0.125 cannot return. Its plain value is
            // compared instead.
            if (info.stepCount == 0)
                EXPECT_NEAR(back, n, 1e-9) << n;
            else
                EXPECT_NEAR(host.controller->normalizedParamToPlain(info.id, back), plain, 1e-12) << n;

            const std::optional<std::string> text = host.paramText(info.id, n);
            // Fatal, because the text is dereferenced below.
            ASSERT_TRUE(text.has_value()) << n;
            EXPECT_EQ(text, clap.paramText(info.id, plain)) << n;

            std::basic_string<TChar> typed = wide(*text);
            ParamValue read = -1.0;
            ASSERT_EQ(host.controller->getParamValueByString(info.id, typed.data(), read), kResultOk)
                << *text;
            // The texts are compared rather than the numbers, because a text may be rounded: the
            // value read back can differ a little from n but must show the same.
            EXPECT_EQ(host.paramText(info.id, read), text) << "reading back " << *text;
        }
    }
}

TEST_F(ControllerTest, HostValuesAreStoredAndReadBack) {
    for (int32 i = 0; i < kParamCount; ++i) {
        ParameterInfo info{};
        ASSERT_EQ(host.controller->getParameterInfo(i, info), kResultOk);
        // 1.0 is the last step of any stepped parameter, so snapping cannot move it; a continuous
        // one takes a value between its ends.
        const double n = info.stepCount > 0 ? 1.0 : 0.375;
        ASSERT_EQ(host.controller->setParamNormalized(info.id, n), kResultOk);
        EXPECT_NEAR(host.controller->getParamNormalized(info.id), n, 1e-9);
    }
}

TEST_F(ControllerTest, BadParameterCallsFailAndChangeNothing) {
    IEditController& c = *host.controller;
    ParameterInfo info{};
    EXPECT_EQ(c.getParameterInfo(-1, info), kInvalidArgument);
    EXPECT_EQ(c.getParameterInfo(kParamCount, info), kInvalidArgument);

    const ParamID depth = 0;
    const ParamID unknown = 999;
    // Compared exactly after all the refused calls, so even a value clamped into range and stored
    // would fail.
    const double before = c.getParamNormalized(depth);
    for (const double bad : {std::nan(""), -0.01, 1.01, std::numeric_limits<double>::infinity()})
        EXPECT_EQ(c.setParamNormalized(depth, bad), kInvalidArgument) << bad;
    EXPECT_EQ(c.setParamNormalized(unknown, 0.5), kInvalidArgument);
    EXPECT_EQ(c.getParamNormalized(depth), before);

    String128 text{};
    EXPECT_EQ(c.getParamStringByValue(unknown, 0.5, text), kInvalidArgument);
    EXPECT_EQ(c.getParamStringByValue(depth, std::nan(""), text), kInvalidArgument);
    EXPECT_EQ(c.getParamStringByValue(depth, 2.0, text), kInvalidArgument);
    EXPECT_EQ(c.getParamStringByValue(depth, 0.5, nullptr), kInvalidArgument);

    // A marker that every failing call below must leave alone; it is checked after the last of
    // them.
    ParamValue read = 0.25;
    std::basic_string<TChar> garbage = wide("not a number at all");
    // Text that is not a number gives kResultFalse, while a null text or an unknown id gives
    // kInvalidArgument.
    EXPECT_EQ(c.getParamValueByString(depth, garbage.data(), read), kResultFalse);
    EXPECT_EQ(c.getParamValueByString(depth, nullptr, read), kInvalidArgument);
    std::basic_string<TChar> half = wide("50");
    EXPECT_EQ(c.getParamValueByString(unknown, half.data(), read), kInvalidArgument);
    EXPECT_EQ(read, 0.25);

    // These calls return a value and no result code, so an unknown id can only be answered with a
    // number: zero.
    EXPECT_EQ(c.normalizedParamToPlain(unknown, 0.5), 0.0);
    EXPECT_EQ(c.plainParamToNormalized(unknown, 0.5), 0.0);
    EXPECT_EQ(c.getParamNormalized(unknown), 0.0);
    // NaN must not get through to the plain value, though which finite number comes out is left
    // open.
    EXPECT_TRUE(std::isfinite(c.normalizedParamToPlain(depth, std::nan(""))));
    EXPECT_EQ(c.createView("not an editor"), nullptr);
    EXPECT_EQ(c.createView(nullptr), nullptr);
}

} // namespace
} // namespace zel::test
