#pragma once
#include <cstdint>

namespace zel {

// A named five-colour scheme, each colour 0xRRGGBB.
struct Theme {
    const char* name = "";
    uint32_t accent = 0;
    uint32_t highlight = 0;
    uint32_t shade = 0;
    uint32_t ink = 0;
    uint32_t onAccent = 0;
};

// The framework's default, which every plug-in starts with until its factory picks its own.
inline constexpr Theme kNeutralTheme{"neutral", 0xa4a4a4, 0xb4b4b4, 0x242424, 0xa4a4a4, 0x121212};

} // namespace zel
