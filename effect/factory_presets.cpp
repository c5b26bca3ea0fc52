#include "effect/factory_presets.h"

#include "effect/tovrin_params.h"
#include "plugin/state_text.h"

#include <array>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace orv {
namespace {

enum class StoredKind { Curve, Steps };

// One built-in preset as written down: the settings it changes and its shape for pattern 1.
struct FactoryShape {
    std::string_view name;
    std::string_view category;
    int rate;
    int timing;
    double depth;
    double swing;
    double smooth;
    double speed;
    StoredKind kind;
    // Curve points, or step levels where "5" is short for a half level.
    std::string_view stored;
};

constexpr StoredKind kCurve = StoredKind::Curve;
constexpr StoredKind kSteps = StoredKind::Steps;

// clang-format off
constexpr std::array kFactoryShapes{
    FactoryShape{"Soft Pump", "Pumps", 4, 0, 55, 0, 10, 1, kCurve, "0,0,0.5 1,1,0"},
    FactoryShape{"Hard Pump", "Pumps", 4, 0, 100, 0, 4, 1, kCurve, "0,0,0.9 1,1,0"},
    FactoryShape{"Long Pump", "Pumps", 3, 0, 100, 0, 10, 1, kCurve, "0,0,0.7 1,1,0"},
    FactoryShape{"Quick Dip", "Pumps", 4, 0, 100, 0, 5, 1, kCurve, "0,1,0 0.04,0,0.6 0.4,1,0 1,1,0"},
    FactoryShape{"Double Pump", "Pumps", 5, 0, 80, 0, 10, 1, kCurve, "0,0.1,0.6 1,1,0"},
    FactoryShape{"Breathing", "Pumps", 2, 0, 70, 0, 30, 1, kCurve, "0,0.2,0.5 0.5,1,-0.5 1,0.2,0"},
    FactoryShape{"Eighths", "Gates", 2, 0, 100, 0, 10, 1, kSteps, "1 0 1 0 1 0 1 0"},
    FactoryShape{"Sixteenths", "Gates", 2, 0, 100, 0, 6, 1, kSteps, "1 0 1 0 1 0 1 0 1 0 1 0 1 0 1 0"},
    FactoryShape{"Off Beat", "Gates", 2, 0, 100, 0, 10, 1, kSteps, "0 1 0 1 0 1 0 1"},
    FactoryShape{"Stutter End", "Gates", 2, 0, 100, 0, 4, 1, kSteps,
                 "1 1 1 1 1 1 1 1 1 1 1 1 1 0 1 0 1 0 1 0 1 0 1 0 1 0 1 0 1 0 1 0"},
    FactoryShape{"Fade Steps", "Gates", 2, 0, 100, 0, 10, 1, kSteps, "1 0 5 0 1 0 5 0 1 0 5 0 1 0 5 5"},
    FactoryShape{"Half Time", "Gates", 1, 0, 100, 0, 10, 1, kSteps, "1 1 1 0 1 1 1 0"},
    FactoryShape{"Shuffle", "Grooves", 2, 0, 100, 45, 10, 1, kSteps, "1 0 1 1 0 1 1 0 1 1 0 1 1 0 1 0"},
    FactoryShape{"Three Three Two", "Grooves", 2, 0, 100, 0, 10, 1, kSteps, "1 0 0 1 0 0 1 0"},
    FactoryShape{"Five In Sixteen", "Grooves", 2, 0, 100, 0, 10, 1, kSteps, "1 0 0 1 0 0 1 0 0 0 1 0 1 0 0 0"},
    FactoryShape{"Lazy Swing", "Grooves", 3, 0, 100, 70, 20, 1, kSteps, "1 0 1 0 1 0 1 0"},
    FactoryShape{"Rise", "Swells", 0, 0, 100, 0, 40, 1, kCurve, "0,0,-0.5 1,1,0"},
    FactoryShape{"Fall Away", "Swells", 0, 0, 100, 0, 40, 1, kCurve, "0,1,0.5 1,0,0"},
    FactoryShape{"Tide", "Swells", 1, 0, 80, 0, 50, 1, kCurve, "0,0.1,0.4 0.5,1,-0.4 1,0.1,0"},
    FactoryShape{"Tremolo", "Swells", 4, 3, 60, 0, 35, 6, kCurve, "0,0,0.4 0.5,1,-0.4 1,0,0"},
    FactoryShape{"Triplet Wobble", "Swells", 4, 1, 90, 0, 40, 1, kCurve, "0,0.05,0.4 0.5,1,-0.4 1,0.05,0"},
};
// clang-format on

// The curve a steps preset carries along: flat at full level. A curve preset's steps: one at full level.
constexpr std::string_view kFlatCurve = "0,1,0 1,1,0";
constexpr std::string_view kOneFullStep = "1";
constexpr std::string_view kPatternOneShapeKey = "text.shape0";

std::string expandHalfLevels(std::string_view levels) {
    std::string expanded;
    for (char c : levels) {
        if (c == '5')
            expanded += "0.5";
        else
            expanded += c;
    }
    return expanded;
}

std::string shapeText(const FactoryShape& shape) {
    if (shape.kind == StoredKind::Steps)
        return "steps;" + std::string(kFlatCurve) + ";" + expandHalfLevels(shape.stored);
    return "curve;" + std::string(shape.stored) + ";" + std::string(kOneFullStep);
}

void appendParamLine(std::string& text, ParamId id, double value) {
    text += tovrinParams()[id].key;
    text += '=';
    text += zel::formatStateNumber(value);
    text += '\n';
}

// Every parameter but Switch, Threshold and Complexity, so loading a built-in preset keeps those
// three as the user set them; pattern 1 is selected and only its shape is given.
std::string presetText(const FactoryShape& shape) {
    std::string text(zel::kStateHeader);
    text += '\n';
    const std::pair<ParamId, double> settings[] = {
        {kDepth, shape.depth}, {kSwing, shape.swing},   {kSmooth, shape.smooth},
        {kRate, shape.rate},   {kTiming, shape.timing}, {kSpeed, shape.speed},
        {kPattern, 0},         {kTrigger, 0},           {kMix, 100},
        {kDelta, 0},
    };
    for (const auto& [id, value] : settings)
        appendParamLine(text, id, value);
    zel::appendTextLine(text, kPatternOneShapeKey, shapeText(shape));
    return text;
}

std::vector<zel::FactoryPreset> makeFactoryPresets() {
    std::vector<zel::FactoryPreset> presets;
    presets.reserve(kFactoryShapes.size());
    for (const FactoryShape& shape : kFactoryShapes)
        presets.push_back({std::string(shape.name), std::string(shape.category), presetText(shape)});
    return presets;
}

} // namespace

std::span<const zel::FactoryPreset> factoryPresets() {
    // A function-local static: built once on first use, safely even when two threads ask at once.
    static const std::vector<zel::FactoryPreset> presets = makeFactoryPresets();
    return presets;
}

} // namespace orv
