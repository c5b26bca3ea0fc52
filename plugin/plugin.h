#pragma once
#include "plugin/editor.h"
#include "plugin/glyph_command.h"
#include "plugin/history.h"
#include "plugin/host_link.h"
#include "plugin/identity.h"
#include "plugin/menu_item.h"
#include "plugin/params.h"
#include "plugin/plugin_types.h"
#include "plugin/process_block.h"
#include "plugin/state_types.h"
#include "plugin/theme.h"
#include "plugin/transport.h"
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
// The sample rates activate accepts; the engine's tables and time constants are sized for these.
inline constexpr double kMinSampleRate = 8000.0;
inline constexpr double kMaxSampleRate = 768000.0;

// The base of every plug-in built on the framework: the product's parameters, state, undo, presets and
// editor, in no format's terms. A product derives from it, hands its identity and parameter table to the
// constructor and fills in the virtual operations below. A format's face (clap/, vst3/) owns or refers to
// one, calls the members marked for faces, and reaches its host through the HostLink it installs.
class Plugin {
public:
    Plugin(const PluginIdentity& identity, std::span<const ParamDescriptor> params);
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

    // ---- Identity and host (main thread).
    const PluginIdentity& identity() const { return productIdentity; }
    // The face installs its link before anything else reaches the host and removes it (null) before it
    // goes; without one the core talks to nobody.
    void setHostLink(HostLink* link);
    HostLink& hostLink() const { return *link; }

    // The editor library installs its window factory here; without one the plug-in offers no GUI. Any
    // thread; installing the same factory again from several threads at once is safe.
    static void setEditorFactory(EditorFactory factory);
    static EditorFactory editorFactory();

    // ---- Activation, for faces (main thread). False, leaving the plug-in inactive and unprepared, for a
    // rate the engine cannot run (see sampleRateSupported) or a product that fails to prepare.
    static bool sampleRateSupported(double rate);
    bool activate(double rate);
    void deactivate();

    // ---- Audio, for faces (audio thread; nothing here allocates, locks or waits).
    // The notes of one host call: cleared at its start, then added in any order, then taken by the
    // sub-blocks they fall in. Notes past kMaxNotes are counted and dropped.
    void clearNotes();
    void addNote(const NoteEvent& note);
    // Runs frames start..end of the call's audio through the product. Null buffers are absent in every
    // sub-block; the transport was read at transportFrame of the call and moves on with the tempo.
    void runSubBlock(const HostAudio& audio, const Transport& transport, uint32_t transportFrame,
                     uint32_t start, uint32_t end);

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

    // ---- The editor window, for faces (main thread). While a call into the editor is under way, a
    // destroy only retires the window: it goes when that call has returned, so a host may destroy the
    // editor from inside any host call the editor makes.
    bool createEditor();
    void destroyEditor();
    // Null while there is none (or it is retired).
    Editor* editorWindow() const { return editor.get(); }
    bool attachEditor(uintptr_t parent);
    void showEditor();
    void hideEditor();
    bool setEditorPixelSize(int w, int h);
    // The editor clock's tick, as the face's timer delivers it.
    void editorTick();

    // ---- Members, in their roles.
private:
    PluginIdentity productIdentity;
    HostLink* link;
    ParamValues values;
    std::unique_ptr<Editor> editor;
    // Windows destroyed while a call into the editor ran; they go when the outermost call returns.
    std::vector<std::unique_ptr<Editor>> retiredEditors;
    uint32_t editorCallDepth = 0;
    // A window embeds once; a second parent would leave it drawing nowhere.
    bool editorAttached = false;

public:
    double zoom = 1.0;
    EditorSize rememberedSize; // 0 by 0: none

    // State, presets, undo and A/B
    DisplaySettings display;
    PresetLibrary presets;
    std::string presetName;
    // Why the last preset load or save failed, as the user reads it; empty after one that worked.
    std::string presetProblem;
    // The last load failed because no preset has the name: a host words that itself.
    bool presetNotFound = false;
    History history;
    std::optional<Snapshot> pending;
    uint32_t changeDepth = 0;
    bool abFlag = false;
    std::optional<Snapshot> other;
    History otherHistory;

    std::string stateText() const;
    // A full state load, as a host asks for it.
    bool loadStateText(std::string_view text);
    std::string presetText() const;
    std::vector<std::string> presetNames() const;
    // presetNames() kept for a host that walks them by index: listed again when `refresh` is set or no
    // listing was made yet, so one walk lists the folder once.
    const std::vector<std::string>& presetListing(bool refresh);
    // False, with presetProblem set, when the preset cannot be found, read or is no preset text.
    bool loadPreset(std::string_view name);
    // Saves under savedPresetName(typed); false, with presetProblem set, when nothing was written.
    bool savePreset(std::string_view typed);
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
    // Tells the host that what a saved state would hold has changed (main thread); not during a state load
    // the host asked for.
    void stateChanged();
    // Parameter values changed without an edit: the host is told once no gesture is open.
    void valuesChangedWithoutEdits();
    // End of state, presets, undo and A/B

public:
    const Theme* theme = &kNeutralTheme;
    Glyph logo;
    double sampleRate = 48000.0;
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
    // Host gestures begun and not yet ended; a values rescan waits until none is open.
    uint32_t openGestures = 0;
    bool valuesChangePending = false;
    // Set while a host-asked state load runs: the host knows what it loaded.
    bool loadingHostState = false;
    // The state text when the outermost change began, to tell whether the change altered it.
    std::optional<std::string> stateBeforeChange;
    // The last presetListing().
    std::optional<std::vector<std::string>> listing;

    // Runs one call into the editor, counting it so that a destroy inside waits until it has returned.
    template <class Call>
    void callEditor(Call&& call);
};

} // namespace zel
