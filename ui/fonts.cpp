/*
 * Holds the table of fonts built into the module and registers them with NanoVG under the names
 * that text styles use. One table drives everything: registration walks it in order, lookup by
 * name searches it, and the size conversion pairs it by index with a second table of widening
 * factors. The factors are worked out from the font data itself on first use, so nanoVgFontSize
 * needs neither a context nor a prior registerFonts call.
 */
#include "ui/fonts.h"

#include <array>
#include <nanovg.h>
#include <stb_truetype.h> // declarations only: nanovg.c carries the implementation

// Defined by the generated font data of the zel_fonts library.
extern "C" {
extern const unsigned char zel_font_plex_regular[], zel_font_plex_regular_end[];
extern const unsigned char zel_font_plex_medium[], zel_font_plex_medium_end[];
extern const unsigned char zel_font_grotesk_regular[], zel_font_grotesk_regular_end[];
extern const unsigned char zel_font_grotesk_medium[], zel_font_grotesk_medium_end[];
extern const unsigned char zel_font_grotesk_bold[], zel_font_grotesk_bold_end[];
extern const unsigned char zel_font_jetbrains_regular[], zel_font_jetbrains_regular_end[];
extern const unsigned char zel_font_jetbrains_medium[], zel_font_jetbrains_medium_end[];
}

namespace zel::ui {
namespace {

std::span<const unsigned char> bytes(const unsigned char* begin, const unsigned char* end) {
    return {begin, static_cast<size_t>(end - begin)};
}

// The fallbacks come first because nvgAddFallbackFont looks up both fonts by name, so a fallback
// must already be registered when a later entry links to it. wideningTable relies on the same
// order and length.
const std::array<EmbeddedFont, 7>& fontTable() {
    static const std::array<EmbeddedFont, 7> table{{
        {"fallback-regular", nullptr, bytes(zel_font_plex_regular, zel_font_plex_regular_end)},
        {"fallback-medium", nullptr, bytes(zel_font_plex_medium, zel_font_plex_medium_end)},
        {"text", "fallback-regular", bytes(zel_font_grotesk_regular, zel_font_grotesk_regular_end)},
        {"text-medium", "fallback-medium", bytes(zel_font_grotesk_medium, zel_font_grotesk_medium_end)},
        {"text-bold", "fallback-medium", bytes(zel_font_grotesk_bold, zel_font_grotesk_bold_end)},
        {"mono", "fallback-regular", bytes(zel_font_jetbrains_regular, zel_font_jetbrains_regular_end)},
        {"mono-medium", "fallback-medium", bytes(zel_font_jetbrains_medium, zel_font_jetbrains_medium_end)},
    }};
    return table;
}

// (ascender - descender) / unitsPerEm from the hhea table, the metrics the font stash scales by.
float emWidening(const EmbeddedFont& font) {
    stbtt_fontinfo info{};
    const unsigned char* data = font.data.data();
    const int offset = stbtt_GetFontOffsetForIndex(data, 0);
    // Data that cannot be parsed gives a factor of 1, which leaves the em size as it is.
    if (offset < 0 || stbtt_InitFont(&info, data, offset) == 0) {
        return 1.0f;
    }
    int ascender = 0;
    int descender = 0;
    int lineGap = 0;
    stbtt_GetFontVMetrics(&info, &ascender, &descender, &lineGap);
    const float perUnit = stbtt_ScaleForMappingEmToPixels(&info, 1.0f); // 1 / unitsPerEm
    // The descender is normally negative, so subtracting it adds the depth below the baseline.
    // With ascender 1020, descender -300 and 1000 units per em the factor is 1.32, and a 10 px em
    // becomes a NanoVG size of 13.2.
    const float widening = static_cast<float>(ascender - descender) * perUnit;
    return widening > 0.0f ? widening : 1.0f;
}

// Entry i belongs to entry i of fontTable. The fonts are parsed once, at the first call, and later
// calls read the stored factors.
const std::array<float, 7>& wideningTable() {
    static const std::array<float, 7> table = [] {
        std::array<float, 7> result{};
        for (size_t i = 0; i < result.size(); ++i) {
            result[i] = emWidening(fontTable()[i]);
        }
        return result;
    }();
    return table;
}

} // namespace

std::span<const EmbeddedFont> embeddedFonts() {
    return fontTable();
}

const EmbeddedFont* findEmbeddedFont(std::string_view name) {
    for (const EmbeddedFont& font : fontTable()) {
        // Compares the characters, not the pointers, so the name may come from any string.
        if (name == font.name) {
            return &font;
        }
    }
    return nullptr;
}

bool registerFonts(NVGcontext* ctx) {
    bool complete = true;
    for (const EmbeddedFont& font : fontTable()) {
        // NanoVG only reads the data; freeData = 0 leaves it in the module's constant data.
        auto* data = const_cast<unsigned char*>(font.data.data());
        // A negative handle means failure. The loop goes on so that the remaining fonts are still
        // usable, and the failure shows in the result.
        if (nvgCreateFontMem(ctx, font.name, data, static_cast<int>(font.data.size()), 0) < 0) {
            complete = false;
            continue;
        }
        // Returns 0 when either name is unknown to the context, as happens when the fallback
        // itself failed to register.
        if (font.fallback != nullptr && nvgAddFallbackFont(ctx, font.name, font.fallback) == 0) {
            complete = false;
        }
    }
    return complete;
}

float nanoVgFontSize(std::string_view fontName, float emSize) {
    const auto& table = fontTable();
    for (size_t i = 0; i < table.size(); ++i) {
        if (fontName == table[i].name) {
            return emSize * wideningTable()[i];
        }
    }
    // An unknown font name keeps the em size unwidened.
    return emSize;
}

} // namespace zel::ui
