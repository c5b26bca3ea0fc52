/*
 * Checks the built-in presets in three layers: the table of names and categories, the exact state
 * text of some presets, and what those texts do when they are read back. preset() finds an entry
 * by name, ReadBack runs its text through the state reader into a fresh value store, and shapeOf()
 * parses the one shape that the text carries. Expected numbers are written out by hand, so a
 * change to a preset has to be repeated in the tables below. The last test checks that the table
 * is built once and shared by all callers.
 */
#include "effect/factory_presets.h"
#include "effect/tovrin_params.h"
#include "plugin/params.h"
#include "plugin/state_text.h"
#include "shape/shape.h"

#include <algorithm>
#include <map>
#include <span>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

namespace orv {
namespace {

struct NameAndCategory {
    std::string_view name;
    std::string_view category;
};

// The order counts as well as the content, since the test compares entry by entry at the same
// index.
constexpr NameAndCategory kExpected[] = {
    {"Soft Pump", "Pumps"},
    {"Hard Pump", "Pumps"},
    {"Long Pump", "Pumps"},
    {"Quick Dip", "Pumps"},
    {"Double Pump", "Pumps"},
    {"Breathing", "Pumps"},
    {"Eighths", "Gates"},
    {"Sixteenths", "Gates"},
    {"Off Beat", "Gates"},
    {"Stutter End", "Gates"},
    {"Fade Steps", "Gates"},
    {"Half Time", "Gates"},
    {"Shuffle", "Grooves"},
    {"Three Three Two", "Grooves"},
    {"Five In Sixteen", "Grooves"},
    {"Lazy Swing", "Grooves"},
    {"Rise", "Swells"},
    {"Fall Away", "Swells"},
    {"Tide", "Swells"},
    {"Tremolo", "Swells"},
    {"Triplet Wobble", "Swells"},
};

// Returns a reference into the shared table, so it stays usable after the call. An unknown name
// throws, which fails the calling test with the name in the message.
const zel::FactoryPreset& preset(std::string_view name) {
    const auto presets = factoryPresets();
    const auto found = std::ranges::find(presets, name, &zel::FactoryPreset::name);
    if (found == presets.end())
        throw std::runtime_error("no built-in preset " + std::string(name));
    return *found;
}

// What a preset's text does to a value store, and the texts it carries.
struct ReadBack {
    // numbers receives the lines whose key names no parameter, and texts the entries that start
    // with "text.", with that prefix removed: "text.shape0=..." arrives under the key "shape0".
    zel::ParamValues values{tovrinParams()};
    std::vector<zel::NumberEntry> numbers;
    std::vector<zel::TextEntry> texts;
    bool ok = false;

    explicit ReadBack(std::string_view text) { ok = zel::readStateText(text, values, numbers, &texts); }

