// The cost of one block through each face of the built modules, driven by the test hosts as a DAW drives
// them: 48 kHz, playing, the sidechain fed, two automation points per block. Both hosts copy the block's
// buffers alike, so the difference between the two is the faces' own. The second argument is the note-ons
// each block carries, spread over it, on the MIDI trigger. Run by hand, not by ctest.
#include "vst3/vst3_test_host.h"

#include <benchmark/benchmark.h>

#include <cmath>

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

// The whole module at its defaults with the song playing and no events: what an untouched instance costs.
// The call is made here with buffers made once, so that only the plug-in's own work is timed.
void clapDefaultBlock(benchmark::State& state) {
    const auto frames = static_cast<uint32_t>(state.range(0));
    ModuleHost host(ZEL_MODULE_PATH);
    if (!host.create() || !host.activate(48000.0, frames)) {
        state.SkipWithError("no plug-in");
        return;
    }
    host.process(StereoBuffer::silence(frames)); // starts processing
    StereoBuffer input = StereoBuffer::constant(frames, 0.5f);
    StereoBuffer output = StereoBuffer::silence(frames);
    StereoBuffer side = StereoBuffer::silence(frames);
    float* in[2] = {input.left.data(), input.right.data()};
    float* sc[2] = {side.left.data(), side.right.data()};
    float* out[2] = {output.left.data(), output.right.data()};
    clap_audio_buffer inputs[2]{};
    inputs[0] = {in, nullptr, 2, 0, 0};
    inputs[1] = {sc, nullptr, 2, 0, 0};
    clap_audio_buffer outputs[1]{};
    outputs[0] = {out, nullptr, 2, 0, 0};
    clap_event_transport t{};
    t.header.size = sizeof(t);
    t.header.space_id = CLAP_CORE_EVENT_SPACE_ID;
    t.header.type = CLAP_EVENT_TRANSPORT;
    t.flags = CLAP_TRANSPORT_HAS_TEMPO | CLAP_TRANSPORT_HAS_BEATS_TIMELINE |
              CLAP_TRANSPORT_HAS_TIME_SIGNATURE | CLAP_TRANSPORT_IS_PLAYING;
    t.tempo = 120.0;
    t.tsig_num = 4;
    t.tsig_denom = 4;
    const clap_input_events none{
        nullptr, [](const clap_input_events*) -> uint32_t { return 0; },
        [](const clap_input_events*, uint32_t) -> const clap_event_header* { return nullptr; }};
    const clap_output_events sink{nullptr,
                                  [](const clap_output_events*, const clap_event_header*) { return true; }};
    clap_process call{};
    call.frames_count = frames;
    call.transport = &t;
    call.audio_inputs = inputs;
    call.audio_inputs_count = 2;
    call.audio_outputs = outputs;
    call.audio_outputs_count = 1;
    call.in_events = &none;
    call.out_events = &sink;
    const clap_plugin* plugin = host.plugin();
    double beats = 0.0;
    for (auto _ : state) {
        t.song_pos_beats = static_cast<clap_beattime>(std::llround(beats * CLAP_BEATTIME_FACTOR));
        t.bar_start =
            static_cast<clap_beattime>(std::llround(std::floor(beats / 4.0) * 4.0 * CLAP_BEATTIME_FACTOR));
        benchmark::DoNotOptimize(plugin->process(plugin, &call));
        benchmark::ClobberMemory();
        call.steady_time += frames;
        beats += frames / 24000.0;
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * frames);
}

BENCHMARK(vst3Block)->ArgsProduct({{64, 256, 1024}, {0, 8}});
BENCHMARK(clapBlock)->ArgsProduct({{64, 256, 1024}, {0, 8}});
BENCHMARK(clapDefaultBlock)->Arg(64)->Arg(256)->Arg(1024);

} // namespace
} // namespace zel::test

BENCHMARK_MAIN();
