#pragma once
#include "pluginterfaces/gui/iplugview.h"
#include "pluginterfaces/gui/iplugviewcontentscalesupport.h"
#include "vst3/reference_count.h"
#include "vst3/view_platform.h"

#include <memory>

namespace zel::vst3 {

class Vst3Plugin;

// The editor as a VST3 host embeds it: an X11 child window on Linux, sizes in physical pixels. The window
// exists from attached() to removed(); the view keeps its plug-in alive as long as the host holds the view.
// Main thread only.
class PlugView final : public Steinberg::IPlugView, public Steinberg::IPlugViewContentScaleSupport {
public:
    explicit PlugView(Vst3Plugin& plugin);

    PlugView(const PlugView&) = delete;
    PlugView& operator=(const PlugView&) = delete;

    // ---- For the plug-in's host link.
    bool requestResize(int width, int height);
    void startClock(uint32_t periodMs);
    void stopClock();
    // The plug-in is going: the view stops reaching it (the host still holds the view).
    void detachFromPlugin();

    Steinberg::tresult PLUGIN_API queryInterface(const Steinberg::TUID iid, void** object) noexcept override;
    Steinberg::uint32 PLUGIN_API addRef() noexcept override;
    Steinberg::uint32 PLUGIN_API release() noexcept override;

    Steinberg::tresult PLUGIN_API isPlatformTypeSupported(Steinberg::FIDString type) noexcept override;
    Steinberg::tresult PLUGIN_API attached(void* parent, Steinberg::FIDString type) noexcept override;
    Steinberg::tresult PLUGIN_API removed() noexcept override;
    Steinberg::tresult PLUGIN_API onWheel(float distance) noexcept override;
    Steinberg::tresult PLUGIN_API onKeyDown(Steinberg::char16 key, Steinberg::int16 keyCode,
                                            Steinberg::int16 modifiers) noexcept override;
    Steinberg::tresult PLUGIN_API onKeyUp(Steinberg::char16 key, Steinberg::int16 keyCode,
                                          Steinberg::int16 modifiers) noexcept override;
    Steinberg::tresult PLUGIN_API getSize(Steinberg::ViewRect* size) noexcept override;
    Steinberg::tresult PLUGIN_API onSize(Steinberg::ViewRect* newSize) noexcept override;
    Steinberg::tresult PLUGIN_API onFocus(Steinberg::TBool state) noexcept override;
    Steinberg::tresult PLUGIN_API setFrame(Steinberg::IPlugFrame* frame) noexcept override;
    Steinberg::tresult PLUGIN_API canResize() noexcept override;
    Steinberg::tresult PLUGIN_API checkSizeConstraint(Steinberg::ViewRect* rect) noexcept override;

    Steinberg::tresult PLUGIN_API setContentScaleFactor(ScaleFactor factor) noexcept override;

private:
    ~PlugView();

    // The editor's size now, or the size it will open at.
    void currentSize(int& width, int& height) const;

    ReferenceCount references;
    Vst3Plugin* plugin;
    Steinberg::IPlugFrame* frame = nullptr;
    std::unique_ptr<EditorClock> clock;
    uint32_t clockPeriodMs = 0;
    bool isAttached = false;
    // Set while the view asks the host to resize, so that a resize asked from inside the answer is refused.
    bool resizing = false;
};

} // namespace zel::vst3
