/*
 * Serves a CLAP host's preset queries from a static table of three functions. They find the Plugin
 * behind the host's pointer and ask it afresh, so an index is good only while the preset list
 * stays unchanged.
 */
#include "plugin/presets_extension.h"

#include "plugin/plugin.h"

#include <algorithm>
#include <cstring>
#include <string_view>

namespace zel {
namespace {

constexpr std::string_view kUserCategory = "User";

// Cuts to capacity - 1 characters, leaving room for the terminator: "Strings" into 5 bytes gives
// "Stri".
void copyCut(std::string_view text, char* out, uint32_t capacity) {
    if (out == nullptr || capacity == 0)
        return;
    const size_t n = std::min<size_t>(text.size(), capacity - 1);
    std::memcpy(out, text.data(), n);
    out[n] = '\0';
}

uint32_t presetsCount(const clap_plugin* plugin) noexcept {
    return static_cast<uint32_t>(Plugin::fromClap(plugin)->presetNames().size());
}

bool presetsGet(const clap_plugin* plugin, uint32_t index, char* name, uint32_t nameCapacity, char* category,
                uint32_t categoryCapacity) noexcept {
    const Plugin& self = *Plugin::fromClap(plugin);
    const std::vector<std::string> names = self.presetNames();
    if (index >= names.size())
        return false;
    const auto builtIns = self.factoryPresets();
    copyCut(names[index], name, nameCapacity);
    // Relies on presetNames() listing the factory presets first, in factoryPresets() order: with
    // 10 of them, index 9 has its own category and index 10 is "User".
    copyCut(index < builtIns.size() ? std::string_view(builtIns[index].category) : kUserCategory, category,
            categoryCapacity);
    return true;
}

bool presetsLoad(const clap_plugin* plugin, const char* name) noexcept {
    return name != nullptr && Plugin::fromClap(plugin)->loadPreset(name);
}

} // namespace

const PresetsExtension& presetsExtension() {
    static const PresetsExtension extension{presetsCount, presetsGet, presetsLoad};
    return extension;
}

} // namespace zel
