#pragma once
// The instance every format's entry hands its face, so that CLAP and VST3 make the same product.
#include "plugin/plugin.h"

#include <memory>

namespace orv {

// A new Tovrin with the product settings; the first call also installs the editor window and the layout when
// the module carries an editor. Any thread, any number at once. Throws what allocation throws.
std::unique_ptr<zel::Plugin> makeTovrin();

} // namespace orv
