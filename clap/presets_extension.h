#pragma once
#include <clap/plugin.h>

#include <cstdint>

namespace zel {

// A small extension of our own through which a host (the command-line host, say) lists the plug-in's
// presets, built-in and user, and loads one by name. Main thread only.
inline constexpr const char* kPresetsExtensionId = "zel.presets/1";

struct PresetsExtension {
    uint32_t (*count)(const clap_plugin* plugin);
    // False when index >= count; both texts are cut to their capacity minus one and terminated.
    bool (*get)(const clap_plugin* plugin, uint32_t index, char* name, uint32_t nameCapacity, char* category,
                uint32_t categoryCapacity);
    // Loads a built-in or user preset by its exact name (as listed); false when it cannot be found or read.
    bool (*load)(const clap_plugin* plugin, const char* name);
};

const PresetsExtension& presetsExtension();

// Beside it, so that the first record stays as hosts know it: why the last preset load failed.
inline constexpr const char* kPresetProblemExtensionId = "zel.preset-problem/1";

struct PresetProblemExtension {
    // The reason as the user reads it, cut to the capacity minus one and terminated; false, with an empty
    // text, when the last load worked.
    bool (*get)(const clap_plugin* plugin, char* text, uint32_t capacity);
};

const PresetProblemExtension& presetProblemExtension();

} // namespace zel
