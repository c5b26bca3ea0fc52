// A small CLAP plug-in that lets the host tests see what the host does: it scales audio by a gain, copies the
// sidechain through, or writes what it was told about the transport into its output. ZEL_PROBE_FAIL=create,
// init, activate or process makes that step fail; ZEL_PROBE_HIDE=presets or gui withholds that extension.
// It offers three presets through "zel.presets/1" and a fake editor: a plain child X11 window. With
// ZEL_PROBE_LOG set it appends one line per lifecycle and GUI call to that file, naming the thread it came
// on; ZEL_PROBE_GUI=resize, drag, close, closed, hide or xerror makes the editor do that from its timer.

#include "tools/host/presets_extension.h"

#include <X11/Xlib.h>
#include <clap/entry.h>
#include <clap/ext/audio-ports.h>
#include <clap/ext/gui.h>
#include <clap/ext/params.h>
#include <clap/ext/state.h>
#include <clap/ext/thread-check.h>
#include <clap/ext/timer-support.h>
#include <clap/plugin-factory.h>
#include <clap/plugin-features.h>

#include <algorithm>
#include <array>
#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>
#include <thread>

namespace {

// The ids differ from the parameter indexes 0 and 1 on purpose of use: paramValue refuses an index
// passed where an id belongs.
constexpr clap_id kGainId = 10;
constexpr clap_id kModeId = 20;
constexpr double kMaxGain = 4.0;
constexpr double kMinRate = 8000.0;
// The order has to match kPass, kTransport and kSidechain, because valueToText uses the mode as an
// index and textToValue returns the index as the mode. The entries must stay string literals,
// since data() is printed as a terminated C string.
constexpr std::array<std::string_view, 3> kModeNames{"Pass", "Transport", "Sidechain"};
// init counts how many of these the host provides, and transport mode writes the count to the
// output; a host with all of them gives 6.
constexpr std::array kHostExtensions{CLAP_EXT_PARAMS,      CLAP_EXT_STATE, "clap.latency",
                                     "clap.timer-support", "clap.gui",     CLAP_EXT_THREAD_CHECK};
// The modes are doubles like any CLAP parameter. process compares them with ==, which works
// because Probe::set stores whole numbers only.
constexpr double kPass = 0.0;
constexpr double kTransport = 1.0;
constexpr double kSidechain = 2.0;

const char* kFeatures[] = {CLAP_PLUGIN_FEATURE_AUDIO_EFFECT, nullptr};

const clap_plugin_descriptor kDescriptor{
    CLAP_VERSION_INIT, "test.zel.probe", "Probe", "Zel tests", "", "", "", "0.1", "Host probe", kFeatures};

// The environment is read on each call, and one variable holds one value, so a single step fails
// per run. With the variable unset nothing fails.
bool failing(std::string_view step) {
    const char* fail = std::getenv("ZEL_PROBE_FAIL");
    return fail && step == fail;
}

bool hidden(std::string_view extension) {
    const char* hide = std::getenv("ZEL_PROBE_HIDE");
    return hide && extension == hide;
}

bool guiDoes(std::string_view behaviour) {
    const char* gui = std::getenv("ZEL_PROBE_GUI");
    return gui && behaviour == gui;
}

// Opens, appends and closes for each line, so lines already written survive if the host exits
// abruptly afterwards. Without ZEL_PROBE_LOG, or when the file cannot be opened, the line is
// dropped.
void log(const std::string& line) {
    const char* path = std::getenv("ZEL_PROBE_LOG");
    if (!path) {
        return;
    }
    if (FILE* file = std::fopen(path, "a")) {
        std::fprintf(file, "%s\n", line.c_str());
        std::fclose(file);
    }
}

// Changes ASCII letters only and so does not depend on the locale.
std::string lower(std::string_view text) {
    std::string result(text);
    std::transform(result.begin(), result.end(), result.begin(),
                   [](unsigned char c) { return static_cast<char>(c >= 'A' && c <= 'Z' ? c + 32 : c); });
    return result;
}

// to_chars gives the shortest text that reads back as the same double, with a point whatever the
// locale: 0.5 becomes "0.5" and 1.0 becomes "1".
std::string number(double value) {
    std::array<char, 64> text{};
    const auto result = std::to_chars(text.data(), text.data() + text.size(), value);
    return std::string(text.data(), result.ptr);
}

// The number must fill the whole text: "1.5" is read, while "1.5x" and an empty text return false.
// Callers should use value only when the result is true.
bool readNumber(std::string_view text, double& value) {
    const auto result = std::from_chars(text.data(), text.data() + text.size(), value);
    return result.ec == std::errc{} && result.ptr == text.data() + text.size();
}

// State of one editor, put back to these defaults by guiCreate and guiDestroy. A null display
// means no window has been made yet, and the GUI calls test it before they talk to the X server.
struct ProbeGui {
    Display* display = nullptr;
    Window parent = 0;
    Window child = 0;
    uint32_t width = 400;
    uint32_t height = 300;
    // Stays invalid when the host has no timer support or refuses the timer, and guiDestroy then
    // unregisters nothing.
    clap_id timer = CLAP_INVALID_ID;
    int ticks = 0;
};

// One plug-in instance. The clap_plugin handed to the host lives inside it and its plugin_data
// points back here, so the object must not be copied or moved once createPlugin has filled it in.
struct Probe {
    clap_plugin plugin{};
    const clap_host* host = nullptr;
    std::thread::id mainThread;
    bool processLogged = false;
    ProbeGui gui;
    bool guiCreated = false;
    double gain = 1.0;
    double mode = kPass;
    int hostExtensions = 0;
    const clap_host_thread_check* threadCheck = nullptr;

