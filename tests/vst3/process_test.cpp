// The VST3 face sounds exactly like the CLAP face: the same input, transport and automation at the same
// frames give the same output, sample for sample, at several rates and block sizes, in place or not.
#include "vst3/vst3_test_host.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

namespace zel::test {
namespace {

using namespace Steinberg;
using namespace Steinberg::Vst;

constexpr ParamID kDepth = 0;
constexpr ParamID kSmooth = 2;
constexpr ParamID kRate = 3;
constexpr ParamID kThreshold = 9;
constexpr ParamID kMix = 11;

// A change of one parameter at a frame of the whole run, as a normalised value.
struct Automation {
    uint32_t frame;
    ParamID id;
    double normalised;
};

StereoBuffer music(size_t frames, double rate, double seed) {
    StereoBuffer b = StereoBuffer::silence(frames);
    for (size_t i = 0; i < frames; ++i) {
        const double t = static_cast<double>(i) / rate;
        b.left[i] = static_cast<float>(0.5 * std::sin(2.0 * std::numbers::pi * 220.0 * t + seed));
        b.right[i] = static_cast<float>(0.4 * std::sin(2.0 * std::numbers::pi * 331.0 * t + 2.0 * seed));
    }
    return b;
}

// Pulses every quarter of a second, for the sidechain.
StereoBuffer hits(size_t frames, double rate) {
    StereoBuffer b = StereoBuffer::silence(frames);
    const auto period = static_cast<size_t>(rate / 4.0);
    for (size_t i = 0; i < frames; ++i)
        if (i % period < 32)
            b.left[i] = b.right[i] = 0.9f;
    return b;
}

std::vector<Automation> automationFor(size_t frames) {
    const auto at = [&](double share) { return static_cast<uint32_t>(share * static_cast<double>(frames)); };
    return {
        {0, kDepth, 1.0},          {0, kSmooth, 0.0},          {at(0.1), kDepth, 0.5},
        {at(0.1) + 1, kMix, 0.75}, {at(0.25), kRate, 0.25},    {at(0.3), kDepth, 0.875},
        {at(0.3), kDepth, 0.25},   {at(0.5), kThreshold, 0.5}, {at(0.6), kSmooth, 0.5},
        {at(0.77), kMix, 1.0},     {at(0.9), kRate, 0.75},
    };
}

// Runs the input through both faces in blocks of `blockSize`, each block carrying the automation that falls
// in it at its offset: the VST3 face gets normalised values, the CLAP face the plain values they stand for.
void expectSameOutput(double rate, uint32_t blockSize, bool inPlace, size_t frames) {
    SCOPED_TRACE(testing::Message() << rate << " Hz, blocks of " << blockSize
                                    << (inPlace ? ", in place" : ""));
    Vst3Host vst3(ZEL_VST3_MODULE_PATH);
    ModuleHost clap(ZEL_MODULE_PATH);
    ASSERT_TRUE(vst3.create()) << vst3.error();
    ASSERT_TRUE(clap.create()) << clap.error();
    ASSERT_TRUE(vst3.activate(rate, static_cast<int32>(blockSize))) << vst3.error();
    ASSERT_TRUE(clap.activate(rate, blockSize)) << clap.error();
    vst3.inPlace = clap.inPlace = inPlace;
    vst3.transport.playing = clap.transport.playing = true;
    vst3.transport.tempo = clap.transport.tempo = 128.0;

    const StereoBuffer input = music(frames, rate, 0.3);
    const StereoBuffer side = hits(frames, rate);
    const std::vector<Automation> automation = automationFor(frames);
    StereoBuffer fromVst3 = StereoBuffer::silence(0);
    StereoBuffer fromClap = StereoBuffer::silence(0);
    for (size_t start = 0; start < frames; start += blockSize) {
        const size_t n = std::min<size_t>(blockSize, frames - start);
        for (const Automation& a : automation) {
            if (a.frame < start || a.frame >= start + n)
                continue;
            const auto offset = static_cast<uint32_t>(a.frame - start);
            vst3.queueParam(a.id, a.normalised, static_cast<int32>(offset));
            clap.queueParam(a.id, vst3.controller->normalizedParamToPlain(a.id, a.normalised), offset);
        }
        const StereoBuffer sideBlock = side.slice(start, n);
        const StereoBuffer a = vst3.process(input.slice(start, n), &sideBlock);
        ASSERT_EQ(vst3.lastResult, kResultOk);
        const StereoBuffer b = clap.process(input.slice(start, n), &sideBlock);
        fromVst3.append(a);
        fromClap.append(b);
    }
    ASSERT_EQ(fromVst3.frames(), frames);
    size_t firstDifference = frames;
    for (size_t i = 0; i < frames && firstDifference == frames; ++i)
        if (fromVst3.left[i] != fromClap.left[i] || fromVst3.right[i] != fromClap.right[i])
            firstDifference = i;
    EXPECT_EQ(firstDifference, frames) << "the faces part at frame " << firstDifference;
    // The run must have shaped the sound, or the comparison proves nothing.
    EXPECT_NE(fromVst3.left, input.left);
}

TEST(Vst3Process, SoundsLikeTheClapFaceAtEveryBlockSize) {
    for (const uint32_t blockSize : {1u, 7u, 64u, 480u, 4096u})
        expectSameOutput(48000.0, blockSize, false, 24000);
}

TEST(Vst3Process, SoundsLikeTheClapFaceAtOtherRatesAndInPlace) {
    expectSameOutput(44100.0, 512, true, 22050);
    expectSameOutput(96000.0, 333, false, 48000);
    expectSameOutput(8000.0, 64, true, 8000);
}

// Points a host should not send are limited or skipped, never a crash: out of range counts as the nearest
// end, a value that is not a number and an unknown parameter are skipped.
TEST(Vst3Process, BadPointsAreLimitedOrSkipped) {
    Vst3Host clean(ZEL_VST3_MODULE_PATH);
    Vst3Host messy(ZEL_VST3_MODULE_PATH);
    for (Vst3Host* host : {&clean, &messy}) {
        ASSERT_TRUE(host->create()) << host->error();
        ASSERT_TRUE(host->activate(48000.0, 512));
        host->transport.playing = true;
    }
    clean.queueParam(kDepth, 1.0, 10);
    clean.queueParam(kMix, 0.0, 20);
    messy.queueParam(kDepth, 7.5, 10);
    messy.queueParam(kMix, -3.0, 20);
    messy.queueParam(kMix, std::nan(""), 30);
    messy.queueParam(999, 0.5, 40);
    messy.queueParam(kSmooth, 0.5, -5);
    clean.queueParam(kSmooth, 0.5, 0);
    messy.queueParam(kRate, 0.5, 100000);
    clean.queueParam(kRate, 0.5, 511);
    const StereoBuffer input = music(512, 48000.0, 1.0);
    const StereoBuffer a = clean.process(input);
    const StereoBuffer b = messy.process(input);
    EXPECT_EQ(messy.lastResult, kResultOk);
    EXPECT_EQ(a.left, b.left);
    EXPECT_EQ(a.right, b.right);
    EXPECT_EQ(messy.controller->getParamNormalized(kRate), clean.controller->getParamNormalized(kRate))
        << "a point past the block still lands";
}

// A host that sends more points than the face keeps in one block still ends the block on every parameter's
// last value.
TEST(Vst3Process, FloodOfPointsEndsOnTheLastValues) {
    Vst3Host host(ZEL_VST3_MODULE_PATH);
    ASSERT_TRUE(host.create()) << host.error();
    ASSERT_TRUE(host.activate(48000.0, 512));
    for (int32 i = 0; i < 6000; ++i)
        host.queueParam(kDepth, (i % 7) / 8.0, i % 512);
    host.queueParam(kDepth, 0.875, 511);
    for (int32 i = 0; i < 100; ++i)
        host.queueParam(kMix, 0.25, i);
    host.queueParam(kMix, 0.5, 511);
    host.process(music(512, 48000.0, 0.2));
    EXPECT_EQ(host.lastResult, kResultOk);
    EXPECT_DOUBLE_EQ(host.controller->getParamNormalized(kDepth), 0.875);
    EXPECT_DOUBLE_EQ(host.controller->getParamNormalized(kMix), 0.5);
}

// Buffers a host should not hand over: absent buses, null channel lists, null channels, fewer channels than
// the bus has. Every one is a block that passes what it can and never reads or writes through a null.
TEST(Vst3Process, NullOrMissingBuffersAreSafe) {
    Vst3Host host(ZEL_VST3_MODULE_PATH);
    ASSERT_TRUE(host.create()) << host.error();
    ASSERT_TRUE(host.activate(48000.0, 64));
    std::vector<float> a(64, 0.5f), b(64, 0.25f), c(64, 0.0f), d(64, 0.0f);
    float* stereoIn[] = {a.data(), b.data()};
    float* halfIn[] = {a.data(), nullptr};
    float* stereoOut[] = {c.data(), d.data()};
    float* halfOut[] = {nullptr, d.data()};
    struct Layout {
        const char* what;
        int32 inputs;
        float** in;
        int32 inChannels;
        int32 outputs;
        float** out;
        int32 outChannels;
    };
    const Layout layouts[] = {
        {"no buses", 0, nullptr, 0, 0, nullptr, 0},
        {"no input bus", 0, nullptr, 0, 1, stereoOut, 2},
        {"no output bus", 1, stereoIn, 2, 0, nullptr, 0},
        {"null input list", 1, nullptr, 2, 1, stereoOut, 2},
        {"null output list", 1, stereoIn, 2, 1, nullptr, 2},
        {"null input channel", 1, halfIn, 2, 1, stereoOut, 2},
        {"null output channel", 1, stereoIn, 2, 1, halfOut, 2},
        {"one output channel", 1, stereoIn, 2, 1, stereoOut, 1},
        {"sidechain of nulls", 2, stereoIn, 2, 1, stereoOut, 2},
    };
    for (const Layout& layout : layouts) {
        AudioBusBuffers inputs[2]{};
        inputs[0].numChannels = layout.inChannels;
        inputs[0].channelBuffers32 = layout.in;
        inputs[1].numChannels = 2;
        inputs[1].channelBuffers32 = nullptr;
        AudioBusBuffers outputs[1]{};
        outputs[0].numChannels = layout.outChannels;
        outputs[0].channelBuffers32 = layout.out;
        ProcessData data{};
        data.symbolicSampleSize = kSample32;
        data.numSamples = 64;
        data.numInputs = layout.inputs;
        data.numOutputs = layout.outputs;
        data.inputs = layout.inputs > 0 ? inputs : nullptr;
        data.outputs = layout.outputs > 0 ? outputs : nullptr;
        EXPECT_EQ(host.processor->process(data), kResultOk) << layout.what;
    }
    ProcessData doubles{};
    doubles.symbolicSampleSize = kSample64;
    doubles.numSamples = 64;
    EXPECT_EQ(host.processor->process(doubles), kInvalidArgument);
    ProcessData negative{};
    negative.symbolicSampleSize = kSample32;
    negative.numSamples = -1;
    EXPECT_EQ(host.processor->process(negative), kInvalidArgument);
}

// Without an activation there is no prepared engine: the input passes and nothing breaks.
TEST(Vst3Process, ProcessBeforeActivationPassesTheInput) {
    Vst3Host host(ZEL_VST3_MODULE_PATH);
    ASSERT_TRUE(host.create()) << host.error();
    const StereoBuffer input = music(256, 48000.0, 0.1);
    const StereoBuffer out = host.process(input);
    EXPECT_EQ(out.left, input.left);
    EXPECT_EQ(out.right, input.right);
}

} // namespace
} // namespace zel::test
