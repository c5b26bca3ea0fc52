#pragma once
#include "clap/clap_extras.h"

namespace zel {

// "clap.preset-load": a host's preset browser loads a built-in preset (the plug-in location, keyed by the
// preset's name) or a preset file, through the same path as the editor's preset bar. Main thread.
const clap_plugin_preset_load& presetLoadExtension();

} // namespace zel