    // Every change to gain or mode goes through here, whether from events, state or presets, so
    // both stay in range. Unknown ids are ignored.
    void set(clap_id id, double value) {
        if (id == kGainId) {
            gain = std::clamp(value, 0.0, kMaxGain);
        } else if (id == kModeId) {
            // Rounds to the nearest mode and then clamps: 1.4 becomes 1, 1.6 becomes 2, and 7 ends
            // up as 2.
            mode = std::clamp(static_cast<double>(static_cast<int>(value + 0.5)), 0.0, 2.0);
        }
    }

    // Applies all parameter changes at once and ignores their time stamps, so in process they hold
    // for the whole block, and the last of several changes to one parameter wins.
    void apply(const clap_input_events* events) {
        const uint32_t count = events->size(events);
        for (uint32_t i = 0; i < count; ++i) {
            const clap_event_header* event = events->get(events, i);
            // Event type numbers have a meaning only within their space, so the space is checked
            // before the cast.
            if (event->space_id == CLAP_CORE_EVENT_SPACE_ID && event->type == CLAP_EVENT_PARAM_VALUE) {
                const auto* change = reinterpret_cast<const clap_event_param_value*>(event);
                set(change->param_id, change->value);
            }
        }
    }
};

Probe& self(const clap_plugin* plugin) {
    return *static_cast<Probe*>(plugin->plugin_data);
}

// "on main" or "on other", and what the host's thread-check says: the tests compare both.
std::string threadNote(const Probe& probe) {
    std::string note = std::this_thread::get_id() == probe.mainThread ? "on main" : "on other";
    // Null before init has run and for a host without the extension; the note then ends after the
    // first part.
    if (probe.threadCheck) {
        note += probe.threadCheck->is_main_thread(probe.host) ? " main=1" : " main=0";
        note += probe.threadCheck->is_audio_thread(probe.host) ? " audio=1" : " audio=0";
    }
    return note;
}

// Sample i of the left output in transport mode.
void writeTransport(Probe& probe, const clap_process* process, float* out) {
    const clap_event_transport* transport = process->transport;
    // A host may pass no transport. The output then keeps the zeros process has put there.
    if (!transport) {
        return;
    }
    // The order is a contract with whoever reads the output: sample 0 is the song position and
    // sample 9 the audio-thread flag. Beat times are fixed point, so dividing by the factor turns
    // them back into beats, such as 2.5.
    const std::array<double, 10> values{
        static_cast<double>(transport->song_pos_beats) / CLAP_BEATTIME_FACTOR,
        static_cast<double>(transport->bar_start) / CLAP_BEATTIME_FACTOR,
        transport->tempo,
        static_cast<double>(transport->tsig_num),
        static_cast<double>(transport->tsig_denom),
        (transport->flags & CLAP_TRANSPORT_IS_PLAYING) ? 1.0 : 0.0,
        static_cast<double>(transport->bar_number),
        static_cast<double>(process->frames_count),
        static_cast<double>(probe.hostExtensions),
        probe.threadCheck && probe.threadCheck->is_audio_thread(probe.host) ? 1.0 : 0.0,
    };
    // A block of fewer than ten frames gets only the first values.
    const size_t count = std::min<size_t>(values.size(), process->frames_count);
    for (size_t i = 0; i < count; ++i) {
        out[i] = static_cast<float>(values[i]);
    }
}

clap_process_status process(const clap_plugin* plugin, const clap_process* process) noexcept {
    Probe& probe = self(plugin);
    // Logged once per instance, as opening a file in every block would be slow. It comes before
    // the failure check, so a failing process call is logged too.
    if (!probe.processLogged) {
        probe.processLogged = true;
        log("process " + threadNote(probe));
    }
    if (failing("process")) {
        return CLAP_PROCESS_ERROR;
    }
    probe.apply(process->in_events);
    float* const* out = process->audio_outputs[0].data32;
    const uint32_t frames = process->frames_count;
    // Clearing first means that each early return below leaves silence, and that transport mode
    // has zeros after its values and in the right channel.
    for (uint32_t c = 0; c < 2; ++c) {
        std::fill(out[c], out[c] + frames, 0.0f);
    }
    if (probe.mode == kTransport) {
        writeTransport(probe, process, out[0]);
        return CLAP_PROCESS_CONTINUE;
    }
    const uint32_t port = probe.mode == kSidechain ? 1 : 0;
    // If the chosen port is absent or not stereo the output stays silent. In sidechain mode with a
    // single input port, the count of 1 is not above port 1, so it returns here.
    if (process->audio_inputs_count <= port || process->audio_inputs[port].channel_count < 2) {
        return CLAP_PROCESS_CONTINUE;
    }
    float* const* in = process->audio_inputs[port].data32;
    for (uint32_t c = 0; c < 2; ++c) {
        for (uint32_t i = 0; i < frames; ++i) {
            // The gain applies to the sidechain as well as to the main input.
            out[c][i] = in[c][i] * static_cast<float>(probe.gain);
        }
    }
    return CLAP_PROCESS_CONTINUE;
}

// Two inputs, main and side, and one output. portInfo takes its index limit from here.
uint32_t portCount(const clap_plugin*, bool isInput) noexcept {
    return isInput ? 2 : 1;
}

bool portInfo(const clap_plugin*, uint32_t index, bool isInput, clap_audio_port_info* info) noexcept {
    if (index >= portCount(nullptr, isInput)) {
        return false;
    }
    info->id = index;
    std::snprintf(info->name, sizeof(info->name), "%s",
                  !isInput     ? "Main Out"
                  : index == 0 ? "Main In"
                               : "Side In");
    // Port 0 is the main port in each direction, so only the side input goes without the flag.
    info->flags = index == 0 ? CLAP_AUDIO_PORT_IS_MAIN : 0;
    info->channel_count = 2;
    info->port_type = CLAP_PORT_STEREO;
    // Tells the host not to share one buffer between input and output. process clears the output
    // before it reads the input, so a shared buffer would be wiped.
    info->in_place_pair = CLAP_INVALID_ID;
    return true;
}

const clap_plugin_audio_ports kAudioPorts{&portCount, &portInfo};

uint32_t paramCount(const clap_plugin*) noexcept {
    return 2;
}

// Maps index 0 to gain and 1 to mode; the other parameter calls go by id instead.
bool paramInfo(const clap_plugin*, uint32_t index, clap_param_info* info) noexcept {
    if (index > 1) {
        return false;
    }
    *info = clap_param_info{};
    // The ranges given below must agree with the clamping in Probe::set, or the host would offer
    // values that do not stick.
    info->id = index == 0 ? kGainId : kModeId;
    info->flags = CLAP_PARAM_IS_AUTOMATABLE | (index == 1 ? CLAP_PARAM_IS_STEPPED : 0);
    std::snprintf(info->name, sizeof(info->name), "%s", index == 0 ? "Gain" : "Mode");
    info->min_value = 0.0;
    info->max_value = index == 0 ? kMaxGain : 2.0;
    info->default_value = index == 0 ? 1.0 : 0.0;
    return true;
}

bool paramValue(const clap_plugin* plugin, clap_id id, double* value) noexcept {
    // Refusing unknown ids here lets the line below treat whatever is not gain as mode.
    if (id != kGainId && id != kModeId) {
        return false;
    }
    *value = id == kGainId ? self(plugin).gain : self(plugin).mode;
    return true;
}

bool valueToText(const clap_plugin*, clap_id id, double value, char* text, uint32_t size) noexcept {
    if (id == kGainId) {
        std::snprintf(text, size, "%s x", number(value).c_str());
        return true;
    }
    // The range check keeps the index inside kModeNames: 1.0 gives "Transport", while 3.0 is
    // refused.
    if (id == kModeId && value >= 0.0 && value <= 2.0) {
        std::snprintf(text, size, "%s", kModeNames[static_cast<size_t>(value)].data());
        return true;
    }
    return false;
}

// Gain reads "double", "half" or a number with an "x" after it; a bare number is refused so that the tests
// see the host fall back to reading it itself.
bool textToValue(const clap_plugin*, clap_id id, const char* text, double* value) noexcept {
    // Both sides are lowered before comparing, so "SIDECHAIN" and "Sidechain" both give 2.
    const std::string typed = lower(text);
    if (id == kModeId) {
        for (size_t i = 0; i < kModeNames.size(); ++i) {
            if (typed == lower(kModeNames[i])) {
                *value = static_cast<double>(i);
                return true;
            }
        }
        return false;
    }
    if (id != kGainId) {
        return false;
    }
    if (typed == "double" || typed == "half") {
        *value = typed == "double" ? 2.0 : 0.5;
        return true;
    }
    // "2x" gives 2, while "2" has no suffix and a lone "x" has no number, so both are refused. The
    // result is not clamped here: "9x" gives 9, which becomes 4 once it reaches Probe::set.
    return typed.size() > 1 && typed.back() == 'x' &&
           readNumber(std::string_view(typed).substr(0, typed.size() - 1), *value);
}

// Lets the host change parameters without processing audio, through the same path as process.
void paramsFlush(const clap_plugin* plugin, const clap_input_events* in, const clap_output_events*) noexcept {
    self(plugin).apply(in);
}

const clap_plugin_params kParams{&paramCount,  &paramInfo,   &paramValue,
                                 &valueToText, &textToValue, &paramsFlush};

// The state names the parameters differently from their display names, as "level" and "view".
bool stateSave(const clap_plugin* plugin, const clap_ostream* stream) noexcept {
    const Probe& probe = self(plugin);
    // With the defaults this is "probe 1", "level=1" and "view=0", each on its own line. stateLoad
    // refuses text that does not begin with exactly that first line.
    const std::string text = "probe 1\nlevel=" + number(probe.gain) + "\nview=" + number(probe.mode) + "\n";
    // Writes in a single call, and a partial write counts as failure.
    return stream->write(stream, text.data(), text.size()) == static_cast<int64_t>(text.size());
}

bool stateLoad(const clap_plugin* plugin, const clap_istream* stream) noexcept {
    std::string text;
    std::array<char, 256> chunk{};
    // Streams may deliver any amount per call, so chunks of up to 256 bytes are gathered until
    // read returns zero or less, and parsing starts only then.
    for (int64_t got; (got = stream->read(stream, chunk.data(), chunk.size())) > 0;) {
        text.append(chunk.data(), static_cast<size_t>(got));
    }
    if (!text.starts_with("probe 1\n")) {
        return false;
    }
    Probe& probe = self(plugin);
    // The length of "probe 1" and its newline, so parsing begins at the first setting.
    size_t start = 8;
    while (start < text.size()) {
        // For a last line without a newline, find returns npos, and the minimum turns that into
        // the end of the text.
        const size_t end = std::min(text.find('\n', start), text.size());
        const std::string_view line(text.data() + start, end - start);
        const size_t equals = line.find('=');
        double value = 0.0;
        // A line without "=" or with a malformed number is skipped and the rest still loads, so a
        // parameter not mentioned keeps its current value.
        if (equals != std::string_view::npos && readNumber(line.substr(equals + 1), value)) {
            probe.set(line.substr(0, equals) == "level" ? kGainId : kModeId, value);
        }
        start = end + 1;
    }
    return true;
}

const clap_plugin_state kState{&stateSave, &stateLoad};

// Loading a preset sets both parameters, so nothing of the earlier settings remains.
struct ProbePreset {
    const char* name;
    const char* category;
    double gain;
    double mode;
};

constexpr std::array<ProbePreset, 3> kPresets{{
    {"Half", "Basic", 0.5, kPass},
    {"Double", "Loud", 2.0, kPass},
    {"Clock", "Tools", 1.0, kTransport},
}};

uint32_t presetCount(const clap_plugin*) {
    return static_cast<uint32_t>(kPresets.size());
}

// snprintf cuts a name that is too long for the host's buffer and still terminates it.
bool presetGet(const clap_plugin*, uint32_t index, char* name, uint32_t nameCapacity, char* category,
               uint32_t categoryCapacity) {
    if (index >= kPresets.size()) {
        return false;
    }
    std::snprintf(name, nameCapacity, "%s", kPresets[index].name);
    std::snprintf(category, categoryCapacity, "%s", kPresets[index].category);
    return true;
}

// The name must match exactly, including case. An unknown one returns false and leaves both
// parameters as they were.
bool presetLoad(const clap_plugin* plugin, const char* name) {
    for (const ProbePreset& preset : kPresets) {
        if (std::strcmp(name, preset.name) == 0) {
            self(plugin).set(kGainId, preset.gain);
            self(plugin).set(kModeId, preset.mode);
            return true;
        }
    }
    return false;
}

const zel_plugin_presets kPresetsExtension{&presetCount, &presetGet, &presetLoad};

std::string sizeText(uint32_t width, uint32_t height) {
    return std::to_string(width) + "x" + std::to_string(height);
}

// Null when the host offers no GUI extension, so callers check before use.
const clap_host_gui* hostGui(const Probe& probe) {
    return static_cast<const clap_host_gui*>(probe.host->get_extension(probe.host, CLAP_EXT_GUI));
}

const clap_host_timer_support* hostTimers(const Probe& probe) {
    return static_cast<const clap_host_timer_support*>(
        probe.host->get_extension(probe.host, CLAP_EXT_TIMER_SUPPORT));
}

// Only embedding in an X11 window is supported; floating windows and other window systems are
// refused.
bool guiIsApiSupported(const clap_plugin*, const char* api, bool isFloating) noexcept {
    return !isFloating && std::strcmp(api, CLAP_WINDOW_API_X11) == 0;
}

bool guiPreferredApi(const clap_plugin*, const char** api, bool* isFloating) noexcept {
    *api = CLAP_WINDOW_API_X11;
    *isFloating = false;
    return true;
}

// Creates no window yet: that waits for guiSetParent, which knows the parent. Until then only the
// state and the timer exist.
bool guiCreate(const clap_plugin* plugin, const char* api, bool isFloating) noexcept {
    Probe& probe = self(plugin);
    log(std::string("gui.create ") + api + (isFloating ? " floating " : " embedded ") + threadNote(probe));
    // Must come before the timer is registered, because the new timer's id is stored in this
    // struct.
    probe.gui = ProbeGui{};
    probe.guiCreated = true;
    const clap_host_timer_support* timers = hostTimers(probe);
    // Asks for a tick every 16 ms. A refusal does not fail the call, but the editor then never
    // acts.
    if (timers && timers->register_timer(probe.host, 16, &probe.gui.timer)) {
        log("timer registered");
    }
    return true;
}

void guiDestroy(const clap_plugin* plugin) noexcept {
    Probe& probe = self(plugin);
    ProbeGui& gui = probe.gui;
    // The exact number of ticks depends on timing, so the log only tells ten or more from fewer,
    // which a test can compare.
    log("gui.destroy ticks=" + std::string(gui.ticks >= 10 ? "many" : "few"));
    const clap_host_timer_support* timers = hostTimers(probe);
    if (timers && gui.timer != CLAP_INVALID_ID) {
        timers->unregister_timer(probe.host, gui.timer);
    }
    // The child has to be destroyed while its connection is still open. If guiSetParent was never
    // called or failed, there is nothing to take down.
    if (gui.display) {
        XDestroyWindow(gui.display, gui.child);
        XCloseDisplay(gui.display);
    }
    // Clears the display and window ids, so later GUI calls do not use what has just been closed.
    gui = ProbeGui{};
    probe.guiCreated = false;
}

// Reports that the editor does not take a scale from the host.
bool guiSetScale(const clap_plugin*, double) noexcept {
    return false;
}

bool guiGetSize(const clap_plugin* plugin, uint32_t* width, uint32_t* height) noexcept {
    *width = self(plugin).gui.width;
    *height = self(plugin).gui.height;
    return true;
}

bool guiCanResize(const clap_plugin*) noexcept {
    return true;
}

// Resizable in both directions, with no aspect ratio to keep.
bool guiResizeHints(const clap_plugin*, clap_gui_resize_hints* hints) noexcept {
    *hints = clap_gui_resize_hints{true, true, false, 0, 0};
    return true;
}

// The editor is at least 200 by 150.
bool guiAdjustSize(const clap_plugin*, uint32_t* width, uint32_t* height) noexcept {
    // Logs the size the host proposed before it is raised: 150x600 is logged as such and returned
    // as 200x600.
    log("gui.adjust_size " + sizeText(*width, *height));
    *width = std::max(*width, 200u);
    *height = std::max(*height, 150u);
    return true;
}

// The size is kept even when there is no window yet, and guiSetParent then creates the child with
// it. It is taken as given, since the minimum is applied in guiAdjustSize.
bool guiSetSize(const clap_plugin* plugin, uint32_t width, uint32_t height) noexcept {
    ProbeGui& gui = self(plugin).gui;
    log("gui.set_size " + sizeText(width, height));
    gui.width = width;
    gui.height = height;
    if (gui.display) {
        XResizeWindow(gui.display, gui.child, width, height);
        // Xlib buffers requests, and no event loop runs on this connection to send them, so they
        // are flushed by hand.
        XFlush(gui.display);
    }
    return true;
}

bool guiSetParent(const clap_plugin* plugin, const clap_window* window) noexcept {
    ProbeGui& gui = self(plugin).gui;
    const bool x11 = std::strcmp(window->api, CLAP_WINDOW_API_X11) == 0;
    // The probe opens its own connection instead of sharing the host's. Window ids are valid
    // across the whole server, so the host's window can still serve as the parent.
    gui.display = x11 ? XOpenDisplay(nullptr) : nullptr;
    if (!gui.display) {
        log("gui.set_parent failed");
        return false;
    }
    gui.parent = static_cast<Window>(window->x11);
    gui.child = XCreateSimpleWindow(gui.display, gui.parent, 0, 0, gui.width, gui.height, 0, 0, 0);
    // Waits until the server has handled the creation, so the child exists by the time the host
    // goes on. It stays invisible until guiShow maps it.
    XSync(gui.display, False);
    log("gui.set_parent x11");
    return true;
}

bool guiSetTransient(const clap_plugin*, const clap_window*) noexcept {
    return false;
}

void guiSuggestTitle(const clap_plugin*, const char*) noexcept {}

bool guiShow(const clap_plugin* plugin) noexcept {
    ProbeGui& gui = self(plugin).gui;
    log("gui.show");
    if (gui.display) {
        XMapWindow(gui.display, gui.child);
        XFlush(gui.display);
    }
    return true;
}

bool guiHide(const clap_plugin* plugin) noexcept {
    ProbeGui& gui = self(plugin).gui;
    log("gui.hide");
    if (gui.display) {
        XUnmapWindow(gui.display, gui.child);
        XFlush(gui.display);
    }
    return true;
}

const clap_plugin_gui kGui{&guiIsApiSupported, &guiPreferredApi, &guiCreate,    &guiDestroy,
                           &guiSetScale,       &guiGetSize,      &guiCanResize, &guiResizeHints,
                           &guiAdjustSize,     &guiSetSize,      &guiSetParent, &guiSetTransient,
                           &guiSuggestTitle,   &guiShow,         &guiHide};

// Asks the server how large the host's window really is, so the log shows what the host did and
// not what it answered. Nothing is logged if the query fails.
void logParentSize(const ProbeGui& gui) {
    Window root = 0;
    int x = 0;
    int y = 0;
    unsigned width = 0;
    unsigned height = 0;
    unsigned border = 0;
    unsigned depth = 0;
    if (XGetGeometry(gui.display, gui.parent, &root, &x, &y, &width, &height, &border, &depth)) {
        log("parent " + sizeText(width, height));
    }
}

// What the editor does on its timer, as ZEL_PROBE_GUI asks.
void act(Probe& probe) {
    ProbeGui& gui = probe.gui;
    const clap_host_gui* host = hostGui(probe);
    // Before guiSetParent there is no window to act on, but the ticks go on counting, so a step
    // whose tick passes by then is lost.
    if (!gui.display || !host) {
        return;
    }
    // A height of 100 is below the editor's minimum, so a host that consults guiAdjustSize ends up
    // with 520x150.
    if (guiDoes("resize") && gui.ticks == 3) {
        log(std::string("request_resize ") +
            (host->request_resize(probe.host, 520, 100) ? "granted" : "refused"));
    } else if ((guiDoes("resize") || guiDoes("drag")) && gui.ticks == 20) {
        // Seventeen ticks after the change, about 270 ms at 16 ms each, so that the host has had
        // time to settle on a size.
        logParentSize(gui);
    } else if (guiDoes("drag") && gui.ticks == 3) {
        // As a user dragging the window's corner under a window manager: too narrow for the editor.
        XResizeWindow(gui.display, gui.parent, 150, 600);
        XFlush(gui.display);
    } else if (guiDoes("closed") && gui.ticks == 5) {
        // The true says the editor's window is gone, which the host has to answer by destroying
        // the GUI. That may happen inside this call, so nothing may use the window after it.
        host->closed(probe.host, true);
    } else if (guiDoes("hide") && gui.ticks == 3) {
        host->request_hide(probe.host);
    } else if (guiDoes("hide") && gui.ticks == 6) {
        // Reaching tick 6 needs the timer to keep running while the window is hidden.
        host->request_show(probe.host);
    } else if (guiDoes("xerror") && gui.ticks == 2) {
        // A window id that was never created: the server answers BadWindow.
        XMapWindow(gui.display, gui.child + 0x1000);
        // Forces a round trip, so the error arrives before the next line is logged. Xlib's default
        // error handler ends the process, so "xerror sent" in the log means that the host
        // installed one that does not.
        XSync(gui.display, False);
        log("xerror sent");
    } else if (guiDoes("close") && gui.ticks == 5) {
        // What a window manager sends when the user closes the window.
        XEvent event{};
        event.xclient.type = ClientMessage;
        event.xclient.window = gui.parent;
        event.xclient.message_type = XInternAtom(gui.display, "WM_PROTOCOLS", False);
        // Format 32 makes the server treat the data as the five longs in data.l, where the
        // protocol atom goes first.
        event.xclient.format = 32;
        event.xclient.data.l[0] = static_cast<long>(XInternAtom(gui.display, "WM_DELETE_WINDOW", False));
        event.xclient.data.l[1] = CurrentTime;
        // With an empty event mask the server delivers the event to the client that created the
        // window, which is how the host gets it although it is sent on the probe's connection.
        XSendEvent(gui.display, gui.parent, False, NoEventMask, &event);
        XFlush(gui.display);
    }
}

void onTimer(const clap_plugin* plugin, clap_id id) noexcept {
    Probe& probe = self(plugin);
    // A tick for a closed editor or another timer is logged and otherwise ignored, so it neither
    // counts nor acts.
    if (!probe.guiCreated || id != probe.gui.timer) {
        log("on_timer unknown id");
        return;
    }
    // Only the first tick is logged, enough to show the thread without filling the log. The count
    // goes up before act runs, so act sees 1 on the first tick.
    if (++probe.gui.ticks == 1) {
        log("on_timer " + threadNote(probe));
    }
    act(probe);
}

const clap_plugin_timer_support kTimerSupport{&onTimer};

// The host's extensions are looked up here because CLAP does not allow a plug-in to ask for them
// before init.
bool init(const clap_plugin* plugin) noexcept {
    Probe& probe = self(plugin);
    for (const char* id : kHostExtensions) {
        probe.hostExtensions += probe.host->get_extension(probe.host, id) != nullptr ? 1 : 0;
    }
    probe.threadCheck = static_cast<const clap_host_thread_check*>(
        probe.host->get_extension(probe.host, CLAP_EXT_THREAD_CHECK));
    // CLAP calls init on the main thread, so this is the thread that threadNote compares with
    // later.
    probe.mainThread = std::this_thread::get_id();
    return !failing("init");
}

void destroy(const clap_plugin* plugin) noexcept {
    // "with editor" shows that the host destroyed the plug-in without destroying its GUI first. It
    // has to be logged before the delete, which also frees the clap_plugin the host holds.
    log(std::string("destroy") + (self(plugin).guiCreated ? " with editor" : ""));
    delete &self(plugin);
}

bool activate(const clap_plugin* plugin, double sampleRate, uint32_t, uint32_t) noexcept {
    log("activate " + threadNote(self(plugin)));
    // Rates below 8000 Hz are refused, so a test can make activation fail without the environment
    // variable.
    return sampleRate >= kMinRate && !failing("activate");
}

void deactivate(const clap_plugin* plugin) noexcept {
    log("deactivate " + threadNote(self(plugin)));
}

bool startProcessing(const clap_plugin* plugin) noexcept {
    log("start_processing " + threadNote(self(plugin)));
    return true;
}

void stopProcessing(const clap_plugin* plugin) noexcept {
    log("stop_processing " + threadNote(self(plugin)));
}
// Nothing is carried from one block to the next except the parameters, so there is nothing to
// clear.
void reset(const clap_plugin*) noexcept {}
void onMainThread(const clap_plugin*) noexcept {}

// A hidden extension gives null, just as an unknown one does, so the host sees a plug-in that
// lacks it.
const void* getExtension(const clap_plugin*, const char* id) noexcept {
    if (std::strcmp(id, CLAP_EXT_AUDIO_PORTS) == 0) {
        return &kAudioPorts;
    }
    if (std::strcmp(id, CLAP_EXT_PARAMS) == 0) {
        return &kParams;
    }
    if (std::strcmp(id, CLAP_EXT_STATE) == 0) {
        return &kState;
    }
    if (std::strcmp(id, zel::host::kPresetsExtension) == 0 && !hidden("presets")) {
        return &kPresetsExtension;
    }
    if (std::strcmp(id, CLAP_EXT_GUI) == 0 && !hidden("gui")) {
        return &kGui;
    }
    if (std::strcmp(id, CLAP_EXT_TIMER_SUPPORT) == 0) {
        return &kTimerSupport;
    }
    return nullptr;
}

uint32_t pluginCount(const clap_plugin_factory*) noexcept {
    return 1;
}

const clap_plugin_descriptor* pluginDescriptor(const clap_plugin_factory*, uint32_t index) noexcept {
    return index == 0 ? &kDescriptor : nullptr;
}

const clap_plugin* createPlugin(const clap_plugin_factory*, const clap_host* host, const char* id) noexcept {
    // A null return is how both an unknown id and a requested failure reach the host; nothing has
    // been allocated by then.
    if (std::strcmp(id, kDescriptor.id) != 0 || failing("create")) {
        return nullptr;
    }
    // Owned by the host from here on and freed only in destroy, so the host has to call that even
    // when init fails.
    auto* probe = new Probe;
    probe->host = host;
    // Filled in after allocation because plugin_data needs the object's own address. The functions
    // are matched by position, so their order must follow the struct's fields.
    probe->plugin =
        clap_plugin{&kDescriptor,     probe,           &init,  &destroy, &activate,     &deactivate,
                    &startProcessing, &stopProcessing, &reset, &process, &getExtension, &onMainThread};
    return &probe->plugin;
}

const clap_plugin_factory kFactory{&pluginCount, &pluginDescriptor, &createPlugin};

bool entryInit(const char*) noexcept {
    return true;
}
void entryDeinit() noexcept {}
// Offers the plug-in factory only; other factory ids get null.
const void* entryFactory(const char* id) noexcept {
    return std::strcmp(id, CLAP_PLUGIN_FACTORY_ID) == 0 ? &kFactory : nullptr;
}

} // namespace

// The symbol a CLAP host looks up by name after loading the library. It stands outside the unnamed
// namespace and is declared extern "C" so that it has external linkage and an unmangled name.
extern "C" const clap_plugin_entry clap_entry{CLAP_VERSION_INIT, &entryInit, &entryDeinit, &entryFactory};
