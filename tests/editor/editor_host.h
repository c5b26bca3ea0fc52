#pragma once
// A small X11 CLAP host for the editor tests: loads the built module like a DAW, gives the editor a parent
// window on the test's own X server and drives it with a 16 ms timer.
#include "clap/clap_extras.h"
#include "support/clap_test_host.h"

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

struct _XDisplay;

namespace zel::test {

// An 8-bit RGBA picture, top row first.
struct Image {
    int width = 0;
    int height = 0;
    std::vector<unsigned char> rgba;

    struct Pixel {
        int r, g, b, a;
    };
    Pixel at(int x, int y) const;
};

std::optional<Image> loadPng(const std::string& path);
std::string readFile(const std::string& path);
bool fileExists(const std::string& path);
// A fresh empty folder for one test's files.
std::string scratchFolder(std::string_view name);

class EditorHost final {
public:
    EditorHost();
    ~EditorHost();
    EditorHost(const EditorHost&) = delete;
    EditorHost& operator=(const EditorHost&) = delete;

    // gui create, set_parent and show; false when any of them fails.
    bool openEditor();
    void closeEditor();
    // Runs the host timer n times, 16 ms apart.
    void tick(int n);
    // One parameter change from the host, as automation outside processing.
    void setParam(uint32_t id, double value);
    double param(uint32_t id) const;
    bool loadState(std::string_view text);
    std::string saveState() const;
    void destroyParent();
    // The host's window the editor embeds into; 0 once destroyed.
    unsigned long parentWindow() const { return parent; }

    // The host's audio side, run on this thread between timer ticks: activate and start processing at
    // 48 kHz, then blocks of a signal on both channels of the main input with the transport at 120 BPM in
    // 4/4, playing from the song's start or stopped.
    static constexpr double kSampleRate = 48000.0;
    static constexpr double kTempo = 120.0;
    static constexpr uint32_t kMaxBlock = 1024;
    bool startAudio();
    void processBlock(std::span<const float> input, bool playing);
    // One tick's worth (16 ms) of a 1 kHz sine at `level` through the plug-in, then a timer tick, n times.
    void play(int ticks, float level, bool playing = true);
    // Frames the transport has advanced since the song's start.
    uint64_t songFrames() const { return songFrame; }

    // Input as the X server delivers it, at device pixels of the editor window.
    void movePointer(int x, int y);
    void click(int x, int y, unsigned button = 1);
    void press(int x, int y, unsigned button = 1);
    void release(unsigned button = 1);
    void doubleClick(int x, int y);
    // A button event sent straight to the editor's window with the given X server time in milliseconds,
    // for input whose timing a test chooses.
    void sendButton(int x, int y, bool down, unsigned long serverTime);
    unsigned long editorWindow() const;
    // Whether the host's window holds the keyboard focus.
    bool parentHasFocus() const;
    void scroll(int x, int y, bool up);
    void key(const char* keysym, bool ctrl, bool shift = false);

    const clap_plugin_gui* gui() const { return guiExt; }
    const clap_plugin* plugin() const { return instance; }
    std::pair<uint32_t, uint32_t> size() const;

    // What the plug-in asked of the host: resize requests and the answer to them, timers, rescans.
    TestHost hostRecord;

private:
    void sync() const;
    void stopAudio();

    void* module = nullptr;
    const clap_plugin_entry* entry = nullptr;
    const clap_plugin* instance = nullptr;
    const clap_plugin_gui* guiExt = nullptr;
    const clap_plugin_timer_support* timerExt = nullptr;
    const clap_plugin_params* paramsExt = nullptr;
    const clap_plugin_state* stateExt = nullptr;
    bool editorOpen = false;
    bool audioRunning = false;
    uint64_t songFrame = 0;
    double sinePhase = 0.0;

    _XDisplay* display = nullptr; // the host's own connection
    unsigned long parent = 0;
};

} // namespace zel::test
