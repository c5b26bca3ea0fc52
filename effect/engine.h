#pragma once
#include "effect/display_capture.h"
#include "effect/pattern_bank.h"
#include "effect/tovrin_params.h"
#include "effect/trigger_follower.h"
#include "plugin/params.h"
#include "plugin/process_block.h"

#include <array>
#include <atomic>
#include <cmath>
#include <cstddef>
#include <cstdint>

namespace orv {

// Round lengths of the Rate choices in quarter-note beats; a bar ("B") counts as four beats.
inline constexpr std::array<double, 8> kRateBeats{16.0, 8.0, 4.0, 2.0, 1.0, 0.5, 0.25, 0.125};
inline constexpr double kTripletFactor = 2.0 / 3.0;
inline constexpr double kDottedFactor = 1.5;
inline constexpr double kDepthMs = 20.0;
inline constexpr double kMixMs = 20.0;
// Smooth runs from 1 ms at 0 % to 60 ms at 100 %.
inline constexpr double kSmoothMinMs = 1.0;
inline constexpr double kSmoothRangeMs = 59.0;
// A one-pole this close to its target lands on it, so settled values compare equal and cost nothing.
inline constexpr float kSnapDistance = 0.0001f;
// The largest swing pushes the first step of a pair to this share of the pair.
inline constexpr double kSwingShareRange = 0.25;

enum class Timing : int { Straight = 0, Triplet = 1, Dotted = 2, Free = 3 };
enum class TriggerSource : int { Off = 0, Input = 1, Sidechain = 2, Midi = 3 };
enum class SwitchMode : int { Now = 0, NextBar = 1 };

// 1 - exp(-1000 / (sampleRate × ms)): the coefficient of a one-pole with that time constant.
float onePoleCoefficient(double sampleRate, double ms);

// One step of a one-pole toward its target.
inline float approach(float value, float target, float coef) {
    value += (target - value) * coef;
    return std::fabs(target - value) < kSnapDistance ? target : value;
}

// Swing over pairs of steps: the first step of each pair is stretched to `share` of the pair and the second
// squeezed into the rest. Everything but the position itself is worked out once per process call.
struct SwingMap final {
    double pairsPerRound = 1.0;  // steps / 2
    double pairEntries = 2048.0; // table entries per pair: 2048 × 2 / steps
    double share = 0.5;
    double firstScale = 1.0;  // 0.5 / share
    double secondScale = 1.0; // 0.5 / (1 - share)
    double pair = 0.0;        // the pair the last position fell in

    // `swing` from 0 to 1; `steps` at least 2.
    static SwingMap make(double swing, uint64_t steps);

    // The table position (0 to 2048) for a round position 0 <= p <= 1.
    double tablePosition(double p) {
        const double q = p * pairsPerRound;
        // The phase moves on slowly, so the pair rarely changes; q >= 0, so truncation is floor.
        if (!(q >= pair && q < pair + 1.0))
            pair = static_cast<double>(static_cast<int64_t>(q));
        const double f = q - pair;
        const double warped = f < share ? f * firstScale : (f - share) * secondScale + 0.5;
        return (pair + warped) * pairEntries;
    }
};

// The last swing map made, so a call with the same swing and step count skips its divisions.
struct SwingMapCache final {
    uint64_t swingBits = ~uint64_t{0}; // the swing's bit pattern; all ones is a NaN no call passes
    uint64_t steps = 0;
    SwingMap map;

    const SwingMap& get(double swing, uint64_t stepCount);
};

// Mix against the incoming sound and the delta mode, both smoothed, with a dry line per channel. The dry
// lines hold maxDryDelay + 1 samples; this effect has no latency, so the dry signal is the current input
// sample.
struct MixStage final {
    static constexpr uint32_t kMaxDryDelay = 0;
    static constexpr size_t kLineLength = kMaxDryDelay + 1;

    float mixCoef = 0.0f;
    float mixNow = 1.0f;
    float mixTarget = 1.0f;
    float deltaCoef = 0.0f;
    float deltaNow = 1.0f; // 1 = delta off: the dry part is added back
    float deltaTarget = 1.0f;
    std::array<std::array<float, kLineLength>, 2> dryLines{};
    uint32_t dryDelay = 0;
    uint64_t writeIndex = 0;

