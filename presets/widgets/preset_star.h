#pragma once
#include <nanovg.h>

namespace zel::ui {

inline constexpr float kStarOuterRadius = 5.5f;
inline constexpr float kStarInnerRadius = 2.475f;
inline constexpr float kStarGlowRadius = 11.5f;

// The favourite mark: a five-pointed star centred at (cx, cy). When on, it is filled with colour over a
// soft glow of the same colour; when off, it is filled in the grip grey and colour is not used.
void drawStar(NVGcontext* ctx, float cx, float cy, NVGcolor colour, bool on);

} // namespace zel::ui
