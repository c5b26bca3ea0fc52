// Presets and the state command: the probe's three presets, then the product's own when its module offers
// "zel.presets/1".

#include "tool_runner.h"

#include <gtest/gtest.h>

#include <cmath>
#include <ostream>
#include <string>
#include <vector>

namespace zel::test {
namespace {

// Checks how the host lists, finds and applies presets and what its state command prints. The
// probe's tests render a short generated file, where the factor between output and input tells
// whether the state, the preset or a setting had the last word. Messages are mostly compared
// whole, so a changed wording fails here. The product's tests first ask its module for the preset
// extension and are skipped without it. They take preset names from the host's own listing and
// pass them to later runs, so no built-in name is written down here.
constexpr int kRate = 48000;
constexpr int kFrames = 4800;

class ProbePresets : public testing::Test {
protected:
    void SetUp() override {
        for (int i = 0; i < kFrames; ++i) {
            // A gain of 3 lifts this sine's peak of 0.4 to 1.2, so the files must carry values
            // above 1 without clipping for the state case to hold.
            input_.push_back(0.4f * std::sin(0.02f * static_cast<float>(i)));
            // A constant on the right against a sine on the left makes swapped or doubled channels
            // fail the gain check.
            input_.push_back(0.1f);
        }
        writeWav(in_, kRate, 2, input_);
    }

    // The environment text is one NAME=value pair; left empty, the run needs no special variable.
    ToolRun host(std::vector<std::string> arguments, const std::string& environment = {}) {
        return runTool(ZEL_HOST_PATH, arguments, environment);
    }

    ToolRun render(std::vector<std::string> extra, const std::string& environment = {}) {
        std::vector<std::string> arguments{"render", ZEL_PROBE_MODULE_PATH, in_, out_};
        arguments.insert(arguments.end(), extra.begin(), extra.end());
        return host(arguments, environment);
    }

    // The product is worked out in double and rounded to float once. ASSERT_FLOAT_EQ then allows a
    // difference of four units in the last place, so the plug-in may round a little differently.
    void expectGain(double gain) {
        const WavData out = readWav(out_);
        ASSERT_EQ(out.frames, kFrames);
        for (size_t i = 0; i < input_.size(); ++i) {
            ASSERT_FLOAT_EQ(out.samples[i], static_cast<float>(input_[i] * gain)) << "sample " << i;
        }
    }

