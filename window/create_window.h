#pragma once
#include "plugin/editor.h"

#include <memory>

namespace zel {
class Plugin;
}

namespace zel::ui {

// The editor window for a plug-in at the given zoom; the module installs this as its editor factory.
std::unique_ptr<zel::Editor> createWindow(zel::Plugin& plugin, double zoom);

} // namespace zel::ui
