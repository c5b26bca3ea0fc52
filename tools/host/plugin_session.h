#pragma once
#include "tools/host/host_context.h"
#include "tools/host/presets_extension.h"

#include <clap/ext/audio-ports.h>
#include <clap/ext/params.h>
#include <clap/ext/state.h>
#include <clap/plugin.h>
#include <clap/process.h>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace zel::host {

class Module;
class InputEvents;
class OutputEvents;
class ProcessBuffers;

struct AudioPortInfo {
    clap_id id = CLAP_INVALID_ID;
    std::string name;
    uint32_t flags = 0;
    uint32_t channels = 0;
    std::string type;
    clap_id inPlacePair = CLAP_INVALID_ID;
};

struct PresetInfo {
    std::string name;
    std::string category;
};

struct ParamInfo {
    clap_id id = CLAP_INVALID_ID;
    uint32_t flags = 0;
    std::string name;
    std::string module;
    double minValue = 0.0;
    double maxValue = 0.0;
    double defaultValue = 0.0;
};

// One plug-in instance driven the way a DAW drives it: created from a module's factory with this host's
// callbacks, initialised, activated, processed block by block, and torn down in the proper order. The module
// must outlive the session. Failures throw HostError; the destructor always leaves the plug-in destroyed.
class PluginSession final {
public:
    // An empty id takes the factory's first plug-in.
    PluginSession(const Module& module, std::string_view pluginId = {});
    ~PluginSession();
    PluginSession(const PluginSession&) = delete;
    PluginSession& operator=(const PluginSession&) = delete;

    const clap_plugin_descriptor& descriptor() const { return *descriptor_; }
    HostContext& host() { return host_; }

    // Ports as the plug-in declares them. Without the audio-ports extension a plug-in has no ports.
    bool hasAudioPorts() const { return audioPorts_ != nullptr; }
    std::vector<AudioPortInfo> audioPorts(bool input) const;

    bool hasParams() const { return params_ != nullptr; }
    std::vector<ParamInfo> params() const;
    std::optional<double> paramValue(clap_id id) const;
    std::optional<std::string> valueToText(clap_id id, double value) const;
    std::optional<double> textToValue(clap_id id, std::string_view text) const;
    // Hands parameter events to the plug-in outside processing (params flush on the main thread).
    void flushParams(const InputEvents& in, OutputEvents& out);

    bool hasState() const { return state_ != nullptr; }
    std::string saveState() const;
    void loadState(std::string_view text);

    // The product's presets ("zel.presets/1"). loadPreset throws HostError for an unknown name.
    bool hasPresets() const { return presets_ != nullptr; }
    std::vector<PresetInfo> presets() const;
    void loadPreset(std::string_view name);

    // activate and deactivate belong to the main thread; startProcessing, process and stopProcessing to the
    // thread that plays the audio role (the main thread itself while rendering offline).
    void activate(double sampleRate, uint32_t minFrames, uint32_t maxFrames);
    void deactivate();
    void startProcessing();
    // The same without throwing (nothing allocated), for an audio thread: false when refused or inactive.
    bool tryStartProcessing();
    void stopProcessing();
    bool isActive() const { return active_; }

    // One block: `frames` of the buffers, with the transport and events of that block.
    clap_process_status process(ProcessBuffers& buffers, uint32_t frames, int64_t steadyTime,
                                const clap_event_transport* transport, const InputEvents& in,
                                OutputEvents& out);

    // Runs what the plug-in asked for on the main thread (request_callback).
    void runMainThreadRequests();

    // Any other extension of the plug-in (an editor asks for clap.gui, for example); null when it has none.
    template <typename Extension>
    const Extension* extension(const char* id) const {
        return static_cast<const Extension*>(plugin_->get_extension(plugin_, id));
    }
    const clap_plugin* clapPlugin() const { return plugin_; }

private:
    void destroy();

    HostContext host_;
    const clap_plugin* plugin_ = nullptr;
    const clap_plugin_descriptor* descriptor_ = nullptr;
    const clap_plugin_audio_ports* audioPorts_ = nullptr;
    const clap_plugin_params* params_ = nullptr;
    const clap_plugin_state* state_ = nullptr;
    const zel_plugin_presets* presets_ = nullptr;
    bool active_ = false;
    bool processing_ = false;
};

} // namespace zel::host