    TempDir dir_;
    // Both paths are built from dir_ and so must stay declared below it.
    std::string in_ = dir_.file("in.wav").string();
    std::string out_ = dir_.file("out.wav").string();
    // Filled by appending in SetUp, which works because googletest builds a new fixture object for
    // each test.
    std::vector<float> input_;
};

TEST_F(ProbePresets, ListsNameTabCategory) {
    const ToolRun run = host({"presets", ZEL_PROBE_MODULE_PATH});
    ASSERT_EQ(run.exitCode, 0) << run.err;
    // The whole output is compared, which also pins the order: Half, Double, Clock is not
    // alphabetical, so sorting the list would fail here.
    EXPECT_EQ(run.out, "Half\tBasic\nDouble\tLoud\nClock\tTools\n");
    EXPECT_EQ(run.err, "");
}

TEST_F(ProbePresets, InfoNamesTheExtension) {
    const ToolRun run = host({"info", ZEL_PROBE_MODULE_PATH});
    ASSERT_EQ(run.exitCode, 0) << run.err;
    EXPECT_NE(run.out.find("extensions:  clap.audio-ports, clap.params, clap.state, clap.gui, "
                           "clap.timer-support, zel.presets/1\n"),
              std::string::npos)
        << run.out;
}

// One command line and the gain it must lead to. The word STATE holds the place of the state
// file's path, which is known only once the test has its folder.
struct OrderCase {
    std::vector<std::string> extra;
    double gain;
};

// googletest finds this overload through the argument's type and prints the command line for a
// failing case instead of raw bytes.
void PrintTo(const OrderCase& c, std::ostream* out) {
    for (const std::string& word : c.extra) {
        *out << word << ' ';
    }
}

class PresetOrder : public ProbePresets, public testing::WithParamInterface<OrderCase> {};

// Whatever the order on the command line: the state first, then the preset, then the settings.
TEST_P(PresetOrder, StateThenPresetThenSettings) {
    const std::string state = dir_.file("state.txt").string();
    // No preset or setting in the cases gives a gain of 3, so that result can come only from this
    // file.
    writeText(state, "probe 1\nlevel=3\nview=0\n");
    // GetParam returns a const reference, so the placeholder is replaced in a copy.
    std::vector<std::string> extra = GetParam().extra;
    for (std::string& word : extra) {
        word = word == "STATE" ? state : word;
    }
    const ToolRun run = render(extra);
    ASSERT_EQ(run.exitCode, 0) << run.err;
    expectGain(GetParam().gain);
}

INSTANTIATE_TEST_SUITE_P(CommandLines, PresetOrder,
                         testing::Values(OrderCase{{"--preset", "Double"}, 2.0},
                                         OrderCase{{"--preset", "Half"}, 0.5},
                                         OrderCase{{"--preset", "Double", "--state-in", "STATE"}, 2.0},
                                         OrderCase{{"--state-in", "STATE", "--preset", "Half"}, 0.5},
                                         OrderCase{{"--set", "gain=0.25", "--preset", "Double"}, 0.25},
                                         OrderCase{{"--state-in", "STATE"}, 3.0}));

struct NameCase {
    const char* typed;
    double gain;            // of the preset loaded; 0 when none is
    const char* stderrText; // all of it
};

// The quotes make the trailing space in 'Half ' visible in a failure.
void PrintTo(const NameCase& c, std::ostream* out) {
    *out << "--preset '" << c.typed << "'";
}

class PresetNames : public ProbePresets, public testing::WithParamInterface<NameCase> {};

// An exact name wins; another letter case finds the one preset spelt so, with a note; anything else fails
// and names the nearest presets, if any are near.
TEST_P(PresetNames, ExactThenAnyCaseThenSuggestions) {
    const NameCase& c = GetParam();
    const ToolRun run = render({"--preset", c.typed});
    // All of stderr is compared, so an exact name must load without any note.
    EXPECT_EQ(run.err, c.stderrText);
    if (c.gain > 0.0) {
        ASSERT_EQ(run.exitCode, 0) << run.err;
        expectGain(c.gain);
    } else {
        EXPECT_EQ(run.exitCode, 1);
        EXPECT_EQ(readWav(out_).frames, -1) << "no output without the preset";
    }
}

// The space in 'Half ' is not trimmed away: the name fails and only earns a suggestion. For 'l'
// the suggestions run from near to far, Half needing 3 more letters, Clock 4 and Double 5, which
// differs from the listing's order.
INSTANTIATE_TEST_SUITE_P(
    Typed, PresetNames,
    testing::Values(
        NameCase{"Double", 2.0, ""}, NameCase{"Half", 0.5, ""},
        NameCase{"double", 2.0, "zel-host: note: no preset is named 'double'; loading 'Double'\n"},
        NameCase{"hALF", 0.5, "zel-host: note: no preset is named 'hALF'; loading 'Half'\n"},
        NameCase{"Dubble", 0.0,
                 "zel-host: plug-in has no preset named 'Dubble' (did you mean 'Double'? zel-host presets "
                 "lists them)\n"},
        NameCase{"Half ", 0.0,
                 "zel-host: plug-in has no preset named 'Half ' (did you mean 'Half'? zel-host presets lists "
                 "them)\n"},
        NameCase{
            "l", 0.0,
            "zel-host: plug-in has no preset named 'l' (did you mean 'Half', 'Clock', 'Double'? zel-host "
            "presets lists them)\n"},
        NameCase{"Nope", 0.0,
                 "zel-host: plug-in has no preset named 'Nope' (zel-host presets lists them)\n"}));

TEST_F(ProbePresets, EmptyPresetNameIsAUsageError) {
    const ToolRun empty = render({"--preset", ""});
    // Code 2 marks a wrongly typed command, apart from the 1 that a well-formed but unknown name
    // gives.
    EXPECT_EQ(empty.exitCode, 2);
    EXPECT_NE(empty.err.find("--preset needs a name"), std::string::npos) << empty.err;
}

TEST_F(ProbePresets, PluginWithoutTheExtension) {
    // Makes the probe act as a plug-in without presets, so one module serves both situations.
    // Listing and rendering must then fail with the same message, and the render must not go on
    // without the preset.
    const std::string hide = "ZEL_PROBE_HIDE=presets";
    const ToolRun list = host({"presets", ZEL_PROBE_MODULE_PATH}, hide);
    EXPECT_EQ(list.exitCode, 1);
    EXPECT_EQ(list.err, "zel-host: plug-in offers no presets (no zel.presets/1)\n");
    const ToolRun run = render({"--preset", "Half"}, hide);
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_EQ(run.err, "zel-host: plug-in offers no presets (no zel.presets/1)\n");
    EXPECT_EQ(readWav(out_).frames, -1) << "no output without the preset";
}

TEST_F(ProbePresets, StateCommandPrintsTheState) {
    const std::string state = dir_.file("state.txt").string();
    writeText(state, "probe 1\nlevel=3\nview=2\n");
    struct Case {
        std::vector<std::string> extra;
        const char* expected;
    };
    // With nothing given, level is 1 and view is 0. The last case stacks all three sources: level
    // 3 from the file becomes 0.5 through Half, and view 2 ends as 0 with mode=pass.
    for (const Case& c : std::vector<Case>{
             {{}, "probe 1\nlevel=1\nview=0\n"},
             {{"--preset", "Clock"}, "probe 1\nlevel=1\nview=1\n"},
             {{"--set", "gain=double", "--set", "mode=sidechain"}, "probe 1\nlevel=2\nview=2\n"},
             {{"--state-in", state}, "probe 1\nlevel=3\nview=2\n"},
             {{"--state-in", state, "--preset", "Half", "--set", "mode=pass"},
              "probe 1\nlevel=0.5\nview=0\n"}}) {
        std::vector<std::string> arguments{"state", ZEL_PROBE_MODULE_PATH};
        arguments.insert(arguments.end(), c.extra.begin(), c.extra.end());
        const ToolRun run = host(arguments);
        ASSERT_EQ(run.exitCode, 0) << run.err;
        EXPECT_EQ(run.out, c.expected);
    }
}

TEST_F(ProbePresets, StateCommandFailures) {
    // The file named here is not created by the test, so reading it has to fail.
    const ToolRun missing = host({"state", ZEL_PROBE_MODULE_PATH, "--state-in", dir_.file("none").string()});
    EXPECT_EQ(missing.exitCode, 1);
    EXPECT_NE(missing.err.find("cannot read state file"), std::string::npos) << missing.err;
    const ToolRun unknown = host({"state", ZEL_PROBE_MODULE_PATH, "--preset", "Nope"});
    EXPECT_EQ(unknown.exitCode, 1);
    // Nothing may reach stdout on failure, or a caller who redirects it to a file would keep a
    // state that was not asked for.
    EXPECT_EQ(unknown.out, "");
}

// The product's presets, once its module offers them.
class ModulePresets : public testing::Test {
protected:
    // A skip or a fatal failure in SetUp keeps the test body from running, so the tests below can
    // rely on the extension being there.
    void SetUp() override {
        const ToolRun info = runTool(ZEL_HOST_PATH, {"info", ZEL_MODULE_PATH});
        ASSERT_EQ(info.exitCode, 0) << info.err;
        if (info.out.find("zel.presets/1") == std::string::npos) {
            GTEST_SKIP() << "the module does not offer zel.presets/1 yet";
        }
    }

