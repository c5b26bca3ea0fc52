// On Linux the host owns the event loop: the editor's clock is a timer of the run loop the plug-in frame
// offers, and the same loop watches the editor's X connection.
#include "vst3/reference_count.h"
#include "vst3/view_platform.h"

#include <utility>

namespace zel::vst3 {

using namespace Steinberg;

namespace {

void callSafely(const std::function<void()>& call) {
    if (!call)
        return;
    try {
        call();
    } catch (...) {
        // One lost frame of the editor, or input taken a tick later; the next call catches up.
    }
}

// The object the run loop calls. The host may keep it past unregistering, so it is counted, and its calls
// are cut off when the clock stops.
class LoopHandler final : public Linux::ITimerHandler, public Linux::IEventHandler {
public:
    explicit LoopHandler(EditorCallbacks calls) : callbacks(std::move(calls)) {}

    void silence() { callbacks = {}; }

    void PLUGIN_API onTimer() noexcept override { callSafely(callbacks.tick); }
    void PLUGIN_API onFDIsSet(Linux::FileDescriptor) noexcept override { callSafely(callbacks.events); }

    tresult PLUGIN_API queryInterface(const TUID iid, void** object) noexcept override {
        if (object == nullptr)
            return kInvalidArgument;
        *object = nullptr;
        if (iid == nullptr || !(FUnknownPrivate::iidEqual(iid, FUnknown_iid) ||
                                FUnknownPrivate::iidEqual(iid, Linux::ITimerHandler_iid)))
            return kNoInterface;
        addRef();
        *object = static_cast<Linux::ITimerHandler*>(this);
        return kResultOk;
    }
    uint32 PLUGIN_API addRef() noexcept override { return references.add(); }
    uint32 PLUGIN_API release() noexcept override {
        const uint32 left = references.drop();
        if (left == 0)
            delete this;
        return left;
    }

private:
    ~LoopHandler() = default;

    EditorCallbacks callbacks;
    ReferenceCount references;
};

class RunLoopClock final : public EditorClock {
public:
    RunLoopClock(IPlugFrame* frame, FUnknown* context, EditorCallbacks callbacks)
        : handler(new LoopHandler(std::move(callbacks))) {
        // The format puts the run loop on the frame; a few hosts offer it on their application object.
        runLoop = runLoopOf(frame);
        if (runLoop == nullptr)
            runLoop = runLoopOf(context);
    }

    ~RunLoopClock() override {
        stop();
        if (runLoop != nullptr)
            runLoop->release();
        handler->silence();
        handler->release();
    }

    bool start(uint32_t periodMs, int eventSource) override {
        stop();
        if (runLoop == nullptr)
            return false;
        timing = runLoop->registerTimer(handler, periodMs) == kResultOk;
        // Without the watch the timer alone takes the input, a tick late.
        if (timing && eventSource >= 0)
            watching = runLoop->registerEventHandler(handler, eventSource) == kResultOk;
        return timing;
    }

    void stop() override {
        if (watching)
            runLoop->unregisterEventHandler(handler);
        if (timing)
            runLoop->unregisterTimer(handler);
        watching = false;
        timing = false;
    }

private:
    static Linux::IRunLoop* runLoopOf(FUnknown* object) {
        void* loop = nullptr;
        if (object == nullptr || object->queryInterface(Linux::IRunLoop_iid, &loop) != kResultOk)
            return nullptr;
        return static_cast<Linux::IRunLoop*>(loop);
    }

    LoopHandler* handler;
    Linux::IRunLoop* runLoop = nullptr;
    bool timing = false;
    bool watching = false;
};

} // namespace

const char* nativeViewType() {
    return kPlatformTypeX11EmbedWindowID;
}

std::unique_ptr<EditorClock> makeEditorClock(IPlugFrame* frame, FUnknown* context,
                                             EditorCallbacks callbacks) {
    return std::make_unique<RunLoopClock>(frame, context, std::move(callbacks));
}

} // namespace zel::vst3
