/*
 * Connects a VST3 host's view calls to the plug-in's editor. Attaching creates the editor inside
 * the host's window and removal destroys it; size calls ask the open editor, or work from the
 * logical size and zoom before there is one. The view holds counted references to the plug-in and
 * the host's frame. A clock calls back into the plug-in, so it is reset before either pointer is
 * given up. After detachFromPlugin the calls that need the plug-in fail instead of reaching it.
 */
#include "vst3/plug_view.h"

#include "plugin/or_failure.h"
#include "vst3/vst3_plugin.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace zel::vst3 {

using namespace Steinberg;

namespace {

int widthOf(const ViewRect& rect) {
    // An inverted rectangle counts as zero wide: left 100 and right 40 give 0, not -60.
    return std::max(rect.right - rect.left, 0);
}

int heightOf(const ViewRect& rect) {
    return std::max(rect.bottom - rect.top, 0);
}

} // namespace

PlugView::PlugView(Vst3Plugin& owner) : plugin(&owner) {
    // Keeps the plug-in object alive while the view points to it; the destructor gives the
    // reference back.
    plugin->addRef();
    plugin->viewOpened(this);
}

PlugView::~PlugView() {
    // The clock's callbacks hold a bare pointer to the plug-in, so it goes before the reference
    // does.
    clock.reset();
    if (plugin != nullptr) {
        // Still true when the host drops the view without calling removed(), so the editor is
        // destroyed here instead.
        if (isAttached)
            plugin->core().destroyEditor();
        plugin->viewClosed(this);
        plugin->release();
    }
    if (frame != nullptr)
        frame->release();
}

void PlugView::detachFromPlugin() {
    clock.reset();
    // Cleared without a release: the destructor then skips viewClosed() and release(), and later
    // calls see a null plug-in.
    plugin = nullptr;
    isAttached = false;
}

// ---- FUnknown.

tresult PLUGIN_API PlugView::queryInterface(const TUID iid, void** object) noexcept {
    if (object == nullptr)
        return kInvalidArgument;
    *object = nullptr;
    if (iid == nullptr)
        return kNoInterface;
    // Both interfaces derive from FUnknown. Answering it through IPlugView each time gives the
    // host one stable identity pointer.
    if (FUnknownPrivate::iidEqual(iid, FUnknown_iid) || FUnknownPrivate::iidEqual(iid, IPlugView_iid))
        *object = static_cast<IPlugView*>(this);
    else if (FUnknownPrivate::iidEqual(iid, IPlugViewContentScaleSupport_iid))
        *object = static_cast<IPlugViewContentScaleSupport*>(this);
    else
        return kNoInterface;
    addRef();
    return kResultOk;
}

uint32 PLUGIN_API PlugView::addRef() noexcept {
    return references.add();
}

uint32 PLUGIN_API PlugView::release() noexcept {
    // The count is kept in a local because the members are gone after the delete.
    const uint32 left = references.drop();
    if (left == 0)
        delete this;
    return left;
}

// ---- IPlugView.

tresult PLUGIN_API PlugView::isPlatformTypeSupported(FIDString type) noexcept {
    return type != nullptr && std::strcmp(type, nativeViewType()) == 0 ? kResultTrue : kResultFalse;
}

tresult PLUGIN_API PlugView::attached(void* parent, FIDString type) noexcept {
    if (parent == nullptr || isPlatformTypeSupported(type) != kResultTrue)
        return kInvalidArgument;
    if (plugin == nullptr || isAttached)
        return kResultFalse;
    Plugin& core = plugin->core();
    if (!orFailure(false, [&] { return core.createEditor(); }))
        return kResultFalse;
    if (!core.attachEditor(reinterpret_cast<uintptr_t>(parent))) {
        // A failed attach takes the new editor down again, so isAttached is set only after both
        // steps have worked and a later attempt starts afresh.
        core.destroyEditor();
        return kResultFalse;
    }
    isAttached = true;
    core.showEditor();
    return kResultOk;
}

tresult PLUGIN_API PlugView::removed() noexcept {
    if (plugin == nullptr || !isAttached)
        return kResultFalse;
    // With the flag down, a second removed() is refused and the destructor does not destroy the
    // editor again.
    isAttached = false;
    plugin->core().destroyEditor();
    return kResultOk;
}

tresult PLUGIN_API PlugView::onWheel(float) noexcept {
    // The editor's own window receives the wheel.
    return kResultFalse;
}

tresult PLUGIN_API PlugView::onKeyDown(char16, int16, int16) noexcept {
    return kResultFalse;
}

tresult PLUGIN_API PlugView::onKeyUp(char16, int16, int16) noexcept {
    return kResultFalse;
}

// Needs a plug-in: callers check the pointer first.
void PlugView::currentSize(int& width, int& height) const {
    const Plugin& core = plugin->core();
    if (const Editor* editor = core.editorWindow()) {
        editor->pixelSize(width, height);
        return;
    }
    // As the editor will open: its logical size times the zoom, rounded.
    const EditorSize size = core.editorSize();
    // Rounded to the nearest pixel: a logical width of 301 at zoom 1.5 is 451.5 and becomes 452.
    width = static_cast<int>(std::lround(size.w * core.zoom));
    height = static_cast<int>(std::lround(size.h * core.zoom));
}

