#pragma once
#include "plugin/plugin_types.h"

#include <filesystem>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace zel {

// One row of the preset browser.
struct PresetEntry {
    std::string name;
    std::string category;
    bool favourite = false;
};

// The user's preset files and favourite marks in one folder per plug-in.
class PresetLibrary final {
public:
    explicit PresetLibrary(std::filesystem::path root);

    const std::filesystem::path& folder() const { return root; }
    std::vector<std::string> list() const;
    std::optional<std::string> read(std::string_view name) const;
    bool save(std::string_view name, std::string_view text);
    bool isFavourite(std::string_view name) const;
    void setFavourite(std::string_view name, bool on);
    std::vector<PresetEntry> entries(std::span<const FactoryPreset> builtIns) const;

private:
    std::filesystem::path root;
    std::set<std::string> favourites;
};

std::string sanitizePresetName(std::string_view name);
std::filesystem::path presetFilePath(const std::filesystem::path& root, std::string_view name);

// The folder for a maker and plug-in id, from the environment (platform file).
std::filesystem::path presetFolder(std::string_view maker, std::string_view pluginId);

} // namespace zel
