#pragma once
#include "clap/clap_extras.h"
#include "plugin/host_link.h"
#include "plugin/own_clock.h"
#include "plugin/params.h"
#include "plugin/plugin.h"

#include <cstdint>
#include <memory>

namespace zel {

// The CLAP face of one plug-in instance: the clap_plugin record and its callbacks over a core Plugin, and
// the core's link to the CLAP host. Host callbacks arrive on the threads CLAP names for them; the HostLink
// members run on the main thread.
class ClapPlugin final : public HostLink {
public:
    // How a face that does not own its core hands it back when the host destroys the instance.
    using Release = void (*)(Plugin& core);

    // Owns the core; the host's destroy deletes both. The descriptor must outlive the instance.
    ClapPlugin(const clap_host* host, const clap_plugin_descriptor* descriptor, std::unique_ptr<Plugin> core);
    // Over a core owned elsewhere; the host's destroy passes it to release (which may delete this face).
    ClapPlugin(const clap_host* host, const clap_plugin_descriptor* descriptor, Plugin& core,
               Release release);
    ~ClapPlugin() override;

    ClapPlugin(const ClapPlugin&) = delete;
    ClapPlugin& operator=(const ClapPlugin&) = delete;

    const clap_plugin* clapPlugin() const { return &clap; }
    const clap_plugin_descriptor* descriptor() const { return clap.desc; }
    static ClapPlugin* fromClap(const clap_plugin* plugin) noexcept;
    Plugin& plugin() const { return core; }

    // ---- What this host has been told (main thread unless said).
    // The latency last reported to the host; -1 before the first report.
    int32_t reportedLatency() const { return latency; }
    // Set on the audio thread when the product's latency moved while active.
    bool restartRequested() const { return restartAsked; }
    clap_id editorTimer() const { return timerId; }
    // The host and one of its extensions, looked up now; null when the host lacks it.
    const clap_host* clapHost() const { return host; }
    const void* hostExtension(const char* id) const;

    // ---- HostLink.
    void beginEdit(uint32_t id) noexcept override;
    void performEdit(uint32_t id, double value) noexcept override;
    void endEdit(uint32_t id) noexcept override;
    void valuesChanged() noexcept override;
    void textsChanged() noexcept override;
    void latencyChanged() noexcept override;
    void markDirty() noexcept override;
    bool requestResize(int width, int height) noexcept override;
    std::vector<ui::MenuItem> parameterMenuEntries(uint32_t id) override;
    void startEditorClock(uint32_t periodMs) noexcept override;
    void stopEditorClock() noexcept override;

private:
    clap_plugin clap{};
    const clap_host* host = nullptr;
    std::unique_ptr<Plugin> owned;
    Plugin& core;
    Release release = nullptr;
    EditRing edits;
    clap_id timerId = CLAP_INVALID_ID;
    // Ticks the editor when the host offers no timer (Windows only).
    std::unique_ptr<OwnClock> ownClock;
    int32_t latency = -1;
    bool restartAsked = false;
    bool processing = false;

    // Host functions, looked up at each use and skipped when the host lacks them.
    void requestFlush() const;
    void rescanParams(uint32_t flags) const;
    void queueEdit(uint8_t kind, uint32_t id, double value);
    void reportEdits(const clap_output_events* out);
    void applyParamEvent(const clap_event_header* event);
    void reportLatency();

    // ---- Process glue (audio thread).
    clap_process_status processGlue(const clap_process* process);
    void collectNotes(const clap_input_events* in, uint32_t frames);
    void passThrough(const clap_process* process) const;
    void checkLatency();

    // ---- State streams.
    static bool stateSave(const clap_plugin* plugin, const clap_ostream* stream) noexcept;
    static bool stateLoad(const clap_plugin* plugin, const clap_istream* stream) noexcept;