tresult PLUGIN_API PlugView::getSize(ViewRect* size) noexcept {
    if (size == nullptr)
        return kInvalidArgument;
    if (plugin == nullptr)
        return kResultFalse;
    int width = 0;
    int height = 0;
    currentSize(width, height);
    *size = ViewRect(0, 0, width, height);
    return kResultOk;
}

tresult PLUGIN_API PlugView::onSize(ViewRect* newSize) noexcept {
    if (newSize == nullptr)
        return kInvalidArgument;
    if (plugin == nullptr)
        return kResultFalse;
    // With no editor window there is nothing to resize, and the host's call still succeeds.
    if (plugin->core().editorWindow() == nullptr)
        return kResultOk;
    return plugin->core().setEditorPixelSize(widthOf(*newSize), heightOf(*newSize)) ? kResultOk
                                                                                    : kResultFalse;
}

tresult PLUGIN_API PlugView::onFocus(TBool) noexcept {
    return kResultOk;
}

tresult PLUGIN_API PlugView::setFrame(IPlugFrame* newFrame) noexcept {
    if (newFrame == frame)
        return kResultOk;
    // A clock runs on the old frame's run loop: it goes with it.
    clock.reset();
    // The new frame is referenced before the old one is released, and the member changes last.
    if (newFrame != nullptr)
        newFrame->addRef();
    if (frame != nullptr)
        frame->release();
    frame = newFrame;
    // A non-zero period means a clock was asked for and not stopped, so it starts again on the new
    // frame.
    if (clockPeriodMs > 0)
        startClock(clockPeriodMs);
    return kResultOk;
}

tresult PLUGIN_API PlugView::canResize() noexcept {
    return plugin != nullptr && plugin->core().editorResizable() ? kResultTrue : kResultFalse;
}

tresult PLUGIN_API PlugView::checkSizeConstraint(ViewRect* rect) noexcept {
    if (rect == nullptr)
        return kInvalidArgument;
    if (plugin == nullptr)
        return kResultFalse;
    const Plugin& core = plugin->core();
    int width = widthOf(*rect);
    int height = heightOf(*rect);
    // An open editor applies its own limits. Without one, a fixed-size editor gets its current
    // size back, and a resizable one is held to its minimum times the zoom: 400 at zoom 1.25
    // allows no less than 500.
    if (const Editor* editor = core.editorWindow()) {
        editor->constrainSize(width, height);
    } else if (!core.editorResizable()) {
        currentSize(width, height);
    } else {
        const EditorSize least = core.minimumEditorSize();
        width = std::max(width, static_cast<int>(std::lround(least.w * core.zoom)));
        height = std::max(height, static_cast<int>(std::lround(least.h * core.zoom)));
    }
    // The top left corner stays where the host put it; only the far edges move.
    rect->right = rect->left + width;
    rect->bottom = rect->top + height;
    return kResultTrue;
}

tresult PLUGIN_API PlugView::setContentScaleFactor(ScaleFactor) noexcept {
    // Sizes are physical pixels already; the editor follows its zoom, as it does in a CLAP host.
    return kResultFalse;
}

// ---- For the plug-in's host link.

bool PlugView::requestResize(int width, int height) {
    // The flag refuses a second request made while the host is still answering the first.
    if (frame == nullptr || resizing)
        return false;
    ViewRect rect(0, 0, width, height);
    // The host may close the editor while it answers: the view outlives the call.
    addRef();
    resizing = true;
    // The host answers with onSize, inside this call or later.
    const bool agreed = frame->resizeView(this, &rect) == kResultTrue;
    resizing = false;
    release();
    // The result sits in a local, since the release above may have deleted the view.
    return agreed;
}

void PlugView::startClock(uint32_t periodMs) {
    // Stored before anything can fail, so setFrame() can try again later with the same period.
    clockPeriodMs = periodMs;
    if (plugin == nullptr)
        return;
    // The callbacks capture the plug-in rather than the view. That pointer holds because the clock
    // is reset before the view lets go of the plug-in.
    Vst3Plugin* owner = plugin;
    clock = orFailure<std::unique_ptr<EditorClock>>(nullptr, [&] {
        return makeEditorClock(
            frame, owner->context(),
            {[owner] { owner->core().editorTick(); }, [owner] { owner->core().editorEvents(); }});
    });
    const Editor* editor = plugin->core().editorWindow();
    // Without an editor window there is no event source to watch, which -1 stands for. A clock
    // that does not start is discarded, so a non-null clock is one that started.
    if (clock && !clock->start(periodMs, editor != nullptr ? editor->eventSource() : -1))
        clock.reset();
}

void PlugView::stopClock() {
    // Zero also keeps a later setFrame() from starting the clock again.
    clockPeriodMs = 0;
    if (clock)
        clock->stop();
    clock.reset();
}

} // namespace zel::vst3
