// The engine's cost per stereo frame at 48 kHz for several block sizes, beside a bare gain loop and the
// table renders that follow every shape edit. Counters: "s/frame" (or "s/entry") and "x real time".
#include "effect/engine.h"
#include "effect/tovrin_params.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

namespace orv {
namespace {

constexpr double kRate = 48000.0;

// Total frames over all iterations. As an inverted rate this gives seconds per frame; divided by
// kRate it is seconds of audio per second of running. 48000 frames handled in 1 ms read as about
// 20.8n and 1000.
void countFrames(benchmark::State& state, double frames) {
    const double total = frames * static_cast<double>(state.iterations());
    // Seconds per frame, shown with an SI prefix: "4.1n" is 4.1 ns.
    state.counters["s/frame"] =
        benchmark::Counter(total, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    state.counters["x real time"] = benchmark::Counter(total / kRate, benchmark::Counter::kIsRate);
}

// Low noise, with optional hits on top. The fixed seed makes each run, and both channels, get
// identical samples.
std::vector<float> testSignal(size_t frames, bool hits) {
    std::vector<float> x(frames);
    uint32_t noise = 12345;
    for (size_t i = 0; i < frames; ++i) {
        noise = noise * 1664525u + 1013904223u;
        // The shift leaves 24 bits, 0 to 16777215, which the factor scales to 0..0.1 and the
        // offset centres on zero: the noise stays within about -0.05..0.05.
        x[i] = static_cast<float>(noise >> 8) * (0.1f / 16777216.0f) - 0.05f;
        if (hits && i % 12000 == 0)
            x[i] = 0.9f; // a kick four times a second
    }
    return x;
}

// Parameter values for one engine run. Trigger and swing have no defaults, so a case names at
// least these two; the others are given in order after them.
struct EngineCase {
    double trigger;
    double swing;
    const char* shape = nullptr; // null: the default pump curve
    double depth = 100.0;
    double mix = 100.0;
    double delta = 0.0;
};

// Builds an engine with the case's settings and times process over a looping signal. Setup happens
// before the loop and is not counted; the block size comes from the benchmark's argument.
void engineBench(benchmark::State& state, EngineCase c) {
    const auto frames = static_cast<uint32_t>(state.range(0));
    zel::ParamValues params{tovrinParams()};
    auto bank = std::make_unique<PatternBank>();
    TriggerFollower trigger;
    auto capture = std::make_unique<DisplayCapture>();
    Engine engine(params, *bank, trigger, *capture);
    params.setParamValue(kTrigger, c.trigger);
    params.setParamValue(kSwing, c.swing);
    params.setParamValue(kDepth, c.depth);
    params.setParamValue(kMix, c.mix);
    params.setParamValue(kDelta, c.delta);
    // The null test must come first, as parse takes a string_view and one cannot be made from a
    // null pointer. The parsed shape is published before the timed loop starts.
    if (c.shape != nullptr && bank->shape(0).parse(c.shape))
        bank->publishPattern(0);
    engine.prepare(kRate);

    // A long signal so hits fall into some calls and not others.
    const size_t length = 48000;
    // Hits are added only when the trigger is on.
    const std::vector<float> left = testSignal(length, c.trigger > 0.0);
    const std::vector<float> right = testSignal(length, c.trigger > 0.0);
    std::vector<float> outLeft(frames), outRight(frames);
    zel::ProcessBlock b;
    b.output[0] = outLeft.data();
    b.output[1] = outRight.data();
    b.frames = frames;
    b.transport.playing = true;
    size_t position = 0;
    for (auto _ : state) {
        // Goes back to the start before a block would read past the end. With 1024 frames, 46
        // blocks reach 47104 and the next would need 48128, so the last 896 samples are not used.
        if (position + frames > length)
            position = 0;
        b.input[0] = left.data() + position;
        b.input[1] = right.data() + position;
        engine.process(b);
        // Together with the clobber below, this makes the compiler treat the output as read, so
        // the work cannot be dropped.
        benchmark::DoNotOptimize(outLeft.data());
        benchmark::ClobberMemory();
        position += frames;
        // 24000 frames are one beat, half a second at 48 kHz, which is 120 BPM. The song position
        // keeps running on when the signal wraps, so the engine sees no jump back.
        b.transport.songBeats += frames / 24000.0;
    }
    countFrames(state, frames);
}

// The floor for comparison: two channels multiplied by one constant gain.
void bareGainBench(benchmark::State& state) {
    const auto frames = static_cast<size_t>(state.range(0));
    const std::vector<float> left = testSignal(frames, false);
    const std::vector<float> right = testSignal(frames, false);
    std::vector<float> outLeft(frames), outRight(frames);
    float gain = 0.7f;
    for (auto _ : state) {
        // Makes the gain unknown to the compiler in each iteration, so it cannot build 0.7 into
        // the loop.
        benchmark::DoNotOptimize(gain);
        for (size_t i = 0; i < frames; ++i) {
            outLeft[i] = left[i] * gain;
            outRight[i] = right[i] * gain;
        }
        benchmark::DoNotOptimize(outLeft.data());
        benchmark::ClobberMemory();
    }
    countFrames(state, static_cast<double>(frames));
}

// The least a shaper can do: the same phase step, table read and one-pole as the engine, then the gain.
void bareShaperBench(benchmark::State& state) {
    const auto frames = static_cast<size_t>(state.range(0));
    const std::vector<float> left = testSignal(frames, false);
    const std::vector<float> right = testSignal(frames, false);
    std::vector<float> outLeft(frames), outRight(frames);
    std::vector<float> table(zel::kTableSize);
    // A plain rising ramp; the cost of reading an entry does not depend on its shape.
    for (size_t i = 0; i < table.size(); ++i)
        table[i] = static_cast<float>(i) / static_cast<float>(table.size());
    // Two rounds per second, so a round lasts 24000 frames.
    const double step = 2.0 / kRate;
    const float coef = onePoleCoefficient(kRate, 1.0);
    double phase = 0.0;
    float gain = 1.0f;
    for (auto _ : state) {
        for (size_t i = 0; i < frames; ++i) {
            // Phase 0.25 reads entry 512. The min holds the index at the last entry of the 2048.
            const float raw = table[std::min(static_cast<size_t>(phase * 2048.0), size_t{2047})];
            // Moves the gain by the fraction coef of its remaining distance to the table value.
            // Each frame needs the result of the one before, unlike the bare gain loop.
            gain += (raw - gain) * coef;
            outLeft[i] = left[i] * gain;
            outRight[i] = right[i] * gain;
            phase += step;
            // A single subtraction is enough because the step is far smaller than a round.
            if (phase >= 1.0)
                phase -= 1.0;
        }
        benchmark::DoNotOptimize(outLeft.data());
        benchmark::ClobberMemory();
    }
    countFrames(state, static_cast<double>(frames));
}

// Times filling one whole gain table from a shape given as text. Text that does not parse ends the
// benchmark with an error instead of timing the default shape.
void renderBench(benchmark::State& state, const char* text) {
    zel::Shape shape;
    if (!shape.parse(text)) {
        state.SkipWithError("shape text does not read");
        return;
    }
    std::vector<float> table(zel::kTableSize);
    for (auto _ : state) {
        shape.render(table.data());
        benchmark::DoNotOptimize(table.data());
        benchmark::ClobberMemory();
    }
    // The flag multiplies the entries of one render by the iteration count, and the inversion
    // turns the rate into time per entry: a render of 4.096 µs shows as 2n.
    state.counters["s/entry"] =
        benchmark::Counter(static_cast<double>(zel::kTableSize),
                           benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

// Eight segments with bends of both signs as well as zero. The single level at the end is there
// because the text form carries steps for a curve too.
constexpr const char* kNinePointCurve = "curve;0,0,0.5 0.11,0.8,-0.3 0.24,0.2,0.7 0.37,1,0 0.5,0.4,-0.9 "
                                        "0.63,0.9,0.2 0.76,0.1,0.5 0.88,0.7,-0.5 1,0,0;1";
// One group of eight levels repeated eight times, which fills all kMaxSteps steps. The two points
// in front are the fewest a shape may have.
constexpr const char* kSixtyFourSteps =
    "steps;0,1,0 1,1,0;1 0 0.5 1 0 1 1 0 1 0 0.5 1 0 1 1 0 1 0 0.5 1 0 1 1 0 1 0 0.5 1 0 1 1 0 "
    "1 0 0.5 1 0 1 1 0 1 0 0.5 1 0 1 1 0 1 0 0.5 1 0 1 1 0 1 0 0.5 1 0 1 1 0";

// Each Arg is a block size in frames, read back through state.range(0). The bare loops use the
// same sizes as the engine runs, so their figures can be set side by side.
BENCHMARK(bareGainBench)->Name("BareGain")->Arg(64)->Arg(256)->Arg(1024);
BENCHMARK(bareShaperBench)->Name("BareShaper")->Arg(64)->Arg(256)->Arg(1024);
BENCHMARK_CAPTURE(engineBench, TriggerOffSwing0, EngineCase{0, 0})->Arg(64)->Arg(256)->Arg(1024);
BENCHMARK_CAPTURE(engineBench, TriggerOffSwing30, EngineCase{0, 30})->Arg(64)->Arg(256)->Arg(1024);
BENCHMARK_CAPTURE(engineBench, TriggerInput, EngineCase{1, 0})->Arg(64)->Arg(256)->Arg(1024);
constexpr const char* kGate = "steps;0,1,0 1,1,0;1 0 1 0 1 0 1 0 1 0 1 0 1 0 1 0";
// The two gate runs differ only in swing, so their difference is what swing costs on a shape of
// steps.
BENCHMARK_CAPTURE(engineBench, GateSwing0, EngineCase{0, 0, kGate})->Arg(256);
BENCHMARK_CAPTURE(engineBench, GateSwing30, EngineCase{0, 30, kGate})->Arg(256);
// Trigger on the input, swing, a depth, mix and delta that blend the dry signal: every per-frame path.
BENCHMARK_CAPTURE(engineBench, AllFeatures, EngineCase{1, 30, kGate, 70, 60, 1})
    ->Arg(64)
    ->Arg(256)
    ->Arg(1024);
BENCHMARK_CAPTURE(renderBench, RenderCurve9Points, kNinePointCurve);
BENCHMARK_CAPTURE(renderBench, RenderSteps64, kSixtyFourSteps);

} // namespace
} // namespace orv

BENCHMARK_MAIN();
