#pragma once
#include <array>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <string>

namespace zel {

enum class PluginKind : int32_t { Effect = 0, NoteEffect = 1, Instrument = 2 };

// Logical (unzoomed) editor size.
struct EditorSize {
    float w = 0.0f;
    float h = 0.0f;
};

// A built-in preset: its state text is a preset text.
struct FactoryPreset {
    std::string name;
    std::string category;
    std::string text;
};

// The settings the stage's Glow and Trails buttons step through; saved states are read onto them too.
inline constexpr std::array<float, 3> kGlowSteps{0.0f, 0.5f, 1.0f};
inline constexpr std::array<float, 3> kTrailsSteps{0.0f, 0.2f, 0.7f};

// The step nearest to a stored value, ties going to the lower one.
inline size_t settingIndex(float value, const std::array<float, 3>& steps) {
    size_t best = 0;
    for (size_t i = 1; i < steps.size(); ++i)
        if (std::fabs(value - steps[i]) < std::fabs(value - steps[best]))
            best = i;
    return best;
}

// The stage's display settings; kept by the plug-in so they outlive the editor.
struct DisplaySettings {
    float glow = kGlowSteps[1];
    float trails = kTrailsSteps[1];
    bool frozen = false;
};

} // namespace zel
