/*
 * Lets a CLAP host load a preset by location through the preset-load extension. The callback sends
 * the request to the plug-in's built-in or file loader, according to the location kind. It then
 * reports back through whichever host extensions exist: a success marks the state dirty before it
 * is announced, a failure passes on the reason text.
 */
#include "plugin/preset_load_extension.h"

#include "plugin/clap_helpers.h"
#include "plugin/plugin.h"

#include <string>

namespace zel {
namespace {

bool loadFrom(Plugin& self, uint32_t kind, const char* location, const char* key, std::string& why) {
    // Only key picks a built-in preset; location is ignored.
    if (kind == CLAP_PRESET_DISCOVERY_LOCATION_PLUGIN) {
        if (key == nullptr) {
            why = "No preset named: the load key is missing";
            return false;
        }
        return self.loadBuiltInPreset(key, why);
    }
    // Here location alone decides, and key is not passed on.
    if (kind == CLAP_PRESET_DISCOVERY_LOCATION_FILE) {
        if (location == nullptr || *location == '\0') {
            why = "No preset file named: the location is missing";
            return false;
        }
        return self.loadPresetFile(location, why);
    }
    why = "Unknown kind of preset location";
    return false;
}

bool fromLocation(const clap_plugin* plugin, uint32_t kind, const char* location, const char* key) noexcept {
    Plugin& self = *Plugin::fromClap(plugin);
    std::string why;
    // why is declared outside the lambda, so a reason already written is still there for on_error.
    const bool loaded = orFailure(false, [&] { return loadFrom(self, kind, location, key, why); });
    if (!loaded && why.empty())
        why = "Out of memory while loading the preset";
    // Everything the host may need is taken first: the host may do anything inside its callbacks.
    const clap_host* host = self.host;
    const auto* state = static_cast<const clap_host_state*>(self.hostExtension(CLAP_EXT_STATE));
    auto* report = static_cast<const clap_host_preset_load*>(self.hostExtension(CLAP_EXT_PRESET_LOAD));
    // A host may offer the extension only under its compatibility id.
    if (report == nullptr)
        report = static_cast<const clap_host_preset_load*>(self.hostExtension(CLAP_EXT_PRESET_LOAD_COMPAT));
    if (loaded && state != nullptr && state->mark_dirty != nullptr)
        state->mark_dirty(host);
    if (report != nullptr && loaded && report->loaded != nullptr)
        report->loaded(host, kind, location, key);
    // The 0 is the system error code: only the text explains the failure.
    if (report != nullptr && !loaded && report->on_error != nullptr)
        report->on_error(host, kind, location, key, 0, why.c_str());
    return loaded;
}

} // namespace

const clap_plugin_preset_load& presetLoadExtension() {
    // Static, because the returned reference must outlive this call.
    static const clap_plugin_preset_load extension{fromLocation};
    return extension;
}

} // namespace zel
