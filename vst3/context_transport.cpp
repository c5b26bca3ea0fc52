#include "vst3/context_transport.h"

#include <cmath>

namespace zel::vst3 {

namespace {

using Context = Steinberg::Vst::ProcessContext;

bool has(const Context& context, Steinberg::uint32 flag) {
    return (context.state & flag) != 0;
}

// Where the bar holding `beats` starts, bars counted from the song's start in one signature.
double barStartOf(double beats, const Transport& transport) {
    const double barLength = 4.0 * transport.numerator / transport.denominator;
    return std::floor(beats / barLength) * barLength;
}

} // namespace

Transport transportFrom(const Context* context) {
    Transport transport;
    if (context == nullptr)
        return transport;
    if (has(*context, Context::kTempoValid) && usableTempo(context->tempo))
        transport.tempo = context->tempo;
    if (has(*context, Context::kTimeSigValid) && context->timeSigNumerator > 0 &&
        context->timeSigDenominator > 0) {
        transport.numerator = static_cast<uint32_t>(context->timeSigNumerator);
        transport.denominator = static_cast<uint32_t>(context->timeSigDenominator);
    }
    // The song position in beats is what CLAP calls the beats timeline: playing counts only with it.
    if (has(*context, Context::kProjectTimeMusicValid) && std::isfinite(context->projectTimeMusic)) {
        transport.playing = has(*context, Context::kPlaying);
        transport.songBeats = context->projectTimeMusic;
        const bool barValid =
            has(*context, Context::kBarPositionValid) && std::isfinite(context->barPositionMusic);
        transport.barStartBeats =
            barValid ? context->barPositionMusic : barStartOf(transport.songBeats, transport);
    }
    return transport;
}

} // namespace zel::vst3
