// The module's one exported symbol: the CLAP entry with its plug-in factory.
#include "effect/descriptor.h"
#include "effect/tovrin.h"
#include "plugin/clap_helpers.h"
#include "plugin/preset_discovery_factory.h"

#if defined(ZEL_HAS_EDITOR)
#include "effect/widgets/tovrin_view.h"
#include "window/create_window.h"
#endif

#include <cstring>

namespace {

// Runs before each instance is built, and sets the same two functions every time. In a build
// without the editor it does nothing.
void installEditor() {
#if defined(ZEL_HAS_EDITOR)
    zel::Plugin::setEditorFactory(&zel::ui::createWindow);
    orv::Tovrin::setLayout(&orv::buildTovrinView);
#endif
}

uint32_t factoryPluginCount(const clap_plugin_factory*) noexcept {
    return 1;
}

const clap_plugin_descriptor* factoryDescriptor(const clap_plugin_factory*, uint32_t index) noexcept {
    return index == 0 ? &orv::kTovrinDescriptor : nullptr;
}

const clap_plugin* factoryCreate(const clap_plugin_factory*, const clap_host* host,
                                 const char* pluginId) noexcept {
    // The host chooses by id, so an id other than the descriptor's creates nothing.
    if (pluginId == nullptr || std::strcmp(pluginId, orv::kTovrinDescriptor.id) != 0)
        return nullptr;
    installEditor();
    // Running out of memory here becomes a failed creation, which the host reports, not a terminated host.
    return zel::orFailure<const clap_plugin*>(nullptr, [host] {
        auto* plugin = new orv::Tovrin(host, &orv::kTovrinDescriptor);
        // Kind, theme and logo are set before the host receives the plug-in, because processing
        // reads the kind to decide which buses it needs.
        orv::installProductSettings(*plugin);
        return plugin->clapPlugin();
    });
}

const clap_plugin_factory kFactory{factoryPluginCount, factoryDescriptor, factoryCreate};

// There is no module-wide state to set up, so the path is ignored and entryDeinit has nothing to
// undo.
bool entryInit(const char*) noexcept {
    return true;
}

void entryDeinit() noexcept {}

const zel::PresetDiscoverySource kPresetSource{&orv::kTovrinDescriptor, &orv::factoryPresets,
                                               "com.vemko.tovrin.presets", "Tovrin presets"};

const void* entryGetFactory(const char* factoryId) noexcept {
    if (factoryId == nullptr)
        return nullptr;
    if (std::strcmp(factoryId, CLAP_PLUGIN_FACTORY_ID) == 0)
        return &kFactory;
    // Both ids lead to the same factory, so hosts that ask by the compatibility id find the
    // presets too.
    if (std::strcmp(factoryId, CLAP_PRESET_DISCOVERY_FACTORY_ID) == 0 ||
        std::strcmp(factoryId, CLAP_PRESET_DISCOVERY_FACTORY_ID_COMPAT) == 0)
        return zel::presetDiscoveryFactory(kPresetSource);
    return nullptr;
}

} // namespace

// A const object is local to its source file by default; extern "C" makes it visible outside and
// keeps the plain name hosts look up.
extern "C" CLAP_EXPORT const clap_plugin_entry clap_entry{kClapVersion, entryInit, entryDeinit,
                                                          entryGetFactory};