    double operator[](ParamId id) const { return values.paramValue(id); }
};

// Uses EXPECT, not ASSERT, because an ASSERT macro returns without a value and does not compile in
// a function that returns a Shape. The check for empty texts therefore guards front() itself.
zel::Shape shapeOf(std::string_view presetName) {
    const ReadBack read(preset(presetName).text);
    zel::Shape shape;
    EXPECT_EQ(read.texts.size(), 1u);
    if (!read.texts.empty()) {
        EXPECT_TRUE(shape.parse(read.texts.front().value)) << read.texts.front().value;
    }
    return shape;
}

// levels has room for more steps than a shape uses, so the first stepCount entries alone are
// compared; what follows them is not part of the shape.
std::vector<float> levelsOf(const zel::Shape& shape) {
    return {shape.levels.begin(), shape.levels.begin() + static_cast<std::ptrdiff_t>(shape.stepCount)};
}

TEST(FactoryPresets, NamesAndCategoriesInOrder) {
    const auto presets = factoryPresets();
    // A different size ends the test before the loop can index past either table.
    ASSERT_EQ(presets.size(), std::size(kExpected));
    for (size_t i = 0; i < presets.size(); ++i) {
        EXPECT_EQ(presets[i].name, kExpected[i].name) << i;
        EXPECT_EQ(presets[i].category, kExpected[i].category) << i;
    }
    // The map sorts by key, so the expected counts stand in alphabetical order, not in the order
    // of the presets. They add up to the 21 entries above.
    std::map<std::string, int> perCategory;
    for (const zel::FactoryPreset& p : presets)
        ++perCategory[p.category];
    EXPECT_EQ(perCategory,
              (std::map<std::string, int>{{"Gates", 6}, {"Grooves", 4}, {"Pumps", 6}, {"Swells", 5}}));
}

// Pins the format byte for byte. Ten of the 13 parameters have a line; switch, threshold and
// complexity have none. The shape holds its kind, then points of x, y and bend, then the step
// levels, with semicolons between them.
TEST(FactoryPresets, SoftPumpTextIsExact) {
    EXPECT_EQ(preset("Soft Pump").text, "zel-state 1\n"
                                        "depth=55\nswing=0\nsmooth=10\nrate=4\ntiming=0\nspeed=1\n"
                                        "pattern=0\ntrigger=0\nmix=100\ndelta=0\n"
                                        "text.shape0=curve;0,0,0.5 1,1,0;1\n");
}

// The line break at the front of the searched text makes sure that the key starts a line. The
// steps shape still carries a curve, two points at height 1, followed by 16 levels.
TEST(FactoryPresets, StepsTextCarriesAFlatCurveAndExpandedHalfLevels) {
    const std::string& text = preset("Fade Steps").text;
    EXPECT_NE(text.find("\ntext.shape0=steps;0,1,0 1,1,0;1 0 0.5 0 1 0 0.5 0 1 0 0.5 0 1 0 0.5 0.5\n"),
              std::string::npos)
        << text;
}

TEST(FactoryPresets, EveryTextReadsAndItsShapeParses) {
    for (const zel::FactoryPreset& p : factoryPresets()) {
        SCOPED_TRACE(p.name);
        EXPECT_TRUE(p.text.starts_with("zel-state 1\n"));
        EXPECT_TRUE(p.text.ends_with("\n"));
        const ReadBack read(p.text);
        EXPECT_TRUE(read.ok);
        // An entry here would mean a misspelt or renamed key, which the reader reports as a number
        // instead of refusing the text.
        EXPECT_TRUE(read.numbers.empty()) << "a line that names no parameter";
        ASSERT_EQ(read.texts.size(), 1u);
        EXPECT_EQ(read.texts[0].key, "shape0");
        zel::Shape shape;
        EXPECT_TRUE(shape.parse(read.texts[0].value)) << read.texts[0].value;
    }
}

// Switch, threshold and complexity have no line in a preset, so the values set beforehand must
// survive the load. Pattern is set to 5 to show the opposite: its line is present and puts it back
// to 0.
TEST(FactoryPresets, LoadingKeepsSwitchThresholdAndComplexity) {
    for (const zel::FactoryPreset& p : factoryPresets()) {
        SCOPED_TRACE(p.name);
        zel::ParamValues values(tovrinParams());
        values.setParamValue(kSwitch, 0);
        values.setParamValue(kThreshold, -7);
        values.setParamValue(kComplexity, 90);
        values.setParamValue(kPattern, 5);
        std::vector<zel::NumberEntry> numbers;
        // The null pointer stands for text entries that the caller does not want.
        ASSERT_TRUE(zel::readStateText(p.text, values, numbers, nullptr));
        EXPECT_EQ(values.paramValue(kSwitch), 0);
        EXPECT_EQ(values.paramValue(kThreshold), -7);
        EXPECT_EQ(values.paramValue(kComplexity), 90);
        EXPECT_EQ(values.paramValue(kPattern), 0);
        EXPECT_EQ(values.paramValue(kTrigger), 0);
        EXPECT_EQ(values.paramValue(kMix), 100);
        EXPECT_EQ(values.paramValue(kDelta), 0);
    }
}

TEST(FactoryPresets, SettingsReadBackAsWritten) {
    struct Settings {
        std::string_view name;
        double depth, swing, smooth, rate, timing, speed;
    };
    // rate and timing are choice indices, not times. Tremolo, for example, stores choice 4 of
    // rate, choice 3 of timing and a speed of 6 Hz.
    const Settings cases[] = {
        {"Soft Pump", 55, 0, 10, 4, 0, 1},      {"Long Pump", 100, 0, 10, 3, 0, 1},
        {"Double Pump", 80, 0, 10, 5, 0, 1},    {"Half Time", 100, 0, 10, 1, 0, 1},
        {"Shuffle", 100, 45, 10, 2, 0, 1},      {"Lazy Swing", 100, 70, 20, 3, 0, 1},
        {"Rise", 100, 0, 40, 0, 0, 1},          {"Tremolo", 60, 0, 35, 4, 3, 6},
        {"Triplet Wobble", 90, 0, 40, 4, 1, 1},
    };
    for (const Settings& c : cases) {
        SCOPED_TRACE(c.name);
        const ReadBack read(preset(c.name).text);
        EXPECT_EQ(read[kDepth], c.depth);
        EXPECT_EQ(read[kSwing], c.swing);
        EXPECT_EQ(read[kSmooth], c.smooth);
        EXPECT_EQ(read[kRate], c.rate);
        EXPECT_EQ(read[kTiming], c.timing);
        EXPECT_EQ(read[kSpeed], c.speed);
    }
}

TEST(FactoryPresets, ShapesReadBackAsStored) {
    const zel::Shape fade = shapeOf("Fade Steps");
    EXPECT_EQ(fade.kind, zel::ShapeKind::Steps);
    EXPECT_EQ(levelsOf(fade),
              (std::vector<float>{1, 0, 0.5f, 0, 1, 0, 0.5f, 0, 1, 0, 0.5f, 0, 1, 0, 0.5f, 0.5f}));
    // The point count is asserted first because the next lines index the points.
    ASSERT_EQ(fade.pointCount, 2u);
    EXPECT_EQ(fade.points[0].y, 1.0f);
    EXPECT_EQ(fade.points[1].y, 1.0f);

    EXPECT_EQ(shapeOf("Stutter End").stepCount, 32u);
    EXPECT_EQ(levelsOf(shapeOf("Shuffle")),
              (std::vector<float>{1, 0, 1, 1, 0, 1, 1, 0, 1, 1, 0, 1, 1, 0, 1, 0}));

    const zel::Shape dip = shapeOf("Quick Dip");
    EXPECT_EQ(dip.kind, zel::ShapeKind::Curve);
    ASSERT_EQ(dip.pointCount, 4u);
    // The literal needs its f: the parsed value is a float, and 0.04 as a double is a slightly
    // different number.
    EXPECT_EQ(dip.points[1].x, 0.04f);
    EXPECT_EQ(dip.points[1].bend, 0.6f);
    // A curve preset carries a single step level of 1, the counterpart of the flat curve in a
    // steps preset.
    EXPECT_EQ(levelsOf(dip), std::vector<float>{1});

    const zel::Shape fall = shapeOf("Fall Away");
    EXPECT_EQ(fall.points[0].y, 1.0f);
    EXPECT_EQ(fall.points[1].y, 0.0f);
}

TEST(FactoryPresets, SharedBetweenCallsAndThreads) {
    // The threads race for the first call (ctest runs each case in a process of its own).
    std::vector<const zel::FactoryPreset*> seen(8, nullptr);
    std::vector<std::thread> threads;
    // Each thread writes an element of its own and seen is not resized meanwhile, so no lock is
    // needed. i is captured by value because the loop goes on changing it.
    for (size_t i = 0; i < seen.size(); ++i)
        threads.emplace_back([&seen, i] { seen[i] = factoryPresets().data(); });
    for (std::thread& t : threads)
        t.join();
    const std::span<const zel::FactoryPreset> later = factoryPresets();
    // Equal addresses prove more than equal contents: a second table built by a losing thread
    // would have the same texts at another address.
    for (const zel::FactoryPreset* data : seen)
        EXPECT_EQ(data, later.data());
    EXPECT_EQ(later.size(), 21u);
    EXPECT_EQ(&later[20].text, &factoryPresets()[20].text);
}

} // namespace
} // namespace orv
