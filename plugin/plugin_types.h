#pragma once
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

// The stage's display settings; kept by the plug-in so they outlive the editor.
struct DisplaySettings {
    float glow = 0.5f;
    float trails = 0.2f;
    bool frozen = false;
};

} // namespace zel
