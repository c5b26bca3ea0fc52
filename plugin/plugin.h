#pragma once
#include "plugin/clap_extras.h"
#include "plugin/editor.h"
#include "plugin/glyph_command.h"
#include "plugin/history.h"
#include "plugin/menu_item.h"
#include "plugin/params.h"
#include "plugin/plugin_types.h"
#include "plugin/process_block.h"
#include "plugin/state_types.h"
#include "plugin/theme.h"
#include "presets/preset_library.h"

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace zel::ui {
class View;
}

namespace zel {

inline constexpr size_t kMaxNotes = 1024;
inline constexpr double kMinZoom = 0.5;
inline constexpr double kMaxZoom = 3.0;
inline constexpr uint32_t kEditorTimerMs = 16;
inline constexpr const char* kMakerFolder = "Vemko";

// The base of every plug-in built on the framework: owns everything that faces the host. A product derives
// from it, hands its parameter table to the constructor and fills in the virtual operations below.
class Plugin {
public:
    Plugin(const clap_host* host, const clap_plugin_descriptor* descriptor,
           std::span<const ParamDescriptor> params);
    virtual ~Plugin();

    Plugin(const Plugin&) = delete;
    Plugin& operator=(const Plugin&) = delete;

    // ---- The product's operations, in slot order. process and reset run on the audio thread, the rest on
    // the main thread.
    virtual void prepare(double sampleRate) = 0;
    virtual void reset() {}
    virtual void process(const ProcessBlock& block) = 0;
    virtual EditorSize defaultEditorSize() const = 0;
    virtual void buildView(ui::View& view) = 0;
    virtual bool editorResizable() const { return false; }
    virtual EditorSize minimumEditorSize() const { return defaultEditorSize(); }
    virtual int32_t latencySamples() const { return 0; }
    // The editor rebuilds its widgets when this differs from the value it saw when it built them.
    virtual int32_t viewRevision() const { return 0; }
    virtual void addStateNumbers(std::vector<NumberEntry>& numbers) const;
    // Called after a full state load with the numbers that matched no parameter.
    virtual void stateNumbersLoaded(const std::vector<NumberEntry>& numbers);
    virtual std::string_view description() const;
    virtual bool hasSidechain() const { return false; }
    virtual void collectStateTexts(std::vector<TextEntry>& texts) const;
    virtual void applyStateTexts(const std::vector<TextEntry>& texts);
    virtual std::span<const FactoryPreset> factoryPresets() const { return {}; }
    virtual bool offersDice() const { return false; }
    virtual void dice(uint32_t seed);
    virtual void mutate(uint32_t seed);
    virtual ParamDescriptor displayDescriptor(const ParamDescriptor& descriptor) const { return descriptor; }

    // ---- Host-facing record and identity.
    const clap_plugin* clapPlugin() const { return &clap; }
    const clap_plugin_descriptor* descriptor() const { return clap.desc; }
    static Plugin* fromClap(const clap_plugin* plugin) noexcept;

    // The editor library installs its window factory here; without one the plug-in offers no GUI.
    static void setEditorFactory(EditorFactory factory);
    static EditorFactory editorFactory();
    Editor* editorWindow() const { return editor.get(); }

    // ---- Parameters (the value store; safe on the audio thread).
    ParamValues& paramValues() { return values; }
    const ParamValues& paramValues() const { return values; }
    std::span<const ParamDescriptor> paramTable() const { return values.descriptors(); }
    const ParamDescriptor* findParam(uint32_t id) const { return values.find(id); }
    double paramValue(uint32_t id) const { return values.paramValue(id); }
    bool setParamValue(uint32_t id, double x) { return values.setParamValue(id, x); }

    // ---- Editor-side parameter operations (main thread).
    void beginGesture(uint32_t id);
    void editParam(uint32_t id, double value);
    void endGesture(uint32_t id);
    // One undoable change; false, with nothing changed, for an unknown id or text that does not read.
    bool setParamFromText(uint32_t id, std::string_view text);
    // The text of x as the host and the editor show it (through displayDescriptor).
    std::string formatParam(const ParamDescriptor& descriptor, double x) const;
    // Typed text to a stored value (through displayDescriptor); nothing is stored.
    std::optional<double> parseParam(const ParamDescriptor& descriptor, std::string_view text) const;