    // An empty user folder, so only the built-in presets are listed.
    ToolRun host(std::vector<std::string> arguments) {
        return runTool(ZEL_HOST_PATH, arguments, "ZEL_PRESETS=" + dir_.file("user").string());
    }

    // Returns name and category pairs in listing order. It uses EXPECT because ASSERT cannot
    // return from a function with a result, so a faulty line is reported and parsing goes on.
    // Without a tab, tab + 1 wraps round to 0 and both halves hold the whole line.
    std::vector<std::pair<std::string, std::string>> presets() {
        const ToolRun run = host({"presets", ZEL_MODULE_PATH});
        EXPECT_EQ(run.exitCode, 0) << run.err;
        std::vector<std::pair<std::string, std::string>> result;
        size_t start = 0;
        while (start < run.out.size()) {
            const size_t end = run.out.find('\n', start);
            // When the last line has no line break, end is npos and the count is huge; substr cuts
            // it at the end of the text.
            const std::string line = run.out.substr(start, end - start);
            const size_t tab = line.find('\t');
            EXPECT_NE(tab, std::string::npos) << line;
            EXPECT_EQ(line.find('\t', tab + 1), std::string::npos) << line;
            result.emplace_back(line.substr(0, tab), line.substr(tab + 1));
            start = end == std::string::npos ? run.out.size() : end + 1;
        }
        return result;
    }

