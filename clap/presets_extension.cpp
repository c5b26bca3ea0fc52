/*
 * Offers a host two records: one counts, reads and loads presets, the other reads the core's
 * preset problem text. No state is kept here; each callback goes to the core Plugin, and a failure
 * comes back as 0 or false.
 */
#include "clap/presets_extension.h"

#include "clap/clap_helpers.h"
#include "clap/clap_plugin.h"

#include <string_view>

namespace zel {
namespace {

uint32_t presetsCount(const clap_plugin* plugin) noexcept {
    return orFailure(0u, [&] {
        return static_cast<uint32_t>(ClapPlugin::fromClap(plugin)->plugin().presetListing(true).size());
    });
}

bool presetsGet(const clap_plugin* plugin, uint32_t index, char* name, uint32_t nameCapacity, char* category,
                uint32_t categoryCapacity) noexcept {
    Plugin& self = ClapPlugin::fromClap(plugin)->plugin();
    return orFailure(false, [&] {
        const std::vector<std::string>& names = self.presetListing(false);
        if (index >= names.size())
            return false;
        const auto builtIns = self.factoryPresets();
        copyString(name, nameCapacity, names[index]);
        // Relies on the listing starting with the built-ins in factoryPresets() order: with 3
        // built-ins and 5 names, indexes 0 to 2 take their own category and 3 and 4 get
        // kUserCategory.
        copyString(category, categoryCapacity,
                   index < builtIns.size() ? std::string_view(builtIns[index].category) : kUserCategory);
        return true;
    });
}

bool presetsLoad(const clap_plugin* plugin, const char* name) noexcept {
    return name != nullptr &&
           orFailure(false, [&] { return ClapPlugin::fromClap(plugin)->plugin().loadPreset(name); });
}

bool presetsProblem(const clap_plugin* plugin, char* text, uint32_t capacity) noexcept {
    return orFailure(false, [&] {
        const Plugin& self = ClapPlugin::fromClap(plugin)->plugin();
        // A preset that was merely not found does not count as a problem here: the host gets an
        // empty text and false.
        const std::string_view problem = self.presetNotFound ? std::string_view() : self.presetProblem;
        copyString(text, capacity, problem);
        return !problem.empty();
    });
}

} // namespace

const PresetsExtension& presetsExtension() {
    static const PresetsExtension extension{presetsCount, presetsGet, presetsLoad};
    return extension;
}

const PresetProblemExtension& presetProblemExtension() {
    static const PresetProblemExtension extension{presetsProblem};
    return extension;
}

} // namespace zel
