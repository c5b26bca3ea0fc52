/*
 * Holds the product's constant identity, theme and logo, and puts the settings among them onto a
 * new plug-in. The theme is handed over by address, so all instances share one.
 */
#include "effect/descriptor.h"

#include "plugin/build_version.h"
#include "plugin/plugin.h"

#include <array>

namespace orv {

namespace {

// In the words CLAP uses for them; other formats map them onto their own categories.
constexpr std::array<const char*, 3> kFeatures{"audio-effect", "utility", "stereo"};

using zel::GlyphCommand;
// Each control point has the height of its nearest end, so the curve is level at both ends and
// passes smoothly through its peak at 0.5.
constexpr std::array<GlyphCommand, 3> kLogo{
    GlyphCommand{.op = GlyphCommand::Move, .to = {0.08f, 0.76f}, .c1 = {}, .c2 = {}},
    GlyphCommand{.op = GlyphCommand::Cubic, .to = {0.5f, 0.24f}, .c1 = {0.32f, 0.76f}, .c2 = {0.34f, 0.24f}},
    GlyphCommand{.op = GlyphCommand::Cubic, .to = {0.92f, 0.76f}, .c1 = {0.66f, 0.24f}, .c2 = {0.68f, 0.76f}},
};

} // namespace

const zel::PluginIdentity kTovrinIdentity{
    .id = kTovrinId,
    .name = "Tovrin",
    .vendor = "Vemko",
    .version = zel::kBuildVersion,
    .url = "https://vemko.com/tovrin",
    .manualUrl = "",
    .supportUrl = "",
    .description = "Draws a track's volume in time with the song",
    .features = kFeatures,
};

const zel::Theme kTovrinTheme{"tovrin", 0xd4bdff, 0xe1d2ff, 0x262032, 0xd4bdff, 0x121113};

zel::Glyph tovrinLogo() {
    return {kLogo.data(), kLogo.size()};
}

void installProductSettings(zel::Plugin& plugin) {
    // As an effect, the plug-in needs a stereo input as well as a stereo output to be processed.
    plugin.kind = zel::PluginKind::Effect;
    plugin.theme = &kTovrinTheme;
    plugin.logo = tovrinLogo();
}

} // namespace orv