    TempDir dir_;
};

TEST_F(ModulePresets, ListsTheBuiltInPresets) {
    const auto list = presets();
    // An exact count: adding or removing a built-in preset means changing it.
    ASSERT_EQ(list.size(), 21u);
    for (const auto& [name, category] : list) {
        EXPECT_FALSE(name.empty());
        EXPECT_FALSE(category.empty()) << name;
    }
}

TEST_F(ModulePresets, LoadingAPresetNamesItInTheState) {
    const auto list = presets();
    ASSERT_FALSE(list.empty());
    for (const auto& preset : {list.front(), list.back()}) {
        const ToolRun run = host({"state", ZEL_MODULE_PATH, "--preset", preset.first});
        ASSERT_EQ(run.exitCode, 0) << run.err;
        EXPECT_EQ(run.out.rfind("zel-state 1\n", 0), 0u) << run.out;
        // The line break after the name makes sure the stored name ends there and is not just a
        // longer one with the same beginning.
        EXPECT_NE(run.out.find("zel.preset=" + preset.first + "\n"), std::string::npos) << run.out;
    }
}

TEST_F(ModulePresets, SettingsApplyOnTopOfThePreset) {
    const auto list = presets();
    ASSERT_FALSE(list.empty());
    const ToolRun run = host({"state", ZEL_MODULE_PATH, "--preset", list.front().first, "--set", "depth=0"});
    ASSERT_EQ(run.exitCode, 0) << run.err;
    EXPECT_NE(run.out.find("\ndepth=0\n"), std::string::npos) << run.out;
}

TEST_F(ModulePresets, RenderWithAPresetAndAnUnknownOne) {
    const std::string loop = dir_.file("loop.wav").string();
    const std::string out = dir_.file("out.wav").string();
    ASSERT_EQ(runTool(ZEL_MAKE_LOOP_PATH, {loop, "--seconds", "1"}).exitCode, 0);
    const auto list = presets();
    ASSERT_FALSE(list.empty());
    const ToolRun run = host({"render", ZEL_MODULE_PATH, loop, out, "--preset", list.back().first});
    ASSERT_EQ(run.exitCode, 0) << run.err;
    EXPECT_EQ(readWav(out).frames, 48000);
    // The output path already holds the first render, so this run is judged by its exit code and
    // message, not by a missing file.
    const ToolRun unknown = host({"render", ZEL_MODULE_PATH, loop, out, "--preset", "No Such Preset"});
    EXPECT_EQ(unknown.exitCode, 1);
    EXPECT_NE(unknown.err.find("no preset named 'No Such Preset'"), std::string::npos) << unknown.err;
}

} // namespace
} // namespace zel::test
