#pragma once
#include "ui/geometry.h"
#include "ui/theme.h"

#include <nanovg.h>
#include <string>
#include <string_view>

namespace zel::ui {

// NanoVG alignments the widgets use.
inline constexpr int kAlignLeftMiddle = NVG_ALIGN_LEFT | NVG_ALIGN_MIDDLE;
inline constexpr int kAlignCentreMiddle = NVG_ALIGN_CENTER | NVG_ALIGN_MIDDLE;
inline constexpr int kAlignRightMiddle = NVG_ALIGN_RIGHT | NVG_ALIGN_MIDDLE;
inline constexpr int kAlignLeftTop = NVG_ALIGN_LEFT | NVG_ALIGN_TOP;
inline constexpr int kAlignCentreTop = NVG_ALIGN_CENTER | NVG_ALIGN_TOP;
inline constexpr int kAlignRightTop = NVG_ALIGN_RIGHT | NVG_ALIGN_TOP;

// A text style: font, em size in pixels, letter spacing in pixels, upper case, line height (a multiple of
// the font's line).
struct TextStyle {
    const char* font;
    float size;
    float spacing;
    bool upperCase;
    float lineHeight = 1.0f;
};

inline constexpr TextStyle kLabelStyle{"mono-medium", 11.0f, 1.0f, true};
inline constexpr TextStyle kValueStyle{"mono", 12.0f, 0.0f, false};
inline constexpr TextStyle kHeaderStyle{"mono-medium", 14.0f, 2.0f, true};
inline constexpr TextStyle kBodyStyle{"text", 13.0f, 0.0f, false, 1.4f};
inline constexpr float kBodyWrapWidth = 246.0f;
// Text fields (the preset name, the browser's search): corner radius and cursor height.
inline constexpr float kFieldRadius = 3.0f;
inline constexpr float kCaretHeight = 12.0f;

// The one place where a font and its size are chosen: size is the em size in logical pixels.
void setFont(NVGcontext* ctx, const char* font, float size);
// Font, size, letter spacing and line height of a style; a line is lineHeight em apart from the next.
void applyStyle(NVGcontext* ctx, const TextStyle& style);
// Sets the alignment for text in the font last set at an em size and returns the y to hand NanoVG for text
// placed at y. NanoVG scales its vertical offsets by its own, widened font size (nanoVgFontSize); the
// styles place text by the em size.
float alignedY(NVGcontext* ctx, const char* font, float emSize, int align, float y);

// ASCII a to z become A to Z; every other byte stays.
std::string toUpper(std::string_view text);

// Begins a new path with a rounded rectangle; the radius is at most half the width and half the height.
void roundedRectPath(NVGcontext* ctx, Rect rect, float radius);
// The key's face: the rectangle 2 px less high, above the lip.
Rect keyFaceRect(Rect rect);
void drawKeyPlate(NVGcontext* ctx, Rect rect, NVGcolor face);
void drawKey(NVGcontext* ctx, Rect rect, std::string_view label, bool active, bool hover);
void drawLabel(NVGcontext* ctx, float x, float y, std::string_view text, NVGcolor colour, int align);
// drawLabel for a label that must keep inside its cell: the letter spacing narrows, down to none, until the
// label fits the cell's width, and what is still wider is clipped to the cell.
void drawLabelIn(NVGcontext* ctx, Rect cell, float x, float y, std::string_view text, NVGcolor colour,
                 int align);
float labelWidth(NVGcontext* ctx, std::string_view text);
// The text, or as much of it as fits `width` followed by an ellipsis; cut between whole UTF-8 characters.
std::string fittedText(NVGcontext* ctx, std::string_view text, const char* font, float size, float width);
// Returns the advance; the letter spacing is 0 again afterwards.
float drawText(NVGcontext* ctx, float x, float y, std::string_view text, const char* font, float size,
               NVGcolor colour, int align, float spacing = 0.0f);
float textWidth(NVGcontext* ctx, std::string_view text, const char* font, float size, float spacing = 0.0f);
void drawStatusLight(NVGcontext* ctx, Point centre, bool lit);
// The text cursor of an edit: a 1 px accent bar one pixel after the text's end.
void drawCaret(NVGcontext* ctx, float textEnd, float top, float height);
// How opaque the stage's lit marks (the trace's edge, the shape's playhead) are at a glow amount from 0 to
// 1: faint without glow, strong at full.
float litAlpha(float glow);
// Strokes the current path with a halo: two wide faint strokes under the line when amount > 0.
void strokeWithGlow(NVGcontext* ctx, NVGcolor colour, float width, float amount);

} // namespace zel::ui
