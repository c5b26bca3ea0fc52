/*
 * Doubles its stereo input and records each process call, so that a test can check afterwards what
 * the base class handed over. The parameter table and the descriptor go to the Plugin constructor;
 * after that the base drives the product through the overrides, and the records are read from the
 * public fields. latencyValue and resizable work the other way: a test can set them, and the
 * overrides return them. The preset folder helper sets ZEL_PRESETS, so it has to run before a
 * preset folder is looked up.
 */
#pragma once
// A small product on the plug-in base, for tests of the host-facing side.
#include "plugin/float_mode.h"
#include "plugin/plugin.h"

#include <array>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace zel::test {

// The values equal the positions in kTestParams, so an id is also an index into that table.
enum TestParam : uint32_t { kGain = 0, kMode = 1, kSwitch = 2, kAmount = 3, kSecret = 4 };

inline constexpr std::array<std::string_view, 4> kModeLabels{"Soft", "Hard", "1/16", "Next Bar"};

inline constexpr std::array<ParamDescriptor, 5> kTestParams{
    ParamDescriptor{.id = kGain,
                    .key = "gain",
                    .name = "Gain",
                    .kind = ParamKind::Percent,
                    .min = 0,
                    .max = 100,
                    .defaultValue = 50},
    ParamDescriptor{.id = kMode,
                    .key = "mode",
                    .name = "Mode",
                    .kind = ParamKind::Choice,
                    .min = 0,
                    .max = 3,
                    .defaultValue = 0,
                    .labels = kModeLabels.data(),
                    .labelCount = kModeLabels.size()},
    ParamDescriptor{.id = kSwitch, .key = "on", .name = "On", .kind = ParamKind::Toggle, .min = 0, .max = 1},
    // Stored 0..1, shown and typed as 0..100 % through displayDescriptor.
    ParamDescriptor{.id = kAmount,
                    .key = "amount",
                    .name = "Amount",
                    .kind = ParamKind::Plain,
                    .min = 0,
                    .max = 1,
                    .defaultValue = 0.25},
    ParamDescriptor{.id = kSecret, .key = "secret", .name = "Secret", .min = 0, .max = 1, .hidden = true},
};

// A CLAP feature list ends at its first null pointer, so this one is empty.
inline const char* kTestFeatures[] = {nullptr};
inline const clap_plugin_descriptor kTestDescriptor{
    .clap_version = kClapVersion,
    .id = "com.example.test",
    .name = "Test",
    .vendor = "Example",
    .url = "",
    .manual_url = "",
    .support_url = "",
    .version = "0.1",
    .description = "A product for tests",
    .features = kTestFeatures,
};

// Keeps the preset library away from the user's folders.
inline void usePrivatePresetFolder() {
    // The static runs the lambda once per process, and the process id keeps test programs running
    // side by side apart: process 4711 gets zel-plugin-tests-4711.
    static const std::filesystem::path folder = [] {
        const auto path =
            std::filesystem::temp_directory_path() / ("zel-plugin-tests-" + std::to_string(getpid()));
        std::filesystem::create_directories(path);
        return path;
    }();
    // The 1 overwrites an existing value, so a later call also undoes a change made in between.
    setenv("ZEL_PRESETS", folder.c_str(), 1);
}

class TestProduct final : public Plugin {
public:
    struct Call {
        uint32_t frames = 0;
        ProcessBlock block;
        std::vector<NoteEvent> notes;
        double gain = 0.0;
        bool flushing = false;
        bool outputWasZero = false;
    };

    TestProduct(const clap_host* host, PluginKind productKind = PluginKind::Effect, bool sidechain = false)
        : Plugin(host, &kTestDescriptor, kTestParams), sidechain(sidechain) {
        kind = productKind;
        // Room for 64 records, so earlier records do not move in memory before the 65th call.
        calls.reserve(64);
    }

    void prepare(double rate) override { preparedRate = rate; }
    void reset() override { ++resets; }
    void process(const ProcessBlock& block) override {
        Call call;
        call.frames = block.frames;
        call.block = block;
        // The saved block refers to the events by pointer, so they are copied while the call still
        // runs.
        call.notes.assign(block.notes, block.notes + block.noteCount);
        call.gain = paramValue(kGain);
        call.flushing = flushingDenormals();
        // Has to be read before the loop below writes the output. The test for frames comes first
        // because with 0 frames the index frames - 1 would wrap to 4294967295.
        call.outputWasZero =
            block.frames > 0 && block.output[0][0] == 0.0f && block.output[1][block.frames - 1] == 0.0f;
        calls.push_back(call);
        for (uint32_t i = 0; i < block.frames; ++i) {
            block.output[0][i] = block.input[0][i] * 2.0f;
            block.output[1][i] = block.input[1][i] * 2.0f;
        }
    }
    EditorSize defaultEditorSize() const override { return {400.0f, 300.0f}; }
    EditorSize minimumEditorSize() const override { return {200.0f, 150.0f}; }
    bool editorResizable() const override { return resizable; }
    void buildView(ui::View&) override {}
    bool hasSidechain() const override { return sidechain; }
    int32_t latencySamples() const override { return latencyValue; }
    ParamDescriptor displayDescriptor(const ParamDescriptor& d) const override {
        if (d.id != kAmount)
            return d;
        // Changes a copy, so the stored range of 0..1 in the table stays as it is.
        ParamDescriptor shown = d;
        shown.kind = ParamKind::Percent;
        shown.min = 0.0;
        shown.max = 100.0;
        return shown;
    }

    std::vector<Call> calls;
    double preparedRate = 0.0;
    int resets = 0;
    int32_t latencyValue = 0;
    bool sidechain = false;
    bool resizable = true;
};

} // namespace zel::test
