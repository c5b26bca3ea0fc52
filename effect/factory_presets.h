#pragma once
#include "plugin/plugin_types.h"

#include <span>

namespace orv {

// The 21 built-in presets, made on the first call (thread-safe) and shared by every instance until
// the module is unloaded.
std::span<const zel::FactoryPreset> factoryPresets();

} // namespace orv
