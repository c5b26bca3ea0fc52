// The cost of one block through each face of the built modules, driven by the test hosts as a DAW drives
// them: 48 kHz, playing, the sidechain fed, two automation points per block. Both hosts copy the block's
// buffers alike, so the difference between the two is the faces' own. The second argument is the note-ons
// each block carries, spread over it, on the MIDI trigger. Run by hand, not by ctest.
#include "vst3/vst3_test_host.h"

#include <benchmark/benchmark.h>

namespace zel::test {
namespace {

constexpr Steinberg::Vst::ParamID kDepth = 0;
constexpr Steinberg::Vst::ParamID kMix = 11;
constexpr Steinberg::Vst::ParamID kTrigger = 8;
constexpr double kTriggerMidi = 3.0;
constexpr Steinberg::int16 kMiddleC = 60;

// Where the note `n` of `count` falls in a block of `frames`.
uint32_t noteFrame(int64_t n, int64_t count, uint32_t frames) {
    return static_cast<uint32_t>(n * frames / count);
}

void vst3Block(benchmark::State& state) {
    const auto frames = static_cast<uint32_t>(state.range(0));
    Vst3Host host(ZEL_VST3_MODULE_PATH);
    if (!host.create() || !host.activate(48000.0, static_cast<Steinberg::int32>(frames))) {
        state.SkipWithError("no plug-in");
        return;
    }
    host.transport.playing = true;
    host.queueParam(kTrigger, host.controller->plainParamToNormalized(kTrigger, kTriggerMidi));
    const StereoBuffer input = StereoBuffer::constant(frames, 0.5f);
    const int64_t notes = state.range(1);
    int k = 0;
    for (auto _ : state) {
        for (int64_t n = 0; n < notes; ++n)
            host.queueNote(kMiddleC, static_cast<Steinberg::int32>(noteFrame(n, notes, frames)));
        host.queueParam(kDepth, (k % 8) / 8.0, static_cast<Steinberg::int32>(frames / 3));
        host.queueParam(kMix, 1.0 - (k % 4) / 8.0, static_cast<Steinberg::int32>(2 * frames / 3));
        benchmark::DoNotOptimize(host.process(input, &input));
        ++k;
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * frames);
}

void clapBlock(benchmark::State& state) {
    const auto frames = static_cast<uint32_t>(state.range(0));
    ModuleHost host(ZEL_MODULE_PATH);
    if (!host.create() || !host.activate(48000.0, frames)) {
        state.SkipWithError("no plug-in");
        return;
    }
    host.transport.playing = true;
    host.queueParam(kTrigger, kTriggerMidi);
    const StereoBuffer input = StereoBuffer::constant(frames, 0.5f);
    const int64_t notes = state.range(1);
    int k = 0;
    for (auto _ : state) {
        for (int64_t n = 0; n < notes; ++n)
            host.queueNote(kMiddleC, noteFrame(n, notes, frames));
        host.queueParam(kDepth, 100.0 * (k % 8) / 8.0, frames / 3);
        host.queueParam(kMix, 100.0 * (1.0 - (k % 4) / 8.0), 2 * frames / 3);
        benchmark::DoNotOptimize(host.process(input, &input));
        ++k;
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * frames);
}

BENCHMARK(vst3Block)->ArgsProduct({{64, 256, 1024}, {0, 8}});
BENCHMARK(clapBlock)->ArgsProduct({{64, 256, 1024}, {0, 8}});

} // namespace
} // namespace zel::test

BENCHMARK_MAIN();
