// The module's CLAP entry with its plug-in factory.
#include "clap/clap_helpers.h"
#include "clap/clap_plugin.h"
#include "clap/descriptor.h"
#include "clap/preset_discovery_factory.h"
#include "effect/descriptor.h"
#include "effect/factory_presets.h"
#include "effect/module/make_tovrin.h"

#include <cstring>

namespace {

// The descriptor is built on the first call and then shared by the factory and the plug-in
// instances, so the pointers given to the host stay valid as long as the module is loaded.
const clap_plugin_descriptor* tovrinDescriptor() {
    static const zel::ClapDescriptor descriptor(orv::kTovrinIdentity);
    return descriptor.get();
}

uint32_t factoryPluginCount(const clap_plugin_factory*) noexcept {
    return 1;
}

// Index 0 is the single valid one, in step with the count of 1 above. Building the descriptor may
// throw, which must not leave a noexcept callback, so a failure becomes null.
const clap_plugin_descriptor* factoryDescriptor(const clap_plugin_factory*, uint32_t index) noexcept {
    return index == 0 ? zel::orFailure<const clap_plugin_descriptor*>(nullptr, tovrinDescriptor) : nullptr;
}

const clap_plugin* factoryCreate(const clap_plugin_factory*, const clap_host* host,
                                 const char* pluginId) noexcept {
    // The null test has to come first, since strcmp can't take a null pointer.
    if (pluginId == nullptr || std::strcmp(pluginId, orv::kTovrinId) != 0)
        return nullptr;
    // Running out of memory here becomes a failed creation, which the host reports, not a terminated host.
    return zel::orFailure<const clap_plugin*>(nullptr, [host] {
        // Nothing here keeps the pointer: plugin_data in the returned record leads back to the
        // object, and clapDestroy ends its life.
        auto* face = new zel::ClapPlugin(host, tovrinDescriptor(), orv::makeTovrin());
        return face->clapPlugin();
    });
}

const clap_plugin_factory kFactory{factoryPluginCount, factoryDescriptor, factoryCreate};

bool entryInit(const char*) noexcept {
    return true;
}

void entryDeinit() noexcept {}

const zel::PresetDiscoverySource kPresetSource{&orv::kTovrinIdentity, &orv::factoryPresets,
                                               "com.vemko.tovrin.presets", "Tovrin presets"};

const void* entryGetFactory(const char* factoryId) noexcept {
    if (factoryId == nullptr)
        return nullptr;
    if (std::strcmp(factoryId, CLAP_PLUGIN_FACTORY_ID) == 0)
        return &kFactory;
    // Hosts written against the draft of preset discovery ask with the older id, and both get the
    // same factory.
    if (std::strcmp(factoryId, CLAP_PRESET_DISCOVERY_FACTORY_ID) == 0 ||
        std::strcmp(factoryId, CLAP_PRESET_DISCOVERY_FACTORY_ID_COMPAT) == 0)
        return zel::presetDiscoveryFactory(kPresetSource);
    return nullptr;
}

} // namespace

// The host looks this symbol up by name, so it needs C linkage and has to be exported.
extern "C" CLAP_EXPORT const clap_plugin_entry clap_entry{kClapVersion, entryInit, entryDeinit,
                                                          entryGetFactory};
