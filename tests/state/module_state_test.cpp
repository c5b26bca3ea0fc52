// The product's state as a host sees it: through the built module and its "clap.state" extension.
#include "support/module_host.h"

#include <gtest/gtest.h>

#include <optional>
#include <sstream>
#include <string>
#include <vector>

namespace zel::test {
namespace {

// One plug-in of the module; it saves through a stream that takes one byte per call.
struct Instance {
    ModuleHost host;
    const clap_plugin_state* state = nullptr;

    // The extension is asked for only once the plug-in exists. If creation fails, state stays
    // null, which is what the tests assert on before they go on.
    explicit Instance(const ClapModule& module) : host(module) {
        if (host.create())
            state = host.extension<clap_plugin_state>(CLAP_EXT_STATE);
    }

    // Uses EXPECT because ASSERT cannot be used in a function that returns a value. A failed save
    // is reported here and yields an empty string.
    std::string save() {
        const std::optional<std::string> text = host.saveState(1);
        EXPECT_TRUE(text.has_value());
        return text.value_or("");
    }

    bool load(const std::string& text) { return host.loadState(text); }
};

// A final newline adds no empty entry: "a\nb\n" gives two lines, just as "a\nb" does. That is why
// the fresh-state test checks the last character separately.
std::vector<std::string> lines(const std::string& text) {
    std::vector<std::string> result;
    std::istringstream stream(text);
    for (std::string line; std::getline(stream, line);)
        result.push_back(line);
    return result;
}

struct ModuleStateTest : ::testing::Test {
    // Each test gets its own fixture and so its own module. The instances are locals of the test
    // body and are destroyed before the module they came from.
    ClapModule module{ZEL_MODULE_PATH};

