#pragma once
#include "plugin/glyph_command.h"
#include "ui/geometry.h"

#include <array>
#include <cstdint>
#include <nanovg.h>
#include <string>

namespace zel::glyph {

using ui::Point;
using ui::Rect;

// A sink for path commands.
class Pen {
public:
    virtual ~Pen() = default;
    virtual void moveTo(Point to) = 0;
    virtual void lineTo(Point to) = 0;
    virtual void quadTo(Point control, Point to) = 0;
    virtual void cubicTo(Point c1, Point c2, Point to) = 0;
};

// One stroke of the logo's halo, in pixels of a 192-pixel drawing.
struct GlowLayer {
    float width;
    float alpha;
};

inline constexpr size_t kGlowLayerCount = 17;
// Sixteen faint strokes narrowing towards the line, then the line itself.
std::array<GlowLayer, kGlowLayerCount> glowLayers();

// Where the logo outputs place the glyph inside their 256-pixel frame.
inline constexpr Rect kLogoBox{32.0f, 32.0f, 192.0f, 192.0f};
inline constexpr int kLogoSize = 256;

// Plays every command in order, mapping the unit square onto `into`.
void playGlyph(const Glyph& glyph, Rect into, Pen& pen);
// The header's mark: a glowing stroke 0.08 of the box wide.
void drawGlyph(NVGcontext* ctx, Rect into, const Glyph& glyph, NVGcolor colour, float glow);
// The logo image's content inside a 256 by 256 frame; the caller prepares the frame and its background.
void drawGlyphLayers(NVGcontext* ctx, const Glyph& glyph, NVGcolor colour);
// The logo as an SVG document, colour 0xRRGGBB.
std::string glyphToSvg(const Glyph& glyph, uint32_t colour);
// The glyph's SVG path data inside `into`.
std::string glyphPathData(const Glyph& glyph, Rect into);

} // namespace zel::glyph