    // ---- Editor sizing (main thread).
    void setZoom(double z);
    void requestEditorSize(int w, int h);
    void rememberEditorSize(EditorSize size);
    EditorSize editorSize() const;
    // A logical size held to the editor's minimum and to its largest side at the current zoom.
    EditorSize heldEditorSize(EditorSize size) const;

    // ---- Host functions, looked up at each use and skipped when the host lacks them.
    const void* hostExtension(const char* id) const;
    void requestFlush() const;
    void rescanParams(uint32_t flags) const;
    // Asks the host to resize the editor; true when the host agrees.
    bool requestHostResize(int w, int h) const;

    // ---- Members, in their roles.
private:
    clap_plugin clap{};

public:
    const clap_host* host = nullptr;

private:
    ParamValues values;
    EditRing edits;
    std::unique_ptr<Editor> editor;

public:
    double zoom = 1.0;
    EditorSize rememberedSize; // 0 by 0: none

    // State, presets, undo and A/B
    DisplaySettings display;
    PresetLibrary presets;
    std::string presetName;
    History history;
    std::optional<Snapshot> pending;
    uint32_t changeDepth = 0;
    bool abFlag = false;
    std::optional<Snapshot> other;
    History otherHistory;

    std::string stateText() const;
    bool loadStateText(std::string_view text);
    std::string presetText() const;
    std::vector<std::string> presetNames() const;
    bool loadPreset(std::string_view name);
    bool savePreset(std::string_view name);
    // Without a base, the newest undo step is the base that unchanged texts are shared with.
    Snapshot takeSnapshot(const Snapshot* base = nullptr) const;
    void applySnapshot(const Snapshot& s, const Snapshot& current);
    void beginChange();
    void endChange();
    void closeChanges();
    void undo();
    void redo();
    void switchAB();
    void copyToOther();
    void diceCurrent();
    void mutateCurrent();
    std::vector<ui::MenuItem> paramMenu(unsigned id);

private:
    static bool stateSave(const clap_plugin* plugin, const clap_ostream* stream) noexcept;
    static bool stateLoad(const clap_plugin* plugin, const clap_istream* stream) noexcept;
    // End of state, presets, undo and A/B

public:
    const Theme* theme = &kNeutralTheme;
    Glyph logo;
    uint32_t timerId = CLAP_INVALID_ID;
    double sampleRate = 48000.0;
    int32_t latency = 0;
    bool restartRequested = false;
    bool active = false;
    bool offline = false;
    PluginKind kind = PluginKind::Effect;

    // Notes dropped because the list was full, over the plug-in's lifetime.
    uint64_t droppedNotes() const { return noteOverflow; }

private:
    std::array<NoteEvent, kMaxNotes> notes{};
    uint64_t noteCount = 0;
    uint64_t noteRead = 0;
    uint64_t noteOverflow = 0;

    // ---- Parameter edits.
    void queueEdit(uint8_t kind, uint32_t id, double value);
    void reportEdits(const clap_output_events* out);
    void applyParamEvent(const clap_event_header* event);

    // ---- Process glue.
    struct Transport {
        bool playing = false;
        double tempo = 120.0;
        double songBeats = 0.0;
        double barStartBeats = 0.0;
        uint32_t numerator = 4;
        uint32_t denominator = 4;
        uint32_t time = 0;
    };
    static void readTransport(const clap_event_transport* record, uint32_t time, Transport& transport);
    clap_process_status processGlue(const clap_process* process);
    void collectNotes(const clap_input_events* in, uint32_t frames);
    void insertNote(const NoteEvent& note);
    void runSubBlock(const clap_process* call, const Transport& transport, const clap_audio_buffer* sidechain,
                     uint32_t start, uint32_t end);
    void passThrough(const clap_process* process) const;
    void checkLatency();

    // ---- GUI.
    bool createEditor();
    void destroyEditor();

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
};

} // namespace zel
