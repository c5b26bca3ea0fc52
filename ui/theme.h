#pragma once
#include "plugin/theme.h"

#include <cstdint>
#include <nanovg.h>

namespace zel::ui {

// The colours every widget draws with, besides the five of the current theme.
namespace colours {

constexpr NVGcolor rgb(float r, float g, float b, float a = 1.0f) {
    return NVGcolor{{{r / 255.0f, g / 255.0f, b / 255.0f, a}}};
}

inline constexpr NVGcolor kBackground = rgb(18, 17, 16);
inline constexpr NVGcolor kPanel = rgb(5, 5, 5);
inline constexpr NVGcolor kSection = rgb(27, 25, 23);
inline constexpr NVGcolor kKey = rgb(42, 39, 36);
inline constexpr NVGcolor kKeyHover = rgb(52, 48, 44);
// Halfway between the key face and the panel.
inline constexpr NVGcolor kKeyLip = rgb(23.5f, 22.0f, 20.5f);
inline constexpr NVGcolor kLine = rgb(47, 43, 40);
inline constexpr NVGcolor kText = rgb(236, 231, 225);
inline constexpr NVGcolor kTextDim = rgb(155, 148, 139);
inline constexpr NVGcolor kGrip = rgb(122, 115, 107);
inline constexpr NVGcolor kOverlay = rgb(5, 5, 5, 0.62f);
// Text that tells of something that did not work.
inline constexpr NVGcolor kWarning = rgb(240, 128, 96);

} // namespace colours

// The colour at another opacity.
inline NVGcolor withAlpha(NVGcolor colour, float alpha) {
    colour.a = alpha;
    return colour;
}

// 0xRRGGBB to a NanoVG colour, alpha 1.
NVGcolor themeColour(uint32_t rgb);

// The theme of the frame being drawn: process-wide, main thread only. It starts at the neutral theme; each
// window sets its plug-in's theme before it draws.
const Theme& currentTheme();
void setCurrentTheme(const Theme* theme);

NVGcolor accentColour();
NVGcolor highlightColour();
NVGcolor shadeColour();
NVGcolor inkColour();
NVGcolor onAccentColour();

} // namespace zel::ui
