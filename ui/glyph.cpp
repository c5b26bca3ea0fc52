/*
 * Turns a glyph's command list into strokes on a NanoVG canvas or into SVG text. playGlyph walks
 * the commands once and scales them into a box, while a Pen decides what becomes of each segment,
 * so both outputs get the same geometry. The logo image and the SVG also share glowLayers and
 * kLogoBox, which keeps them alike.
 */
#include "ui/glyph.h"

#include "plugin/number_text.h"
#include "ui/draw.h"

#include <initializer_list>
#include <utility>

namespace zel::glyph {
namespace {

// Appends to the context's current path; the caller begins the path first and strokes it
// afterwards.
class NanoVgPen final : public Pen {
public:
    explicit NanoVgPen(NVGcontext* ctx) : ctx(ctx) {}

    void moveTo(Point to) override { nvgMoveTo(ctx, to.x, to.y); }
    void lineTo(Point to) override { nvgLineTo(ctx, to.x, to.y); }
    void quadTo(Point control, Point to) override { nvgQuadTo(ctx, control.x, control.y, to.x, to.y); }
    void cubicTo(Point c1, Point c2, Point to) override {
        nvgBezierTo(ctx, c1.x, c1.y, c2.x, c2.y, to.x, to.y);
    }

private:
    NVGcontext* ctx;
};

class SvgPen final : public Pen {
public:
    void moveTo(Point to) override { command('M', {to}); }
    void lineTo(Point to) override { command('L', {to}); }
    void quadTo(Point control, Point to) override { command('Q', {control, to}); }
    void cubicTo(Point c1, Point c2, Point to) override { command('C', {c1, c2, to}); }

    std::string path;

private:
    // Writes the letter and then the coordinates, with one space between all parts: a move and a
    // line read "M x y L x y". The check for an empty path avoids a leading space.
    void command(char letter, std::initializer_list<Point> points) {
        if (!path.empty()) {
            path += ' ';
        }
        path += letter;
        for (const Point p : points) {
            path += ' ';
            zel::appendFixed(path, p.x, 2);
            path += ' ';
            zel::appendFixed(path, p.y, 2);
        }
    }
};

// The point (0.5, 0.25) in kLogoBox lands at 32 + 96 = 128 across and 32 + 48 = 80 down.
Point mapPoint(GlyphPoint p, Rect into) {
    return {into.x + p.x * into.w, into.y + p.y * into.h};
}

constexpr const char* kSvgNamespace = "http://www.w3.org/2000/svg";

} // namespace

std::array<GlowLayer, kGlowLayerCount> glowLayers() {
    std::array<GlowLayer, kGlowLayerCount> layers{};
    for (size_t i = 0; i + 1 < kGlowLayerCount; ++i) {
        // Widths fall by 3.6 a step, from 72.96 at i = 0 to 18.96 at i = 15. All sixteen overlap
        // near the line, where their 0.05 alphas build up to about 0.56.
        layers[i] = {(1.0f - static_cast<float>(i) * 0.0625f) * 57.6f + 15.36f, 0.05f};
    }
    // The line is 0.08 of the 192-pixel box, the same proportion drawGlyph uses. It comes last
    // because the callers paint in array order and it must lie on top.
    layers[kGlowLayerCount - 1] = {15.36f, 1.0f};
    return layers;
}

void playGlyph(const Glyph& glyph, Rect into, Pen& pen) {
    for (size_t i = 0; i < glyph.count; ++i) {
        const GlyphCommand& c = glyph.commands[i];
        switch (c.op) {
        case GlyphCommand::Move:
            pen.moveTo(mapPoint(c.to, into));
            break;
        case GlyphCommand::Line:
            pen.lineTo(mapPoint(c.to, into));
            break;
        case GlyphCommand::Quad:
            // A quadratic curve has one control point, taken from c1; c2 is not read.
            pen.quadTo(mapPoint(c.c1, into), mapPoint(c.to, into));
            break;
        case GlyphCommand::Cubic:
            pen.cubicTo(mapPoint(c.c1, into), mapPoint(c.c2, into), mapPoint(c.to, into));
            break;
        default:
            break; // an unknown command is skipped
        }
    }
}

void drawGlyph(NVGcontext* ctx, Rect into, const Glyph& glyph, NVGcolor colour, float glow) {
    // Save and restore keep the round caps and joins from leaking into later drawing. The current
    // path is not part of that state and is replaced.
    nvgSave(ctx);
    nvgBeginPath(ctx);
    NanoVgPen pen(ctx);
    playGlyph(glyph, into, pen);
    nvgLineCap(ctx, NVG_ROUND);
    nvgLineJoin(ctx, NVG_ROUND);
    // The width follows the box's width alone: a 24 px box gives a 1.92 px line.
    ui::strokeWithGlow(ctx, colour, into.w * 0.08f, glow);
    nvgRestore(ctx);
}

void drawGlyphLayers(NVGcontext* ctx, const Glyph& glyph, NVGcolor colour) {
    nvgSave(ctx);
    nvgBeginPath(ctx);
    NanoVgPen pen(ctx);
    playGlyph(glyph, kLogoBox, pen);
    nvgLineCap(ctx, NVG_ROUND);
    nvgLineJoin(ctx, NVG_ROUND);
    for (const GlowLayer& layer : glowLayers()) {
        NVGcolor c = colour;
        // The layer's alpha replaces the colour's own, so a translucent colour has no effect here.
        c.a = layer.alpha;
        nvgStrokeWidth(ctx, layer.width);
        nvgStrokeColor(ctx, c);
        // Stroking does not use up the path, so one path serves every layer.
        nvgStroke(ctx);
    }
    nvgRestore(ctx);
}

std::string glyphPathData(const Glyph& glyph, Rect into) {
    SvgPen pen;
    playGlyph(glyph, into, pen);
    // The path is a member of a local object, which the language does not move implicitly on
    // return.
    return std::move(pen.path);
}

std::string glyphToSvg(const Glyph& glyph, uint32_t colour) {
    const std::string d = glyphPathData(glyph, kLogoBox);
    const std::string size = zel::paddedInteger(kLogoSize, 0);
    std::string svg = "<svg xmlns=\"";
    svg += kSvgNamespace;
    svg += "\" width=\"" + size + "\" height=\"" + size + "\" viewBox=\"0 0 " + size + " " + size + "\">\n";
    // The mask drops bits above 0xRRGGBB, such as an alpha byte, which would make the number
    // longer than six digits.
    svg += "<g fill=\"none\" stroke=\"#" + zel::paddedHex(colour & 0xffffffu, 6) +
           "\" stroke-linecap=\"round\" stroke-linejoin=\"round\">\n";
    // SVG paints later elements over earlier ones, so the layer order works as it does on the
    // canvas. Each layer repeats the whole path data.
    for (const GlowLayer& layer : glowLayers()) {
        svg += "<path stroke-width=\"";
        zel::appendFixed(svg, layer.width, 2);
        svg += "\" stroke-opacity=\"";
        zel::appendFixed(svg, layer.alpha, 3);
        svg += "\" d=\"" + d + "\"/>\n";
    }
    svg += "</g>\n</svg>\n";
    return svg;
}

} // namespace zel::glyph
