#pragma once
#include "plugin/plugin_types.h"
#include "presets/preset_names.h"

#include <filesystem>
#include <functional>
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

// Names compared byte for byte; std::less<> lets string_views look names up without a copy.
using FavouriteSet = std::set<std::string, std::less<>>;

// The user's preset files and favourite marks in one folder per plug-in. Files and names map to each other
// as preset_names.h says. An empty root means no usable folder was found: nothing is listed and nothing is
// saved. Main thread only.
class PresetLibrary final {
public:
    explicit PresetLibrary(std::filesystem::path root);

    const std::filesystem::path& folder() const { return root; }
    // The user presets' names in byte order; a file named like one of `builtIns` is listed with the
    // "User/" prefix, so that both stay reachable. Left-overs of interrupted saves are removed on the way.
    std::vector<std::string> list(std::span<const FactoryPreset> builtIns = {}) const;
    // The file's whole content; none when it cannot be read, with the reason in `problem` and whether no
    // file has the name in `missing`, for each that is given.
    std::optional<std::string> read(std::string_view name, std::string* problem = nullptr,
                                    bool* missing = nullptr) const;
    // Writes the file `name` stands for (a name as listed, not sanitised again); false, with the reason in
    // `problem`, when it could not be written; an old file of that name is then kept.
    bool save(std::string_view name, std::string_view text, std::string* problem = nullptr);
    bool isFavourite(std::string_view name) const;
    void setFavourite(std::string_view name, bool on);
    std::vector<PresetEntry> entries(std::span<const FactoryPreset> builtIns) const;

private:
    std::filesystem::path root;
    FavouriteSet favourites;
};

inline constexpr std::string_view kFavouritesFileName = "favourites.list";
inline constexpr std::string_view kPresetExtension = ".txt";
inline constexpr std::string_view kUserCategory = "User";

// The file a name stands for; none when no file of the folder can have that name.
std::optional<std::filesystem::path> presetFilePath(const std::filesystem::path& root, std::string_view name);

// The contents of a favourites file: one name per line, CRLF or LF, empty lines skipped.
FavouriteSet parseFavourites(std::string_view text);
// The favourites file for a set: names in byte order, each ended by a line feed. Names holding a
// line break cannot be stored as one line and are left out.
std::string favouritesText(const FavouriteSet& names);

// The folder for a maker and plug-in id, from the environment (platform file).
std::filesystem::path presetFolder(std::string_view maker, std::string_view pluginId);

} // namespace zel
