/*
 * Gives the plug-in its view of the host: a clap_host struct and the extension tables, whose
 * static callbacks find their object through host_data. Most callbacks just record a request in
 * requests_ and return, leaving the work to whoever reads it, so the host does not call back into
 * the plug-in from inside the plug-in's own call. The thread checks combine the thread that built
 * the context with a per-thread audio mark set by AudioRoleScope.
 */
#include "tools/host/host_context.h"

#include "tools/host/version.h"

#include <algorithm>
#include <cstring>
#include <new>

namespace zel::host {

namespace {

// Each thread has its own mark, so taking the audio role on one does not change the answers given
// on another.
thread_local bool tAudioRole = false;

} // namespace

// The old mark is saved before it is overwritten, so scopes can nest: leaving an inner one
// restores true, not false. A scope must end on the thread that began it, since the mark belongs
// to that thread.
AudioRoleScope::AudioRoleScope() : previous_(tAudioRole) {
    tAudioRole = true;
}

AudioRoleScope::~AudioRoleScope() {
    tAudioRole = previous_;
}

// These tables are filled by position, so the functions must stay in the order of the CLAP
// struct's fields. They are shared by all contexts, which is why the callbacks that need an object
// look it up from the host pointer.
const clap_host_params HostContext::kParams{&HostContext::paramsRescan, &HostContext::paramsClear,
                                            &HostContext::paramsRequestFlush};
const clap_host_latency HostContext::kLatency{&HostContext::latencyChanged};
const clap_host_state HostContext::kState{&HostContext::stateMarkDirty};
const clap_host_timer_support HostContext::kTimerSupport{&HostContext::registerTimer,
                                                         &HostContext::unregisterTimer};
const clap_host_gui HostContext::kGui{&HostContext::guiResizeHintsChanged, &HostContext::guiRequestResize,
                                      &HostContext::guiRequestShow, &HostContext::guiRequestHide,
                                      &HostContext::guiClosed};
const clap_host_thread_check HostContext::kThreadCheck{&HostContext::isMainThread,
                                                       &HostContext::isAudioThread};

// Whichever thread constructs the context counts as the main thread from then on.
HostContext::HostContext() : mainThread_(std::this_thread::get_id()) {
    host_.clap_version = CLAP_VERSION;
    // from() casts this pointer back, so the context must not move or die while a plug-in holds
    // the host struct.
    host_.host_data = this;
    host_.name = "zel-host";
    host_.vendor = "Vemko";
    host_.url = "";
    host_.version = hostVersion();
    host_.get_extension = &HostContext::getExtension;
    host_.request_restart = &HostContext::requestRestart;
    host_.request_process = &HostContext::requestProcess;
    host_.request_callback = &HostContext::requestCallback;
}

HostContext& HostContext::from(const clap_host* host) noexcept {
    return *static_cast<HostContext*>(host->host_data);
}

const void* HostContext::getExtension(const clap_host*, const char* id) noexcept {
    if (!id) {
        return nullptr;
    }
    // Ids are compared by content because the plug-in's module has its own copies of these
    // strings, at other addresses.
    if (std::strcmp(id, CLAP_EXT_PARAMS) == 0) {
        return &kParams;
    }
    if (std::strcmp(id, CLAP_EXT_LATENCY) == 0) {
        return &kLatency;
    }
    if (std::strcmp(id, CLAP_EXT_STATE) == 0) {
        return &kState;
    }
    if (std::strcmp(id, CLAP_EXT_TIMER_SUPPORT) == 0) {
        return &kTimerSupport;
    }
    if (std::strcmp(id, CLAP_EXT_GUI) == 0) {
        return &kGui;
    }
    if (std::strcmp(id, CLAP_EXT_THREAD_CHECK) == 0) {
        return &kThreadCheck;
    }
    // Null is CLAP's answer for an extension the host does not offer.
    return nullptr;
}

// A request is a flag, not a count: several made before it is read merge into one.
void HostContext::requestRestart(const clap_host* host) noexcept {
    from(host).requests_.restart.store(true);
}

void HostContext::requestProcess(const clap_host* host) noexcept {
    from(host).requests_.process.store(true);
}

void HostContext::requestCallback(const clap_host* host) noexcept {
    from(host).requests_.callback.store(true);
}

void HostContext::paramsRescan(const clap_host* host, clap_param_rescan_flags flags) noexcept {
    // Flags from separate calls accumulate: 1 followed by 4 leaves 5, where a plain store would
    // lose the 1.
    from(host).requests_.paramsRescan.fetch_or(flags);
}

void HostContext::paramsClear(const clap_host*, clap_id, clap_param_clear_flags) noexcept {
    // The host keeps no automation or modulation that could be cleared.
}

void HostContext::paramsRequestFlush(const clap_host* host) noexcept {
    from(host).requests_.paramsFlush.store(true);
}

void HostContext::latencyChanged(const clap_host* host) noexcept {
    from(host).requests_.latencyChanged.store(true);
}

void HostContext::stateMarkDirty(const clap_host* host) noexcept {
    from(host).requests_.stateDirty.store(true);
}

bool HostContext::registerTimer(const clap_host* host, uint32_t periodMs, clap_id* id) noexcept {
    if (!id) {
        return false;
    }
    HostContext& context = from(host);
    try {
        // The timer is stored before its id is handed out, so a failed allocation uses up no id
        // and leaves `*id` untouched. The exception must be caught here, since one leaving a
        // noexcept function ends the program.
        context.timers_.push_back({context.nextTimerId_, periodMs});
    } catch (const std::bad_alloc&) {
        return false;
    }
    *id = context.nextTimerId_++;
    return true;
}

bool HostContext::unregisterTimer(const clap_host* host, clap_id id) noexcept {
    auto& timers = from(host).timers_;
    // An id that is not in the list removes nothing and gives false.
    const auto removed = std::erase_if(timers, [id](const HostTimer& timer) { return timer.id == id; });
    return removed > 0;
}

void HostContext::guiResizeHintsChanged(const clap_host*) noexcept {}

// The editor loop resizes its window on its next turn rather than inside the plug-in's call.
bool HostContext::guiRequestResize(const clap_host* host, uint32_t width, uint32_t height) noexcept {
    HostRequests& requests = from(host).requests_;
    // Rejecting zero sides also means that the packed value stored below is never 0.
    if (!requests.editorOpen.load() || width == 0 || height == 0) {
        return false;
    }
    // Width takes the upper 32 bits and height the lower: 800 by 600 is stored as 800 * 2^32 +
    // 600. A single store keeps the two from being read as a mixed pair, and a later request
    // replaces an earlier one. The cast comes first because a 32-bit value cannot be shifted by
    // 32.
    requests.guiResize.store(static_cast<uint64_t>(width) << 32 | height);
    return true;
}

bool HostContext::guiRequestShow(const clap_host* host) noexcept {
    HostRequests& requests = from(host).requests_;
    if (!requests.editorOpen.load()) {
        return false;
    }
    requests.guiShow.store(true);
    return true;
}

bool HostContext::guiRequestHide(const clap_host* host) noexcept {
    HostRequests& requests = from(host).requests_;
    if (!requests.editorOpen.load()) {
        return false;
    }
    requests.guiHide.store(true);
    return true;
}

void HostContext::guiClosed(const clap_host* host, bool) noexcept {
    from(host).requests_.guiClosed.store(true);
}

bool HostContext::isMainThread(const clap_host* host) noexcept {
    // The main thread stops counting as main while it holds the audio role, so one thread can play
    // both parts in turn without answering true to both checks. A third thread without the role
    // gets false from both.
    return std::this_thread::get_id() == from(host).mainThread_ && !tAudioRole;
}

bool HostContext::isAudioThread(const clap_host*) noexcept {
    return tAudioRole;
}

} // namespace zel::host
