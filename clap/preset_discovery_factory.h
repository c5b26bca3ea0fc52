#pragma once
#include "clap/clap_extras.h"
#include "plugin/identity.h"
#include "plugin/plugin_types.h"

#include <span>

namespace zel {

// What a module's preset provider tells a host's preset browser about: the product it belongs to, its
// built-in presets and the maker whose folder holds the user's presets.
struct PresetDiscoverySource {
    const PluginIdentity* plugin = nullptr;
    std::span<const FactoryPreset> (*builtIns)() = nullptr;
    const char* providerId = "";
    const char* providerName = "";
};

// "clap.preset-discovery-factory/2" with one provider for `source`, which must outlive the module (the
// first call decides the source). It offers
// two locations: the plug-in itself with the built-in presets (factory content, their category as a
// feature) and the user's preset folder (user content, files "*.txt"); favourites are flagged in both.
// Every call of a host may come from any thread, one at a time per provider.
const clap_preset_discovery_factory* presetDiscoveryFactory(const PresetDiscoverySource& source);

} // namespace zel
