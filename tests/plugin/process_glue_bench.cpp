// What the process glue costs per host call, around a product that does nothing.
#include "support/clap_test_host.h"
#include "support/test_product.h"

#include <benchmark/benchmark.h>

namespace zel::test {
namespace {

// All callbacks are empty apart from one read of the frame count, so the measured time is the
// glue's own.
class Silent : public Plugin {
public:
    // kind belongs to the base class and cannot stand in the initializer list, so it is set once
    // Plugin has been built.
    explicit Silent(PluginKind productKind) : Plugin(kTestDescriptor, kTestParams) { kind = productKind; }
    void prepare(double) override {}
    void process(const ProcessBlock& block) override { benchmark::DoNotOptimize(block.frames); }
    EditorSize defaultEditorSize() const override { return {100.0f, 100.0f}; }
    void buildView(ui::View&) override {}
};

// Everything is built once, outside the timed loop, and each iteration replays the same events.
void runGlue(benchmark::State& state, PluginKind kind, int paramEvents, int noteEvents) {
    usePrivatePresetFolder();
    TestHost host;
    Hosted<Silent> plugin(host.get(), kind);
    const clap_plugin* clap = plugin.clapPlugin();
    clap->activate(clap, 48000.0, 1, 512);
    Bus input(2, 512);
    Bus output(2, 512);
    InputEvents events;
    // Steps of 37 wrap at 512, so the times arrive unsorted: 481 is followed by 6. This gives the
    // sorting real work.
    for (int i = 0; i < noteEvents; ++i)
        events.note(static_cast<uint32_t>((i * 37) % 512), true, static_cast<int16_t>(i % 128));
    // Spreads the events strictly inside the block. Eight of them fall at 56, 113, 170 and so on
    // up to 455, which makes nine sub-blocks.
    for (int i = 0; i < paramEvents; ++i)
        events.paramValue(static_cast<uint32_t>((i + 1) * 512 / (paramEvents + 1)), kGain, i);
    OutputEvents out;
    clap_event_transport transport = makeTransport(
        CLAP_TRANSPORT_HAS_TEMPO | CLAP_TRANSPORT_HAS_BEATS_TIMELINE | CLAP_TRANSPORT_IS_PLAYING, 120.0, 0.0,
        0.0);
    clap_process process{};
    process.frames_count = 512;
    process.transport = &transport;
    process.audio_inputs = &input.buffer;
    process.audio_inputs_count = 1;
    process.audio_outputs = &output.buffer;
    process.audio_outputs_count = 1;
    process.in_events = events.get();
    process.out_events = out.get();
    for (auto _ : state)
        clap->process(clap, &process);
}

void BM_GlueNoEvents(benchmark::State& state) {
    runGlue(state, PluginKind::Effect, 0, 0);
}
void BM_GlueEightParamEvents(benchmark::State& state) {
    runGlue(state, PluginKind::Effect, 8, 0);
}
// A note effect, because a plain effect is handed no notes and the list would cost next to
// nothing.
void BM_GlueSixtyFourNotes(benchmark::State& state) {
    runGlue(state, PluginKind::NoteEffect, 0, 64);
}

BENCHMARK(BM_GlueNoEvents);
BENCHMARK(BM_GlueEightParamEvents);
BENCHMARK(BM_GlueSixtyFourNotes);

} // namespace
} // namespace zel::test

BENCHMARK_MAIN();
