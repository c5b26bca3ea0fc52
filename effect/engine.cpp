#include "effect/engine.h"

#include "effect/tovrin_params.h"

#include <algorithm>
#include <bit>
#include <limits>

namespace orv {
namespace {

constexpr uint32_t kNoFrame = std::numeric_limits<uint32_t>::max();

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

constexpr double kTableEntries = static_cast<double>(zel::kTableSize);

// The entry for a table position 0 to 2048.
int32_t tableIndex(double position) {
    return std::min(static_cast<int32_t>(position), static_cast<int32_t>(zel::kTableSize - 1));
}

// One process call's frame loop works on this copy of the engine's state.
struct Voice {
    const float* in[2] = {nullptr, nullptr};
    float* out[2] = {nullptr, nullptr};
    const float* source[2] = {nullptr, nullptr}; // the trigger's signal
    TriggerFollower follower;
    MixStage mix;
    double phase = 0.0;
    double step = 0.0;
    bool triggerOn = false;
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
    // One-poles.
    float gain = 1.0f;
    float raw = 1.0f;
    float coef = 0.0f;
    float depth = 1.0f;
    float depthTarget = 1.0f;
    float depthCoef = 0.0f;
    bool settling = false; // depth, mix or delta still moving
    bool blend = false;    // the dry signal takes part