    // A fatal failure here keeps the test body from running, so the tests can use the module
    // without checking it again.
    void SetUp() override {
        ASSERT_TRUE(module.loaded()) << module.error();
        ASSERT_TRUE(module.init()) << module.error();
    }
};

TEST_F(ModuleStateTest, FreshStateHasParamsEditorAndEightShapes) {
    Instance instance(module);
    ASSERT_NE(instance.state, nullptr);
    const std::string text = instance.save();
    // Must be fatal, since calling back() on an empty string is undefined.
    ASSERT_FALSE(text.empty());
    EXPECT_EQ(text.back(), '\n');
    const std::vector<std::string> expected{
        "zel-state 1", "depth=100", "swing=0",   "smooth=10",     "rate=4",        "timing=0",
        "speed=1",     "pattern=0", "switch=1",  "trigger=0",     "threshold=-24", "complexity=50",
        "mix=100",     "delta=0",   "ui.zoom=1", "ui.width=1120", "ui.height=640"};
    const std::vector<std::string> all = lines(text);
    // Guards the indexing in the loop. The exact count is checked after it, so that a missing or
    // extra line is first reported by the lines that differ.
    ASSERT_GE(all.size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i)
        EXPECT_EQ(all[i], expected[i]) << "line " << i;
    ASSERT_EQ(all.size(), expected.size() + 8) << text;
    for (size_t i = 0; i < 8; ++i) {
        const std::string prefix = "text.shape" + std::to_string(i) + "=";
        EXPECT_TRUE(all[expected.size() + i].starts_with(prefix)) << all[expected.size() + i];
        EXPECT_GT(all[expected.size() + i].size(), prefix.size()) << "a shape text is not empty";
    }
    // These keys are left out while they hold their defaults. The newline in front ties the search
    // to the start of a line.
    for (const char* key : {"ui.glow=", "zel.ab=", "text.zel.preset=", "text.zel.other="})
        EXPECT_EQ(text.find(std::string("\n") + key), std::string::npos) << key;
}

TEST_F(ModuleStateTest, LoadThenSaveGivesTheSameBytes) {
    Instance source(module);
    ASSERT_NE(source.state, nullptr);
    // Most values here are changed on loading: rate 3.6 rounds to 4, threshold -100 rises to -60
    // and zoom 7 drops to 3. The second half then shows that the corrected text is stable when
    // loaded and saved again.
    ASSERT_TRUE(source.load("zel-state 1\ndepth=50\nrate=3.6\nthreshold=-100\nui.zoom=7\nui.glow=0.3\n"
                            "text.zel.preset=My Pump\n"));
    const std::string text = source.save();
    EXPECT_NE(text.find("\ndepth=50\n"), std::string::npos);
    EXPECT_NE(text.find("\nrate=4\n"), std::string::npos);
    EXPECT_NE(text.find("\nthreshold=-60\n"), std::string::npos);
    EXPECT_NE(text.find("\nui.zoom=3\n"), std::string::npos);
    EXPECT_EQ(text.find("ui.glow"), std::string::npos) << "0.3 snaps to the default glow";
    EXPECT_NE(text.find("\ntext.zel.preset=My Pump\n"), std::string::npos);

    Instance copy(module);
    ASSERT_TRUE(copy.load(text));
    EXPECT_EQ(copy.save(), text);
}

// Settings a host may have put into an instance before it loads another state: each holds keys the writer
// leaves out at their defaults (display settings, preset name, the A/B setting) or sizes and parameters.
const std::pair<const char*, std::string> kStartingPoints[] = {
    {"fresh", ""},
    {"display and preset name", "ui.glow=1\nui.trails=0\ntext.zel.preset=Mine\n"},
    {"B playing with an other setting",
     "depth=40\nzel.ab=1\ntext.zel.preset=Other\ntext.zel.other=zel-state 1\\ndepth=70\\nmix=20\\n\n"},
    {"zoom, size and parameters", "ui.zoom=2\nui.width=1400\nui.height=800\nrate=7\nswing=30\ntrigger=2\n"},
    {"glow alone", "ui.glow=0\n"},
};

// Pairs each starting point with each, itself included, which makes 25 loads. A key missing from
// the saved text has to reset the target: a fresh state loaded over "ui.glow=0" must not keep that
// glow.
TEST_F(ModuleStateTest, SaveLoadSaveIsByteIdenticalFromAnyStartingPoint) {
    for (const auto& [sourceName, sourceSetting] : kStartingPoints) {
        Instance source(module);
        ASSERT_TRUE(source.load("zel-state 1\n" + sourceSetting)) << sourceName;
        const std::string saved = source.save();
        for (const auto& [targetName, targetSetting] : kStartingPoints) {
            Instance target(module);
            ASSERT_TRUE(target.load("zel-state 1\n" + targetSetting)) << targetName;
            ASSERT_TRUE(target.load(saved));
            EXPECT_EQ(target.save(), saved) << sourceName << " loaded into " << targetName;
        }
    }
}

TEST_F(ModuleStateTest, StateWithoutAnyKeyTakesTheWritersDefaultsButKeepsParameters) {
    Instance instance(module);
    // Takes the display and preset name row by its index, so reordering the table changes what
    // this test covers.
    ASSERT_TRUE(instance.load("zel-state 1\ndepth=40\n" + kStartingPoints[1].second));
    ASSERT_TRUE(instance.load("zel-state 1\n"));
    Instance fresh(module);
    std::string expected = fresh.save();
    const std::string freshDepth = "\ndepth=100\n";
    // Builds the expectation from a fresh save with only depth changed. If the line were not
    // found, replace would throw std::out_of_range instead of comparing a wrong text.
    expected.replace(expected.find(freshDepth), freshDepth.size(), "\ndepth=40\n");
    EXPECT_EQ(instance.save(), expected) << "parameters the text does not name keep their values";
}

// Each row: one line of a state, and the line the saved state then holds for that key.
TEST_F(ModuleStateTest, InfinitiesAndOutOfRangeNumbersClampWhileNotANumberIsSkipped) {
    // 1e400 is beyond a double and ends at the upper limit like inf, while 1e-400 becomes 0. For
    // depth the limit and the default are both 100, so the nan rule shows best with ui.zoom: it
    // stays at 1, where clamping would give 0.5 or 3.
    const std::pair<const char*, const char*> cases[] = {
        {"depth=inf", "depth=100"},      {"depth=-INF", "depth=0"},
        {"depth=Infinity", "depth=100"}, {"depth=1e400", "depth=100"},
        {"depth=-1e400", "depth=0"},     {"depth=1e-400", "depth=0"},
        {"depth=nan", "depth=100"},      {"depth=NAN", "depth=100"},
        {"rate=inf", "rate=7"},          {"threshold=-inf", "threshold=-60"},
        {"ui.zoom=inf", "ui.zoom=3"},    {"ui.zoom=-1e999", "ui.zoom=0.5"},
        {"ui.zoom=nan", "ui.zoom=1"},    {"ui.width=inf", "ui.width=16384"},
    };
    for (const auto& [line, expected] : cases) {
        // A new instance for each row, so that a skipped value shows the default and not what an
        // earlier row left.
        Instance instance(module);
        ASSERT_TRUE(instance.load(std::string("zel-state 1\n") + line + "\n")) << line;
        // The newlines on both sides demand a whole line; without the last one, "depth=10" would
        // also be found in "depth=100".
        EXPECT_NE(instance.save().find(std::string("\n") + expected + "\n"), std::string::npos)
            << line << " should save as " << expected;
    }
}

TEST_F(ModuleStateTest, RefusedTextChangesNothing) {
    Instance instance(module);
    ASSERT_NE(instance.state, nullptr);
    const std::string before = instance.save();
    // One text is a header cut short, the other a mebibyte with no header at all. The save at the
    // end covers both refusals.
    EXPECT_FALSE(instance.load("zel-stat"));
    EXPECT_FALSE(instance.load(std::string(1 << 20, '\x7f')));
    EXPECT_EQ(instance.save(), before);
}

} // namespace
} // namespace zel::test
