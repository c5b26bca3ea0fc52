#pragma once
// A small product on the plug-in base, for tests of the framework: it records what the base asks of it and
// doubles its input. Its identity, parameter table and editor sizes are the test's to choose; the defaults
// are the table below. TestProduct is the product behind the CLAP face.
#include "plugin/float_mode.h"
#include "plugin/plugin.h"
#include "support/hosted.h"
#include "support/temp_folder.h"

#include <array>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

namespace zel::test {

// A test product's identity: the fields that tell one product from another.
constexpr PluginIdentity testDescriptor(const char* id, const char* name, const char* vendor,
                                        const char* version, const char* description) {
    return PluginIdentity{.id = id,
                          .name = name,
                          .vendor = vendor,
                          .version = version,
                          .url = "",
                          .manualUrl = "",
                          .supportUrl = "",
                          .description = description,
                          .features = {}};
}

// The base opens its preset library as it is made: the folder is chosen in a product's base initialiser.
inline const PluginIdentity& withPrivatePresets(const PluginIdentity& identity) {
    usePrivatePresetFolder();
    return identity;
}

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

inline constexpr PluginIdentity kTestDescriptor =
    testDescriptor("com.example.test", "Test", "Example", "0.1", "A product for tests");

// What a TestProduct is made of.
struct ProductSetup {
    const PluginIdentity* descriptor = &kTestDescriptor;
    std::span<const ParamDescriptor> params = kTestParams;
    PluginKind kind = PluginKind::Effect;
    bool sidechain = false;
    EditorSize editorSize{400.0f, 300.0f};
    EditorSize minimumEditorSize{200.0f, 150.0f};
    bool resizable = true;
    // A parameter stored 0..1 that displayDescriptor shows and takes as 0..100 %.
    std::optional<uint32_t> shownAsPercent = kAmount;
};

// Its presets go to the binary's private preset folder.
class TestCore : public Plugin {
public:
    struct Call {
        uint32_t frames = 0;
        ProcessBlock block;
        std::vector<NoteEvent> notes;
        double gain = 0.0;
        bool flushing = false;
        bool outputWasZero = false;
    };

    explicit TestCore(const ProductSetup& setup)
        : Plugin(withPrivatePresets(*setup.descriptor), setup.params), sidechain(setup.sidechain),
          resizable(setup.resizable), defaultSize(setup.editorSize), minimumSize(setup.minimumEditorSize),
          shownAsPercent(setup.shownAsPercent) {
        kind = setup.kind;
        calls.reserve(64);
    }
    explicit TestCore(PluginKind productKind = PluginKind::Effect, bool sidechain = false)
        : TestCore(ProductSetup{.kind = productKind, .sidechain = sidechain}) {}

    void prepare(double rate) override { preparedRate = rate; }
    void reset() override { ++resets; }
    void process(const ProcessBlock& block) override {
        Call call;
        call.frames = block.frames;
        call.block = block;
        call.notes.assign(block.notes, block.notes + block.noteCount);
        call.gain = paramValue(kGain);
        call.flushing = flushingDenormals();
        call.outputWasZero =
            block.frames > 0 && block.output[0][0] == 0.0f && block.output[1][block.frames - 1] == 0.0f;
        calls.push_back(call);
        for (uint32_t i = 0; i < block.frames; ++i) {
            block.output[0][i] = block.input[0][i] * 2.0f;
            block.output[1][i] = block.input[1][i] * 2.0f;
        }
    }
    EditorSize defaultEditorSize() const override { return defaultSize; }
    EditorSize minimumEditorSize() const override { return minimumSize; }
    bool editorResizable() const override { return resizable; }
    void buildView(ui::View&) override {}
    bool hasSidechain() const override { return sidechain; }
    int32_t latencySamples() const override { return latencyValue; }
    ParamDescriptor displayDescriptor(const ParamDescriptor& d) const override {
        if (d.id != shownAsPercent)
            return d;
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

private:
    EditorSize defaultSize;
    EditorSize minimumSize;
    std::optional<uint32_t> shownAsPercent;
};

using TestProduct = Hosted<TestCore>;

} // namespace zel::test
