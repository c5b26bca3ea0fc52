/*
 * Draws the interface's text, keys, lights and glowing strokes through NanoVG. Text sizes are
 * given in ems; setFont converts them with nanoVgFontSize, and applyStyle and alignedY undo what
 * that conversion does to line height and vertical placement. NanoVG keeps font, alignment and
 * letter spacing in its context, so the order is font, spacing, alignment, then text. The drawing
 * and measuring functions set letter spacing back to zero before they return, so it does not leak
 * into later text.
 */
#include "ui/draw.h"

#include "ui/fonts.h"

#include <algorithm>

namespace zel::ui {
namespace {

// The width of what a text's glyphs cover, which can exceed its advance by a pixel or two on either side.
float inkWidth(NVGcontext* ctx, std::string_view text, const TextStyle& style, float spacing) {
    // The font must be set before measuring, as nvgTextBounds uses the context's current one.
    setFont(ctx, style.font, style.size);
    nvgTextLetterSpacing(ctx, spacing);
    float box[4] = {};
    nvgTextBounds(ctx, 0.0f, 0.0f, text.data(), text.data() + text.size(), box);
    nvgTextLetterSpacing(ctx, 0.0f);
    return box[2] - box[0];
}

} // namespace

void setFont(NVGcontext* ctx, const char* font, float size) {
    nvgFontFace(ctx, font);
    nvgFontSize(ctx, nanoVgFontSize(font, size));
}

void applyStyle(NVGcontext* ctx, const TextStyle& style) {
    setFont(ctx, style.font, style.size);
    nvgTextLetterSpacing(ctx, style.spacing);
    // NanoVG's line height is a multiple of its font's line, which the em conversion widened.
    float fontLine = 0.0f;
    nvgTextMetrics(ctx, nullptr, nullptr, &fontLine);
    // NanoVG multiplies this factor by fontLine, so dividing by fontLine leaves lines lineHeight *
    // size apart: size 10, height 1.5 and a fontLine of 12 give 1.25, hence 15 pixels. The plain
    // factor is the fallback when no metrics come back.
    nvgTextLineHeight(ctx, fontLine > 0.0f ? style.lineHeight * style.size / fontLine : style.lineHeight);
}

// Needs the same font and size already set on the context, because the metrics are read from
// there. It also leaves the alignment set, which the caller's nvgText relies on.
float alignedY(NVGcontext* ctx, const char* font, float emSize, int align, float y) {
    nvgTextAlign(ctx, align);
    float ascender = 0.0f;
    float descender = 0.0f;
    nvgTextMetrics(ctx, &ascender, &descender, nullptr);
    float offset = 0.0f; // where NanoVG puts the baseline below y
    if ((align & NVG_ALIGN_TOP) != 0) {
        offset = ascender;
    } else if ((align & NVG_ALIGN_MIDDLE) != 0) {
        offset = (ascender + descender) / 2.0f;
    } else if ((align & NVG_ALIGN_BOTTOM) != 0) {
        offset = descender;
    }
    const float widened = nanoVgFontSize(font, emSize);
    // NanoVG will add the whole offset, measured at the widened size, so the surplus is taken off
    // here. With an ascender of 12, em size 10 and widened size 12, y moves up by 2 and the
    // baseline lands at y + 10. Baseline alignment has offset 0 and returns y unchanged.
    return widened > 0.0f ? y - offset * (1.0f - emSize / widened) : y;
}

// Changes ASCII letters only. The bytes of multi-byte UTF-8 characters pass through, so the text
// stays valid and keeps its length.
std::string toUpper(std::string_view text) {
    std::string result(text);
    for (char& c : result) {
        if (c >= 'a' && c <= 'z') {
            c = static_cast<char>(c - 'a' + 'A');
        }
    }
    return result;
}

void roundedRectPath(NVGcontext* ctx, Rect rect, float radius) {
    // A radius over half the shorter side is cut down: 3 on a rectangle 4 wide becomes 2. The
    // outer max guards against negative sizes.
    const float r = std::max(0.0f, std::min({radius, rect.w / 2.0f, rect.h / 2.0f}));
    nvgBeginPath(ctx);
    nvgRoundedRect(ctx, rect.x, rect.y, rect.w, rect.h, r);
}

// The 2 pixels left out at the bottom are where the lip drawn by drawKeyPlate shows.
Rect keyFaceRect(Rect rect) {
    return {rect.x, rect.y, rect.w, rect.h - 2.0f};
}

void drawKeyPlate(NVGcontext* ctx, Rect rect, NVGcolor face) {
    roundedRectPath(ctx, rect, 3.0f);
    nvgFillColor(ctx, colours::kKeyLip);
    nvgFill(ctx);
    roundedRectPath(ctx, keyFaceRect(rect), 3.0f);
    nvgFillColor(ctx, face);
    nvgFill(ctx);
}

void drawKey(NVGcontext* ctx, Rect rect, std::string_view label, bool active, bool hover) {
    // Active wins over hover, for the face and the text alike.
    const NVGcolor face = active ? accentColour() : hover ? colours::kKeyHover : colours::kKey;
    const NVGcolor text = active ? onAccentColour() : hover ? colours::kText : colours::kTextDim;
    drawKeyPlate(ctx, rect, face);
    // The label is centred on the face, not the whole key: for a key 32 high, 15 below the top.
    const Rect f = keyFaceRect(rect);
    drawLabelIn(ctx, f, f.x + f.w / 2.0f, f.y + f.h / 2.0f, label, text, kAlignCentreMiddle);
}

void drawLabel(NVGcontext* ctx, float x, float y, std::string_view text, NVGcolor colour, int align) {
    const std::string upper = toUpper(text);
    applyStyle(ctx, kLabelStyle);
    nvgFillColor(ctx, colour);
    const float placed = alignedY(ctx, kLabelStyle.font, kLabelStyle.size, align, y);
    nvgText(ctx, x, placed, upper.data(), upper.data() + upper.size());
    nvgTextLetterSpacing(ctx, 0.0f);
}

void drawLabelIn(NVGcontext* ctx, Rect cell, float x, float y, std::string_view text, NVGcolor colour,
                 int align) {
    const std::string upper = toUpper(text);
    const TextStyle& style = kLabelStyle;
    // Compares ink, not advance, with the cell, since glyphs may reach past their advance and
    // touch the edge.
    const float spaced = inkWidth(ctx, upper, style, style.spacing);
    if (spaced <= cell.w) {
        drawLabel(ctx, x, y, text, colour, align);
        return;
    }
    const float tight = inkWidth(ctx, upper, style, 0.0f);
    // Ink width grows in proportion to the spacing, so two measurements give the growth per unit.
    // With a style spacing of 1, spaced 58 and tight 50, a 54-wide cell gets (54 - 50) / 8 = 0.5.
    const float perUnit = (spaced - tight) / style.spacing;
    const float spacing = perUnit > 0.0f ? std::clamp((cell.w - tight) / perUnit, 0.0f, style.spacing) : 0.0f;
    nvgSave(ctx);
    if (tight > cell.w) {
        // Even without spacing the text is too wide, so the overflow is clipped to the cell;
        // nvgRestore lifts the clip again.
        nvgIntersectScissor(ctx, cell.x, cell.y, cell.w, cell.h);
    }
    applyStyle(ctx, style);
    nvgTextLetterSpacing(ctx, spacing);
    nvgFillColor(ctx, colour);
    const float placed = alignedY(ctx, style.font, style.size, align, y);
    nvgText(ctx, x, placed, upper.data(), upper.data() + upper.size());
    nvgRestore(ctx);
    nvgTextLetterSpacing(ctx, 0.0f);
}

// Shortens text one character at a time until it fits with an ellipsis. The result may be the
// ellipsis alone, or empty when even that is too wide.
std::string fittedText(NVGcontext* ctx, std::string_view text, const char* font, float size, float width) {
    if (textWidth(ctx, text, font, size) <= width) {
        return std::string(text);
    }
    constexpr std::string_view kEllipsis = "\u2026";
    size_t end = text.size();
    while (end > 0) {
        // Steps back over UTF-8 continuation bytes, those of the form 10xxxxxx, so a cut never
        // splits a character: a two-byte letter goes in one step.
        do {
            --end;
        } while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xc0) == 0x80);
        std::string cut(text.substr(0, end));
        cut += kEllipsis;
        if (textWidth(ctx, cut, font, size) <= width) {
            return cut;
        }
    }
    return textWidth(ctx, kEllipsis, font, size) <= width ? std::string(kEllipsis) : std::string();
}

