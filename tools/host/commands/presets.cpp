/*
 * Lists a plug-in's presets on standard output, one a line with name and category parted by a tab;
 * a plug-in without the presets extension ends the command with a HostError.
 */
#include "tools/host/arguments.h"
#include "tools/host/commands/commands.h"
#include "tools/host/host_error.h"
#include "tools/host/module_loader.h"
#include "tools/host/plugin_session.h"

#include <iostream>
#include <string>

namespace zel::host {

std::string_view presetsUsage() {
    return "usage: zel-host presets MODULE\n"
           "  Lists the plug-in's built-in and user presets, one a line: the name, a tab, the category.\n"
           "  The plug-in must offer the zel.presets/1 extension.\n";
}

int runPresets(std::span<const std::string_view> arguments) {
    const std::optional<std::string> modulePath = moduleArgument(arguments, "presets");
    if (!modulePath) {
        std::cout << presetsUsage();
        return 0;
    }
    const Module module(*modulePath);
    const PluginSession session(module);
    // Missing support is an error, while an empty preset list just prints nothing and returns 0.
    if (!session.hasPresets()) {
        throw HostError("plug-in offers no presets (no " + std::string(kPresetsExtension) + ")");
    }
    for (const PresetInfo& preset : session.presets()) {
        std::cout << preset.name << '\t' << preset.category << '\n';
    }
    // Written out before the exit code is returned.
    std::cout << std::flush;
    return 0;
}

} // namespace zel::host
