#pragma once
#include "plugin/plugin_types.h"
#include "presets/preset_library.h"
#include "presets/utf8_path.h"

#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace zel {

// One preset as a host's preset browser lists it.
struct CatalogueEntry {
    std::string name;
    std::string category;
    bool favourite = false;
    bool builtIn = false;
    int64_t modifiedSeconds = 0; // since 1970 in UTC; 0: not known
};

// Files larger than this are not presets of ours: reading one is refused rather than attempted.
inline constexpr std::uintmax_t kMaxPresetFileBytes = 1u << 20;

// The built-in presets with their categories and favourite marks, in their order.
std::vector<CatalogueEntry> builtInCatalogue(const PresetLibrary& library,
                                             std::span<const FactoryPreset> builtIns);

// The name the preset bar lists a user preset file under: its name without ".txt" through the shared name
// mapping, "User/" before it when a built-in preset has that name.
std::string userPresetName(const std::filesystem::path& file, std::span<const FactoryPreset> builtIns);

// The user preset a file holds, under userPresetName: nothing unless it is a regular file ending in ".txt".
std::optional<CatalogueEntry> userFileEntry(const PresetLibrary& library, const std::filesystem::path& file,
                                            std::span<const FactoryPreset> builtIns);

// A preset file's text, or nothing with the reason in `why`.
std::optional<std::string> readPresetFile(const std::filesystem::path& file, std::string& why);

} // namespace zel
