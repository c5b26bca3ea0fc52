// The module's VST3 entry: the plug-in factory that makes the product. Built into the VST3 module only.
#include "effect/descriptor.h"
#include "effect/module/make_tovrin.h"
#include "vst3/plugin_factory.h"

extern "C" SMTG_EXPORT_SYMBOL Steinberg::IPluginFactory* PLUGIN_API GetPluginFactory() {
    static zel::vst3::PluginFactory factory(orv::kTovrinIdentity, &orv::makeTovrin);
    return &factory;
}
