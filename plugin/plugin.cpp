#include "plugin/plugin.h"
#include "plugin/clap_helpers.h"
#include "plugin/editor_size.h"
#include "plugin/presets_extension.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>

namespace zel {

namespace {

EditorFactory& installedEditorFactory() {
    static EditorFactory factory = nullptr;
    return factory;
}

bool sameRange(const ParamDescriptor& a, const ParamDescriptor& b) {
    return a.min == b.min && a.max == b.max && a.logarithmic == b.logarithmic;
}

} // namespace

Plugin::Plugin(const clap_host* host, const clap_plugin_descriptor* descriptor,
               std::span<const ParamDescriptor> params)
    : host(host), values(params), presets(presetFolder(kMakerFolder, descriptor ? descriptor->id : "")) {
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
}

Plugin::~Plugin() {
    destroyEditor();
}

void Plugin::addStateNumbers(std::vector<NumberEntry>&) const {}
void Plugin::stateNumbersLoaded(const std::vector<NumberEntry>&) {}
void Plugin::collectStateTexts(std::vector<TextEntry>&) const {}
void Plugin::applyStateTexts(const std::vector<TextEntry>&) {}
void Plugin::dice(uint32_t) {}
void Plugin::mutate(uint32_t) {}

std::string_view Plugin::description() const {
    const clap_plugin_descriptor* d = descriptor();
    return d && d->description ? std::string_view(d->description) : std::string_view();
}

Plugin* Plugin::fromClap(const clap_plugin* plugin) noexcept {
    return static_cast<Plugin*>(plugin->plugin_data);
}

void Plugin::setEditorFactory(EditorFactory factory) {
    installedEditorFactory() = factory;
}

EditorFactory Plugin::editorFactory() {
    return installedEditorFactory();
}

// ---- Host functions.

const void* Plugin::hostExtension(const char* id) const {
    if (host == nullptr || host->get_extension == nullptr)
        return nullptr;
    return host->get_extension(host, id);
}

void Plugin::requestFlush() const {
    const auto* params = static_cast<const clap_host_params*>(hostExtension(CLAP_EXT_PARAMS));
    if (params && params->request_flush)
        params->request_flush(host);
}

void Plugin::rescanParams(uint32_t flags) const {
    const auto* params = static_cast<const clap_host_params*>(hostExtension(CLAP_EXT_PARAMS));
    if (params && params->rescan)
        params->rescan(host, flags);
}

bool Plugin::requestHostResize(int w, int h) const {
    const auto* gui = static_cast<const clap_host_gui*>(hostExtension(CLAP_EXT_GUI));
    if (gui == nullptr || gui->request_resize == nullptr || w < 0 || h < 0)
        return false;
    return gui->request_resize(host, static_cast<uint32_t>(w), static_cast<uint32_t>(h));
}

// ---- Parameter edits.

void Plugin::queueEdit(uint8_t editKind, uint32_t id, double value) {
    // A full ring only loses the report; the stored value has changed all the same.
    edits.push(OutgoingEdit{editKind, id, value});
}

void Plugin::reportEdits(const clap_output_events* out) {
    if (out == nullptr || out->try_push == nullptr)
        return;
    OutgoingEdit edit;
    while (edits.pop(edit)) {
        if (edit.kind == OutgoingEdit::Value) {
            clap_event_param_value event{};
            event.header = {sizeof event, 0, CLAP_CORE_EVENT_SPACE_ID, CLAP_EVENT_PARAM_VALUE, 0};
            event.param_id = edit.id;
            event.cookie = nullptr;
            event.note_id = -1;
            event.port_index = -1;
            event.channel = -1;
            event.key = -1;
            event.value = edit.value;
            out->try_push(out, &event.header);
        } else {
            const uint16_t type = edit.kind == OutgoingEdit::GestureBegin ? CLAP_EVENT_PARAM_GESTURE_BEGIN
                                                                          : CLAP_EVENT_PARAM_GESTURE_END;
            clap_event_param_gesture event{};
            event.header = {sizeof event, 0, CLAP_CORE_EVENT_SPACE_ID, type, 0};
            event.param_id = edit.id;
            out->try_push(out, &event.header);
        }
    }
}

void Plugin::applyParamEvent(const clap_event_header* event) {
    if (event->space_id != CLAP_CORE_EVENT_SPACE_ID || event->type != CLAP_EVENT_PARAM_VALUE)
        return;
    const auto* value = reinterpret_cast<const clap_event_param_value*>(event);
    values.setParamValue(value->param_id, value->value);
}

void Plugin::beginGesture(uint32_t id) {
    beginChange();
    if (findParam(id) == nullptr)
        return;
    queueEdit(OutgoingEdit::GestureBegin, id, 0.0);
    requestFlush();
}

void Plugin::editParam(uint32_t id, double value) {
    if (!values.setParamValue(id, value))
        return;
    queueEdit(OutgoingEdit::Value, id, values.paramValue(id));
    requestFlush();
    if (findParam(id)->stepped())
        rescanParams(CLAP_PARAM_RESCAN_TEXT);
}

void Plugin::endGesture(uint32_t id) {
    if (findParam(id) != nullptr) {
        queueEdit(OutgoingEdit::GestureEnd, id, 0.0);
        requestFlush();
    }
    endChange();
}

bool Plugin::setParamFromText(uint32_t id, std::string_view text) {
    const ParamDescriptor* descriptor = findParam(id);
    if (descriptor == nullptr)
        return false;
    const std::optional<double> value = parseParam(*descriptor, text);
    if (!value)
        return false;
    beginGesture(id);
    editParam(id, *value);
    endGesture(id);
    return true;
}

std::string Plugin::formatParam(const ParamDescriptor& descriptor, double x) const {
    const ParamDescriptor display = displayDescriptor(descriptor);
    if (sameRange(display, descriptor))
        return display.formatValue(x);
    return display.formatValue(display.fromNormalised(descriptor.toNormalised(x)));
}

std::optional<double> Plugin::parseParam(const ParamDescriptor& descriptor, std::string_view text) const {
    const ParamDescriptor display = displayDescriptor(descriptor);
    const std::optional<double> typed = display.parseValue(text);
    if (!typed)
        return std::nullopt;
    if (sameRange(display, descriptor))
        return descriptor.clampValue(*typed);
    return descriptor.fromNormalised(display.toNormalised(*typed));
}

// ---- Editor sizing.

void Plugin::setZoom(double z) {
    if (std::isnan(z))
        return;
    zoom = std::clamp(z, kMinZoom, kMaxZoom);
    // A larger zoom may take a remembered size past the largest side.
    if (rememberedSize.w > 0.0f)
        rememberedSize = heldEditorSize(rememberedSize);
    if (!editor)
        return;
    editor->setScale(zoom);
    int w = 0;
    int h = 0;
    editor->pixelSize(w, h);
    requestHostResize(w, h);
}

void Plugin::requestEditorSize(int w, int h) {
    if (!editor)
        return;
    editor->constrainSize(w, h);
    if (requestHostResize(w, h))
        editor->setSize(w, h);
}

void Plugin::rememberEditorSize(EditorSize size) {
    rememberedSize = size;
}

EditorSize Plugin::heldEditorSize(EditorSize size) const {
    if (!editorResizable())
        return defaultEditorSize();
    return fitEditorSize(size, minimumEditorSize(), zoom);
}

EditorSize Plugin::editorSize() const {
    return rememberedSize.w > 0.0f ? rememberedSize : defaultEditorSize();
}

// ---- GUI.

bool Plugin::createEditor() {
    const EditorFactory factory = editorFactory();
    if (factory == nullptr)
        return false;
    destroyEditor();
    editor = factory(*this, zoom);
    if (!editor)
        return false;
    const auto* timers = static_cast<const clap_host_timer_support*>(hostExtension(CLAP_EXT_TIMER_SUPPORT));
    if (timers && timers->register_timer) {
        clap_id id = CLAP_INVALID_ID;
        timerId = timers->register_timer(host, kEditorTimerMs, &id) ? id : CLAP_INVALID_ID;
    }
    return true;
}

void Plugin::destroyEditor() {
    if (timerId != CLAP_INVALID_ID) {
        const auto* timers =
            static_cast<const clap_host_timer_support*>(hostExtension(CLAP_EXT_TIMER_SUPPORT));
        if (timers && timers->unregister_timer)
            timers->unregister_timer(host, timerId);
    }
    timerId = CLAP_INVALID_ID;
    editor.reset();
}

// ---- CLAP plug-in callbacks.

bool Plugin::clapInit(const clap_plugin*) noexcept {
    return true;
}

void Plugin::clapDestroy(const clap_plugin* plugin) noexcept {
    Plugin* self = fromClap(plugin);
    // The editor's widgets refer to the product, so it goes while the product is still whole.
    self->destroyEditor();
    delete self;
}

bool Plugin::clapActivate(const clap_plugin* plugin, double sampleRate, uint32_t, uint32_t) noexcept {
    Plugin* self = fromClap(plugin);
    self->sampleRate = sampleRate;
    self->latency = self->latencySamples();
    self->restartRequested = false;
    const auto* latency = static_cast<const clap_host_latency*>(self->hostExtension(CLAP_EXT_LATENCY));
    if (latency && latency->changed)
        latency->changed(self->host);
    self->active = orFailure(false, [&] {
        self->prepare(sampleRate);
        return true;
    });
    return self->active;
}

void Plugin::clapDeactivate(const clap_plugin* plugin) noexcept {
    fromClap(plugin)->active = false;
}

bool Plugin::clapStartProcessing(const clap_plugin*) noexcept {
    return true;
}

void Plugin::clapStopProcessing(const clap_plugin*) noexcept {}

void Plugin::clapReset(const clap_plugin* plugin) noexcept {
    fromClap(plugin)->reset();
}

clap_process_status Plugin::clapProcess(const clap_plugin* plugin, const clap_process* process) noexcept {
    return fromClap(plugin)->processGlue(process);
}

void Plugin::clapOnMainThread(const clap_plugin*) noexcept {}

const void* Plugin::clapGetExtension(const clap_plugin* plugin, const char* id) noexcept {
    static const clap_plugin_note_ports notePorts{notePortsCount, notePortsGet};
    static const clap_plugin_latency latencyExtension{latencyGet};
    static const clap_plugin_render render{renderHasHardRealtimeRequirement, renderSet};
    static const clap_plugin_params params{paramsCount,       paramsGetInfo,     paramsGetValue,
                                           paramsValueToText, paramsTextToValue, paramsFlush};
    static const clap_plugin_state state{stateSave, stateLoad};
    static const clap_plugin_audio_ports audioPorts{audioPortsCount, audioPortsGet};
    static const clap_plugin_gui gui{
        guiIsApiSupported, guiGetPreferredApi, guiCreate,         guiDestroy,    guiSetScale,
        guiGetSize,        guiCanResize,       guiGetResizeHints, guiAdjustSize, guiSetSize,
        guiSetParent,      guiSetTransient,    guiSuggestTitle,   guiShow,       guiHide};
    static const clap_plugin_timer_support timerSupport{timerOnTimer};

    if (id == nullptr)
        return nullptr;
    const Plugin* self = fromClap(plugin);
    const std::string_view name(id);
    if (name == CLAP_EXT_NOTE_PORTS)
        return self->kind == PluginKind::Effect ? nullptr : &notePorts;
    if (name == CLAP_EXT_LATENCY)
        return &latencyExtension;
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
    // Without an editor library in the module there is nothing to show.
    if (editorFactory() == nullptr)
        return nullptr;
    if (name == CLAP_EXT_GUI)
        return &gui;
    if (name == CLAP_EXT_TIMER_SUPPORT)
        return &timerSupport;
    return nullptr;
}

// ---- Audio ports.

uint32_t Plugin::audioPortsCount(const clap_plugin* plugin, bool isInput) noexcept {
    const Plugin* self = fromClap(plugin);
    if (!isInput)
        return 1;
    if (self->kind == PluginKind::Instrument)
        return 0;
    return self->hasSidechain() ? 2 : 1;
}

bool Plugin::audioPortsGet(const clap_plugin* plugin, uint32_t index, bool isInput,
                           clap_audio_port_info* info) noexcept {
    const Plugin* self = fromClap(plugin);
    const bool instrument = self->kind == PluginKind::Instrument;
    if (isInput && instrument)
        return false;
    if (isInput && index == 1 && self->hasSidechain()) {
        info->id = 1;
        copyString(info->name, sizeof info->name, "Sidechain");
        info->flags = 0;
        info->channel_count = 2;
        info->port_type = CLAP_PORT_STEREO;
        info->in_place_pair = CLAP_INVALID_ID;
        return true;
    }
    if (index != 0)
        return false;
    info->id = 0;
    copyString(info->name, sizeof info->name, isInput ? "Input" : "Output");
    info->flags = CLAP_AUDIO_PORT_IS_MAIN;
    info->channel_count = 2;
    info->port_type = CLAP_PORT_STEREO;
    info->in_place_pair = instrument ? CLAP_INVALID_ID : 0;
    return true;
}

// ---- Note ports.

uint32_t Plugin::notePortsCount(const clap_plugin*, bool isInput) noexcept {
    return isInput ? 1 : 0;
}

bool Plugin::notePortsGet(const clap_plugin*, uint32_t index, bool isInput,
                          clap_note_port_info* info) noexcept {
    if (!isInput || index != 0)
        return false;
    info->id = 0;
    info->supported_dialects = CLAP_NOTE_DIALECT_CLAP;
    info->preferred_dialect = CLAP_NOTE_DIALECT_CLAP;
    copyString(info->name, sizeof info->name, "Notes");
    return true;
}

// ---- Latency and render.

uint32_t Plugin::latencyGet(const clap_plugin* plugin) noexcept {
    return static_cast<uint32_t>(std::max(fromClap(plugin)->latency, 0));
}

bool Plugin::renderHasHardRealtimeRequirement(const clap_plugin*) noexcept {
    return false;
}

bool Plugin::renderSet(const clap_plugin* plugin, clap_plugin_render_mode mode) noexcept {
    fromClap(plugin)->offline = mode == CLAP_RENDER_OFFLINE;
    return true;
}

// ---- Params.

uint32_t Plugin::paramsCount(const clap_plugin* plugin) noexcept {
    return static_cast<uint32_t>(fromClap(plugin)->values.count());
}

bool Plugin::paramsGetInfo(const clap_plugin* plugin, uint32_t index, clap_param_info* info) noexcept {
    const Plugin* self = fromClap(plugin);
    const std::span<const ParamDescriptor> table = self->paramTable();
    if (index >= table.size())
        return false;
    const ParamDescriptor& d = table[index];
    *info = clap_param_info{};
    info->id = d.id;
    uint32_t flags = d.hidden ? CLAP_PARAM_IS_HIDDEN : CLAP_PARAM_IS_AUTOMATABLE;
    if (d.stepped())
        flags |= CLAP_PARAM_IS_STEPPED;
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

bool Plugin::paramsGetValue(const clap_plugin* plugin, clap_id id, double* out) noexcept {
    const Plugin* self = fromClap(plugin);
    if (self->findParam(id) == nullptr)
        return false;
    *out = self->paramValue(id);
    return true;
}

bool Plugin::paramsValueToText(const clap_plugin* plugin, clap_id id, double value, char* buffer,
                               uint32_t capacity) noexcept {
    const Plugin* self = fromClap(plugin);
    const ParamDescriptor* d = self->findParam(id);
    if (d == nullptr || capacity == 0 || buffer == nullptr)
        return false;
    return orFailure(false, [&] {
        copyString(buffer, capacity, self->formatParam(*d, value));
        return true;
    });
}

bool Plugin::paramsTextToValue(const clap_plugin* plugin, clap_id id, const char* text,
                               double* out) noexcept {
    const Plugin* self = fromClap(plugin);
    const ParamDescriptor* d = self->findParam(id);
    if (d == nullptr || text == nullptr)
        return false;
    const std::optional<double> value =
        orFailure(std::optional<double>(), [&] { return self->parseParam(*d, text); });
    if (!value)
        return false;
    *out = *value;
    return true;
}

void Plugin::paramsFlush(const clap_plugin* plugin, const clap_input_events* in,
                         const clap_output_events* out) noexcept {
    Plugin* self = fromClap(plugin);
    if (in != nullptr) {
        const uint32_t n = in->size(in);
        for (uint32_t i = 0; i < n; ++i)
            if (const clap_event_header* event = in->get(in, i))
                self->applyParamEvent(event);
    }
    self->reportEdits(out);
}

// ---- GUI callbacks.

bool Plugin::guiIsApiSupported(const clap_plugin*, const char* api, bool isFloating) noexcept {
    return !isFloating && api != nullptr && std::string_view(api) == kEditorWindowApi;
}

bool Plugin::guiGetPreferredApi(const clap_plugin*, const char** api, bool* isFloating) noexcept {
    *api = kEditorWindowApi;
    *isFloating = false;
    return true;
}

bool Plugin::guiCreate(const clap_plugin* plugin, const char*, bool) noexcept {
    return orFailure(false, [&] { return fromClap(plugin)->createEditor(); });
}

void Plugin::guiDestroy(const clap_plugin* plugin) noexcept {
    fromClap(plugin)->destroyEditor();
}

bool Plugin::guiSetScale(const clap_plugin*, double) noexcept {
    return false;
}

bool Plugin::guiGetSize(const clap_plugin* plugin, uint32_t* width, uint32_t* height) noexcept {
    const Plugin* self = fromClap(plugin);
    if (!self->editor)
        return false;
    int w = 0;
    int h = 0;
    self->editor->pixelSize(w, h);
    *width = static_cast<uint32_t>(std::max(w, 0));
    *height = static_cast<uint32_t>(std::max(h, 0));
    return true;
}

bool Plugin::guiCanResize(const clap_plugin* plugin) noexcept {
    return fromClap(plugin)->editorResizable();
}

bool Plugin::guiGetResizeHints(const clap_plugin* plugin, clap_gui_resize_hints* hints) noexcept {
    if (!fromClap(plugin)->editorResizable())
        return false;
    hints->can_resize_horizontally = true;
    hints->can_resize_vertically = true;
    hints->preserve_aspect_ratio = false;
    hints->aspect_ratio_width = 0;
    hints->aspect_ratio_height = 0;
    return true;
}

bool Plugin::guiAdjustSize(const clap_plugin* plugin, uint32_t* width, uint32_t* height) noexcept {
    const Plugin* self = fromClap(plugin);
    if (!self->editor)
        return false;
    int w = static_cast<int>(std::min<uint32_t>(*width, INT32_MAX));
    int h = static_cast<int>(std::min<uint32_t>(*height, INT32_MAX));
    self->editor->constrainSize(w, h);
    *width = static_cast<uint32_t>(std::max(w, 0));
    *height = static_cast<uint32_t>(std::max(h, 0));
    return true;
}

bool Plugin::guiSetSize(const clap_plugin* plugin, uint32_t width, uint32_t height) noexcept {
    Plugin* self = fromClap(plugin);
    if (!self->editor)
        return false;
    return orFailure(false, [&] {
        return self->editor->setSize(static_cast<int>(std::min<uint32_t>(width, INT32_MAX)),
                                     static_cast<int>(std::min<uint32_t>(height, INT32_MAX)));
    });
}

bool Plugin::guiSetParent(const clap_plugin* plugin, const clap_window* window) noexcept {
    Plugin* self = fromClap(plugin);
    if (!self->editor || window == nullptr)
        return false;
    return orFailure(false, [&] { return self->editor->attach(static_cast<uintptr_t>(window->x11)); });
}

bool Plugin::guiSetTransient(const clap_plugin*, const clap_window*) noexcept {
    return false;
}

void Plugin::guiSuggestTitle(const clap_plugin*, const char*) noexcept {}

bool Plugin::guiShow(const clap_plugin* plugin) noexcept {
    if (Editor* e = fromClap(plugin)->editor.get())
        e->show();
    return true;
}

bool Plugin::guiHide(const clap_plugin* plugin) noexcept {
    if (Editor* e = fromClap(plugin)->editor.get())
        e->hide();
    return true;
}

void Plugin::timerOnTimer(const clap_plugin* plugin, clap_id) noexcept {
    Editor* e = fromClap(plugin)->editor.get();
    if (e == nullptr)
        return;
    // A frame that fails is skipped; the next tick draws again.
    orFailure(false, [&] {
        e->tick();
        return true;
    });
}

} // namespace zel
