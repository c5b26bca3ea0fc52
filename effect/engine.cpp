#include "effect/engine.h"

#include "effect/float4.h"
#include "effect/tovrin_params.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <limits>

namespace orv {
namespace {

constexpr uint32_t kNoFrame = std::numeric_limits<uint32_t>::max();
// How far, in frames, a call may start from the frame after the previous one and still continue it.
constexpr double kJumpToleranceFrames = 1.0;

// A choice parameter's value as its enumeration, limited to the last choice.
template <class E>
E choice(const zel::ParamValues& params, uint32_t id, E last) {
    const double limit = static_cast<double>(static_cast<int>(last));
    return static_cast<E>(static_cast<int>(std::clamp(params.paramValue(id), 0.0, limit)));
}

float percent(const zel::ParamValues& params, uint32_t id) {
    return static_cast<float>(params.paramValue(id) / 100.0);
}

float deltaGain(const zel::ParamValues& params) {
    return params.paramValue(kDelta) > 0.5 ? 0.0f : 1.0f;
}

double timingFactor(Timing timing) {
    switch (timing) {
    case Timing::Triplet:
        return kTripletFactor;
    case Timing::Dotted:
        return kDottedFactor;
    default:
        return 1.0;
    }
}

// The round's position at a song position; a timeline the host cannot express falls back to the start.
double songPhase(double songBeats, double roundBeats) {
    const double rounds = songBeats / roundBeats;
    const double p = rounds - std::floor(rounds);
    return std::isfinite(p) ? p : 0.0;
}

double beatsPerBar(uint32_t numerator, uint32_t denominator) {
    const double beats = static_cast<double>(numerator) * 4.0 / static_cast<double>(denominator);
    return beats > 0.0 ? beats : 4.0;
}

constexpr uint32_t kMagnitude = 0x7fffffffu;
// Magnitude bits of two floats side by side: the signs masked off, so -0 counts as zero.
constexpr uint64_t kPairMagnitudes = 0x7fffffff7fffffffull;
constexpr uint32_t kSilenceChunk = 64; // samples ORed between two looks at the result
constexpr uint32_t kSilenceStep = 8;   // samples a turn of the inner loop, four pairs

uint64_t pairAt(const float* p) {
    uint64_t pair = 0;
    std::memcpy(&pair, p, sizeof pair);
    return pair;
}

// Every sample of a channel is zero (either sign); a missing channel is not silent, nor is a NaN. Sound
// mostly ends the search at its first sample; silence is searched by ORing the bit patterns four pairs a
// turn, about one instruction a sample.
bool isSilent(const float* channel, uint32_t frames) {
    if (channel == nullptr)
        return false;
    if (frames == 0)
        return true;
    if ((std::bit_cast<uint32_t>(channel[0]) & kMagnitude) != 0)
        return false;
    uint32_t i = 0;
    const uint32_t whole = frames - frames % kSilenceStep;
    while (i < whole) {
        const uint32_t end = std::min(whole, i + kSilenceChunk);
        uint64_t a = 0;
        uint64_t b = 0;
        for (; i < end; i += kSilenceStep) {
            a |= pairAt(channel + i) | pairAt(channel + i + 2);
            b |= pairAt(channel + i + 4) | pairAt(channel + i + 6);
        }
        if (((a | b) & kPairMagnitudes) != 0)
            return false;
    }
    for (; i < frames; ++i)
        if ((std::bit_cast<uint32_t>(channel[i]) & kMagnitude) != 0)
            return false;
    return true;
}

// A missing sidechain is silent.
bool sidechainSilent(const zel::ProcessBlock& block) {
    for (const float* channel : block.sidechain)
        if (channel != nullptr && !isSilent(channel, block.frames))
            return false;
    return true;
}

constexpr double kTableEntries = static_cast<double>(zel::kTableSize);

// The entry for a table position 0 to 2048.
int32_t tableIndex(double position) {
    return std::min(static_cast<int32_t>(position), static_cast<int32_t>(zel::kTableSize - 1));
}

// Frames whose shape gains are worked out before their output, in a buffer on the stack.
constexpr uint32_t kGainChunk = 128;

// The shape's part of one process call, on locals: the phase, the pattern, the trigger and the one-pole.
struct ShapeVoice {
    const float* source[2] = {nullptr, nullptr}; // the trigger's signal
    TriggerFollower follower;
    double phase = 0.0;
    double step = 0.0;
    bool advancing = false;
    bool acting = false;
    // Pattern switching.
    bool switchPending = false;
    uint32_t switchFrame = 0;
    bool switchAtRoundEnd = false;
    size_t pattern = 0;
    size_t wanted = 0;
    double swingAmount = 0.0;
    const PatternBank* bank = nullptr;
    SwingMapCache* swingMaps = nullptr;
    const float* table = nullptr;
    bool swingOn = false;
    SwingMap swing;
    // The one-pole. The gain and its target are kept apart: side by side, the compiler carries the pair
    // through the frame loops as one vector and shuffles it on every frame.
    float gain = 1.0f;
    float coef = 0.0f;
    float raw = 1.0f;

