/*
 * Wraps a plug-in's clap.gui extension as an editor embedded in an X11 window. The constructor
 * creates the editor and the destructor hides and destroys it; in between, the owner settles scale
 * and size, attaches a window and shows it. Refusals come back as false, as an empty optional or
 * as HostError, depending on the call.
 */
#include "tools/host/plugin_gui.h"

#include "tools/host/host_error.h"

namespace zel::host {

namespace {

// Lists the functions the wrapper calls, so the methods below can use them without null checks. A
// new call needs its pointer added here.
bool complete(const clap_plugin_gui& gui) {
    return gui.is_api_supported && gui.create && gui.destroy && gui.set_scale && gui.get_size &&
           gui.can_resize && gui.adjust_size && gui.set_size && gui.set_parent && gui.show && gui.hide;
}

const clap_plugin_gui& guiOf(const PluginSession& session) {
    const auto* gui = session.extension<clap_plugin_gui>(CLAP_EXT_GUI);
    if (!gui || !complete(*gui)) {
        throw HostError("plug-in has no editor (no clap.gui)");
    }
    return *gui;
}

} // namespace

PluginGui::PluginGui(PluginSession& session) : plugin_(session.clapPlugin()), gui_(&guiOf(session)) {
    if (!gui_->is_api_supported(plugin_, CLAP_WINDOW_API_X11, false)) {
        throw HostError("plug-in's editor does not embed in an X11 window");
    }
    // Throwing here skips the destructor, so destroy is not called for an editor that was never
    // created.
    if (!gui_->create(plugin_, CLAP_WINDOW_API_X11, false)) {
        throw HostError("plug-in failed to create its editor");
    }
}

PluginGui::~PluginGui() {
    hide();
    gui_->destroy(plugin_);
}

bool PluginGui::setScale(double scale) {
    return gui_->set_scale(plugin_, scale);
}

WindowSize PluginGui::size() const {
    WindowSize size;
    if (!gui_->get_size(plugin_, &size.width, &size.height)) {
        throw HostError("plug-in's editor did not tell its size");
    }
    return size;
}

bool PluginGui::canResize() const {
    return gui_->can_resize(plugin_);
}

// Asks which size the plug-in would accept for the wanted one without applying it; setSize does
// that. The plug-in edits a copy, so the caller's value stays as it was.
std::optional<WindowSize> PluginGui::adjust(WindowSize wanted) const {
    if (!gui_->adjust_size(plugin_, &wanted.width, &wanted.height)) {
        return std::nullopt;
    }
    return wanted;
}

bool PluginGui::setSize(WindowSize size) {
    return gui_->set_size(plugin_, size.width, size.height);
}

void PluginGui::attach(unsigned long x11Window) {
    clap_window window{};
    window.api = CLAP_WINDOW_API_X11;
    window.x11 = x11Window;
    if (!gui_->set_parent(plugin_, &window)) {
        throw HostError("plug-in's editor refused the host window");
    }
}

void PluginGui::show() {
    if (!visible_) {
        // Stays false when the plug-in refuses, so show can be tried again and hide makes no
        // unmatched call.
        visible_ = gui_->show(plugin_);
    }
}

void PluginGui::hide() {
    if (visible_) {
        gui_->hide(plugin_);
        visible_ = false;
    }
}

} // namespace zel::host
