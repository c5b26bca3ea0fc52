/*
 * Runs one CLAP plug-in instance from creation to destruction. The constructor finds a descriptor,
 * creates and initialises the instance, then looks up the optional extensions that the query,
 * state and preset methods depend on. Audio work moves through two flags: activate sets active_,
 * starting sets processing_ only while active, and the teardown steps undo them in reverse. State
 * and events pass through C records that point at objects owned by this side for the length of a
 * call. Request flags in host_ are cleared here once the matching plug-in call is made.
 */
#include "tools/host/plugin_session.h"

#include "tools/host/event_lists.h"
#include "tools/host/host_error.h"
#include "tools/host/module_loader.h"
#include "tools/host/numbers.h"
#include "tools/host/process_buffers.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <exception>

namespace zel::host {

namespace {

// Plug-in records come from outside; a missing callback is a broken plug-in, not a crash.
bool hasLifecycle(const clap_plugin& plugin) {
    // CLAP's reset callback is not demanded here because the session never calls it; each of the
    // others is called without a further null check.
    return plugin.init && plugin.destroy && plugin.activate && plugin.deactivate && plugin.start_processing &&
           plugin.stop_processing && plugin.process && plugin.get_extension && plugin.on_main_thread;
}

// Room for a preset's name or category; the plug-in cuts longer ones.
constexpr size_t kPresetTextCapacity = 256;

// Stops at the first NUL or at capacity, whichever comes first, so a text the plug-in left
// unterminated is never read past its array.
std::string boundedText(const char* text, size_t capacity) {
    return std::string(text, strnlen(text, capacity));
}

// Entries that are null or carry no id are skipped even when the id is empty, so an empty id
// yields the first usable entry, not necessarily index 0. Null means no match.
const clap_plugin_descriptor* findDescriptor(const clap_plugin_factory& factory, std::string_view id) {
    const uint32_t count = factory.get_plugin_count(&factory);
    for (uint32_t i = 0; i < count; ++i) {
        const clap_plugin_descriptor* descriptor = factory.get_plugin_descriptor(&factory, i);
        if (descriptor && descriptor->id && (id.empty() || id == descriptor->id)) {
            return descriptor;
        }
    }
    return nullptr;
}

// Source for clap.state loading, reached through the stream's ctx. It borrows the text, which must
// stay alive during the load. position never exceeds text.size(), so the subtraction in read
// cannot wrap. A 10-byte state read in chunks of 8 gives 8, then 2, then 0, which CLAP defines as
// the end of the stream.
struct ReadStream {
    std::string_view text;
    size_t position = 0;

    static int64_t read(const clap_istream* stream, void* buffer, uint64_t size) noexcept {
        auto& self = *static_cast<ReadStream*>(stream->ctx);
        const size_t count = std::min<uint64_t>(size, self.text.size() - self.position);
        std::memcpy(buffer, self.text.data() + self.position, count);
        self.position += count;
        return static_cast<int64_t>(count);
    }
};

// Sink for clap.state saving; each successful write takes the whole chunk. An exception must not
// escape into the plug-in's C call, so an allocation failure becomes -1. The failed flag stays
// set, which lets saveState notice the loss even when the plug-in ignores that result and reports
// success.
struct WriteStream {
    std::string text;
    bool failed = false;

