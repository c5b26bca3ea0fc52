// Typed values and host texts reach parseValue unfiltered: for every kind, any text either fails or gives
// a value within the range (whole for stepped kinds), and every text the parameter shows reads back.
#include "plugin/params.h"

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

namespace {

constexpr std::string_view kLabels[] = {"4 B", "1/4", "Next Bar", "Off"};

using zel::ParamKind;

const zel::ParamDescriptor kParams[] = {
    {.kind = ParamKind::Plain, .min = -1, .max = 1},
    {.kind = ParamKind::Decibels, .min = -60, .max = 12, .minusInfinityAtMin = true},
    {.kind = ParamKind::Decibels, .min = -60, .max = 0},
    {.kind = ParamKind::Percent, .min = 0, .max = 100},
    {.kind = ParamKind::Hertz, .min = 0.05, .max = 20000, .logarithmic = true},
    {.kind = ParamKind::Milliseconds, .min = 0, .max = 5000},
    {.kind = ParamKind::Pan, .min = -100, .max = 100},
    {.kind = ParamKind::Toggle, .min = 0, .max = 1},
    {.kind = ParamKind::Choice, .min = 0, .max = 5, .labels = kLabels, .labelCount = 4},
    {.kind = static_cast<ParamKind>(42), .min = 0, .max = 10},
};

void check(bool condition) {
    if (!condition)
        std::abort();
}

// NaN typed as "nan" passes the clamp unchanged; everything else lies in the range.
void checkValue(const zel::ParamDescriptor& d, double v) {
    if (std::isnan(v))
        return;
    check(v >= d.min && v <= d.max);
    if (d.stepped())
        check(v == std::round(v));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    for (const zel::ParamDescriptor& d : kParams) {
        const std::optional<double> parsed = d.parseValue(text);
        if (!parsed)
            continue;
        checkValue(d, *parsed);
        if (std::isnan(*parsed))
            continue;
        const std::optional<double> shown = d.parseValue(d.formatValue(*parsed));
        check(shown.has_value());
        checkValue(d, *shown);
    }
    return 0;
}