float labelWidth(NVGcontext* ctx, std::string_view text) {
    const std::string upper = toUpper(text);
    return textWidth(ctx, upper, kLabelStyle.font, kLabelStyle.size, kLabelStyle.spacing);
}

float drawText(NVGcontext* ctx, float x, float y, std::string_view text, const char* font, float size,
               NVGcolor colour, int align, float spacing) {
    setFont(ctx, font, size);
    nvgTextLetterSpacing(ctx, spacing);
    nvgFillColor(ctx, colour);
    const float placed = alignedY(ctx, font, size, align, y);
    // Measured from x 0, so the returned advance does not depend on where the text is drawn or how
    // it is aligned.
    const float advance = nvgTextBounds(ctx, 0.0f, 0.0f, text.data(), text.data() + text.size(), nullptr);
    nvgText(ctx, x, placed, text.data(), text.data() + text.size());
    nvgTextLetterSpacing(ctx, 0.0f);
    return advance;
}

float textWidth(NVGcontext* ctx, std::string_view text, const char* font, float size, float spacing) {
    setFont(ctx, font, size);
    nvgTextLetterSpacing(ctx, spacing);
    const float advance = nvgTextBounds(ctx, 0.0f, 0.0f, text.data(), text.data() + text.size(), nullptr);
    nvgTextLetterSpacing(ctx, 0.0f);
    return advance;
}

