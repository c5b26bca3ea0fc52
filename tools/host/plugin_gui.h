#pragma once
#include "tools/host/plugin_session.h"
#include "tools/host/x11_window.h"

#include <clap/ext/gui.h>

#include <optional>

namespace zel::host {

// A plug-in's embedded X11 editor ("clap.gui"), created in the constructor and hidden and destroyed in the
// destructor. Main thread only.
class PluginGui final {
public:
    // Throws HostError when the plug-in has no clap.gui, does not embed in X11 or fails to create it.
    explicit PluginGui(PluginSession& session);
    ~PluginGui();
    PluginGui(const PluginGui&) = delete;
    PluginGui& operator=(const PluginGui&) = delete;

    bool setScale(double scale);
    // The editor's size in pixels; throws HostError when the plug-in cannot tell it.
    WindowSize size() const;
    bool canResize() const;
    // The nearest size the editor takes, or nothing when it refuses to say.
    std::optional<WindowSize> adjust(WindowSize wanted) const;
    bool setSize(WindowSize size);
    // Throws HostError when the plug-in refuses the window.
    void attach(unsigned long x11Window);
    void show();
    void hide();

private:
    const clap_plugin* plugin_;
    const clap_plugin_gui* gui_;
    bool visible_ = false;
};

} // namespace zel::host
