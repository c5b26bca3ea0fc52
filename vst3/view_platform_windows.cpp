// On Windows the view gets a window handle and nothing else: the editor's clock is a timer of the module's
// own in the thread's message queue, which the host's message loop dispatches.
#include "vst3/view_platform.h"

#include "plugin/own_clock.h"

#include <utility>

namespace zel::vst3 {

using namespace Steinberg;

namespace {

class MessageQueueClock final : public EditorClock {
public:
    explicit MessageQueueClock(std::function<void()> onTick) : tick(std::move(onTick)) {}

    // The window system's events reach the editor through the message loop, so there is no source to watch.
    bool start(uint32_t periodMs, int /*eventSource*/) override {
        stop();
        clock = startOwnClock(periodMs, &MessageQueueClock::fire, this);
        return clock != nullptr;
    }

    void stop() override { clock.reset(); }

private:
    static void fire(void* self) {
        try {
            static_cast<MessageQueueClock*>(self)->tick();
        } catch (...) {
            // One lost frame of the editor; the next tick draws again.
        }
    }

    std::function<void()> tick;
    std::unique_ptr<OwnClock> clock;
};

} // namespace

const char* nativeViewType() {
    return kPlatformTypeHWND;
}

std::unique_ptr<EditorClock> makeEditorClock(IPlugFrame*, FUnknown*, EditorCallbacks callbacks) {
    return std::make_unique<MessageQueueClock>(std::move(callbacks.tick));
}

} // namespace zel::vst3
