#pragma once
#include "effect/display_capture.h"
#include "effect/engine.h"
#include "effect/factory_presets.h"
#include "effect/note_control.h"
#include "effect/pattern_bank.h"
#include "effect/remote_pages.h"
#include "effect/tovrin_params.h"
#include "effect/trigger_follower.h"
#include "plugin/plugin.h"

namespace orv {

// About a quarter of a second of editor frames: far longer than any host's block.
inline constexpr uint32_t kStalePlayheadFrames = 16;

// The volume shaper: a stereo effect with a sidechain input.
class Tovrin final : public zel::Plugin {
public:
    // Fills the View with the effect's sections. The module installs it beside the editor factory, so the
    // effect itself links without any editor code; with none installed the effect adds no widgets.
    using Layout = void (*)(Tovrin& effect, zel::ui::View& view);
    static void setLayout(Layout layout);

    explicit Tovrin(const zel::PluginIdentity& identity);
    ~Tovrin() override;

    void prepare(double sampleRate) override;
    void reset() override;
    void process(const zel::ProcessBlock& block) override;
    zel::EditorSize defaultEditorSize() const override { return {1120.0f, 640.0f}; }
    void buildView(zel::ui::View& view) override;
    bool editorResizable() const override { return true; }
    zel::EditorSize minimumEditorSize() const override { return {1120.0f, 560.0f}; }
    std::string_view description() const override;
    bool hasSidechain() const override { return true; }
    bool takesNotes() const override { return true; }
    std::span<const zel::RemotePage> remotePages() const override { return tovrinRemotePages(); }
    bool offersDice() const override { return true; }
    std::span<const zel::FactoryPreset> factoryPresets() const override { return orv::factoryPresets(); }
    void collectStateTexts(std::vector<zel::TextEntry>& texts) const override;
    void applyStateTexts(const std::vector<zel::TextEntry>& texts) override;
    void dice(uint32_t seed) override;
    void mutate(uint32_t seed) override;

    // ---- The patterns and the audio side, as the editor reaches them (main thread).
    zel::Shape& currentShape() { return bank.currentShape(paramValues()); }
    void publishCurrent() { bank.publishCurrent(paramValues()); }
    void copyPattern() { bank.copyPattern(*this); }
    // -1 while the shape does not move.
    double playheadPhase() const { return engine.playheadPhase(); }
    // The playhead the editor draws, asked once per frame it draws: the engine's, until no audio has arrived
    // for kStalePlayheadFrames frames in a row. A host may stop calling a silent instance at any time, and
    // the stage must then stand still rather than show a shape that still seems to play.
    double shownPlayhead();
    const DisplayCapture& displayCapture() const { return capture; }

    // The shape editor's Draw mode. It lives here so that it outlasts widget rebuilds and a closed editor;
    // it is not saved.
    bool drawMode = false;

private:
    // The block cut at note-ons, each piece played after its notes took effect.
    void playSegment(const zel::ProcessBlock& block, uint32_t start, uint32_t end, zel::OutputStatus& total);
    void playNote(const zel::NoteEvent& note, uint32_t frame);

    NoteHold noteHold;
    uint64_t lastRecordCount = 0;
    uint32_t framesWithoutAudio = 0;
    PatternBank bank;
    TriggerFollower trigger;
    DisplayCapture capture;
    Engine engine{paramValues(), bank, trigger, capture};
};

} // namespace orv