    static int64_t write(const clap_ostream* stream, const void* buffer, uint64_t size) noexcept {
        auto& self = *static_cast<WriteStream*>(stream->ctx);
        try {
            self.text.append(static_cast<const char*>(buffer), size);
        } catch (const std::exception&) {
            self.failed = true;
            return -1;
        }
        return static_cast<int64_t>(size);
    }
};

} // namespace

// A constructor that throws never gets its destructor run, so each failure after create_plugin has
// to release the instance before throwing.
PluginSession::PluginSession(const Module& module, std::string_view pluginId) {
    const clap_plugin_factory& factory = module.factory();
    descriptor_ = findDescriptor(factory, pluginId);
    if (!descriptor_) {
        throw HostError(pluginId.empty()
                            ? module.path() + " holds no plug-in"
                            : module.path() + " holds no plug-in with id " + std::string(pluginId));
    }
    plugin_ = factory.create_plugin(&factory, host_.clapHost(), descriptor_->id);
    if (!plugin_) {
        throw HostError(std::string("the module could not create plug-in ") + descriptor_->id);
    }
    // The callbacks are checked before the first one is used. An incomplete record is destroyed
    // directly if it can be, and plugin_ goes back to null.
    if (!hasLifecycle(*plugin_)) {
        if (plugin_->destroy) {
            plugin_->destroy(plugin_);
        }
        plugin_ = nullptr;
        throw HostError(std::string("plug-in ") + descriptor_->id + " lacks required callbacks");
    }
    if (!plugin_->init(plugin_)) {
        // Neither flag is set yet, so this reaches the plug-in's destroy callback without any stop
        // or deactivate call.
        destroy();
        throw HostError(std::string("plug-in ") + descriptor_->id + " failed to initialise");
    }
    // From here on the instance's own descriptor, when it has one, replaces the factory's entry.
    if (plugin_->desc) {
        descriptor_ = plugin_->desc;
    }
    // Extensions are requested only after init has succeeded, as CLAP requires. A record with a
    // missing callback is treated as an absent extension, so the methods below need to test only
    // the pointer before calling through it.
    audioPorts_ = extension<clap_plugin_audio_ports>(CLAP_EXT_AUDIO_PORTS);
    if (audioPorts_ && (!audioPorts_->count || !audioPorts_->get)) {
        audioPorts_ = nullptr;
    }
    params_ = extension<clap_plugin_params>(CLAP_EXT_PARAMS);
    if (params_ && (!params_->count || !params_->get_info || !params_->get_value || !params_->value_to_text ||
                    !params_->text_to_value || !params_->flush)) {
        params_ = nullptr;
    }
    state_ = extension<clap_plugin_state>(CLAP_EXT_STATE);
    if (state_ && (!state_->save || !state_->load)) {
        state_ = nullptr;
    }
    presets_ = extension<zel_plugin_presets>(kPresetsExtension);
    if (presets_ && (!presets_->count || !presets_->get || !presets_->load)) {
        presets_ = nullptr;
    }
}

PluginSession::~PluginSession() {
    destroy();
}

// CLAP wants processing stopped and the plug-in deactivated before it is destroyed. Both steps
// return at once when their flag is clear, and the null plugin_ left at the end turns a repeated
// call into a no-op.
void PluginSession::destroy() {
    if (!plugin_) {
        return;
    }
    stopProcessing();
    deactivate();
    plugin_->destroy(plugin_);
    plugin_ = nullptr;
}

std::vector<AudioPortInfo> PluginSession::audioPorts(bool input) const {
    std::vector<AudioPortInfo> ports;
    if (!audioPorts_) {
        return ports;
    }
    const uint32_t count = audioPorts_->count(plugin_, input);
    for (uint32_t i = 0; i < count; ++i) {
        clap_audio_port_info info{};
        // CLAP_INVALID_ID is set beforehand because a zeroed field would read as the valid id 0 if
        // the plug-in left it untouched.
        info.id = CLAP_INVALID_ID;
        info.in_place_pair = CLAP_INVALID_ID;
        // One undescribed port fails the whole query instead of being skipped, so a position in
        // the result is always the plug-in's own port index.
        if (!audioPorts_->get(plugin_, i, input, &info)) {
            throw HostError("plug-in did not describe its audio " +
                            std::string(input ? "input " : "output ") + formatInteger(i));
        }
        // port_type may be null in CLAP, and a std::string cannot be built from null, hence the
        // empty text.
        ports.push_back({info.id, boundedText(info.name, sizeof(info.name)), info.flags, info.channel_count,
                         info.port_type ? info.port_type : "", info.in_place_pair});
    }
    return ports;
}

std::vector<ParamInfo> PluginSession::params() const {
    std::vector<ParamInfo> result;
    if (!params_) {
        return result;
    }
    const uint32_t count = params_->count(plugin_);
    for (uint32_t i = 0; i < count; ++i) {
        clap_param_info info{};
        if (!params_->get_info(plugin_, i, &info)) {
            throw HostError("plug-in did not describe its parameter " + formatInteger(i));
        }
        result.push_back({info.id, info.flags, boundedText(info.name, sizeof(info.name)),
                          boundedText(info.module, sizeof(info.module)), info.min_value, info.max_value,
                          info.default_value});
    }
    return result;
}

// Nothing is returned both when there is no usable params extension and when the plug-in rejects
// the id.
std::optional<double> PluginSession::paramValue(clap_id id) const {
    double value = 0.0;
    if (!params_ || !params_->get_value(plugin_, id, &value)) {
        return std::nullopt;
    }
    return value;
}

std::optional<std::string> PluginSession::valueToText(clap_id id, double value) const {
    std::array<char, 256> text{};
    if (!params_ || !params_->value_to_text(plugin_, id, value, text.data(), text.size())) {
        return std::nullopt;
    }
    return boundedText(text.data(), text.size());
}

std::optional<double> PluginSession::textToValue(clap_id id, std::string_view text) const {
    // A string_view need not end in NUL, but the C callback expects a terminated text, so a copy
    // is made.
    const std::string terminated(text);
    double value = 0.0;
    if (!params_ || !params_->text_to_value(plugin_, id, terminated.c_str(), &value)) {
        return std::nullopt;
    }
    return value;
}

// Output events the plug-in produces during the flush land in `out`. The pending flush request is
// cleared afterwards, since this call has answered it.
void PluginSession::flushParams(const InputEvents& in, OutputEvents& out) {
    if (!params_) {
        throw HostError("plug-in has no parameters");
    }
    params_->flush(plugin_, in.clapEvents(), out.clapEvents());
    host_.requests().paramsFlush.store(false);
}

std::string PluginSession::saveState() const {
    if (!state_) {
        throw HostError("plug-in cannot save a state (no clap.state)");
    }
    WriteStream sink;
    const clap_ostream stream{&sink, &WriteStream::write};
    // Both results count: the plug-in's own verdict and the sink's record of a failed append.
    if (!state_->save(plugin_, &stream) || sink.failed) {
        throw HostError("plug-in failed to save its state");
    }
    // A member of a local object is not moved implicitly on return; without std::move the whole
    // state would be copied.
    return std::move(sink.text);
}

// The plug-in pulls the bytes through ReadStream during the load call, so `text` is not copied
// here and may contain NUL bytes.
void PluginSession::loadState(std::string_view text) {
    if (!state_) {
        throw HostError("plug-in cannot load a state (no clap.state)");
    }
    ReadStream source{text};
    const clap_istream stream{&source, &ReadStream::read};
    if (!state_->load(plugin_, &stream)) {
        throw HostError("plug-in refused the state");
    }
}

std::vector<PresetInfo> PluginSession::presets() const {
    std::vector<PresetInfo> result;
    if (!presets_) {
        return result;
    }
    const uint32_t count = presets_->count(plugin_);
    for (uint32_t i = 0; i < count; ++i) {
        std::array<char, kPresetTextCapacity> name{};
        std::array<char, kPresetTextCapacity> category{};
        // The capacity passed is the full array size, and the arrays start zeroed, so a field the
        // plug-in leaves untouched reads as empty.
        if (!presets_->get(plugin_, i, name.data(), name.size(), category.data(), category.size())) {
            throw HostError("plug-in did not describe its preset " + formatInteger(i));
        }
        result.push_back(
            {boundedText(name.data(), name.size()), boundedText(category.data(), category.size())});
    }
    return result;
}

void PluginSession::loadPreset(std::string_view name) {
    if (!presets_) {
        throw HostError("plug-in offers no presets (no " + std::string(kPresetsExtension) + ")");
    }
    const std::string terminated(name);
    if (!presets_->load(plugin_, terminated.c_str())) {
        // The reason has to be asked for right after the failed load, because the extension
        // reports on the last one. It is optional: without it, or when it gives no reason, the
        // general message below is used.
        const auto* why = extension<zel_plugin_preset_problem>(kPresetProblemExtension);
        std::array<char, kPresetTextCapacity> problem{};
        if (why != nullptr && why->get != nullptr && why->get(plugin_, problem.data(), problem.size())) {
            throw HostError("preset '" + terminated + "': " + boundedText(problem.data(), problem.size()));
        }
        throw HostError("plug-in has no preset named '" + terminated + "' (zel-host presets lists them)");
    }
}

// While already active this returns without looking at the arguments, so a new sample rate or
// block range takes effect only after deactivate. active_ is set only once the plug-in agrees,
// which keeps a refused activation from being undone later.
void PluginSession::activate(double sampleRate, uint32_t minFrames, uint32_t maxFrames) {
    if (active_) {
        return;
    }
    if (!plugin_->activate(plugin_, sampleRate, minFrames, maxFrames)) {
        throw HostError("plug-in failed to activate at " + formatShortest(sampleRate) + " Hz");
    }
    active_ = true;
}

// Processing is stopped first because CLAP does not allow deactivation while the plug-in is
// processing.
void PluginSession::deactivate() {
    if (!active_) {
        return;
    }
    stopProcessing();
    plugin_->deactivate(plugin_);
    active_ = false;
}

// The inactive case is tested separately only to give it its own message; tryStartProcessing would
// report it as a plain false.
void PluginSession::startProcessing() {
    if (!active_) {
        throw HostError("plug-in must be active before processing");
    }
    if (!tryStartProcessing()) {
        throw HostError("plug-in refused to start processing");
    }
}

// Already processing counts as success and does not call the plug-in again. processing_ takes the
// plug-in's answer, so after a refusal stopProcessing has nothing to stop.
bool PluginSession::tryStartProcessing() {
    if (processing_) {
        return true;
    }
    if (!active_) {
        return false;
    }
    // CLAP assigns start_processing, stop_processing and process to the audio thread, so each of
    // these calls is made inside such a scope.
    const AudioRoleScope audio;
    processing_ = plugin_->start_processing(plugin_);
    return processing_;
}

void PluginSession::stopProcessing() {
    if (!processing_) {
        return;
    }
    {
        // The inner braces end the scope as soon as the callback returns.
        const AudioRoleScope audio;
        plugin_->stop_processing(plugin_);
    }
    processing_ = false;
}

// Gathers the block's pointers and counts into a clap_process that lives only for this call. The
// caller must have started processing and must keep `frames` within the buffers' maxFrames, since
// the buffers are handed over as they are. The plug-in's status is returned unchanged,
// CLAP_PROCESS_ERROR included, rather than thrown.
clap_process_status PluginSession::process(ProcessBuffers& buffers, uint32_t frames, int64_t steadyTime,
                                           const clap_event_transport* transport, const InputEvents& in,
                                           OutputEvents& out) {
    clap_process process{};
    process.steady_time = steadyTime;
    process.frames_count = frames;
    process.transport = transport;
    process.audio_inputs = buffers.clapInputs();
    process.audio_outputs = buffers.clapOutputs();
    process.audio_inputs_count = buffers.inputPorts();
    process.audio_outputs_count = buffers.outputPorts();
    process.in_events = in.clapEvents();
    process.out_events = out.clapEvents();
    clap_process_status status = CLAP_PROCESS_ERROR;
    {
        const AudioRoleScope audio;
        status = plugin_->process(plugin_, &process);
    }
    // The block just run answers a pending process request.
    host_.requests().process.store(false);
    return status;
}

void PluginSession::runMainThreadRequests() {
    // exchange reads and clears the flag in one step before the callback runs, so a request the
    // plug-in raises from inside on_main_thread stays set for the next call.
    if (host_.requests().callback.exchange(false)) {
        plugin_->on_main_thread(plugin_);
    }
}

} // namespace zel::host
