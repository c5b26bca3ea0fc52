/*
 * Supplies a hosted plugin with silent audio and view callbacks, whose state a test can read
 * directly from public fields. The base calls the overrides to collect and apply the two texts, to
 * hand over loaded numbers and to roll Dice or Mutate, and each of these leaves a visible trace. A
 * test pushes edits in through the drag helper and then pulls the resulting events out through the
 * CLAP params extension, as a host would.
 */
#pragma once
// A product for the state, undo and menu tests: two product texts, built-in presets and Dice, over a table of
// its own.
#include "plugin/plugin.h"
#include "support/clap_test_host.h"
#include "support/test_product.h"

#include <filesystem>
#include <initializer_list>
#include <span>
#include <string>
#include <vector>

namespace zel::test {

// The mode value is the index into this array, so the default 1 reads as Fast.
inline constexpr std::string_view kStateModeLabels[] = {"Slow", "Fast", "Wild"};

// Each id equals the row's index, and the state tests rely on that when they walk an array of
// expected values. The row order is also the order of the lines in a written state.
inline const ParamDescriptor kStateParams[] = {
    {.id = 0,
     .key = "gain",
     .name = "Gain",
     .kind = ParamKind::Decibels,
     .min = -60,
     .max = 12,
     .defaultValue = 0,
     .minusInfinityAtMin = true},
    {.id = 1,
     .key = "mix",
     .name = "Mix",
     .kind = ParamKind::Percent,
     .min = 0,
     .max = 100,
     .defaultValue = 100},
    {.id = 2,
     .key = "mode",
     .name = "Mode",
     .kind = ParamKind::Choice,
     .min = 0,
     .max = 2,
     .defaultValue = 1,
     .labels = kStateModeLabels,
     .labelCount = 3},
    {.id = 3,
     .key = "bypass",
     .name = "Bypass",
     .kind = ParamKind::Toggle,
     .min = 0,
     .max = 1,
     .defaultValue = 0},
    {.id = 4,
     .key = "freq",
     .name = "Freq",
     .kind = ParamKind::Hertz,
     .min = 20,
     .max = 20000,
     .defaultValue = 1000,
     .logarithmic = true},
};

// The id doubles as the name of the preset subfolder, so changing it moves the presets too.
inline constexpr PluginIdentity kStateDescriptor =
    testDescriptor("test.state.plugin", "State Test", "Vemko", "1.0.0", "");

// The product's own folder inside the binary's private preset folder.
inline std::filesystem::path usePresetFolder() {
    return usePrivatePresetFolder() / kStateDescriptor.id;
}

// Dice and Mutate change the two texts, so that a step can be seen.
class StateCore : public Plugin {
public:
    explicit StateCore(bool resizable = true, std::span<const ParamDescriptor> table = kStateParams)
        : Plugin(withPrivatePresets(kStateDescriptor), table), resizable(resizable) {}

    std::string alpha = "a0";
    std::string beta = "b0";
    // Counts calls, not changes: a call with an empty list or with unknown keys raises it as well.
    int applyCalls = 0;
    std::vector<NumberEntry> loadedNumbers;
    // Fill this before the base asks for the presets: factoryPresets hands out a span over the
    // vector, and growing it later can leave that span dangling.
    std::vector<FactoryPreset> builtIns;

    void prepare(double) override {}
    void process(const ProcessBlock&) override {}
    EditorSize defaultEditorSize() const override { return {800.0f, 500.0f}; }
    void buildView(ui::View&) override {}
    bool editorResizable() const override { return resizable; }
    void collectStateTexts(std::vector<TextEntry>& texts) const override {
        texts.push_back({"alpha", alpha});
        texts.push_back({"beta", beta});
    }
    // A key missing from the list leaves its text as it was, an unknown key is ignored, and of two
    // equal keys the later wins.
    void applyStateTexts(const std::vector<TextEntry>& texts) override {
        ++applyCalls;
        for (const TextEntry& t : texts) {
            if (t.key == "alpha")
                alpha = t.value;
            else if (t.key == "beta")
                beta = t.value;
        }
    }
    void stateNumbersLoaded(const std::vector<NumberEntry>& numbers) override { loadedNumbers = numbers; }
    std::span<const FactoryPreset> factoryPresets() const override { return builtIns; }
    bool offersDice() const override { return true; }
    // The seed is part of the result, so seed 7 gives dice7 and a test can tell which roll it
    // sees. Dice touches alpha alone and Mutate beta alone.
    void dice(uint32_t seed) override { alpha = "dice" + std::to_string(seed); }
    void mutate(uint32_t seed) override { beta = "mutate" + std::to_string(seed); }

private:
    bool resizable;
};

using StateProduct = Hosted<StateCore>;

// Simulates one knob drag through the base's editor path.
inline void drag(Plugin& plugin, uint32_t id, std::initializer_list<double> steps) {
    // The gesture sits inside the change, and the calls close in reverse order. With no steps the
    // gesture still opens and closes without an edit.
    plugin.beginChange();
    plugin.beginGesture(id);
    for (double v : steps)
        plugin.editParam(id, v);
    plugin.endGesture(id);
    plugin.closeChanges();
}

// The events a flush reports to the host, as (type, param id, value).
struct Reported {
    uint16_t type;
    clap_id id;
    double value;
    // Compares the value exactly, without a tolerance.
    bool operator==(const Reported&) const = default;
};

inline std::vector<Reported> flushEdits(StateProduct& plugin) {
    OutputEvents out;
    const auto* params = static_cast<const clap_plugin_params*>(
        plugin.clapPlugin()->get_extension(plugin.clapPlugin(), CLAP_EXT_PARAMS));
    params->flush(plugin.clapPlugin(), nullptr, out.get());
    std::vector<Reported> reported;
    for (const OutputEvents::Seen& e : out.events)
        reported.push_back({e.type, e.id, e.value});
    return reported;
}

} // namespace zel::test
