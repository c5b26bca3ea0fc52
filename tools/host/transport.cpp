/*
 * Turns a fixed tempo, time signature and start position into the CLAP transport record for a
 * block. songBeatsAt converts a frame count to quarter-note beats, and transportAt derives
 * seconds, bar start and bar number from that one position, so the fields of a record agree with
 * each other. Nothing is kept between calls: the same settings, frame and rate give the same
 * record.
 */
#include "tools/host/transport.h"

#include "tools/host/numbers.h"

#include <clap/fixedpoint.h>

#include <cmath>

namespace zel::host {

namespace {

constexpr long long kMaxSignaturePart = 64;
// Positions computed from frame counts land a hair below a bar line now and then; this keeps them on it.
constexpr double kBarEpsilon = 1e-9;

// Subtracting 1 flips the lowest set bit and those below it, so only a single-bit value gives
// zero: 8 & 7 is 0, but 6 & 5 is 4. Zero and negatives are refused first.
bool isPowerOfTwo(long long value) {
    return value > 0 && (value & (value - 1)) == 0;
}

// CLAP's beat times are fixed-point integers; rounding to nearest keeps a product just under a
// whole unit from losing that unit.
clap_beattime toBeatTime(double beats) {
    return static_cast<clap_beattime>(std::llround(beats * static_cast<double>(CLAP_BEATTIME_FACTOR)));
}

clap_sectime toSecTime(double seconds) {
    return static_cast<clap_sectime>(std::llround(seconds * static_cast<double>(CLAP_SECTIME_FACTOR)));
}

} // namespace

std::optional<TimeSignature> parseTimeSignature(std::string_view text) {
    const size_t slash = text.find('/');
    if (slash == std::string_view::npos) {
        return std::nullopt;
    }
    const auto numerator = parseInteger(text.substr(0, slash));
    const auto denominator = parseInteger(text.substr(slash + 1));
    // The empty checks must come first, as the later tests dereference both results. The limits
    // also make the uint16_t casts lossless and keep barBeats() from dividing by zero.
    if (!numerator || !denominator || *numerator < 1 || *numerator > kMaxSignaturePart ||
        !isPowerOfTwo(*denominator) || *denominator > kMaxSignaturePart) {
        return std::nullopt;
    }
    return TimeSignature{static_cast<uint16_t>(*numerator), static_cast<uint16_t>(*denominator)};
}

double songBeatsAt(const TransportSettings& settings, int64_t frame, double sampleRate) {
    if (!settings.playing) {
        return settings.startBeats;
    }
    // At 120 BPM and 48000 Hz, frame 48000 adds 48000 * 120 / (60 * 48000) = 2 beats.
    return settings.startBeats + static_cast<double>(frame) * settings.tempo / (60.0 * sampleRate);
}

clap_event_transport transportAt(const TransportSettings& settings, int64_t frame, double sampleRate) {
    const double beats = songBeatsAt(settings, frame, sampleRate);
    const double barBeats = settings.signature.barBeats();
    // Bars count from zero: beat 7.5 in 6/8 is 7.5 / 3 = 2.5, so bar 2, starting at beat 6. floor,
    // unlike a cast, also puts beat -1 in 4/4 into bar -1, starting at -4.
    const double bar = std::floor(beats / barBeats + kBarEpsilon);

    clap_event_transport transport{};
    transport.header.size = sizeof(transport);
    transport.header.time = 0;
    transport.header.space_id = CLAP_CORE_EVENT_SPACE_ID;
    transport.header.type = CLAP_EVENT_TRANSPORT;
    transport.header.flags = 0;
    transport.flags = CLAP_TRANSPORT_HAS_TEMPO | CLAP_TRANSPORT_HAS_BEATS_TIMELINE |
                      CLAP_TRANSPORT_HAS_SECONDS_TIMELINE | CLAP_TRANSPORT_HAS_TIME_SIGNATURE;
    if (settings.playing) {
        transport.flags |= CLAP_TRANSPORT_IS_PLAYING;
    }
    transport.song_pos_beats = toBeatTime(beats);
    // Seconds follow from beats, so the start position counts too: beat 4 at 120 BPM is 2 seconds.
    transport.song_pos_seconds = toSecTime(beats * 60.0 / settings.tempo);
    transport.tempo = settings.tempo;
    transport.tempo_inc = 0.0;
    transport.bar_start = toBeatTime(bar * barBeats);
    transport.bar_number = static_cast<int32_t>(bar);
    transport.tsig_num = settings.signature.numerator;
    transport.tsig_denom = settings.signature.denominator;
    return transport;
}

} // namespace zel::host
