/*
 * Joins a Plugin core to the CLAP C interface in both directions. Host calls arrive in static
 * callbacks, which find the object again through plugin_data and forward to the core, while the
 * core's notices travel back through its host link to extensions looked up on the host. Edits made
 * inside the plug-in take a longer way: they wait in a ring until reportEdits writes them to an
 * output queue of the host. Latency is reported on activation or while inactive, and processing
 * can start only on an active core.
 */
#include "clap/clap_plugin.h"

#include "clap/clap_helpers.h"
#include "clap/param_menu.h"
#include "clap/preset_load_extension.h"
#include "clap/presets_extension.h"
#include "clap/remote_controls_extension.h"
#include "clap/window_handle.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <string_view>

namespace zel {

// Takes ownership of the product. Since core refers to what owned holds, owned has to be declared
// before core in the class: members are initialised in declaration order, and the other way round
// core would be bound through an empty pointer.
ClapPlugin::ClapPlugin(const clap_host* host, const clap_plugin_descriptor* descriptor,
                       std::unique_ptr<Plugin> product)
    : host(host), owned(std::move(product)), core(*owned) {
    setUpRecord(descriptor);
}

// Wraps a product that lives elsewhere, so owned stays empty. When a release function is given,
// clapDestroy calls it instead of deleting this object, which leaves the end of this object's life
// to that function too.
ClapPlugin::ClapPlugin(const clap_host* host, const clap_plugin_descriptor* descriptor, Plugin& product,
                       Release release)
    : host(host), core(product), release(release) {
    setUpRecord(descriptor);
}

ClapPlugin::~ClapPlugin() {
    // The editor's widgets refer to the product and its clock to this face, so it goes first.
    core.destroyEditor();
    // A product that isn't owned can outlive this object. Without cutting the link, its next edit
    // or latency notice would call into a destroyed object.
    core.setHostLink(nullptr);
}

// Fills the C record the host calls through. plugin_data holds this object's address, so the
// object can't change its place in memory afterwards.
void ClapPlugin::setUpRecord(const clap_plugin_descriptor* descriptor) {
    clap.desc = descriptor;
    clap.plugin_data = this;
    clap.init = clapInit;
    clap.destroy = clapDestroy;
    clap.activate = clapActivate;
    clap.deactivate = clapDeactivate;
    clap.start_processing = clapStartProcessing;
    clap.stop_processing = clapStopProcessing;
    clap.reset = clapReset;
    clap.process = clapProcess;
    clap.get_extension = clapGetExtension;
    clap.on_main_thread = clapOnMainThread;
    // Comes last, so that the core gets its way to the host once the record is complete.
    core.setHostLink(this);
}

// Works only on records filled by setUpRecord, because the cast from void* has no type to check.
ClapPlugin* ClapPlugin::fromClap(const clap_plugin* plugin) noexcept {
    return static_cast<ClapPlugin*>(plugin->plugin_data);
}

// ---- Host functions.

const void* ClapPlugin::hostExtension(const char* id) const {
    // A host without a lookup gives the same null as a host lacking the extension, so callers need
    // one test before they look at the function they want.
    if (host == nullptr || host->get_extension == nullptr)
        return nullptr;
    return host->get_extension(host, id);
}

// Asks the host for an exchange of parameter events. Without it, an edit made while no audio runs
// would wait in the ring until the host happened to call.
void ClapPlugin::requestFlush() const {
    const auto* params = static_cast<const clap_host_params*>(hostExtension(CLAP_EXT_PARAMS));
    if (params && params->request_flush)
        params->request_flush(host);
}

void ClapPlugin::rescanParams(uint32_t flags) const {
    const auto* params = static_cast<const clap_host_params*>(hostExtension(CLAP_EXT_PARAMS));
    if (params && params->rescan)
        params->rescan(host, flags);
}

// ---- The core's link to the host.

void ClapPlugin::queueEdit(uint8_t editKind, uint32_t id, double value) {
    // A full ring only loses the report; the stored value has changed all the same.
    edits.push(OutgoingEdit{editKind, id, value});
}

// Opens a gesture, so that the host can treat the values up to endEdit as one movement. A knob
// drag to 0.5 queues a begin, one or more values ending in 0.5, and an end. The 0.0 is filler, as
// gesture events carry no value.
void ClapPlugin::beginEdit(uint32_t id) noexcept {
    // Queued before the request, so that a flush made in answer finds the edit waiting.
    queueEdit(OutgoingEdit::GestureBegin, id, 0.0);
    requestFlush();
}

void ClapPlugin::performEdit(uint32_t id, double value) noexcept {
    queueEdit(OutgoingEdit::Value, id, value);
    requestFlush();
}

void ClapPlugin::endEdit(uint32_t id) noexcept {
    queueEdit(OutgoingEdit::GestureEnd, id, 0.0);
    requestFlush();
}

// The host rereads the current values; no id is passed, so this suits a change of many parameters
// at once.
void ClapPlugin::valuesChanged() noexcept {
    rescanParams(CLAP_PARAM_RESCAN_VALUES);
}

// For numbers that stand while their wording changes: the host asks for the value texts again.
void ClapPlugin::textsChanged() noexcept {
    rescanParams(CLAP_PARAM_RESCAN_TEXT);
}

// Suppose 64 samples were reported and the core moves to 128. While active, only a restart is
// asked for and latencyGet still answers 64; the next clapActivate runs reportLatency, which
// stores 128 and tells the host. While inactive, the report goes out at once.
void ClapPlugin::latencyChanged() noexcept {
    if (core.active) {
        // Latency may only change while inactive: the host restarts the plug-in for it.
        if (host != nullptr && host->request_restart)
            host->request_restart(host);
        return;
    }
    reportLatency();
}

void ClapPlugin::reportLatency() {
    const int32_t now = core.latencySamples();
    // Some hosts restart the plug-in from inside changed(), which activates it again: the value is noted
    // first, so that activation finds nothing new to report.
    if (now == latency)
        return;
    // Holds the figure last reported, against which repeated activations with an unchanged latency
    // are filtered out.
    latency = now;
    const auto* extension = static_cast<const clap_host_latency*>(hostExtension(CLAP_EXT_LATENCY));
    if (extension && extension->changed)
        extension->changed(host);
}

void ClapPlugin::markDirty() noexcept {
    const auto* state = static_cast<const clap_host_state*>(hostExtension(CLAP_EXT_STATE));
    if (state && state->mark_dirty)
        state->mark_dirty(host);
}

bool ClapPlugin::requestResize(int w, int h) noexcept {
    const auto* gui = static_cast<const clap_host_gui*>(hostExtension(CLAP_EXT_GUI));
    // Negative sizes are refused before the casts, as -1 would reach the host as 4294967295.
    if (gui == nullptr || gui->request_resize == nullptr || w < 0 || h < 0)
        return false;
    return gui->request_resize(host, static_cast<uint32_t>(w), static_cast<uint32_t>(h));
}

// Gathers the host's own menu entries for one parameter. The list is empty when the host has no
// context menu or populating fails, so a caller can append the result without a separate error
// path.
std::vector<ui::MenuItem> ClapPlugin::parameterMenuEntries(uint32_t id) {
    auto* menu = static_cast<const clap_host_context_menu*>(hostExtension(CLAP_EXT_CONTEXT_MENU));
    // Older hosts answer only to the draft id, and the record is read the same way under both.
    if (menu == nullptr)
        menu = static_cast<const clap_host_context_menu*>(hostExtension(CLAP_EXT_CONTEXT_MENU_COMPAT));
    if (menu == nullptr)
        return {};
    MenuBuilder builder(host, menu, id);
    if (!builder.populate())
        return {};
    // The builder ends with this call, so its list is moved out instead of copied.
    return std::move(builder.entries());
}

// Prefers the host's timer, which comes back through timerOnTimer, and falls back on its own clock
// when the host has no timers or refuses to register one. Both end in editorTick. If the own clock
// can't be started either, ownClock stays empty and no ticks come.
void ClapPlugin::startEditorClock(uint32_t periodMs) noexcept {
    // A second start replaces the first. Otherwise the old timer's id would be overwritten and
    // that timer could no longer be unregistered.
    stopEditorClock();
    const auto* timers = static_cast<const clap_host_timer_support*>(hostExtension(CLAP_EXT_TIMER_SUPPORT));
    if (timers && timers->register_timer) {
        clap_id id = CLAP_INVALID_ID;
        // The id written by the host counts only when registration succeeded; a refusal leaves the
        // invalid id that the fallback tests for.
        timerId = timers->register_timer(host, periodMs, &id) ? id : CLAP_INVALID_ID;
    }
    if (timerId == CLAP_INVALID_ID) {
        ownClock = orFailure(std::unique_ptr<OwnClock>(), [&] {
            // The clock gets this object as a plain pointer and so must not outlive it; keeping
            // the clock in a member ties the two together.
            return startOwnClock(
                periodMs, [](void* self) { static_cast<ClapPlugin*>(self)->core.editorTick(); }, this);
        });
    }
}

// Covers both kinds of clock and may be called when neither runs: resetting an empty ownClock does
// nothing, and an invalid id ends the call early.
void ClapPlugin::stopEditorClock() noexcept {
    ownClock.reset();
    if (timerId == CLAP_INVALID_ID)
        return;
    const clap_id id = timerId;
    // Cleared before the host is called, so that a nested stop from inside unregister_timer finds
    // nothing left to undo.
    timerId = CLAP_INVALID_ID;
    const auto* timers = static_cast<const clap_host_timer_support*>(hostExtension(CLAP_EXT_TIMER_SUPPORT));
    if (timers && timers->unregister_timer)
        timers->unregister_timer(host, id);
}

// ---- Parameter events.

void ClapPlugin::reportEdits(const clap_output_events* out) {
    // Without a queue the edits stay in the ring for a later call instead of being popped and
    // lost.
    if (out == nullptr || out->try_push == nullptr)
        return;
    OutgoingEdit edit;
    // Empties the ring in one go. Edits carry no time of their own, so they are all placed at
    // frame 0 of the block.
    while (edits.pop(edit)) {
        if (edit.kind == OutgoingEdit::Value) {
            pushParamValue(out, 0, edit.id, edit.value);
        } else {
            const uint16_t type = edit.kind == OutgoingEdit::GestureBegin ? CLAP_EVENT_PARAM_GESTURE_BEGIN
                                                                          : CLAP_EVENT_PARAM_GESTURE_END;
            clap_event_param_gesture event{};
            // The size is that of the whole gesture record, not of its header, because the
            // receiver copies that many bytes.
            event.header = {sizeof event, 0, CLAP_CORE_EVENT_SPACE_ID, type, 0};
            event.param_id = edit.id;
            out->try_push(out, &event.header);
        }
    }
}

// Passes over everything except plain parameter values, so mixed event lists can be handed in
// unfiltered.
void ClapPlugin::applyParamEvent(const clap_event_header* event) {
    // Type numbers have a meaning only within their event space, so both have to match before the
    // cast below is valid.
    if (event->space_id != CLAP_CORE_EVENT_SPACE_ID || event->type != CLAP_EVENT_PARAM_VALUE)
        return;
    // The header is the first member of the event record, so its address is also that of the whole
    // event.
    const auto* value = reinterpret_cast<const clap_event_param_value*>(event);
    core.setParamValue(value->param_id, value->value);
}

// ---- CLAP plug-in callbacks.

bool ClapPlugin::clapInit(const clap_plugin*) noexcept {
    return true;
}

void ClapPlugin::clapDestroy(const clap_plugin* plugin) noexcept {
    ClapPlugin* self = fromClap(plugin);
    // The editor's widgets refer to the product, so it goes while the product is still whole.
    self->core.destroyEditor();
    // Nothing may touch self after either branch. The delete runs the destructor, which calls
    // destroyEditor a second time, so that call has to tolerate an editor already gone.
    if (self->release != nullptr)
        self->release(self->core);
    else
        delete self;
}

// Only the sample rate reaches the core; the host's limits on block size are not used here.
bool ClapPlugin::clapActivate(const clap_plugin* plugin, double sampleRate, uint32_t, uint32_t) noexcept {
    ClapPlugin* self = fromClap(plugin);
    // A new activation settles any restart asked for before it.
    self->restartAsked = false;
    if (!self->core.activate(sampleRate))
        return false;
    // Last, as the host may deactivate and activate again from inside the report.
    self->reportLatency();
    // Read afresh instead of returning true: if the host deactivated from inside the report, the
    // core is no longer active and the host has to hear so.
    return self->core.active;
}

void ClapPlugin::clapDeactivate(const clap_plugin* plugin) noexcept {
    ClapPlugin* self = fromClap(plugin);
    // Cleared before the core is deactivated, so that the flag is never left set for a core that
    // has stopped.
    self->processing = false;
    self->core.deactivate();
}

bool ClapPlugin::clapStartProcessing(const clap_plugin* plugin) noexcept {
    ClapPlugin* self = fromClap(plugin);
    // An inactive core refuses to start, and the flag then stays false.
    self->processing = self->core.active;
    return self->processing;
}

void ClapPlugin::clapStopProcessing(const clap_plugin* plugin) noexcept {
    fromClap(plugin)->processing = false;
}

void ClapPlugin::clapReset(const clap_plugin* plugin) noexcept {
    fromClap(plugin)->core.reset();
}

clap_process_status ClapPlugin::clapProcess(const clap_plugin* plugin, const clap_process* process) noexcept {
    // Without a process record there are no buffers or event lists to work on.
    if (process == nullptr)
        return CLAP_PROCESS_ERROR;
    return fromClap(plugin)->processGlue(process);
}

void ClapPlugin::clapOnMainThread(const clap_plugin*) noexcept {}

// Null means that the extension isn't offered. The tables are static because the host keeps the
// pointers, and one set serves every instance, as the callbacks receive the plug-in as an
// argument.
const void* ClapPlugin::clapGetExtension(const clap_plugin* plugin, const char* id) noexcept {
    static const clap_plugin_note_ports notePorts{notePortsCount, notePortsGet};
    static const clap_plugin_latency latencyExtension{latencyGet};
    static const clap_plugin_tail tail{tailGet};
    static const clap_plugin_render render{renderHasHardRealtimeRequirement, renderSet};
    static const clap_plugin_params params{paramsCount,       paramsGetInfo,     paramsGetValue,
                                           paramsValueToText, paramsTextToValue, paramsFlush};
    static const clap_plugin_state state{stateSave, stateLoad};
    static const clap_plugin_audio_ports audioPorts{audioPortsCount, audioPortsGet};
    // The initialisers go by position and have to follow the order of the CLAP record. Neighbours
    // with the same signature, such as guiShow and guiHide, could be swapped without a compile
    // error.
    static const clap_plugin_gui gui{
        guiIsApiSupported, guiGetPreferredApi, guiCreate,         guiDestroy,    guiSetScale,
        guiGetSize,        guiCanResize,       guiGetResizeHints, guiAdjustSize, guiSetSize,
        guiSetParent,      guiSetTransient,    guiSuggestTitle,   guiShow,       guiHide};
    static const clap_plugin_timer_support timerSupport{timerOnTimer};

    if (id == nullptr)
        return nullptr;
    const Plugin& self = fromClap(plugin)->core;
    const std::string_view name(id);
    // The core's own answer decides, not its kind, so the extension isn't tied to instruments.
    if (name == CLAP_EXT_NOTE_PORTS)
        return self.takesNotes() ? &notePorts : nullptr;
    if (name == CLAP_EXT_LATENCY)
        return &latencyExtension;
    if (name == CLAP_EXT_TAIL)
        return &tail;
    // With no pages the extension is withheld altogether, which spares the host an empty list.
    if (name == CLAP_EXT_REMOTE_CONTROLS || name == CLAP_EXT_REMOTE_CONTROLS_COMPAT)
        return self.remotePages().empty() ? nullptr : &remoteControlsExtension();
    if (name == CLAP_EXT_PRESET_LOAD || name == CLAP_EXT_PRESET_LOAD_COMPAT)
        return &presetLoadExtension();
    if (name == CLAP_EXT_RENDER)
        return &render;
    if (name == CLAP_EXT_PARAMS)
        return &params;
    if (name == CLAP_EXT_STATE)
        return &state;
    if (name == CLAP_EXT_AUDIO_PORTS)
        return &audioPorts;
    if (name == kPresetsExtensionId)
        return &presetsExtension();
    if (name == kPresetProblemExtensionId)
        return &presetProblemExtension();
    // Without an editor library in the module there is nothing to show.
    if (Plugin::editorFactory() == nullptr)
        return nullptr;
    // This and the timer stand behind the editor test above, so a module without an editor offers
    // neither. An extension that has to work without one belongs before that test.
    if (name == CLAP_EXT_GUI)
        return &gui;
    if (name == CLAP_EXT_TIMER_SUPPORT)
        return &timerSupport;
    return nullptr;
}

// ---- Audio ports.

uint32_t ClapPlugin::audioPortsCount(const clap_plugin* plugin, bool isInput) noexcept {
    const Plugin& self = fromClap(plugin)->core;
    if (!isInput)
        return 1;
    // Instruments have no audio input; effects have the main one, and a second when the core has a
    // sidechain.
    if (self.kind == PluginKind::Instrument)
        return 0;
    return self.hasSidechain() ? 2 : 1;
}

// Has to agree with audioPortsCount. For an effect with a sidechain, inputs 0 and 1 succeed and 2
// fails; for an instrument, output 0 succeeds and every input fails.
bool ClapPlugin::audioPortsGet(const clap_plugin* plugin, uint32_t index, bool isInput,
                               clap_audio_port_info* info) noexcept {
    const Plugin& self = fromClap(plugin)->core;
    const bool instrument = self.kind == PluginKind::Instrument;
    if (info == nullptr || (isInput && instrument))
        return false;
    // Tested before the general index check, which would turn index 1 away.
    if (isInput && index == 1 && self.hasSidechain()) {
        info->id = 1;
        copyString(info->name, sizeof info->name, "Sidechain");
        info->flags = 0;
        info->channel_count = 2;
        info->port_type = CLAP_PORT_STEREO;
        // The sidechain has no output to share a buffer with.
        info->in_place_pair = CLAP_INVALID_ID;
        return true;
    }
    if (index != 0)
        return false;
    // Input and output may both use id 0, because ids are told apart by direction.
    info->id = 0;
    copyString(info->name, sizeof info->name, isInput ? "Input" : "Output");
    info->flags = CLAP_AUDIO_PORT_IS_MAIN;
    info->channel_count = 2;
    info->port_type = CLAP_PORT_STEREO;
    // For an effect, 0 names the main port of the other direction: the host may use one buffer for
    // both, so output can overwrite input during processing. An instrument has no input to pair
    // with.
    info->in_place_pair = instrument ? CLAP_INVALID_ID : 0;
    return true;
}

// ---- Note ports.

uint32_t ClapPlugin::notePortsCount(const clap_plugin*, bool isInput) noexcept {
    return isInput ? 1 : 0;
}

bool ClapPlugin::notePortsGet(const clap_plugin*, uint32_t index, bool isInput,
                              clap_note_port_info* info) noexcept {
    if (!isInput || index != 0 || info == nullptr)
        return false;
    info->id = 0;
    // Only CLAP's own note events are declared, which leaves the translation of other dialects to
    // the host.
    info->supported_dialects = CLAP_NOTE_DIALECT_CLAP;
    info->preferred_dialect = CLAP_NOTE_DIALECT_CLAP;
    copyString(info->name, sizeof info->name, "Notes");
    return true;
}

// ---- Latency and render.

uint32_t ClapPlugin::latencyGet(const clap_plugin* plugin) noexcept {
    const ClapPlugin* self = fromClap(plugin);
    // A negative stored value means that nothing has been reported yet, so the core is asked
    // directly; a stored 0 is a real report and is returned. The outer max keeps a negative answer
    // from becoming a huge unsigned number.
    return static_cast<uint32_t>(
        std::max(self->latency >= 0 ? self->latency : self->core.latencySamples(), 0));
}

uint32_t ClapPlugin::tailGet(const clap_plugin* plugin) noexcept {
    return fromClap(plugin)->core.tailFrames();
}

bool ClapPlugin::renderHasHardRealtimeRequirement(const clap_plugin*) noexcept {
    // Leaves the host free to render faster than real time.
    return false;
}

bool ClapPlugin::renderSet(const clap_plugin* plugin, clap_plugin_render_mode mode) noexcept {
    // An unknown mode is refused and the current one stays in force.
    if (mode != CLAP_RENDER_REALTIME && mode != CLAP_RENDER_OFFLINE)
        return false;
    fromClap(plugin)->core.offline = mode == CLAP_RENDER_OFFLINE;
    return true;
}

// ---- Params.

uint32_t ClapPlugin::paramsCount(const clap_plugin* plugin) noexcept {
    return static_cast<uint32_t>(fromClap(plugin)->core.paramTable().size());
}

bool ClapPlugin::paramsGetInfo(const clap_plugin* plugin, uint32_t index, clap_param_info* info) noexcept {
    const Plugin& self = fromClap(plugin)->core;
    const std::span<const ParamDescriptor> table = self.paramTable();
    // The index is a place in the table, not the parameter's id; the other parameter callbacks
    // work by id.
    if (index >= table.size() || info == nullptr)
        return false;
    const ParamDescriptor& d = table[index];
    *info = clap_param_info{};
    info->id = d.id;
    // A hidden parameter isn't offered for automation. A visible stepped choice ends up with three
    // flags: automatable, stepped and enum.
    uint32_t flags = d.hidden ? CLAP_PARAM_IS_HIDDEN : CLAP_PARAM_IS_AUTOMATABLE;
    if (d.stepped())
        flags |= CLAP_PARAM_IS_STEPPED;
    // CLAP allows the enum flag only together with the stepped one, so a Choice has to count as
    // stepped.
    if (d.kind == ParamKind::Choice)
        flags |= kClapParamIsEnum;
    info->flags = flags;
    info->cookie = nullptr;
    copyString(info->name, sizeof info->name, d.name);
    copyString(info->module, sizeof info->module, "");
    info->min_value = d.min;
    info->max_value = d.max;
    info->default_value = d.defaultValue;
    return true;
}

bool ClapPlugin::paramsGetValue(const clap_plugin* plugin, clap_id id, double* out) noexcept {
    const Plugin& self = fromClap(plugin)->core;
    // An unknown id gives false and leaves the caller's variable untouched.
    if (self.findParam(id) == nullptr || out == nullptr)
        return false;
    *out = self.paramValue(id);
    return true;
}

bool ClapPlugin::paramsValueToText(const clap_plugin* plugin, clap_id id, double value, char* buffer,
                                   uint32_t capacity) noexcept {
    const Plugin& self = fromClap(plugin)->core;
    const ParamDescriptor* d = self.findParam(id);
    // Not a number is no value a parameter can hold, so it has no text either.
    if (d == nullptr || capacity == 0 || buffer == nullptr || std::isnan(value))
        return false;
    // Formatting can throw, which must not leave a noexcept callback, so it becomes false. A long
    // text is cut to the buffer: with a capacity of 4, "12.5 dB" arrives as "12." and its
    // terminator.
    return orFailure(false, [&] {
        copyString(buffer, capacity, self.formatParam(*d, value));
        return true;
    });
}

bool ClapPlugin::paramsTextToValue(const clap_plugin* plugin, clap_id id, const char* text,
                                   double* out) noexcept {
    const Plugin& self = fromClap(plugin)->core;
    const ParamDescriptor* d = self.findParam(id);
    if (d == nullptr || text == nullptr || out == nullptr)
        return false;
    // Text that can't be parsed and an exception while parsing both end as an empty optional, so
    // one test covers them.
    const std::optional<double> value =
        orFailure(std::optional<double>(), [&] { return self.parseParam(*d, text); });
    if (!value)
        return false;
    *out = *value;
    return true;
}

// Exchanges parameters outside process. The host's values are applied in list order, so the last
// one for a parameter wins, and then the plug-in's own edits go out, even when there is no input
// list.
void ClapPlugin::paramsFlush(const clap_plugin* plugin, const clap_input_events* in,
                             const clap_output_events* out) noexcept {
    ClapPlugin* self = fromClap(plugin);
    if (in != nullptr && in->size != nullptr && in->get != nullptr) {
        const uint32_t n = in->size(in);
        for (uint32_t i = 0; i < n; ++i)
            if (const clap_event_header* event = in->get(in, i))
                self->applyParamEvent(event);
    }
    self->reportEdits(out);
}

// ---- GUI callbacks.

bool ClapPlugin::guiIsApiSupported(const clap_plugin*, const char* api, bool isFloating) noexcept {
    // Only embedding into a host window of the platform's own kind is supported; floating windows
    // are turned down.
    return !isFloating && api != nullptr && std::string_view(api) == kEditorWindowApi;
}

bool ClapPlugin::guiGetPreferredApi(const clap_plugin*, const char** api, bool* isFloating) noexcept {
    if (api == nullptr || isFloating == nullptr)
        return false;
    *api = kEditorWindowApi;
    *isFloating = false;
    return true;
}

bool ClapPlugin::guiCreate(const clap_plugin* plugin, const char* api, bool isFloating) noexcept {
    // Checked again here, so that creation doesn't depend on the host having asked first.
    if (!guiIsApiSupported(plugin, api, isFloating))
        return false;
    return orFailure(false, [&] { return fromClap(plugin)->core.createEditor(); });
}

void ClapPlugin::guiDestroy(const clap_plugin* plugin) noexcept {
    fromClap(plugin)->core.destroyEditor();
}

bool ClapPlugin::guiSetScale(const clap_plugin*, double) noexcept {
    return false;
}

bool ClapPlugin::guiGetSize(const clap_plugin* plugin, uint32_t* width, uint32_t* height) noexcept {
    // The size comes from the editor itself, so there is none before guiCreate or after
    // guiDestroy.
    const Editor* editor = fromClap(plugin)->core.editorWindow();
    if (editor == nullptr || width == nullptr || height == nullptr)
        return false;
    int w = 0;
    int h = 0;
    editor->pixelSize(w, h);
    *width = static_cast<uint32_t>(std::max(w, 0));
    *height = static_cast<uint32_t>(std::max(h, 0));
    return true;
}

bool ClapPlugin::guiCanResize(const clap_plugin* plugin) noexcept {
    return fromClap(plugin)->core.editorResizable();
}

bool ClapPlugin::guiGetResizeHints(const clap_plugin* plugin, clap_gui_resize_hints* hints) noexcept {
    if (!fromClap(plugin)->core.editorResizable() || hints == nullptr)
        return false;
    // Both directions are free and no ratio is kept, so the two ratio fields have no effect.
    hints->can_resize_horizontally = true;
    hints->can_resize_vertically = true;
    hints->preserve_aspect_ratio = false;
    hints->aspect_ratio_width = 0;
    hints->aspect_ratio_height = 0;
    return true;
}

bool ClapPlugin::guiAdjustSize(const clap_plugin* plugin, uint32_t* width, uint32_t* height) noexcept {
    const Editor* editor = fromClap(plugin)->core.editorWindow();
    if (editor == nullptr || width == nullptr || height == nullptr)
        return false;
    // Limited before the cast to int: a width of 4000000000 becomes 2147483647 instead of a
    // negative number. The editor then moves the size to one it can take, and the host gets that
    // back in the same variables.
    int w = static_cast<int>(std::min<uint32_t>(*width, INT32_MAX));
    int h = static_cast<int>(std::min<uint32_t>(*height, INT32_MAX));
    editor->constrainSize(w, h);
    *width = static_cast<uint32_t>(std::max(w, 0));
    *height = static_cast<uint32_t>(std::max(h, 0));
    return true;
}

bool ClapPlugin::guiSetSize(const clap_plugin* plugin, uint32_t width, uint32_t height) noexcept {
    return fromClap(plugin)->core.setEditorPixelSize(static_cast<int>(std::min<uint32_t>(width, INT32_MAX)),
                                                     static_cast<int>(std::min<uint32_t>(height, INT32_MAX)));
}

bool ClapPlugin::guiSetParent(const clap_plugin* plugin, const clap_window* window) noexcept {
    // The handle's width differs between the APIs (an X11 id is 32 bits on Windows): read the API's own.
    if (window == nullptr || window->api == nullptr || std::string_view(window->api) != kEditorWindowApi)
        return false;
    const uintptr_t parent = parentWindowHandle(*window);
    // Zero is no window, so the editor isn't attached and the host learns that embedding failed.
    if (parent == 0)
        return false;
    return fromClap(plugin)->core.attachEditor(parent);
}

bool ClapPlugin::guiSetTransient(const clap_plugin*, const clap_window*) noexcept {
    return false;
}

void ClapPlugin::guiSuggestTitle(const clap_plugin*, const char*) noexcept {}

bool ClapPlugin::guiShow(const clap_plugin* plugin) noexcept {
    fromClap(plugin)->core.showEditor();
    return true;
}

bool ClapPlugin::guiHide(const clap_plugin* plugin) noexcept {
    fromClap(plugin)->core.hideEditor();
    return true;
}

// The id isn't compared, because startEditorClock keeps one timer at a time.
void ClapPlugin::timerOnTimer(const clap_plugin* plugin, clap_id) noexcept {
    fromClap(plugin)->core.editorTick();
}

} // namespace zel
