// The module's VST3 entry: the plug-in factory that makes the product. Built into the VST3 module only.
#include "effect/descriptor.h"
#include "effect/tovrin.h"
#include "plugin/or_failure.h"
#include "vst3/plugin_factory.h"

#if defined(ZEL_HAS_EDITOR)
#include "effect/widgets/tovrin_view.h"
#include "window/create_window.h"
#endif

#include <memory>

namespace {

void installEditor() {
#if defined(ZEL_HAS_EDITOR)
    zel::Plugin::setEditorFactory(&zel::ui::createWindow);
    orv::Tovrin::setLayout(&orv::buildTovrinView);
#endif
}

// Hosts may create instances from several threads at once: the editor is installed by the first, as a
// function's static is made once whatever the threads.
void installEditorOnce() {
    static const bool installed = (installEditor(), true);
    (void)installed;
}

std::unique_ptr<zel::Plugin> makeTovrin() {
    installEditorOnce();
    auto product = std::make_unique<orv::Tovrin>(orv::kTovrinIdentity);
    orv::installProductSettings(*product);
    return product;
}

} // namespace

extern "C" SMTG_EXPORT_SYMBOL Steinberg::IPluginFactory* PLUGIN_API GetPluginFactory() {
    static zel::vst3::PluginFactory factory(orv::kTovrinIdentity, &makeTovrin);
    return &factory;
}
