#pragma once

namespace zel {

// Clamp that also sends NaN to the low end, so bad input can never break a shape's ranges.
inline float clampTo(float value, float lo, float hi) {
    if (!(value >= lo)) {
        return lo;
    }
    return value > hi ? hi : value;
}

inline float clampUnit(float value) {
    return clampTo(value, 0.0f, 1.0f);
}

} // namespace zel
