#pragma once
// The theme the drawing tests run under, and comparisons of the colours a recording canvas saw.
#include "ui/theme.h"

#include <cmath>

namespace zel::test {

inline constexpr Theme kTestTheme{"test", 0xd4bdff, 0xe1d2ff, 0x262032, 0xd4bdff, 0x121113};

// The same colour, whatever the alpha.
inline bool sameRgb(NVGcolor a, NVGcolor b) {
    return std::abs(a.r - b.r) < 1e-4f && std::abs(a.g - b.g) < 1e-4f && std::abs(a.b - b.b) < 1e-4f;
}

// The same colour and the same alpha.
inline bool sameColour(NVGcolor a, NVGcolor b) {
    return sameRgb(a, b) && std::abs(a.a - b.a) < 1e-4f;
}

} // namespace zel::test
