/*
 * Serves a host's request to load a preset and reports the outcome. fromLocation finds the host's
 * reporting record first, then loadFrom sends the request to the core by location kind: the
 * plug-in kind uses only the key, the file kind only the location. The result goes back as the
 * return value and, where the host offers it, through loaded or on_error.
 */
#include "clap/preset_load_extension.h"

#include "clap/clap_helpers.h"
#include "clap/clap_plugin.h"
#include "presets/preset_catalogue.h"

#include <string>

namespace zel {
namespace {

bool loadFrom(Plugin& self, uint32_t kind, const char* location, const char* key, std::string& why) {
    if (kind == CLAP_PRESET_DISCOVERY_LOCATION_PLUGIN) {
        if (key == nullptr) {
            why = "No preset named: the load key is missing";
            return false;
        }
        return self.loadBuiltInPreset(key, why);
    }
    if (kind == CLAP_PRESET_DISCOVERY_LOCATION_FILE) {
        if (location == nullptr || *location == '\0') {
            why = "No preset file named: the location is missing";
            return false;
        }
        return self.loadPresetFile(pathFromUtf8(location), why);
    }
    why = "Unknown kind of preset location";
    return false;
}

const clap_host_preset_load* reportTo(const ClapPlugin& face) {
    // Tries the current extension id first, then the compatibility id; the result is null when the
    // host has neither.
    if (const void* found = face.hostExtension(CLAP_EXT_PRESET_LOAD))
        return static_cast<const clap_host_preset_load*>(found);
    return static_cast<const clap_host_preset_load*>(face.hostExtension(CLAP_EXT_PRESET_LOAD_COMPAT));
}

bool fromLocation(const clap_plugin* plugin, uint32_t kind, const char* location, const char* key) noexcept {
    ClapPlugin& face = *ClapPlugin::fromClap(plugin);
    // Taken before the load: the load tells the host the state changed, and inside that call the host may
    // do anything with this instance.
    const clap_host* host = face.clapHost();
    const clap_host_preset_load* report =
        orFailure<const clap_host_preset_load*>(nullptr, [&] { return reportTo(face); });
    std::string why;
    const bool loaded = orFailure(false, [&] { return loadFrom(face.plugin(), kind, location, key, why); });
    // Matters only on failure: a load that ended in an exception may have left why empty. The
    // pointer can aim into why, which must not change before the report.
    const char* message = why.empty() ? "Out of memory while loading the preset" : why.c_str();
    if (report != nullptr && loaded && report->loaded != nullptr)
        report->loaded(host, kind, location, key);
    if (report != nullptr && !loaded && report->on_error != nullptr)
        report->on_error(host, kind, location, key, 0, message);
    return loaded;
}

} // namespace

const clap_plugin_preset_load& presetLoadExtension() {
    static const clap_plugin_preset_load extension{fromLocation};
    return extension;
}

} // namespace zel
