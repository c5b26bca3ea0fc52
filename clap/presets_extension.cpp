#include "clap/presets_extension.h"

#include "clap/clap_helpers.h"
#include "clap/clap_plugin.h"

#include <string_view>

namespace zel {
namespace {

uint32_t presetsCount(const clap_plugin* plugin) noexcept {
    return orFailure(0u, [&] {
        return static_cast<uint32_t>(ClapPlugin::fromClap(plugin)->plugin().presetNames().size());
    });
}

bool presetsGet(const clap_plugin* plugin, uint32_t index, char* name, uint32_t nameCapacity, char* category,
                uint32_t categoryCapacity) noexcept {
    const Plugin& self = ClapPlugin::fromClap(plugin)->plugin();
    return orFailure(false, [&] {
        const std::vector<std::string> names = self.presetNames();
        if (index >= names.size())
            return false;
        const auto builtIns = self.factoryPresets();
        copyString(name, nameCapacity, names[index]);
        copyString(category, categoryCapacity,
                   index < builtIns.size() ? std::string_view(builtIns[index].category) : kUserCategory);
        return true;
    });
}

bool presetsLoad(const clap_plugin* plugin, const char* name) noexcept {
    return name != nullptr &&
           orFailure(false, [&] { return ClapPlugin::fromClap(plugin)->plugin().loadPreset(name); });
}

} // namespace

const PresetsExtension& presetsExtension() {
    static const PresetsExtension extension{presetsCount, presetsGet, presetsLoad};
    return extension;
}

} // namespace zel