void drawStatusLight(NVGcontext* ctx, Point centre, bool lit) {
    // The halo goes down first so the dot covers its middle; its gradient starts at radius 4, the
    // dot's own edge, and fades out at 10.
    if (lit) {
        const NVGcolor accent = accentColour();
        nvgBeginPath(ctx);
        nvgCircle(ctx, centre.x, centre.y, 10.0f);
        nvgFillPaint(ctx, nvgRadialGradient(ctx, centre.x, centre.y, 4.0f, 10.0f, withAlpha(accent, 0.45f),
                                            withAlpha(accent, 0.0f)));
        nvgFill(ctx);
    }
    nvgBeginPath(ctx);
    nvgCircle(ctx, centre.x, centre.y, 4.0f);
    nvgFillColor(ctx, lit ? accentColour() : shadeColour());
    nvgFill(ctx);
}

void drawCaret(NVGcontext* ctx, float textEnd, float top, float height) {
    nvgBeginPath(ctx);
    nvgRect(ctx, textEnd + 1.0f, top, 1.0f, height);
    nvgFillColor(ctx, accentColour());
    nvgFill(ctx);
}

// Maps glow 0 to 0.32 and glow 1 to 0.8, so something unlit stays faintly visible.
float litAlpha(float glow) {
    return (glow * 0.6f + 0.4f) * 0.8f;
}

// Strokes the current path, which the caller must have built; nvgStroke keeps the path, so it can
// be stroked three times. The wide, faint passes go underneath: width 2 at amount 1 draws 18
// pixels at alpha 0.07, 8 at 0.2, then the line itself at 2.
void strokeWithGlow(NVGcontext* ctx, NVGcolor colour, float width, float amount) {
    if (amount > 0.0f) {
        nvgStrokeWidth(ctx, (amount * 8.0f + 1.0f) * width);
        nvgStrokeColor(ctx, withAlpha(colour, amount * 0.07f));
        nvgStroke(ctx);
        nvgStrokeWidth(ctx, (amount * 3.0f + 1.0f) * width);
        nvgStrokeColor(ctx, withAlpha(colour, amount * 0.2f));
        nvgStroke(ctx);
    }
    nvgStrokeWidth(ctx, width);
    nvgStrokeColor(ctx, colour);
    nvgStroke(ctx);
}

} // namespace zel::ui
