#include "effect/engine.h"

#include "effect/tovrin_params.h"

#include <algorithm>
#include <limits>

namespace orv {
namespace {

constexpr uint32_t kNoFrame = std::numeric_limits<uint32_t>::max();

template <class E>
E choice(const zel::ParamValues& params, uint32_t id, int last) {
    return static_cast<E>(
        static_cast<int>(std::clamp(params.paramValue(id), 0.0, static_cast<double>(last))));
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

double beatsPerBar(const zel::ProcessBlock& block) {
    const double beats = static_cast<double>(block.numerator) * 4.0 / static_cast<double>(block.denominator);
    return beats > 0.0 ? beats : 4.0;
}

int32_t tableIndex(double p) {
    return std::min(static_cast<int32_t>(p * static_cast<double>(zel::kTableSize)),
                    static_cast<int32_t>(zel::kTableSize - 1));
}

} // namespace

float onePoleCoefficient(double sampleRate, double ms) {
    return static_cast<float>(1.0 - std::exp(-1000.0 / (sampleRate * ms)));
}

SwingMap SwingMap::make(double swing, uint64_t steps) {
    SwingMap m;
    m.pairsPerRound = static_cast<double>(steps) / 2.0;
    m.pairLength = 2.0 / static_cast<double>(steps);
    m.share = swing * kSwingShareRange + 0.5;
    m.firstScale = 0.5 / m.share;
    m.secondScale = 0.5 / (1.0 - m.share);
    return m;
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
    const auto rateIndex = static_cast<size_t>(std::clamp(params.paramValue(kRate), 0.0, 7.0));
    s.timing = choice<Timing>(params, kTiming, 3);
    s.trigger = choice<TriggerSource>(params, kTrigger, 2);
    s.switchMode = choice<SwitchMode>(params, kSwitch, 1);
    s.wanted = patternIndex(params.paramValue(kPattern));
    s.roundBeats = kRateBeats[rateIndex] * timingFactor(s.timing);
    const double seconds =
        s.timing == Timing::Free ? 1.0 / params.paramValue(kSpeed) : s.roundBeats * 60.0 / block.tempo;
    // A round shorter than a frame (only an absurd tempo gives one) plays as one frame.
    s.step = std::min(1.0, 1.0 / (seconds * engineRate));
    s.swing = params.paramValue(kSwing) / 100.0;
    s.depth = percent(params, kDepth);
    s.mix = percent(params, kMix);
    s.delta = deltaGain(params);
    s.thresholdDb = params.paramValue(kThreshold);
    return s;
}

void Engine::updateShapeCoef(double smooth) {
    // exp only when Smooth moves.
    if (smooth == shapeCoefSmooth)
        return;
    shapeCoefSmooth = smooth;
    shapeCoef = onePoleCoefficient(engineRate, smooth / 100.0 * kSmoothRangeMs + kSmoothMinMs);
}

uint32_t Engine::nextBarFrame(const zel::ProcessBlock& block, bool wanted) {
    const double beatsPerFrame = block.tempo / (engineRate * 60.0);
    const double barBeats = beatsPerBar(block);
    // Bars are told apart by their absolute start, so a bar line on the boundary between two calls counts.
    auto barStartAt = [&](uint32_t i) {
        const double beats = block.songBeats + static_cast<double>(i) * beatsPerFrame;
        return block.barStartBeats + std::floor((beats - block.barStartBeats) / barBeats) * barBeats;
    };
    uint32_t found = kNoFrame;
    for (uint32_t i = 0; wanted && i < block.frames; ++i) {
        const double bar = barStartAt(i);
        if (barSeen && bar != lastBarStart) {
            found = i;
            break;
        }
        lastBarStart = bar;
        barSeen = true;
    }
    // Every frame of the call remembers its bar; only the last one matters for the next call.
    if (block.frames > 0) {
        lastBarStart = barStartAt(block.frames - 1);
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
    else if (block.playing)
        plan.frame = nextBarFrame(block, plan.pending);
    else
        plan.atRoundEnd = true;
    return plan;
}

void Engine::process(const zel::ProcessBlock& block) {
    bank.takeTables();
    const CallSettings s = readSettings(block);
    updateShapeCoef(params.paramValue(kSmooth));
    depthTarget = s.depth;
    trigger.setThreshold(s.thresholdDb);
    mixer.mixTarget = s.mix;
    mixer.deltaTarget = s.delta;

    const bool triggerOn = s.trigger != TriggerSource::Off;
    const bool followsSong = !triggerOn && s.timing != Timing::Free && block.playing;
    if (followsSong)
        phase = songPhase(block.songBeats, s.roundBeats);
    const bool moving = triggerOn ? running : (s.timing == Timing::Free || block.playing);
    capture.record(block.input[0], block.input[1], block.frames, phase, s.step, moving);

    runFrames(block, s, planSwitch(block, s), moving);

    const bool advancing = triggerOn ? running : moving;
    playhead.store(advancing ? phase : -1.0, std::memory_order_relaxed);
}

void Engine::runFrames(const zel::ProcessBlock& block, const CallSettings& s, SwitchPlan plan, bool moving) {
    const bool triggerOn = s.trigger != TriggerSource::Off;
    const zel::ProcessBlock& b = block;
    const float* source[2] = {b.input[0], b.input[1]};
    if (s.trigger == TriggerSource::Sidechain) {
        source[0] = b.sidechain[0];
        source[1] = b.sidechain[1];
    }
    const bool follow = triggerOn && source[0] != nullptr && source[1] != nullptr;

    // The loop works on local copies, which the compiler keeps in registers; the outputs cannot alias them.
    TriggerFollower follower = trigger;
    MixStage mix = mixer;
    double ph = phase;
    const double step = s.step;
    // Trigger off: the shape advances and acts for the whole call or not at all.
    bool advancing = triggerOn ? running : moving;
    bool acting = triggerOn ? triggered : moving;
    size_t pattern = currentPattern;
    const float* table = bank.table(pattern);
    auto swingFor = [&](size_t p) { return s.swing > 0.0 && bank.stepCount(p) >= 2; };
    bool swingOn = swingFor(pattern);
    SwingMap swing = SwingMap::make(s.swing, swingOn ? bank.stepCount(pattern) : 2);
    float gain = shapeGain;
    float raw = shapeRaw;
    const float coef = shapeCoef;
    float depth = depthNow;
    bool settling = depth != depthTarget || !mix.settled();
    bool blend = mix.blends();

    // Everything up to the table read; runs exactly once per frame.
    auto readTable = [&](uint32_t i) __attribute__((always_inline)) {
        if (follow && follower.step(source[0][i], source[1][i])) {
            ph = 0.0;
            advancing = acting = true;
        }
        if (plan.pending && (i == plan.frame || (plan.atRoundEnd && ph + step >= 1.0))) {
            plan.pending = false;
            pattern = s.wanted;
            table = bank.table(pattern);
            swingOn = swingFor(pattern);
            if (swingOn)
                swing = SwingMap::make(s.swing, bank.stepCount(pattern));
        }
        const double p = swingOn ? swing.map(ph) : ph;
        return acting ? table[tableIndex(p)] : 1.0f;
    };
    // Everything after the shape one-pole.
    auto finishFrame = [&](uint32_t i) __attribute__((always_inline)) {
        if (settling) {
            depth = approach(depth, depthTarget, depthCoef);
            mix.smooth();
            settling = depth != depthTarget || !mix.settled();
            blend = mix.blends();
        }
        const float g = 1.0f - (1.0f - gain) * depth;
        mix.nextFrame();
        b.output[0][i] = mix.output(0, b.input[0][i], g, blend);
        b.output[1][i] = mix.output(1, b.input[1][i], g, blend);
        if (advancing) {
            ph += step;
            if (ph >= 1.0) {
                if (triggerOn) {
                    // The round is over: hold its last entries until the next hit.
                    ph = 1.0 - step;
                    advancing = false;
                } else {
                    ph -= 1.0;
                }
            }
        }
    };

    // The shape one-pole, as `approach` but with its landing on the target taken out of the inner loop: the
    // landing check then stays off the chain that carries the gain from frame to frame, which is what bounds
    // the speed of this loop.
    uint32_t i = 0;
    while (i < b.frames) {
        for (; i < b.frames; ++i) {
            raw = readTable(i);
            const float next = gain + (raw - gain) * coef;
            if (std::fabs(raw - next) < kSnapDistance)
                break;
            gain = next;
            finishFrame(i);
        }
        if (i == b.frames)
            break;
        gain = raw;
        finishFrame(i);
        ++i;
    }

    trigger = follower;
    mixer = mix;
    phase = ph;
    if (triggerOn) {
        running = advancing;
        triggered = acting;
    }
    currentPattern = pattern;
    shapeGain = gain;
    shapeRaw = raw;
    depthNow = depth;
}

} // namespace orv