    void prepare(double sampleRate);
    void reset(float mix, float delta);
    bool settled() const { return mixNow == mixTarget && deltaNow == deltaTarget; }
    // Whether the dry signal takes part (exact comparisons: at full mix without delta it does not).
    bool blends() const { return mixNow != 1.0f || deltaNow != 1.0f; }
    void smooth() {
        mixNow = approach(mixNow, mixTarget, mixCoef);
        deltaNow = approach(deltaNow, deltaTarget, deltaCoef);
    }
    void nextFrame() { writeIndex = (writeIndex + 1) % kLineLength; }
    // One channel's output for input x at gain g.
    float output(size_t channel, float x, float g, bool blend) {
        std::array<float, kLineLength>& line = dryLines[channel];
        line[writeIndex] = x;
        float y = x * g;
        if (blend) {
            const float d = line[(kLineLength - dryDelay + writeIndex) % kLineLength];
            y = (y - d) * mixNow + deltaNow * d;
        }
        return y;
    }
};

// The volume shaper's processing: plays the selected pattern's gain table over the stereo input in time with
// the song, free-running or restarted by hits, with swing, smoothing, depth, mix and delta. Parameters are
// read from the value store once per process call; tables arrive through the pattern bank.
class Engine final {
public:
    Engine(const zel::ParamValues& params, PatternBank& bank, TriggerFollower& trigger,
           DisplayCapture& capture);

    // While processing is stopped: sample-rate constants, then reset.
    void prepare(double sampleRate);
    // Audio thread.
    void reset();
    void process(const zel::ProcessBlock& block);
    // Starts the round again from the next frame processed, as a hit on the input does. Audio thread.
    void restartRound();
    // What the last process call found of its output. Audio thread.
    const zel::OutputStatus& outputStatus() const { return status; }

    // The round's position at the end of the last process call, -1 while the shape does not move. Any thread.
    double playheadPhase() const { return playhead.load(std::memory_order_relaxed); }

    // ---- Audio-thread state, for tests and the benchmark.
    double rate() const { return engineRate; }
    uint64_t heardPattern() const { return currentPattern; }
    double roundPhase() const { return phase; }
    bool roundRunning() const { return running; }
    bool hitSeen() const { return triggered; }

private:
    // What one process call works with, read from the parameters and the transport once.
    struct CallSettings {
        TriggerSource trigger = TriggerSource::Off;
        SwitchMode switchMode = SwitchMode::NextBar;
        Timing timing = Timing::Straight;
        size_t wanted = 0;
        double roundBeats = 1.0; // with the Triplet or Dotted factor
        double step = 0.0;       // phase per frame
        double swing = 0.0;      // 0..1
        float depth = 1.0f;
        float mix = 1.0f;
        float delta = 1.0f; // 0 when delta is on
        double thresholdDb = 0.0;
        double smooth = 0.0; // percent
    };
    // Where a call may change patterns: at a frame, or at the end of a round.
    struct SwitchPlan {
        bool pending = false;
        uint32_t frame = 0;      // switch at this frame; past the call's end: not by frame
        bool atRoundEnd = false; // switch when the next step ends the round
    };

    // Where a bar-line search stopped: the last frame of the previous call, kept unevaluated because most
    // calls never ask for its bar.
    struct BarClock {
        zel::Transport transport;
        uint32_t frame = 0;
    };

    // The settings for this call; recomputed only when a parameter was stored or the tempo changed since.
    const CallSettings& callSettings(const zel::ProcessBlock& block);
    CallSettings readSettings(const zel::ProcessBlock& block) const;
    double barStartAt(const BarClock& clock, uint32_t frame) const;
    void updateShapeCoef(double smooth);
    SwitchPlan planSwitch(const zel::ProcessBlock& block, const CallSettings& s);
    uint32_t nextBarFrame(const zel::ProcessBlock& block, bool wanted);
    // Whether the call starts where the last one searched for bar lines left off.
    bool continuesBarClock(const zel::ProcessBlock& block) const;
    void runFrames(const zel::ProcessBlock& block, const CallSettings& s, SwitchPlan plan, bool moving);
    // The frame loop, for whether the trigger follower runs and whether depth, mix and delta are at rest.
    template <bool kFollow, bool kPlain>
    void runVoice(const zel::ProcessBlock& block, const CallSettings& s, SwitchPlan plan, bool moving);

    const zel::ParamValues& params;
    PatternBank& bank;
    TriggerFollower& trigger;
    DisplayCapture& capture;

    double engineRate = 48000.0;
    uint64_t currentPattern = 0;
    double phase = 0.0;
    bool running = false;
    bool triggered = false;
    // The previous frame, while the host played in Next Bar mode: its bar is the one a bar line leaves.
    BarClock lastBarClock;
    bool barSeen = false;
    uint64_t settingsVersion = 0; // the parameter store's version the settings were read at
    uint64_t settingsTempo = 0;   // the tempo's bit pattern, so that any change counts
    bool settingsValid = false;
    CallSettings settings;
    SwingMapCache swingMaps;
    float shapeCoef = 0.0f;
    float shapeGain = 1.0f;
    float shapeRaw = 1.0f;
    double shapeCoefSmooth = -1.0; // the Smooth value shapeCoef was made for; -1: none
    float depthCoef = 0.0f;
    float depthNow = 1.0f;
    float depthTarget = 1.0f;
    MixStage mixer;
    zel::OutputStatus status;
    std::atomic<double> playhead{-1.0};
};

} // namespace orv
