#pragma once
#include "pluginterfaces/gui/iplugview.h"

#include <cstdint>
#include <functional>
#include <memory>

namespace zel::vst3 {

// The platform type of the native window a host embeds the editor in (kPlatformTypeX11EmbedWindowID on
// Linux).
const char* nativeViewType();

// The editor's clock as the host's platform provides it to an embedded view: on Linux the run loop the
// plug-in frame offers, elsewhere the system's own timers. One file per platform implements makeEditorClock.
// Main thread only.
class EditorClock {
public:
    virtual ~EditorClock() = default;
    // Calls `tick` about every periodMs on the main thread until stop(); false when the platform has no
    // clock to give (on Linux: a frame without a run loop).
    virtual bool start(uint32_t periodMs) = 0;
    virtual void stop() = 0;
};

// `frame` is the host's frame of the view; it stays valid while the clock lives.
std::unique_ptr<EditorClock> makeEditorClock(Steinberg::IPlugFrame* frame, std::function<void()> tick);

} // namespace zel::vst3