    void usePattern(size_t p) {
        pattern = p;
        table = bank->table(p);
        swingOn = swingAmount > 0.0 && bank->stepCount(p) >= 2;
        if (swingOn)
            swing = swingMaps->get(swingAmount, bank->stepCount(p));
    }
    // Whether the pending switch happens before frame i reads the table.
    bool switchDue(uint32_t i) const {
        return switchPending && (i == switchFrame || (switchAtRoundEnd && phase + step >= 1.0));
    }
    void switchNow() {
        switchPending = false;
        usePattern(wanted);
    }
};

// The output's part of one process call: depth, mix and delta with their one-poles.
struct OutputVoice {
    const float* in[2] = {nullptr, nullptr};
    float* out[2] = {nullptr, nullptr};
    MixStage mix;
    float depth = 1.0f;
    float depthTarget = 1.0f;
    float depthCoef = 0.0f;
    bool settling = false; // depth, mix or delta still moving
    bool blend = false;    // the dry signal takes part
};

// Where the one-pole's gains go when depth sits on its target and the dry signal takes no part: straight
// into the output, with the operations of settledOutputs, the input folded into the display's record on the
// way. In this loop the frames wait on the one-pole's chain of operations, so the other work costs next to
// nothing.
struct PlainOutput {
    const float* in0;
    const float* in1;
    float* out0;
    float* out1;
    float depth;
    CaptureFold fold;

