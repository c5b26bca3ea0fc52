#include "tools/loop/loop_synth.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <numbers>
#include <random>

namespace zel::host {

namespace {

constexpr double kTwoPi = 2.0 * std::numbers::pi;
// A3, C4, E4, G4.
constexpr std::array kChordHz{220.0, 261.6255653, 329.6275569, 391.9954360};
constexpr int kPadHarmonics = 6;
constexpr double kPadLevel = 0.07;
constexpr double kDetuneCents = 4.0;
constexpr double kFadeSeconds = 0.05;
constexpr double kKickLevel = 0.45;
constexpr double kKickDecaySeconds = 0.12;
constexpr double kKickStartHz = 130.0;
constexpr double kKickEndHz = 45.0;
constexpr double kKickGlideSeconds = 0.03;
constexpr double kHatLevel = 0.12;
constexpr double kHatDecaySeconds = 0.03;

double padSample(double time, double detune) {
    double sum = 0.0;
    for (const double root : kChordHz) {
        const double frequency = root * detune;
        for (int harmonic = 1; harmonic <= kPadHarmonics; ++harmonic) {
            sum += std::sin(kTwoPi * frequency * harmonic * time) / harmonic;
        }
    }
    return kPadLevel * sum;
}

// Short fades at both ends so the loop starts and stops without a click.
double edgeFade(double time, double length) {
    const double fromEdge = std::min(time, length - time);
    return std::clamp(fromEdge / kFadeSeconds, 0.0, 1.0);
}

double kickSample(double sinceBeat) {
    // The pitch glides exponentially from start to end; the phase is its integral in closed form.
    const double glide = 1.0 - std::exp(-sinceBeat / kKickGlideSeconds);
    const double phase =
        kTwoPi * (kKickEndHz * sinceBeat + (kKickStartHz - kKickEndHz) * kKickGlideSeconds * glide);
    return kKickLevel * std::exp(-sinceBeat / kKickDecaySeconds) * std::sin(phase);
}

} // namespace

StereoLoop synthesiseLoop(const LoopSettings& settings) {
    const auto frames = static_cast<size_t>(std::llround(settings.seconds * settings.sampleRate));
    const double beatSeconds = 60.0 / settings.tempo;
    const double eighthSeconds = beatSeconds / 2.0;
    const double detune = std::pow(2.0, kDetuneCents / 1200.0);
    StereoLoop loop;
    loop.left.resize(frames);
    loop.right.resize(frames);
    // The standard fixes minstd_rand's sequence, so the hats are the same everywhere.
    std::minstd_rand noise(1);
    double previousNoise = 0.0;
    for (size_t i = 0; i < frames; ++i) {
        const double time = static_cast<double>(i) / settings.sampleRate;
        const double fade = edgeFade(time, settings.seconds);
        const double sinceBeat = std::fmod(time, beatSeconds);
        const double sinceEighth = std::fmod(time, eighthSeconds);
        // Offbeat hats are the louder ones, as in most dance grooves.
        const bool offbeat = sinceBeat >= eighthSeconds;
        const double white =
            2.0 * static_cast<double>(noise() - noise.min()) / (noise.max() - noise.min()) - 1.0;
        const double bright = white - previousNoise; // a first difference keeps only the hiss
        previousNoise = white;
        const double hat =
            kHatLevel * (offbeat ? 1.0 : 0.5) * std::exp(-sinceEighth / kHatDecaySeconds) * bright;
        const double kick = kickSample(sinceBeat);
        loop.left[i] = static_cast<float>(fade * (padSample(time, 1.0 / detune) + kick + 0.8 * hat));
        loop.right[i] = static_cast<float>(fade * (padSample(time, detune) + kick + 1.2 * hat));
    }
    return loop;
}

} // namespace zel::host
