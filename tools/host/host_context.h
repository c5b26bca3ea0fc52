#pragma once
#include <clap/ext/gui.h>
#include <clap/ext/latency.h>
#include <clap/ext/params.h>
#include <clap/ext/state.h>
#include <clap/ext/thread-check.h>
#include <clap/ext/timer-support.h>
#include <clap/host.h>

#include <atomic>
#include <cstdint>
#include <thread>
#include <vector>

namespace zel::host {

// What the plug-in asked of the host since the requests were last taken. The flags may be set from any
// thread.
struct HostRequests {
    std::atomic<bool> restart{false};
    std::atomic<bool> process{false};
    std::atomic<bool> callback{false};
    std::atomic<bool> paramsFlush{false};
    std::atomic<uint32_t> paramsRescan{0};
    std::atomic<bool> latencyChanged{false};
    std::atomic<bool> stateDirty{false};
    std::atomic<bool> guiClosed{false};
    // Editor requests (clap.gui is thread-safe here); the editor's loop serves them on the main thread.
    std::atomic<bool> editorOpen{false};
    std::atomic<uint64_t> guiResize{0}; // width << 32 | height, 0 when none is pending
    std::atomic<bool> guiShow{false};
    std::atomic<bool> guiHide{false};
};

// While one lives, the calling thread plays the audio role: thread-check calls made on it answer "audio
// thread". Offline rendering wraps each process call in one on the main thread; live play holds one for the
// life of its audio thread.
class AudioRoleScope final {
public:
    AudioRoleScope();
    ~AudioRoleScope();
    AudioRoleScope(const AudioRoleScope&) = delete;
    AudioRoleScope& operator=(const AudioRoleScope&) = delete;

private:
    bool previous_;
};

struct HostTimer {
    clap_id id = CLAP_INVALID_ID;
    uint32_t periodMs = 0;
};

// The host side of one plug-in instance: the clap_host record handed to create_plugin and the host extensions
// it answers. The plug-in keeps the record's address, so a HostContext never moves.
class HostContext final {
public:
    HostContext();
    HostContext(const HostContext&) = delete;
    HostContext& operator=(const HostContext&) = delete;

    const clap_host* clapHost() const { return &host_; }
    HostRequests& requests() { return requests_; }
    const std::vector<HostTimer>& timers() const { return timers_; }

    std::thread::id mainThread() const { return mainThread_; }

private:
    static HostContext& from(const clap_host* host) noexcept;

    static const void* getExtension(const clap_host* host, const char* id) noexcept;
    static void requestRestart(const clap_host* host) noexcept;
    static void requestProcess(const clap_host* host) noexcept;
    static void requestCallback(const clap_host* host) noexcept;

    static void paramsRescan(const clap_host* host, clap_param_rescan_flags flags) noexcept;
    static void paramsClear(const clap_host* host, clap_id id, clap_param_clear_flags flags) noexcept;
    static void paramsRequestFlush(const clap_host* host) noexcept;
    static void latencyChanged(const clap_host* host) noexcept;
    static void stateMarkDirty(const clap_host* host) noexcept;
    static bool registerTimer(const clap_host* host, uint32_t periodMs, clap_id* id) noexcept;
    static bool unregisterTimer(const clap_host* host, clap_id id) noexcept;
    static void guiResizeHintsChanged(const clap_host* host) noexcept;
    static bool guiRequestResize(const clap_host* host, uint32_t width, uint32_t height) noexcept;
    static bool guiRequestShow(const clap_host* host) noexcept;
    static bool guiRequestHide(const clap_host* host) noexcept;
    static void guiClosed(const clap_host* host, bool wasDestroyed) noexcept;
    static bool isMainThread(const clap_host* host) noexcept;
    static bool isAudioThread(const clap_host* host) noexcept;

    static const clap_host_params kParams;
    static const clap_host_latency kLatency;
    static const clap_host_state kState;
    static const clap_host_timer_support kTimerSupport;
    static const clap_host_gui kGui;
    static const clap_host_thread_check kThreadCheck;

    clap_host host_{};
    HostRequests requests_;
    std::vector<HostTimer> timers_;
    clap_id nextTimerId_ = 1;
    std::thread::id mainThread_;
};

} // namespace zel::host
