/*
 * Describes the effect's parameters as one table built at compile time, holding for every
 * parameter its key, range, default and help text. The label lists come first, then two helpers
 * that fill in rows of the common kinds, then the table itself, which tovrinParams hands out
 * without copying. Order carries meaning twice: a choice's value is an index into its labels, and
 * a parameter's id is its index in the table.
 */
#include "effect/tovrin_params.h"

#include <array>
#include <string_view>

namespace orv {

namespace {

using zel::ParamDescriptor;
using zel::ParamKind;

// The default of 4.0 counts from zero and so picks 1/4.
constexpr std::array<std::string_view, 8> kRateLabels{"4 B", "2 B", "1 B",  "1/2",
                                                      "1/4", "1/8", "1/16", "1/32"};
// The editor compares the chosen index with Timing::Free, so Free must keep the place that enum
// gives it.
constexpr std::array<std::string_view, 4> kTimingLabels{"Straight", "Triplet", "Dotted", "Free"};
constexpr std::array<std::string_view, 8> kPatternLabels{"1", "2", "3", "4", "5", "6", "7", "8"};
constexpr std::array<std::string_view, 2> kSwitchLabels{"Now", "Next Bar"};
// The editor lays these out as two rows of two, so a fifth label would get no key there.
constexpr std::array<std::string_view, 4> kTriggerLabels{"Off", "Input", "Sidechain", "MIDI"};

// N is deduced from the label list, so the range follows it: eight labels give 0 to 7. The row
// keeps a pointer to the labels, so the list must outlive the table.
template <size_t N>
constexpr ParamDescriptor choice(uint32_t id, std::string_view key, std::string_view name,
                                 const std::array<std::string_view, N>& labels, double defaultValue,
                                 std::string_view help) {
    // Designated initializers must follow the order in which ParamDescriptor declares its members.
    return {.id = id,
            .key = key,
            .name = name,
            .kind = ParamKind::Choice,
            .min = 0.0,
            .max = static_cast<double>(N - 1),
            .defaultValue = defaultValue,
            .labels = labels.data(),
            .labelCount = N,
            .help = help};
}

// Values run from 0 to 100, not 0 to 1, so a default of 10.0 means 10 %.
constexpr ParamDescriptor percent(uint32_t id, std::string_view key, std::string_view name,
                                  double defaultValue, std::string_view help) {
    return {.id = id,
            .key = key,
            .name = name,
            .kind = ParamKind::Percent,
            .min = 0.0,
            .max = 100.0,
            .defaultValue = defaultValue,
            .help = help};
}

// A surplus row does not compile, but a missing one would leave a default descriptor at the end.
// Speed's logarithmic scale needs a minimum above zero; the middle of 0.05 to 20 on such a scale
// is the square root of their product, 1 Hz, which is also the default.
constexpr std::array<ParamDescriptor, kParamCount> kParams{
    percent(
        kDepth, "depth", "Depth", 100.0,
        "How strongly the shape acts on the volume. At 0 % the sound passes unchanged, around 50 % a pump "
        "stays subtle."),
    percent(kSwing, "swing", "Swing", 0.0,
            "Pushes every second step late. A little gives a gate a groove, a lot a shuffle."),
    percent(kSmooth, "smooth", "Smooth", 10.0,
            "Softens sharp edges in the shape. Low keeps a gate tight, high rounds it into a swell. "
            "Raise it if a hard gate clicks."),
    choice(kRate, "rate", "Rate", kRateLabels, 4.0,
           "How long one round of the shape lasts: bars (B) or note values. "
           "1/4 pumps on every beat of a kick on the floor."),
    choice(kTiming, "timing", "Timing", kTimingLabels, 0.0,
           "Straight, Triplet or Dotted note values with the song. Free ignores the song and runs at Speed."),
    ParamDescriptor{
        .id = kSpeed,
        .key = "speed",
        .name = "Speed",
        .kind = ParamKind::Hertz,
        .min = 0.05,
        .max = 20.0,
        .defaultValue = 1.0,
        .logarithmic = true,
        .help = "Rounds per second while Timing is Free. Below 1 Hz a slow swell, above about 10 Hz a "
                "tremolo."},
    choice(
        kPattern, "pattern", "Pattern", kPatternLabels, 0.0,
        "Which of the eight shapes plays. Automate it to change shapes during a song, or play notes C1 to G1 "
        "(MIDI notes 24 to 31) into Tovrin: each chooses one pattern, at the moment Switch says."),
    choice(kSwitch, "switch", "Switch", kSwitchLabels, 1.0,
           "When another pattern takes over: at once, or at the next bar so it stays in time."),
    choice(
        kTrigger, "trigger", "Trigger", kTriggerLabels, 0.0,
        "Off: the shape follows the song. Input or Sidechain: each hit there starts one round, "
        "then it waits, so a pump follows a kick that is not on the grid. MIDI: each note sent to Tovrin's "
        "note input starts one round; route a MIDI track or clip to it."),
    ParamDescriptor{
        .id = kThreshold,
        .key = "threshold",
        .name = "Threshold",
        .kind = ParamKind::Decibels,
        .min = -60.0,
        .max = 0.0,
        .defaultValue = -24.0,
        .help = "How loud a hit must at least be to count. Raise it if quiet sounds set the shape off."},
    percent(
        kComplexity, "complexity", "Complexity", 50.0,
        "How busy a shape the Dice in the header makes. Changes nothing in the sound until the next roll."),
    percent(
        kMix, "mix", "Mix", 100.0,
        "How much of the changed sound is heard against the sound as it came in. Turn it down to blend the "
        "effect in gently, as on a parallel track."),
    ParamDescriptor{.id = kDelta,
                    .key = "delta",
                    .name = "Delta",
                    .kind = ParamKind::Toggle,
                    .min = 0.0,
                    .max = 1.0,
                    .defaultValue = 0.0,
                    .help =
                        "Only what the shape takes away, at this Mix: the parts it ducks or gates out. Hear "
                        "where a pump bites, then turn it off again."},
};

} // namespace

// The span views static storage, so it stays valid for the whole run.
std::span<const ParamDescriptor> tovrinParams() {
    return kParams;
}

} // namespace orv
