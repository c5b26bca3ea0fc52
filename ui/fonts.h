#pragma once
#include <cstddef>
#include <span>
#include <string_view>

struct NVGcontext;

namespace zel::ui {

// One of the TrueType fonts compiled into the module.
struct EmbeddedFont {
    const char* name;     // the name NanoVG knows it by
    const char* fallback; // the font that supplies the characters it lacks, or null
    std::span<const unsigned char> data;
};

// In registration order: the two fallback fonts first.
std::span<const EmbeddedFont> embeddedFonts();
const EmbeddedFont* findEmbeddedFont(std::string_view name);

// Registers every embedded font with the context, each followed at once by its fallback link. NanoVG does
// not own the data. False when a font could not be registered.
bool registerFonts(NVGcontext* ctx);

// NanoVG's font size for an em size in this font. The NanoVG we build scales a font so that its ascender
// minus descender spans the given size, so the em size is widened by (ascender - descender) / unitsPerEm.
float nanoVgFontSize(std::string_view fontName, float emSize);

} // namespace zel::ui