    void one(uint32_t k, float g) {
        const float d = 1.0f - (1.0f - g) * depth;
        const float x0 = in0[k];
        const float x1 = in1[k];
        fold.one(x0, x1);
        out0[k] = x0 * d;
        out1[k] = x1 * d;
    }
    void four(uint32_t k, Float4 g) {
        const Float4 one = splat4(1.0f);
        const Float4 d = one - (one - g) * splat4(depth);
        const Float4 x0 = load4(in0 + k);
        const Float4 x1 = load4(in1 + k);
        fold.four(x0, x1);
        store4(out0 + k, x0 * d);
        store4(out1 + k, x1 * d);
    }
};

// The per-frame steps below are forced inline: only inside one function do the voice's fields live in
// registers, and the frame loops run several times faster that way.

// The shape one-pole over the chunk's frames [i, end), `first` being the call frame of the chunk's first.
// `read(frame, raw)` gives each frame's table value, or false to stop before that frame. The one-pole is
// `approach` with its landing taken out of the inner loop: the landing check then stays off the chain that
// carries the gain from frame to frame, which is what bounds the speed of this loop. Returns where it
// stopped.
template <class Read, class Emit>
[[gnu::always_inline]] inline uint32_t runOnePoleTo(ShapeVoice& v, uint32_t first, uint32_t i, uint32_t end,
                                                    Read read, Emit& emit) {
    float gain = v.gain;
    float raw = v.raw;
    const float coef = v.coef;
    for (;;) {
        for (; i < end; ++i) {
            if (!read(first + i, raw)) {
                v.gain = gain;
                v.raw = raw;
                return i;
            }
            const float next = gain + (raw - gain) * coef;
            if (std::fabs(raw - next) < kSnapDistance)
                break;
            gain = next;
            emit.one(i, gain);
        }
        if (i == end)
            break;
        gain = raw;
        emit.one(i, gain);
        ++i;
    }
    v.gain = gain;
    v.raw = raw;
    return end;
}

// Where the one-pole's gains go: into the chunk's gain buffer.
struct GainBuffer {
    float* gains;
    void one(uint32_t k, float g) const { gains[k] = g; }
    void four(uint32_t k, Float4 g) const { store4(gains + k, g); }
};

template <class Read>
[[gnu::always_inline]] inline uint32_t runOnePole(ShapeVoice& v, uint32_t first, uint32_t i, uint32_t end,
                                                  float* gains, Read read) {
    GainBuffer buffer{gains};
    return runOnePoleTo(v, first, i, end, read, buffer);
}

// Trigger on: hits restart the round, which holds its last entries when it ends. The voice's fields are
// taken into locals: the gain stores cannot alias them, so they stay in registers.
template <bool kFollow>
void triggeredGains(ShapeVoice& v, uint32_t first, uint32_t count, float* gains) {
    TriggerFollower follower = v.follower;
    const float* source0 = v.source[0];
    const float* source1 = v.source[1];
    double phase = v.phase;
    const double step = v.step;
    bool advancing = v.advancing;
    bool acting = v.acting;
    bool pending = v.switchPending;
    const uint32_t switchFrame = v.switchFrame;
    const bool atRoundEnd = v.switchAtRoundEnd;
    const float* table = v.table;
    bool swingOn = v.swingOn;
    SwingMap swing = v.swing;
    runOnePole(v, first, 0, count, gains, [&](uint32_t f, float& raw) {
        if (kFollow && follower.step(source0[f], source1[f])) {
            phase = 0.0;
            advancing = acting = true;
        }
        if (pending && (f == switchFrame || (atRoundEnd && phase + step >= 1.0))) {
            pending = false;
            v.switchNow();
            table = v.table;
            swingOn = v.swingOn;
            swing = v.swing;
        }
        const double position = swingOn ? swing.tablePosition(phase) : phase * kTableEntries;
        raw = acting ? table[tableIndex(position)] : 1.0f;
        if (advancing) {
            phase += step;
            if (phase >= 1.0) {
                phase = 1.0 - step;
                advancing = false;
            }
        }
        return true;
    });
    v.follower = follower;
    v.phase = phase;
    v.advancing = advancing;
    v.acting = acting;
    v.swing.pair = swing.pair;
}

// Trigger off, the shape moving: frames [i, end) four at a time while none of them ends the round or lands
// the one-pole, with the operations of the frame-by-frame loop below. Where the gain has landed and the
// table holds its value for all four, each frame would land again on that value, so the gain takes it
// without the chain of operations that bounds the loop. Returns the first frame not done.
template <bool kSwing, class Emit>
[[gnu::always_inline]] inline uint32_t movingQuads(ShapeVoice& v, uint32_t i, uint32_t end, Emit& emit) {
    double phase = v.phase;
    const double step = v.step;
    const float* table = v.table;
    SwingMap swing = v.swing;
    float gain = v.gain;
    float last = v.raw;
    const float coef = v.coef;
    const Float4 snap = splat4(kSnapDistance);
    // Without swing, positions from 0 to below 1 stay inside the table: the frames' positions need no limit.
    auto entry = [&](double p) {
        return kSwing ? table[tableIndex(swing.tablePosition(p))]
                      : table[static_cast<int32_t>(p * kTableEntries)];
    };
    // The phase only grows, so it stays at 0 or above once it starts there.
    if (!(phase >= 0.0 && step >= 0.0))
        end = i;
    for (; i + 4 <= end; i += 4) {
        const double p1 = phase + step;
        const double p2 = p1 + step;
        const double p3 = p2 + step;
        const double p4 = p3 + step;
        if (!(p4 < 1.0))
            break;
        const float r0 = entry(phase);
        const float r1 = entry(p1);
        const float r2 = entry(p2);
        const float r3 = entry(p3);
        const Float4 raw = set4(r0, r1, r2, r3);
        Float4 g = raw;
        if (equalMask(raw, splat4(gain)) != kAllLanes) {
            const float g1 = gain + (r0 - gain) * coef;
            const float g2 = g1 + (r1 - g1) * coef;
            const float g3 = g2 + (r2 - g2) * coef;
            const float g4 = g3 + (r3 - g3) * coef;
            g = set4(g1, g2, g3, g4);
            if (anyLess(abs4(raw - g), snap))
                break;
            gain = g4;
        } else {
            gain = r3;
        }
        last = r3;
        phase = p4;
        emit.four(i, g);
    }
    v.phase = phase;
    v.gain = gain;
    v.raw = last;
    v.swing.pair = swing.pair;
    return i;
}

// Frames one by one, as many as the four-frame loop cannot take before it can go on.
constexpr uint32_t kQuadFallback = 4;

// Trigger off, the shape moving, frame by frame: the round wraps. `watch`: stop before a frame that ends the
// round, where a pending switch happens. Locals as above.
template <bool kSwing, class Emit>
[[gnu::always_inline]] inline uint32_t movingFrames(ShapeVoice& v, uint32_t first, uint32_t i, uint32_t end,
                                                    bool watch, Emit& emit) {
    double phase = v.phase;
    const double step = v.step;
    const float* table = v.table;
    SwingMap swing = v.swing;
    const uint32_t stop = runOnePoleTo(
        v, first, i, end,
        [&](uint32_t, float& raw) {
            double next = phase + step;
            if (next >= 1.0) {
                if (watch)
                    return false;
                next -= 1.0;
            }
            raw = table[tableIndex(kSwing ? swing.tablePosition(phase) : phase * kTableEntries)];
            phase = next;
            return true;
        },
        emit);
    v.phase = phase;
    v.swing.pair = swing.pair;
    return stop;
}

// Trigger off, the shape moving: four frames at a time where they can go so, one by one past a wrap or a
// landing.
template <bool kSwing, class Emit>
[[gnu::always_inline]] inline uint32_t movingGains(ShapeVoice& v, uint32_t first, uint32_t i, uint32_t end,
                                                   bool watch, Emit& emit) {
    for (;;) {
        i = movingQuads<kSwing>(v, i, end, emit);
        if (i == end)
            return end;
        const uint32_t stop = std::min(end, i + kQuadFallback);
        const uint32_t reached = movingFrames<kSwing>(v, first, i, stop, watch, emit);
        if (reached == end || reached < stop)
            return reached;
        i = reached;
    }
}

// Trigger off, the shape at rest: the gain goes to 1 and stays there.
template <class Emit>
uint32_t restingGains(ShapeVoice& v, uint32_t first, uint32_t i, uint32_t end, bool watch, Emit& emit) {
    if (v.gain == 1.0f && !watch) {
        const Float4 one = splat4(1.0f);
        for (; i + 4 <= end; i += 4)
            emit.four(i, one);
        for (; i < end; ++i)
            emit.one(i, 1.0f);
        v.raw = 1.0f;
        return end;
    }
    return runOnePoleTo(
        v, first, i, end,
        [&v, watch](uint32_t, float& raw) {
            if (watch && v.phase + v.step >= 1.0)
                return false;
            raw = 1.0f;
            return true;
        },
        emit);
}

// Trigger off: the chunk in runs that end where a pending switch happens.
template <class Emit>
void untriggeredGains(ShapeVoice& v, bool moving, uint32_t first, uint32_t count, Emit& emit) {
    uint32_t i = 0;
    while (i < count) {
        if (v.switchDue(first + i))
            v.switchNow();
        uint32_t end = count;
        if (v.switchPending && v.switchFrame > first + i && v.switchFrame < first + count)
            end = v.switchFrame - first;
        const bool watch = v.switchPending && v.switchAtRoundEnd;
        if (!moving)
            i = restingGains(v, first, i, end, watch, emit);
        else if (v.swingOn)
            i = movingGains<true>(v, first, i, end, watch, emit);
        else
            i = movingGains<false>(v, first, i, end, watch, emit);
    }
}

// Frames [k, count) of the chunk at settled depth, mix and delta, four at a time. kBlend: the dry signal
// takes part. The operations are those of MixStage::output with the dry line's delay of 0, lane by lane.
template <bool kBlend>
void settledOutputs(const OutputVoice& o, uint32_t first, uint32_t k, uint32_t count, const float* gains) {
    static_assert(MixStage::kMaxDryDelay == 0, "the dry signal is the current input sample");
    const float* in0 = o.in[0] + first;
    const float* in1 = o.in[1] + first;
    float* out0 = o.out[0] + first;
    float* out1 = o.out[1] + first;
    const Float4 one = splat4(1.0f);
    const Float4 depth = splat4(o.depth);
    const Float4 mix = splat4(o.mix.mixNow);
    const Float4 delta = splat4(o.mix.deltaNow);
    auto blend4 = [&](Float4 x, Float4 g) { return kBlend ? (x * g - x) * mix + delta * x : x * g; };
    for (; k + 4 <= count; k += 4) {
        const Float4 g = one - (one - load4(gains + k)) * depth;
        store4(out0 + k, blend4(load4(in0 + k), g));
        store4(out1 + k, blend4(load4(in1 + k), g));
    }
    auto blend1 = [&](float x, float g) {
        return kBlend ? (x * g - x) * o.mix.mixNow + o.mix.deltaNow * x : x * g;
    };
    for (; k < count; ++k) {
        const float g = 1.0f - (1.0f - gains[k]) * o.depth;
        out0[k] = blend1(in0[k], g);
        out1[k] = blend1(in1[k], g);
    }
}

// The chunk's output. kPlain: depth, mix and delta sit on their targets and the mix is full without delta,
// for the whole call; otherwise frames go one by one while they settle.
template <bool kPlain>
void writeOutputs(OutputVoice& o, uint32_t first, uint32_t count, const float* gains) {
    uint32_t k = 0;
    if (!kPlain) {
        for (; k < count && o.settling; ++k) {
            o.depth = approach(o.depth, o.depthTarget, o.depthCoef);
            o.mix.smooth();
            o.settling = o.depth != o.depthTarget || !o.mix.settled();
            o.blend = o.mix.blends();
            const float g = 1.0f - (1.0f - gains[k]) * o.depth;
            o.mix.nextFrame();
            o.out[0][first + k] = o.mix.output(0, o.in[0][first + k], g, o.blend);
            o.out[1][first + k] = o.mix.output(1, o.in[1][first + k], g, o.blend);
        }
    }
    if (k == count)
        return;
    if (!kPlain && o.blend)
        settledOutputs<true>(o, first, k, count, gains);
    else
        settledOutputs<false>(o, first, k, count, gains);
}

} // namespace

float onePoleCoefficient(double sampleRate, double ms) {
    return static_cast<float>(1.0 - std::exp(-1000.0 / (sampleRate * ms)));
}

SwingMap SwingMap::make(double swing, uint64_t steps) {
    SwingMap m;
    m.pairsPerRound = static_cast<double>(steps) / 2.0;
    // 2048 is a power of two, so scaling the pair length by it first gives the same position bits.
    m.pairEntries = 2.0 / static_cast<double>(steps) * kTableEntries;
    m.share = swing * kSwingShareRange + 0.5;
    m.firstScale = 0.5 / m.share;
    m.secondScale = 0.5 / (1.0 - m.share);
    return m;
}

const SwingMap& SwingMapCache::get(double swing, uint64_t stepCount) {
    const auto bits = std::bit_cast<uint64_t>(swing);
    if (bits != swingBits || stepCount != steps) {
        swingBits = bits;
        steps = stepCount;
        map = SwingMap::make(swing, stepCount);
    }
    return map;
}

void MixStage::prepare(double sampleRate) {
    mixCoef = onePoleCoefficient(sampleRate, kMixMs);
    deltaCoef = mixCoef;
    dryLines = {};
    dryDelay = std::min(kMaxDryDelay, dryDelay);
    writeIndex = 0;
}

void MixStage::reset(float mix, float delta) {
    mixTarget = mixNow = mix;
    deltaTarget = deltaNow = delta;
    dryLines = {};
    writeIndex = 0;
}

Engine::Engine(const zel::ParamValues& params, PatternBank& bank, TriggerFollower& trigger,
               DisplayCapture& capture)
    : params(params), bank(bank), trigger(trigger), capture(capture) {}

void Engine::prepare(double sampleRate) {
    engineRate = sampleRate;
    capture.prepare(sampleRate);
    depthCoef = onePoleCoefficient(sampleRate, kDepthMs);
    trigger.prepare(sampleRate);
    mixer.prepare(sampleRate);
    shapeCoefSmooth = -1.0;
    settingsValid = false;
    reset();
}

void Engine::reset() {
    currentPattern = patternIndex(params.paramValue(kPattern));
    depthTarget = depthNow = percent(params, kDepth);
    shapeRaw = shapeGain = 1.0f;
    trigger.reset();
    mixer.reset(percent(params, kMix), deltaGain(params));
    barSeen = false;
    phase = 0.0;
    running = triggered = false;
    playhead.store(-1.0, std::memory_order_relaxed);
}

Engine::CallSettings Engine::readSettings(const zel::ProcessBlock& block) const {
    CallSettings s;
    const double lastRate = static_cast<double>(kRateBeats.size() - 1);
    const auto rateIndex = static_cast<size_t>(std::clamp(params.paramValue(kRate), 0.0, lastRate));
    s.timing = choice(params, kTiming, Timing::Free);
    s.trigger = choice(params, kTrigger, TriggerSource::Midi);
    s.switchMode = choice(params, kSwitch, SwitchMode::NextBar);
    s.wanted = patternIndex(params.paramValue(kPattern));
    s.roundBeats = kRateBeats[rateIndex] * timingFactor(s.timing);
    const double seconds = s.timing == Timing::Free ? 1.0 / params.paramValue(kSpeed)
                                                    : s.roundBeats * 60.0 / block.transport.tempo;
    // A round shorter than a frame (only an absurd tempo gives one) plays as one frame.
    s.step = std::min(1.0, 1.0 / (seconds * engineRate));
    s.swing = params.paramValue(kSwing) / 100.0;
    s.depth = percent(params, kDepth);
    s.mix = percent(params, kMix);
    s.delta = deltaGain(params);
    s.thresholdDb = params.paramValue(kThreshold);
    s.smooth = params.paramValue(kSmooth);
    return s;
}

const Engine::CallSettings& Engine::callSettings(const zel::ProcessBlock& block) {
    // The version first: values stored after it was read show as a new version next call.
    const uint64_t version = params.version();
    const auto tempo = std::bit_cast<uint64_t>(block.transport.tempo);
    if (!settingsValid || version != settingsVersion || tempo != settingsTempo) {
        settingsVersion = version;
        settingsTempo = tempo;
        settings = readSettings(block);
        settingsValid = true;
        updateShapeCoef(settings.smooth);
    }
    return settings;
}

void Engine::updateShapeCoef(double smooth) {
    // exp only when Smooth moves.
    if (smooth == shapeCoefSmooth)
        return;
    shapeCoefSmooth = smooth;
    shapeCoef = onePoleCoefficient(engineRate, smooth / 100.0 * kSmoothRangeMs + kSmoothMinMs);
}

double Engine::barStartAt(const BarClock& clock, uint32_t frame) const {
    const zel::Transport& t = clock.transport;
    const double beats = t.songBeats + static_cast<double>(frame) * t.tempo / (engineRate * 60.0);
    const double barBeats = beatsPerBar(t.numerator, t.denominator);
    return t.barStartBeats + std::floor((beats - t.barStartBeats) / barBeats) * barBeats;
}

bool Engine::continuesBarClock(const zel::ProcessBlock& block) const {
    // Hosts round positions, so a call may start a little off the frame after the last one; a real jump,
    // loop or restart moves much further.
    const zel::Transport& last = lastBarClock.transport;
    const zel::Transport& now = block.transport;
    const double beatsPerFrame = std::max(last.tempo, now.tempo) / (engineRate * 60.0);
    const double expected =
        last.songBeats + static_cast<double>(lastBarClock.frame + 1) * last.tempo / (engineRate * 60.0);
    return std::fabs(now.songBeats - expected) <= kJumpToleranceFrames * beatsPerFrame;
}

uint32_t Engine::nextBarFrame(const zel::ProcessBlock& block, bool wanted) {
    // Bars are told apart by their absolute start, so a bar line on the boundary between two calls counts.
    // After a discontinuity the bar the timeline lands in is the one to leave, unless it lands on its line.
    BarClock clock{block.transport, 0};
    uint32_t found = kNoFrame;
    if (wanted) {
        if (barSeen && !continuesBarClock(block))
            barSeen = false;
        if (!barSeen && block.frames > 0 && barStartAt(clock, 0) == block.transport.songBeats)
            found = 0;
        double lastBarStart = barSeen ? barStartAt(lastBarClock, lastBarClock.frame) : 0.0;
        for (uint32_t i = 0; i < block.frames && found == kNoFrame; ++i) {
            const double bar = barStartAt(clock, i);
            if (barSeen && bar != lastBarStart) {
                found = i;
                break;
            }
            lastBarStart = bar;
            barSeen = true;
        }
    }
    // Only the call's last frame matters for the next call; its bar is worked out when a search needs it.
    if (block.frames > 0) {
        clock.frame = block.frames - 1;
        lastBarClock = clock;
        barSeen = true;
    }
    return found;
}

Engine::SwitchPlan Engine::planSwitch(const zel::ProcessBlock& block, const CallSettings& s) {
    SwitchPlan plan;
    plan.pending = s.wanted != currentPattern;
    plan.frame = kNoFrame;
    if (s.switchMode == SwitchMode::Now)
        plan.frame = 0;
    else if (block.transport.playing)
        plan.frame = nextBarFrame(block, plan.pending);
    else
        plan.atRoundEnd = true;
    return plan;
}

void Engine::restartRound() {
    phase = 0.0;
    running = triggered = true;
}

void Engine::process(const zel::ProcessBlock& block) {
    // The output is the input scaled, with the dry part the same frame's input, so silence in gives silence
    // out. It is looked for first: in place, the output overwrites the input.
    static_assert(MixStage::kMaxDryDelay == 0, "a delayed dry line sounds on after the input falls silent");
    status.silent[0] = isSilent(block.input[0], block.frames);
    status.silent[1] = isSilent(block.input[1], block.frames);
    bank.takeTables();
    const CallSettings& s = callSettings(block);
    depthTarget = s.depth;
    trigger.setThreshold(s.thresholdDb);
    mixer.mixTarget = s.mix;
    mixer.deltaTarget = s.delta;

    const bool triggerOn = s.trigger != TriggerSource::Off;
    const bool followsSong = !triggerOn && s.timing != Timing::Free && block.transport.playing;
    if (followsSong)
        phase = songPhase(block.transport.songBeats, s.roundBeats);
    const bool moving = triggerOn ? running : (s.timing == Timing::Free || block.transport.playing);

    runFrames(block, s, planSwitch(block, s), moving);

    const bool advancing = triggerOn ? running : moving;
    playhead.store(advancing ? phase : -1.0, std::memory_order_relaxed);
    // The shape's own one-pole is not waited for: it follows a moving shape and picks up from where it was.
    // A sidechain that is not silent may hold the hit that starts the next round, so it keeps the stage
    // awake.
    const bool hitsMayCome = s.trigger == TriggerSource::Sidechain && !sidechainSilent(block);
    status.quiet =
        status.silent[0] && status.silent[1] && depthNow == depthTarget && mixer.settled() && !hitsMayCome;
}

void Engine::runFrames(const zel::ProcessBlock& block, const CallSettings& s, SwitchPlan plan, bool moving) {
    const bool sidechain = s.trigger == TriggerSource::Sidechain;
    // Notes restart the round through restartRound; only the audio sources are followed frame by frame.
    const bool followsAudio = sidechain || s.trigger == TriggerSource::Input;
    const bool follow =
        followsAudio && (sidechain ? block.sidechain[0] != nullptr && block.sidechain[1] != nullptr
                                   : block.input[0] != nullptr && block.input[1] != nullptr);
    const bool plain = depthNow == depthTarget && mixer.settled() && !mixer.blends();
    if (follow)
        plain ? runVoice<true, true>(block, s, plan, moving) : runVoice<true, false>(block, s, plan, moving);
    else
        plain ? runVoice<false, true>(block, s, plan, moving)
              : runVoice<false, false>(block, s, plan, moving);
}

template <bool kFollow, bool kPlain>
void Engine::runVoice(const zel::ProcessBlock& block, const CallSettings& s, SwitchPlan plan, bool moving) {
    const bool triggerOn = s.trigger != TriggerSource::Off;
    const bool sidechain = s.trigger == TriggerSource::Sidechain;
    // Locals: the output stores cannot alias them, so the compiler keeps them in registers.
    ShapeVoice v;
    if (kFollow) {
        v.source[0] = sidechain ? block.sidechain[0] : block.input[0];
        v.source[1] = sidechain ? block.sidechain[1] : block.input[1];
        v.follower = trigger;
    }
    v.phase = phase;
    v.step = s.step;
    // Trigger off: the shape advances and acts for the whole call or not at all.
    v.advancing = triggerOn ? running : moving;
    v.acting = triggerOn ? triggered : moving;
    v.switchPending = plan.pending;
    v.switchFrame = plan.frame;
    v.switchAtRoundEnd = plan.atRoundEnd;
    v.wanted = s.wanted;
    v.swingAmount = s.swing;
    v.bank = &bank;
    v.swingMaps = &swingMaps;
    v.usePattern(currentPattern);
    v.gain = shapeGain;
    v.raw = shapeRaw;
    v.coef = shapeCoef;

    OutputVoice o;
    o.in[0] = block.input[0];
    o.in[1] = block.input[1];
    o.out[0] = block.output[0];
    o.out[1] = block.output[1];
    o.depth = depthNow;
    if (!kPlain) {
        o.mix = mixer;
        o.depthTarget = depthTarget;
        o.depthCoef = depthCoef;
        o.settling = o.depth != depthTarget || !o.mix.settled();
        o.blend = o.mix.blends();
    }

    // The display takes the input before the output can overwrite it in place. On the plain path the frame
    // loop folds it in itself, a chunk per record, where it costs next to nothing.
    const float* in0 = block.input[0];
    const float* in1 = block.input[1];
    const bool plainLoop = kPlain && !triggerOn;
    if (!plainLoop)
        capture.record(in0, in1, block.frames, phase, s.step, moving);
    std::array<float, kGainChunk> gains;
    for (uint32_t first = 0; first < block.frames;) {
        if (plainLoop) {
            const uint32_t count = std::min(block.frames - first, capture.framesToRecordEnd());
            PlainOutput out{in0 + first,      in1 + first, o.out[0] + first,
                            o.out[1] + first, o.depth,     capture.beginFold(in0, in1, first)};
            untriggeredGains(v, moving, first, count, out);
            capture.endFold(out.fold, first, first + count, phase, s.step, moving);
            first += count;
            continue;
        }
        const uint32_t count = std::min(kGainChunk, block.frames - first);
        GainBuffer buffer{gains.data()};
        if (triggerOn)
            triggeredGains<kFollow>(v, first, count, buffer.gains);
        else
            untriggeredGains(v, moving, first, count, buffer);
        writeOutputs<kPlain>(o, first, count, buffer.gains);
        first += count;
    }

    if (kFollow)
        trigger = v.follower;
    if (!kPlain) {
        mixer = o.mix;
        depthNow = o.depth;
    }
    // The dry lines hold the last input, as frame-by-frame output would have left them.
    if (block.frames > 0)
        for (size_t c = 0; c < 2; ++c)
            mixer.dryLines[c][mixer.writeIndex] = block.input[c][block.frames - 1];
    phase = v.phase;
    if (triggerOn) {
        running = v.advancing;
        triggered = v.acting;
    }
    currentPattern = v.pattern;
    shapeGain = v.gain;
    shapeRaw = v.raw;
}

} // namespace orv