    // ---- CLAP callbacks.
    static bool clapInit(const clap_plugin* plugin) noexcept;
    static void clapDestroy(const clap_plugin* plugin) noexcept;
    static bool clapActivate(const clap_plugin* plugin, double sampleRate, uint32_t minFrames,
                             uint32_t maxFrames) noexcept;
    static void clapDeactivate(const clap_plugin* plugin) noexcept;
    static bool clapStartProcessing(const clap_plugin* plugin) noexcept;
    static void clapStopProcessing(const clap_plugin* plugin) noexcept;
    static void clapReset(const clap_plugin* plugin) noexcept;
    static clap_process_status clapProcess(const clap_plugin* plugin, const clap_process* process) noexcept;
    static const void* clapGetExtension(const clap_plugin* plugin, const char* id) noexcept;
    static void clapOnMainThread(const clap_plugin* plugin) noexcept;

    static uint32_t audioPortsCount(const clap_plugin* plugin, bool isInput) noexcept;
    static bool audioPortsGet(const clap_plugin* plugin, uint32_t index, bool isInput,
                              clap_audio_port_info* info) noexcept;
    static uint32_t notePortsCount(const clap_plugin* plugin, bool isInput) noexcept;
    static bool notePortsGet(const clap_plugin* plugin, uint32_t index, bool isInput,
                             clap_note_port_info* info) noexcept;
    static uint32_t latencyGet(const clap_plugin* plugin) noexcept;
    static uint32_t tailGet(const clap_plugin* plugin) noexcept;
    static bool renderHasHardRealtimeRequirement(const clap_plugin* plugin) noexcept;
    static bool renderSet(const clap_plugin* plugin, clap_plugin_render_mode mode) noexcept;

    static uint32_t paramsCount(const clap_plugin* plugin) noexcept;
    static bool paramsGetInfo(const clap_plugin* plugin, uint32_t index, clap_param_info* info) noexcept;
    static bool paramsGetValue(const clap_plugin* plugin, clap_id id, double* out) noexcept;
    static bool paramsValueToText(const clap_plugin* plugin, clap_id id, double value, char* buffer,
                                  uint32_t capacity) noexcept;
    static bool paramsTextToValue(const clap_plugin* plugin, clap_id id, const char* text,
                                  double* out) noexcept;
    static void paramsFlush(const clap_plugin* plugin, const clap_input_events* in,
                            const clap_output_events* out) noexcept;

    static bool guiIsApiSupported(const clap_plugin* plugin, const char* api, bool isFloating) noexcept;
    static bool guiGetPreferredApi(const clap_plugin* plugin, const char** api, bool* isFloating) noexcept;
    static bool guiCreate(const clap_plugin* plugin, const char* api, bool isFloating) noexcept;
    static void guiDestroy(const clap_plugin* plugin) noexcept;
    static bool guiSetScale(const clap_plugin* plugin, double scale) noexcept;
    static bool guiGetSize(const clap_plugin* plugin, uint32_t* width, uint32_t* height) noexcept;
    static bool guiCanResize(const clap_plugin* plugin) noexcept;
    static bool guiGetResizeHints(const clap_plugin* plugin, clap_gui_resize_hints* hints) noexcept;
    static bool guiAdjustSize(const clap_plugin* plugin, uint32_t* width, uint32_t* height) noexcept;
    static bool guiSetSize(const clap_plugin* plugin, uint32_t width, uint32_t height) noexcept;
    static bool guiSetParent(const clap_plugin* plugin, const clap_window* window) noexcept;
    static bool guiSetTransient(const clap_plugin* plugin, const clap_window* window) noexcept;
    static void guiSuggestTitle(const clap_plugin* plugin, const char* title) noexcept;
    static bool guiShow(const clap_plugin* plugin) noexcept;
    static bool guiHide(const clap_plugin* plugin) noexcept;
    static void timerOnTimer(const clap_plugin* plugin, clap_id timerId) noexcept;

    void setUpRecord(const clap_plugin_descriptor* descriptor);
};

} // namespace zel
