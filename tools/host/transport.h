#pragma once
#include <clap/events.h>

#include <cstdint>
#include <optional>
#include <string_view>

namespace zel::host {

struct TimeSignature {
    uint16_t numerator = 4;
    uint16_t denominator = 4;

    // The bar's length in quarter-note beats (6/8 is three beats).
    double barBeats() const { return numerator * 4.0 / denominator; }
};

// "N/D" with N from 1 to 64 and D a power of two from 1 to 64.
std::optional<TimeSignature> parseTimeSignature(std::string_view text);

// The song as a DAW's transport plays it: fixed tempo and signature from a start position.
struct TransportSettings {
    double tempo = 120.0;
    TimeSignature signature;
    double startBeats = 0.0;
    bool playing = true;
};

// Song position in quarter-note beats `frame` frames after the start; it stands still while stopped.
double songBeatsAt(const TransportSettings& settings, int64_t frame, double sampleRate);

// The transport record of a block that starts `frame` frames after the start.
clap_event_transport transportAt(const TransportSettings& settings, int64_t frame, double sampleRate);

} // namespace zel::host
