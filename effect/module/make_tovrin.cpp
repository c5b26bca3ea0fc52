// Built into the modules only, never into the core: it reaches the editor, which the core must not.
#include "effect/module/make_tovrin.h"

#include "effect/descriptor.h"
#include "effect/tovrin.h"

#if defined(ZEL_HAS_EDITOR)
#include "effect/widgets/tovrin_view.h"
#include "window/create_window.h"
#endif

namespace orv {
namespace {

void installEditor() {
#if defined(ZEL_HAS_EDITOR)
    zel::Plugin::setEditorFactory(&zel::ui::createWindow);
    Tovrin::setLayout(&buildTovrinView);
#endif
}

// Hosts may create instances from several threads at once: the editor is installed by the first, as a
// function's static is made once whatever the threads.
void installEditorOnce() {
    static const bool installed = (installEditor(), true);
    (void)installed;
}

} // namespace

std::unique_ptr<zel::Plugin> makeTovrin() {
    installEditorOnce();
    auto product = std::make_unique<Tovrin>(kTovrinIdentity);
    installProductSettings(*product);
    return product;
}

} // namespace orv
