#pragma once
#include <cstddef>
#include <cstdint>

namespace zel {

// A point of the unit square: x to the right, y downwards.
struct GlyphPoint {
    float x = 0.0f;
    float y = 0.0f;
};

// One path command. A move or line uses only `to`; a quadratic curve `c1` and `to`; a cubic curve all three.
// Points a command does not use are 0.
struct GlyphCommand {
    enum Op : uint8_t { Move = 0, Line = 1, Quad = 2, Cubic = 3 };

    uint8_t op = Move;
    GlyphPoint to{};
    GlyphPoint c1{};
    GlyphPoint c2{};
};

// A vector mark: constant commands and their count; empty means none.
struct Glyph {
    const GlyphCommand* commands = nullptr;
    size_t count = 0;

    bool empty() const { return count == 0; }
};

} // namespace zel
