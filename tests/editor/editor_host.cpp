/*
 * Loads the plug-in module, acts as its CLAP host and works its editor the way a user would,
 * through a window on the X server. The constructor connects to the server, makes the parent
 * window and creates the instance; openEditor then embeds the editor in that window. Everything
 * runs on the calling thread, and the editor's timer is called only from tick, so input sent
 * through XTest shows its effect once ticks have passed. Parameters, state and audio go straight
 * to the plug-in's CLAP functions, with small structs here standing in for the host's streams and
 * event lists. The destructor takes things down in the reverse order.
 */
#include "editor/editor_host.h"

#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstring>
#include <dlfcn.h>
#include <filesystem>
#include <fstream>
#include <numbers>
#include <sstream>
#include <stdexcept>
#include <thread>
#include <unistd.h>

#define STB_IMAGE_IMPLEMENTATION
#include <stb/stb_image.h>

namespace zel::test {
namespace {

constexpr int kParentWidth = 2500;
constexpr int kParentHeight = 1500;

// Collects what the plug-in writes. The stream's ctx points at this very object, so a copy would
// still write into the original; use it in place.
struct OutStream {
    std::string bytes;
    clap_ostream stream{this, [](const clap_ostream* s, const void* data, uint64_t size) -> int64_t {
                            auto* self = static_cast<OutStream*>(s->ctx);
                            self->bytes.append(static_cast<const char*>(data), size);
                            // Reporting the full size tells the plug-in that nothing is left to
                            // write.
                            return static_cast<int64_t>(size);
                        }};
};

// Hands out a text in pieces as large as the plug-in asks for. With 10 bytes and requests of 8 it
// returns 8, then 2, then 0, which is CLAP's end of stream. It holds only a view, so the text has
// to outlive the load, and like OutStream it must not be copied.
struct InStream {
    std::string_view bytes;
    size_t read = 0;
    clap_istream stream{this, [](const clap_istream* s, void* data, uint64_t size) -> int64_t {
                            auto* self = static_cast<InStream*>(s->ctx);
                            const size_t n = std::min<size_t>(size, self->bytes.size() - self->read);
                            std::memcpy(data, self->bytes.data() + self->read, n);
                            self->read += n;
                            return static_cast<int64_t>(n);
                        }};
};

// One parameter value event as the only input event.
struct OneValueEvent {
    clap_event_param_value event{};
    // The list finds the event through ctx, so this struct has to stay where it is until the
    // plug-in's call returns.
    clap_input_events list{this, [](const clap_input_events*) -> uint32_t { return 1; },
                           [](const clap_input_events* l, uint32_t) -> const clap_event_header* {
                               return &static_cast<OneValueEvent*>(l->ctx)->event.header;
                           }};
};

clap_input_events noInput() {
    return clap_input_events{
        nullptr, [](const clap_input_events*) -> uint32_t { return 0; },
        [](const clap_input_events*, uint32_t) -> const clap_event_header* { return nullptr; }};
}

// CLAP keeps beats in fixed point: half a beat becomes half of CLAP_BEATTIME_FACTOR.
clap_beattime beatTime(double beats) {
    return static_cast<clap_beattime>(std::llround(beats * static_cast<double>(CLAP_BEATTIME_FACTOR)));
}

// The transport at a song position, in 4/4 at the host's tempo.
clap_event_transport transportAt(double beats, bool playing) {
    clap_event_transport t{};
    t.header = {sizeof t, 0, CLAP_CORE_EVENT_SPACE_ID, CLAP_EVENT_TRANSPORT, 0};
    // No seconds timeline is announced, so the plug-in has to take its position from the beats.
    t.flags =
        CLAP_TRANSPORT_HAS_TEMPO | CLAP_TRANSPORT_HAS_BEATS_TIMELINE | CLAP_TRANSPORT_HAS_TIME_SIGNATURE;
    if (playing)
        t.flags |= CLAP_TRANSPORT_IS_PLAYING;
    t.song_pos_beats = beatTime(beats);
    // Bars hold four beats and count from 0: at beat 9.5 the bar number is 2 and the bar starts at
    // beat 8.
    t.bar_start = beatTime(std::floor(beats / 4.0) * 4.0);
    t.bar_number = static_cast<int32_t>(std::floor(beats / 4.0));
    t.tempo = EditorHost::kTempo;
    t.tsig_num = 4;
    t.tsig_denom = 4;
    return t;
}

// Returning true tells the plug-in its event was taken; the event is then dropped.
clap_output_events noOutput() {
    return clap_output_events{nullptr,
                              [](const clap_output_events*, const clap_event_header*) { return true; }};
}

} // namespace

Image::Pixel Image::at(int x, int y) const {
    // Rows follow each other from the top, four bytes a pixel: in a picture 400 wide, (3, 2)
    // starts at byte (2 * 400 + 3) * 4 = 3212. The index isn't checked, so the point has to lie
    // inside the picture.
    const size_t i = (static_cast<size_t>(y) * static_cast<size_t>(width) + static_cast<size_t>(x)) * 4;
    return {rgba[i], rgba[i + 1], rgba[i + 2], rgba[i + 3]};
}

std::optional<Image> loadPng(const std::string& path) {
    int w = 0;
    int h = 0;
    int channels = 0;
    // The 4 makes stb deliver RGBA whatever the file holds, which Image::at relies on; `channels`
    // receives the file's own count.
    unsigned char* data = stbi_load(path.c_str(), &w, &h, &channels, 4);
    if (data == nullptr)
        return std::nullopt;
    Image image{w, h,
                std::vector<unsigned char>(data, data + static_cast<size_t>(w) * static_cast<size_t>(h) * 4)};
    stbi_image_free(data);
    return image;
}

// A file that can't be opened reads as an empty string, so use fileExists where the difference
// matters.
std::string readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

bool fileExists(const std::string& path) {
    return std::filesystem::exists(path);
}

std::string scratchFolder(std::string_view name) {
    // The process id keeps test processes running side by side out of each other's folders.
    std::string leaf = "zel-editor-" + std::to_string(::getpid()) + "-" + std::string(name);
    std::replace(leaf.begin(), leaf.end(), '/', '-'); // parameterised tests carry a slash
    const auto dir = std::filesystem::temp_directory_path() / leaf;
    // Clears what an earlier run left behind. A second call with the same name in one process
    // therefore empties the folder handed out before.
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    return dir.string();
}

EditorHost::EditorHost() {
    // The server may still be busy with the connections of the previous test.
    for (int attempt = 0; attempt < 20 && display == nullptr; ++attempt) {
        display = XOpenDisplay(nullptr);
        if (display == nullptr)
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    // Reached after 20 tries with 50 ms between them, about a second in all.
    if (display == nullptr)
        throw std::runtime_error("no X display");
    // At the root's origin and without a border, so the root coordinates XTest takes are also
    // positions in the parent.
    parent =
        XCreateSimpleWindow(display, DefaultRootWindow(display), 0, 0, kParentWidth, kParentHeight, 0, 0, 0);
    XMapWindow(display, parent);
    // The pointer starts outside the editor, so that nothing but the test moves it in.
    XTestFakeMotionEvent(display, -1, kParentWidth + 20, kParentHeight + 20, CurrentTime);
    // Xlib buffers requests; the parent has to exist on the server before its id is handed to a
    // plug-in that may use a connection of its own.
    sync();

    module = dlopen(ZEL_MODULE_PATH, RTLD_NOW | RTLD_LOCAL);
    if (module == nullptr)
        throw std::runtime_error(dlerror());
    entry = static_cast<const clap_plugin_entry*>(dlsym(module, "clap_entry"));
    // CLAP requires a successful init of the entry before any factory is asked for.
    if (entry == nullptr || !entry->init(ZEL_MODULE_PATH))
        throw std::runtime_error("no clap entry");
    const auto* factory = static_cast<const clap_plugin_factory*>(entry->get_factory(CLAP_PLUGIN_FACTORY_ID));
    const clap_plugin_descriptor* descriptor = factory->get_plugin_descriptor(factory, 0);

    // Filled in before the instance is created, as the plug-in may question its host from then on.
    hostRecord.host.name = "editor test host";
    hostRecord.offerLatency = false;
    instance = factory->create_plugin(factory, &hostRecord.host, descriptor->id);
    if (instance == nullptr || !instance->init(instance))
        throw std::runtime_error("no plug-in");
    // Extensions may be asked for only from the plug-in's init onwards. openEditor and tick allow
    // for a missing one; the parameter and state helpers need theirs.
    guiExt = static_cast<const clap_plugin_gui*>(instance->get_extension(instance, CLAP_EXT_GUI));
    timerExt = static_cast<const clap_plugin_timer_support*>(
        instance->get_extension(instance, CLAP_EXT_TIMER_SUPPORT));
    paramsExt = static_cast<const clap_plugin_params*>(instance->get_extension(instance, CLAP_EXT_PARAMS));
    stateExt = static_cast<const clap_plugin_state*>(instance->get_extension(instance, CLAP_EXT_STATE));
}

EditorHost::~EditorHost() {
    if (instance != nullptr) {
        // The editor goes before the instance and the parent window it sits in, and CLAP wants a
        // plug-in deactivated before it is destroyed.
        closeEditor();
        stopAudio();
        instance->destroy(instance);
    }
    if (entry != nullptr)
        entry->deinit();
    // The module stays loaded, as in most hosts; that also keeps the sanitizers' reports readable.
    if (display != nullptr) {
        // destroyParent sets this to 0, which prevents a second destroy of the same window.
        if (parent != 0)
            XDestroyWindow(display, parent);
        XCloseDisplay(display);
    }
}

void EditorHost::sync() const {
    // Waits until the server has handled this connection's requests, not until the editor has
    // reacted to them; False keeps queued events.
    XSync(display, False);
}

bool EditorHost::openEditor() {
    if (guiExt == nullptr || !guiExt->create(instance, CLAP_WINDOW_API_X11, false))
        return false;
    // Set as soon as create succeeds, so that closeEditor also destroys an editor whose set_parent
    // or show failed.
    editorOpen = true;
    clap_window window{};
    window.api = CLAP_WINDOW_API_X11;
    window.x11 = parent;
    if (!guiExt->set_parent(instance, &window))
        return false;
    return guiExt->show(instance);
}

void EditorHost::closeEditor() {
    if (editorOpen)
        guiExt->destroy(instance);
    editorOpen = false;
}

// Each step is one timer call followed by a 16 ms pause, so n ticks take at least n * 16 ms of
// real time.
void EditorHost::tick(int n) {
    for (int i = 0; i < n; ++i) {
        const TestHost& r = hostRecord;
        // An editor that has unregistered its timer gets no more calls, as in a real host.
        if (r.registeredTimers.size() > r.unregisteredTimers.size() && timerExt != nullptr)
            timerExt->on_timer(instance, TestHost::kTimerId);
        sync();
        std::this_thread::sleep_for(std::chrono::milliseconds(16));
    }
}

void EditorHost::setParam(uint32_t id, double value) {
    OneValueEvent in;
    in.event.header = {sizeof in.event, 0, CLAP_CORE_EVENT_SPACE_ID, CLAP_EVENT_PARAM_VALUE, 0};
    in.event.param_id = id;
    // In CLAP, -1 is the wildcard: the value applies to the whole plug-in and not to one note,
    // port, channel or key.
    in.event.note_id = -1;
    in.event.port_index = -1;
    in.event.channel = -1;
    in.event.key = -1;
    in.event.value = value;
    const clap_output_events out = noOutput();
    // flush delivers parameter changes without an audio block, so this works whether or not audio
    // was started.
    paramsExt->flush(instance, &in.list, &out);
}

double EditorHost::param(uint32_t id) const {
    double value = 0.0;
    paramsExt->get_value(instance, id, &value);
    return value;
}

bool EditorHost::loadState(std::string_view text) {
    InStream in{text};
    return stateExt->load(instance, &in.stream);
}

std::string EditorHost::saveState() const {
    OutStream out;
    stateExt->save(instance, &out.stream);
    return out.bytes;
}

bool EditorHost::startAudio() {
    if (!instance->activate(instance, kSampleRate, 1, kMaxBlock))
        return false;
    // Set once activate has succeeded, so that stopAudio deactivates even when start_processing
    // refuses.
    audioRunning = true;
    return instance->start_processing(instance);
}

void EditorHost::stopAudio() {
    // The destructor calls this whether or not audio was ever started.
    if (!audioRunning)
        return;
    instance->stop_processing(instance);
    instance->deactivate(instance);
    audioRunning = false;
}

void EditorHost::processBlock(std::span<const float> input, bool playing) {
    // Input beyond kMaxBlock, the limit promised to activate, is left out.
    const auto frames = static_cast<uint32_t>(std::min<size_t>(input.size(), kMaxBlock));
    std::vector<float> in(input.begin(), input.begin() + frames);
    std::vector<float> silence(frames, 0.0f);
    std::vector<float> left(frames);
    std::vector<float> right(frames);
    // Both channels of the main input read the same samples; the second input port gets silence.
    float* main[2] = {in.data(), in.data()};
    float* side[2] = {silence.data(), silence.data()};
    float* out[2] = {left.data(), right.data()};
    clap_audio_buffer inputs[2]{};
    inputs[0].data32 = main;
    inputs[0].channel_count = 2;
    inputs[1].data32 = side;
    inputs[1].channel_count = 2;
    clap_audio_buffer output{};
    output.data32 = out;
    output.channel_count = 2;

    // Frames over the sample rate give seconds, and tempo over 60 gives beats per second: at 120
    // and 48000 Hz, 24000 frames would be one beat.
    const double beats = static_cast<double>(songFrame) * kTempo / (60.0 * kSampleRate);
    const clap_event_transport transport = transportAt(beats, playing);
    const clap_input_events events = noInput();
    const clap_output_events outEvents = noOutput();
    clap_process call{};
    call.steady_time = static_cast<int64_t>(songFrame);
    call.frames_count = frames;
    call.transport = &transport;
    call.audio_inputs = inputs;
    call.audio_inputs_count = 2;
    call.audio_outputs = &output;
    call.audio_outputs_count = 1;
    call.in_events = &events;
    call.out_events = &outEvents;
    instance->process(instance, &call);
    // While stopped, the song position stays put, and playback resumes from there.
    if (playing)
        songFrame += frames;
}

void EditorHost::play(int ticks, float level, bool playing) {
    // A whole cycle per millisecond, so that every record of the display capture spans the full level.
    constexpr double kFrequency = 1000.0;
    // The frames of one 16 ms tick, so that audio and editor advance together; 48000 Hz would give
    // 768.
    constexpr auto kTickFrames = static_cast<size_t>(kSampleRate * 0.016);
    std::vector<float> block(kTickFrames);
    for (int t = 0; t < ticks; ++t) {
        for (float& sample : block) {
            sample = level * static_cast<float>(std::sin(sinePhase));
            // The phase is a member, so the sine runs on without a jump from block to block and
            // from one call to the next. fmod keeps it within one turn.
            sinePhase = std::fmod(sinePhase + 2.0 * std::numbers::pi * kFrequency / kSampleRate,
                                  2.0 * std::numbers::pi);
        }
        processBlock(block, playing);
        tick(1);
    }
}

void EditorHost::destroyParent() {
    // The server destroys the editor's window along with its parent, while the plug-in still
    // counts its editor as open.
    XDestroyWindow(display, parent);
    parent = 0;
    sync();
}

// Doesn't tick, so the editor handles the move at a later tick.
void EditorHost::movePointer(int x, int y) {
    XTestFakeMotionEvent(display, -1, x, y, CurrentTime);
    sync();
}

void EditorHost::click(int x, int y, unsigned button) {
    movePointer(x, y);
    // The ticks between the steps let the editor handle move, press and release one at a time.
    tick(1);
    XTestFakeButtonEvent(display, button, True, CurrentTime);
    sync();
    tick(1);
    XTestFakeButtonEvent(display, button, False, CurrentTime);
    sync();
    tick(1);
}

// The button stays down until release is called; moves in between make a drag.
void EditorHost::press(int x, int y, unsigned button) {
    movePointer(x, y);
    tick(1);
    XTestFakeButtonEvent(display, button, True, CurrentTime);
    sync();
    tick(1);
}

void EditorHost::release(unsigned button) {
    XTestFakeButtonEvent(display, button, False, CurrentTime);
    sync();
    tick(1);
}

// Both clicks reach the server in one go, so their server times lie a moment apart however long the
// editor's frames take.
void EditorHost::doubleClick(int x, int y) {
    movePointer(x, y);
    tick(1);
    for (int i = 0; i < 2; ++i) {
        XTestFakeButtonEvent(display, 1, True, CurrentTime);
        XTestFakeButtonEvent(display, 1, False, CurrentTime);
    }
    sync();
    tick(2);
}

// Sends a button event with a server time of the test's choosing, which XTest can't do. The real
// pointer and button stay as they are, x and y count from the editor window's corner, and the
// caller has to tick afterwards.
void EditorHost::sendButton(int x, int y, bool down, unsigned long serverTime) {
    XEvent event{};
    XButtonEvent& b = event.xbutton;
    b.type = down ? ButtonPress : ButtonRelease;
    b.display = display;
    b.window = editorWindow();
    b.root = DefaultRootWindow(display);
    b.time = serverTime;
    b.x = x;
    b.y = y;
    b.button = Button1;
    // X reports the buttons as they were just before the event, so button 1 shows only on the
    // release.
    b.state = down ? 0 : Button1Mask;
    b.same_screen = True;
    XSendEvent(display, b.window, False, down ? ButtonPressMask : ButtonReleaseMask, &event);
    sync();
}

unsigned long EditorHost::editorWindow() const {
    ::Window root = 0;
    ::Window parentOfParent = 0;
    ::Window* children = nullptr;
    unsigned count = 0;
    if (XQueryTree(display, parent, &root, &parentOfParent, &children, &count) == 0)
        return 0;
    // The parent is made here for the editor alone, so its first child is taken as the editor; 0
    // means there is none.
    const ::Window editor = count > 0 ? children[0] : 0;
    if (children != nullptr)
        XFree(children);
    return editor;
}

bool EditorHost::parentHasFocus() const {
    ::Window focused = 0;
    int revertTo = 0;
    XGetInputFocus(display, &focused, &revertTo);
    return focused == parent;
}

void EditorHost::scroll(int x, int y, bool up) {
    // X reports a wheel step as a click of button 4 for up and 5 for down.
    click(x, y, up ? 4 : 5);
}

void EditorHost::key(const char* keysym, bool ctrl, bool shift) {
    // A keycode names a key, not a character: "v" and "V" give the same one, so a capital needs
    // `shift`. The events go to whichever window has the focus.
    const KeyCode code = XKeysymToKeycode(display, XStringToKeysym(keysym));
    const KeyCode control = XKeysymToKeycode(display, XK_Control_L);
    const KeyCode shiftKey = XKeysymToKeycode(display, XK_Shift_L);
    // Modifiers go down before the key and come up after it, so that both its press and its
    // release carry them.
    if (ctrl)
        XTestFakeKeyEvent(display, control, True, CurrentTime);
    if (shift)
        XTestFakeKeyEvent(display, shiftKey, True, CurrentTime);
    XTestFakeKeyEvent(display, code, True, CurrentTime);
    XTestFakeKeyEvent(display, code, False, CurrentTime);
    if (shift)
        XTestFakeKeyEvent(display, shiftKey, False, CurrentTime);
    if (ctrl)
        XTestFakeKeyEvent(display, control, False, CurrentTime);
    sync();
    tick(2);
}

std::pair<uint32_t, uint32_t> EditorHost::size() const {
    uint32_t w = 0;
    uint32_t h = 0;
    if (!guiExt->get_size(instance, &w, &h))
        return {0, 0};
    return {w, h};
}

} // namespace zel::test
