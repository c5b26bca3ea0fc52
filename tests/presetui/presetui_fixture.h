/*
 * Builds the scene the preset widgets' tests act in: a plug-in with one parameter, a view, a
 * canvas and a browser state, made anew for each test. A preset's whole state is one level, so
 * reading that parameter tells which preset was loaded. Built-in presets come from memory, user
 * presets from text files of the same form under the temporary folder. A test draws a frame,
 * clicks at a point such as the centre of a rectangle, then looks at the plug-in or the browser.
 */
#pragma once
// A small product with built-in presets in two categories and Dice, and a View to drive the preset
// widgets through. User presets go to a fresh temporary folder per test.
#include "plugin/plugin.h"
#include "presets/widgets/browser_state.h"
#include "support/temp_folder.h"
#include "support/test_product.h"
#include "support/test_theme.h"
#include "ui/recording_canvas.h"
#include "ui/theme.h"
#include "ui/view.h"

#include <array>
#include <filesystem>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace zel::test {

inline constexpr uint32_t kLevel = 0;

// The default of 50 equals no built-in level and neither the Dice nor the Mutate value, so a load
// or a roll shows as a change.
inline constexpr std::array<ParamDescriptor, 1> kPresetUiParams{ParamDescriptor{.id = kLevel,
                                                                                .key = "level",
                                                                                .name = "Level",
                                                                                .kind = ParamKind::Percent,
                                                                                .min = 0,
                                                                                .max = 100,
                                                                                .defaultValue = 50}};

inline constexpr PluginIdentity kPresetUiDescriptor = testDescriptor(
    "test.presetui", "Preset Tester", "Vemko", "1.0", "A product for the preset widgets' tests");

// The text is a header line and one key line: level 30 gives "zel-state 1", then "level=30".
inline FactoryPreset levelPreset(std::string name, std::string category, int level) {
    return {std::move(name), std::move(category), "zel-state 1\nlevel=" + std::to_string(level) + "\n"};
}

// Three pumps and four gates; each sets the level to its own value.
inline const std::vector<FactoryPreset>& builtInPresets() {
    // Built once on first use and kept until the program ends, so the span handed out by
    // factoryPresets() stays valid.
    static const std::vector<FactoryPreset> presets{
        levelPreset("Soft Pump", "Pumps", 10), levelPreset("Hard Pump", "Pumps", 20),
        levelPreset("Duck", "Pumps", 30),      levelPreset("Chop", "Gates", 40),
        levelPreset("Stutter", "Gates", 45),   levelPreset("Gate Slow", "Gates", 60),
        levelPreset("Gate Fast", "Gates", 70),
    };
    return presets;
}

inline constexpr double kDiceLevel = 77;
inline constexpr double kMutateLevel = 66;

class PresetProduct final : public Plugin {
public:
    PresetProduct() : Plugin(kPresetUiDescriptor, kPresetUiParams) {}

    void prepare(double) override {}
    void process(const ProcessBlock&) override {}
    EditorSize defaultEditorSize() const override { return {1120, 640}; }
    void buildView(ui::View&) override {}
    std::span<const FactoryPreset> factoryPresets() const override { return builtInPresets(); }
    bool offersDice() const override { return withDice; }
    // The seed is ignored, so a test can expect exactly 77 here and 66 from mutate().
    void dice(uint32_t) override { setParamValue(kLevel, kDiceLevel); }
    void mutate(uint32_t) override { setParamValue(kLevel, kMutateLevel); }

    bool withDice = true;
};

inline ui::Point centreOf(ui::Rect r) {
    return {r.x + r.w / 2.0f, r.y + r.h / 2.0f};
}

class PresetUiTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(canvas.ready());
        ui::setCurrentTheme(&kTestTheme);
    }
    // The current theme is global, so it is cleared before the next test.
    void TearDown() override { ui::setCurrentTheme(nullptr); }

    // One frame through the View, as the window draws it.
    void drawFrame() {
        canvas.beginFrame(view.size.w, view.size.h);
        view.draw(canvas.context(), 0.0);
        canvas.endFrame();
    }

    void click(ui::Point p) {
        view.mouseMove(p, false);
        view.mouseDown(p, false, false);
        view.mouseUp();
    }

    std::filesystem::path userFolder() const { return folder.path() / kPresetUiDescriptor.id; }

    // A preset file written outside the plug-in.
    void writeUserPreset(const std::string& name, int level) {
        // Does nothing when the folder exists, so a test may write several presets.
        std::filesystem::create_directories(userFolder());
        writeFile(userFolder() / (name + ".txt"), "zel-state 1\nlevel=" + std::to_string(level) + "\n");
    }

    // Members are built in the order written: folder, environment variable, plug-in. Moving the
    // plug-in up would build it before ZEL_PRESETS points at the temporary folder.
    TempFolder folder;
    ScopedEnv presetsEnv{"ZEL_PRESETS", folder.path().string()}; // before the plug-in reads it
    PresetProduct plugin;
    ui::View view{EditorSize{1120, 640}};
    ui::RecordingCanvas canvas;
    ui::BrowserState browser;
};

} // namespace zel::test
