#pragma once
#include "plugin/glyph_command.h"
#include "plugin/identity.h"
#include "plugin/theme.h"

namespace zel {
class Plugin;
}

namespace orv {

// Stable across builds: hosts store sessions under this id.
inline constexpr const char* kTovrinId = "com.vemko.tovrin";

// Who the product is, for every format.
extern const zel::PluginIdentity kTovrinIdentity;
extern const zel::Theme kTovrinTheme;
// The header's mark: a soft rise and fall, one pump.
zel::Glyph tovrinLogo();

// The product settings the factory puts on every new instance: theme, mark and plug-in kind.
void installProductSettings(zel::Plugin& plugin);

} // namespace orv
