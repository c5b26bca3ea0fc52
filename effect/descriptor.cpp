#include "effect/descriptor.h"

#include "plugin/plugin.h"

#include <array>

namespace orv {

namespace {

// Older CLAP headers declare the list without the inner const, so it stays a plain array.
const char* kFeatures[] = {CLAP_PLUGIN_FEATURE_AUDIO_EFFECT, CLAP_PLUGIN_FEATURE_UTILITY,
                           CLAP_PLUGIN_FEATURE_STEREO, nullptr};

using zel::GlyphCommand;
constexpr std::array<GlyphCommand, 3> kLogo{
    GlyphCommand{.op = GlyphCommand::Move, .to = {0.08f, 0.76f}, .c1 = {}, .c2 = {}},
    GlyphCommand{.op = GlyphCommand::Cubic, .to = {0.5f, 0.24f}, .c1 = {0.32f, 0.76f}, .c2 = {0.34f, 0.24f}},
    GlyphCommand{.op = GlyphCommand::Cubic, .to = {0.92f, 0.76f}, .c1 = {0.66f, 0.24f}, .c2 = {0.68f, 0.76f}},
};

} // namespace

const clap_plugin_descriptor kTovrinDescriptor{
    .clap_version = kClapVersion,
    .id = kTovrinId,
    .name = "Tovrin",
    .vendor = "Vemko",
    .url = "https://vemko.com/tovrin",
    .manual_url = "",
    .support_url = "",
    .version = "1.0.0",
    .description = "Draws a track's volume in time with the song",
    .features = kFeatures,
};

const zel::Theme kTovrinTheme{"tovrin", 0xd4bdff, 0xe1d2ff, 0x262032, 0xd4bdff, 0x121113};

zel::Glyph tovrinLogo() {
    return {kLogo.data(), kLogo.size()};
}

void installProductSettings(zel::Plugin& plugin) {
    plugin.kind = zel::PluginKind::Effect;
    plugin.theme = &kTovrinTheme;
    plugin.logo = tovrinLogo();
}

} // namespace orv
