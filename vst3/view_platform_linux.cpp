// On Linux the host owns the event loop: the editor's clock is a timer of the run loop the plug-in frame
// offers.
#include "vst3/view_platform.h"

#include <atomic>
#include <utility>

namespace zel::vst3 {

using namespace Steinberg;

namespace {

// The object the run loop calls. The host may keep it past unregistering, so it is counted, and its tick
// is cut off when the clock stops.
class TimerHandler final : public Linux::ITimerHandler {
public:
    explicit TimerHandler(std::function<void()> onTick) : tick(std::move(onTick)) {}

    void silence() { tick = nullptr; }

    void PLUGIN_API onTimer() noexcept override {
        if (!tick)
            return;
        try {
            tick();
        } catch (...) {
            // One lost frame of the editor; the next tick draws again.
        }
    }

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
    uint32 PLUGIN_API addRef() noexcept override { return references.fetch_add(1) + 1; }
    uint32 PLUGIN_API release() noexcept override {
        const uint32 left = references.fetch_sub(1) - 1;
        if (left == 0)
            delete this;
        return left;
    }

private:
    ~TimerHandler() = default;

    std::function<void()> tick;
    std::atomic<uint32> references{1};
};

class RunLoopClock final : public EditorClock {
public:
    RunLoopClock(IPlugFrame* frame, std::function<void()> tick) : handler(new TimerHandler(std::move(tick))) {
        void* loop = nullptr;
        if (frame != nullptr && frame->queryInterface(Linux::IRunLoop_iid, &loop) == kResultOk)
            runLoop = static_cast<Linux::IRunLoop*>(loop);
    }

    ~RunLoopClock() override {
        stop();
        if (runLoop != nullptr)
            runLoop->release();
        handler->silence();
        handler->release();
    }

    bool start(uint32_t periodMs) override {
        stop();
        if (runLoop == nullptr)
            return false;
        registered = runLoop->registerTimer(handler, periodMs) == kResultOk;
        return registered;
    }

    void stop() override {
        if (!registered)
            return;
        registered = false;
        runLoop->unregisterTimer(handler);
    }

private:
    TimerHandler* handler;
    Linux::IRunLoop* runLoop = nullptr;
    bool registered = false;
};

} // namespace

const char* nativeViewType() {
    return kPlatformTypeX11EmbedWindowID;
}

std::unique_ptr<EditorClock> makeEditorClock(IPlugFrame* frame, std::function<void()> tick) {
    return std::make_unique<RunLoopClock>(frame, std::move(tick));
}

} // namespace zel::vst3