    void usePattern(size_t p) {
        pattern = p;
        table = bank->table(p);
        swingOn = swingAmount > 0.0 && bank->stepCount(p) >= 2;
        if (swingOn)
            swing = swingMaps->get(swingAmount, bank->stepCount(p));
    }
};

// The per-frame steps below are forced inline, the output steps in two places: only inside one function do
// the voice's fields live in registers, and the frame loop runs several times faster that way.

// Everything of frame i up to the table read.
template <bool kFollow>
[[gnu::always_inline]] inline float readTable(Voice& v, uint32_t i) {
    if (kFollow && v.follower.step(v.source[0][i], v.source[1][i])) {
        v.phase = 0.0;
        v.advancing = v.acting = true;
    }
    if (v.switchPending && (i == v.switchFrame || (v.switchAtRoundEnd && v.phase + v.step >= 1.0))) {
        v.switchPending = false;
        v.usePattern(v.wanted);
    }
    const double position = v.swingOn ? v.swing.tablePosition(v.phase) : v.phase * kTableEntries;
    return v.acting ? v.table[tableIndex(position)] : 1.0f;
}

// Everything of frame i after the shape one-pole. kPlain: depth, mix and delta sit on their targets and the
// mix is full without delta, for the whole call.
template <bool kPlain>
[[gnu::always_inline]] inline void writeOutput(Voice& v, uint32_t i) {
    if (!kPlain && v.settling) {
        v.depth = approach(v.depth, v.depthTarget, v.depthCoef);
        v.mix.smooth();
        v.settling = v.depth != v.depthTarget || !v.mix.settled();
        v.blend = v.mix.blends();
    }
    const float g = 1.0f - (1.0f - v.gain) * v.depth;
    v.mix.nextFrame();
    v.out[0][i] = v.mix.output(0, v.in[0][i], g, !kPlain && v.blend);
    v.out[1][i] = v.mix.output(1, v.in[1][i], g, !kPlain && v.blend);
}

[[gnu::always_inline]] inline void advance(Voice& v) {
    if (!v.advancing)
        return;
    v.phase += v.step;
    if (v.phase >= 1.0) {
        if (v.triggerOn) {
            // The round is over: hold its last entries until the next hit.
            v.phase = 1.0 - v.step;
            v.advancing = false;
        } else {
            v.phase -= 1.0;
        }
    }
}

// All frames of a call. The shape one-pole is `approach` with its landing on the target taken out of the
// inner loop: the landing check then stays off the chain that carries the gain from frame to frame, which is
// what bounds the speed of this loop.
template <bool kFollow, bool kPlain>
[[gnu::always_inline]] inline void playFrames(Voice& v, uint32_t frames) {
    uint32_t i = 0;
    while (i < frames) {
        for (; i < frames; ++i) {
            v.raw = readTable<kFollow>(v, i);
            const float next = v.gain + (v.raw - v.gain) * v.coef;
            if (std::fabs(v.raw - next) < kSnapDistance)
                break;
            v.gain = next;
            writeOutput<kPlain>(v, i);
            advance(v);
        }
        if (i == frames)
            break;
        v.gain = v.raw;
        writeOutput<kPlain>(v, i);
        advance(v);
        ++i;
    }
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
    s.trigger = choice(params, kTrigger, TriggerSource::Sidechain);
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
    return s;
}

const Engine::CallSettings& Engine::callSettings(const zel::ProcessBlock& block) {
    // Bit patterns, so that -0 and NaN count as the values they are.
    bool changed = !settingsValid;
    auto note = [&](size_t slot, double value) {
        const auto bits = std::bit_cast<uint64_t>(value);
        changed |= bits != settingsKey[slot];
        settingsKey[slot] = bits;
    };
    for (size_t i = 0; i < kSettingParams.size(); ++i)
        note(i, params.paramValue(kSettingParams[i]));
    note(kSettingParams.size(), block.transport.tempo);
    if (changed) {
        settings = readSettings(block);
        settingsValid = true;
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

uint32_t Engine::nextBarFrame(const zel::ProcessBlock& block, bool wanted) {
    // Bars are told apart by their absolute start, so a bar line on the boundary between two calls counts.
    BarClock clock{block.transport, 0};
    uint32_t found = kNoFrame;
    if (wanted) {
        double lastBarStart = barSeen ? barStartAt(lastBarClock, lastBarClock.frame) : 0.0;
        for (uint32_t i = 0; i < block.frames; ++i) {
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

void Engine::process(const zel::ProcessBlock& block) {
    bank.takeTables();
    const CallSettings& s = callSettings(block);
    updateShapeCoef(params.paramValue(kSmooth));
    depthTarget = s.depth;
    trigger.setThreshold(s.thresholdDb);
    mixer.mixTarget = s.mix;
    mixer.deltaTarget = s.delta;

    const bool triggerOn = s.trigger != TriggerSource::Off;
    const bool followsSong = !triggerOn && s.timing != Timing::Free && block.transport.playing;
    if (followsSong)
        phase = songPhase(block.transport.songBeats, s.roundBeats);
    const bool moving = triggerOn ? running : (s.timing == Timing::Free || block.transport.playing);
    capture.record(block.input[0], block.input[1], block.frames, phase, s.step, moving);

    runFrames(block, s, planSwitch(block, s), moving);

    const bool advancing = triggerOn ? running : moving;
    playhead.store(advancing ? phase : -1.0, std::memory_order_relaxed);
}

void Engine::runFrames(const zel::ProcessBlock& block, const CallSettings& s, SwitchPlan plan, bool moving) {
    const bool triggerOn = s.trigger != TriggerSource::Off;
    const bool sidechain = s.trigger == TriggerSource::Sidechain;
    const bool follow =
        triggerOn && (sidechain ? block.sidechain[0] != nullptr && block.sidechain[1] != nullptr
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
    Voice v;
    v.in[0] = block.input[0];
    v.in[1] = block.input[1];
    v.out[0] = block.output[0];
    v.out[1] = block.output[1];
    v.source[0] = sidechain ? block.sidechain[0] : block.input[0];
    v.source[1] = sidechain ? block.sidechain[1] : block.input[1];
    v.follower = trigger;
    v.mix = mixer;
    v.phase = phase;
    v.step = s.step;
    v.triggerOn = triggerOn;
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
    v.depth = depthNow;
    v.depthTarget = depthTarget;
    v.depthCoef = depthCoef;
    v.settling = !kPlain && (v.depth != depthTarget || !v.mix.settled());
    v.blend = !kPlain && v.mix.blends();

    playFrames<kFollow, kPlain>(v, block.frames);

    trigger = v.follower;
    mixer = v.mix;
    phase = v.phase;
    if (triggerOn) {
        running = v.advancing;
        triggered = v.acting;
    }
    currentPattern = v.pattern;
    shapeGain = v.gain;
    shapeRaw = v.raw;
    depthNow = v.depth;
}

} // namespace orv
