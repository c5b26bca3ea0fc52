#pragma once
// The product's private preset extension. Its C ABI is fixed: the plug-in side declares the same record.

#include <clap/plugin.h>

#include <cstdint>

extern "C" {

// Main thread only.
typedef struct zel_plugin_presets {
    uint32_t (*count)(const clap_plugin_t* plugin);
    // false when index >= count; name and category are cut to capacity-1 and terminated
    bool (*get)(const clap_plugin_t* plugin, uint32_t index, char* name, uint32_t name_capacity,
                char* category, uint32_t category_capacity);
    // loads a built-in or user preset by exact name; false when none has it
    bool (*load)(const clap_plugin_t* plugin, const char* name);
} zel_plugin_presets_t;

// Main thread only. Why the last preset load failed, cut to capacity-1 and terminated; false when it worked.
typedef struct zel_plugin_preset_problem {
    bool (*get)(const clap_plugin_t* plugin, char* text, uint32_t capacity);
} zel_plugin_preset_problem_t;
}

namespace zel::host {

inline constexpr char kPresetsExtension[] = "zel.presets/1";
inline constexpr char kPresetProblemExtension[] = "zel.preset-problem/1";

} // namespace zel::host
