/*
 * Creates a Window but hands callers an owned pointer to Editor.
 */
#include "window/create_window.h"

#include "window/window.h"

namespace zel::ui {

std::unique_ptr<zel::Editor> createWindow(zel::Plugin& plugin, double zoom) {
    return std::make_unique<Window>(plugin, zoom);
}

} // namespace zel::ui
