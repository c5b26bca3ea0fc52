#include "presets/preset_library.h"

#include "presets/file_replace.h"

#include <algorithm>
#include <fstream>
#include <iterator>
#include <system_error>
#include <utility>

namespace zel {
namespace {

namespace fs = std::filesystem;

// Characters that some file systems refuse in file names; dropped so a preset saved here can be
// copied anywhere.
constexpr std::string_view kForbiddenInFileNames = "<>:\"/\\|?*";

bool keepsInFileName(char c) {
    const auto byte = static_cast<unsigned char>(c);
    return byte >= 0x20 && byte <= 0x7E && kForbiddenInFileNames.find(c) == std::string_view::npos;
}

bool isSpaceOrFullStop(char c) {
    return c == ' ' || c == '.';
}

bool holdsLineBreak(std::string_view name) {
    return name.find_first_of("\r\n") != std::string_view::npos;
}

std::optional<std::string> readWholeFile(const fs::path& path) {
    std::error_code error;
    if (!fs::is_regular_file(path, error))
        return std::nullopt;
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return std::nullopt;
    std::string text{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    if (in.bad())
        return std::nullopt;
    return text;
}

void createFolder(const fs::path& folder) {
    std::error_code ignored; // a failure shows up when the file is written
    fs::create_directories(folder, ignored);
}

// Names are UTF-8 on every system; a path's native form is UTF-16 on Windows.
std::string utf8Name(const fs::path& path) {
    const std::u8string name = path.u8string();
    return std::string(name.begin(), name.end());
}

// A listed entry is a regular file (or a link to one) ending in exactly ".txt".
std::optional<std::string> presetNameOf(const fs::directory_entry& entry) {
    std::error_code error;
    if (!entry.is_regular_file(error))
        return std::nullopt;
    const fs::path& path = entry.path();
    if (utf8Name(path.extension()) != kPresetExtension)
        return std::nullopt;
    return utf8Name(path.stem());
}

} // namespace

std::string sanitizePresetName(std::string_view name) {
    std::string kept;
    kept.reserve(name.size());
    std::ranges::copy_if(name, std::back_inserter(kept), keepsInFileName);
    while (!kept.empty() && isSpaceOrFullStop(kept.back()))
        kept.pop_back();
    const auto first = std::ranges::find_if_not(kept, isSpaceOrFullStop);
    kept.erase(kept.begin(), first);
    return kept;
}

fs::path presetFilePath(const fs::path& root, std::string_view name) {
    std::string fileName = sanitizePresetName(name);
    fileName += kPresetExtension;
    return root / fileName;
}

FavouriteSet parseFavourites(std::string_view text) {
    FavouriteSet names;
    while (!text.empty()) {
        const size_t end = text.find('\n');
        std::string_view line = text.substr(0, end);
        text = end == std::string_view::npos ? std::string_view{} : text.substr(end + 1);
        if (line.ends_with('\r'))
            line.remove_suffix(1);
        if (!line.empty())
            names.emplace(line);
    }
    return names;
}

std::string favouritesText(const FavouriteSet& names) {
    std::string text;
    for (const std::string& name : names) {
        if (name.empty() || holdsLineBreak(name))
            continue;
        text += name;
        text += '\n';
    }
    return text;
}

PresetLibrary::PresetLibrary(fs::path folder) : root(std::move(folder)) {
    if (root.empty())
        return;
    if (const std::optional<std::string> text = readWholeFile(root / kFavouritesFileName))
        favourites = parseFavourites(*text);
}

std::vector<std::string> PresetLibrary::list() const {
    std::vector<std::string> names;
    if (root.empty())
        return names;
    std::error_code error;
    fs::directory_iterator it(root, error);
    // An error part-way through ends the walk; the names found so far still count.
    for (; !error && it != fs::directory_iterator(); it.increment(error)) {
        if (std::optional<std::string> name = presetNameOf(*it))
            names.push_back(std::move(*name));
    }
    std::ranges::sort(names);
    return names;
}

std::optional<std::string> PresetLibrary::read(std::string_view name) const {
    if (root.empty() || sanitizePresetName(name).empty())
        return std::nullopt;
    return readWholeFile(presetFilePath(root, name));
}

bool PresetLibrary::save(std::string_view name, std::string_view text) {
    if (root.empty() || sanitizePresetName(name).empty())
        return false;
    createFolder(root);
    return replaceFileContents(presetFilePath(root, name), text);
}

bool PresetLibrary::isFavourite(std::string_view name) const {
    return favourites.contains(name);
}

void PresetLibrary::setFavourite(std::string_view name, bool on) {
    if (on) {
        favourites.emplace(name);
    } else if (const auto found = favourites.find(name); found != favourites.end()) {
        favourites.erase(found);
    }
    if (root.empty())
        return;
    createFolder(root);
    // Not reported: the marks hold in memory for the life of this instance either way.
    replaceFileContents(root / kFavouritesFileName, favouritesText(favourites));
}

std::vector<PresetEntry> PresetLibrary::entries(std::span<const FactoryPreset> builtIns) const {
    std::vector<PresetEntry> rows;
    rows.reserve(builtIns.size());
    for (const FactoryPreset& preset : builtIns)
        rows.push_back({preset.name, preset.category, isFavourite(preset.name)});
    for (std::string& name : list()) {
        const bool favourite = isFavourite(name);
        rows.push_back({std::move(name), std::string(kUserCategory), favourite});
    }
    return rows;
}

} // namespace zel
