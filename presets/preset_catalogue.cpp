/*
 * Turns built-in presets and user preset files into catalogue rows, and loads the text of a single
 * file. A user file is named through the same mapping as in PresetLibrary::list, so given the same
 * built-ins both show it under one name and find the same favourite mark. The library is asked
 * only for those marks; file facts come straight from the file system, where a failed query gives
 * no entry, a time of 0 or a reason in words.
 */
#include "presets/preset_catalogue.h"

#include "presets/preset_names.h"

#include <chrono>
#include <fstream>
#include <iterator>
#include <system_error>

namespace zel {
namespace {

namespace fs = std::filesystem;

int64_t modifiedSeconds(const fs::path& file) {
    std::error_code error;
    const fs::file_time_type time = fs::last_write_time(file, error);
    if (error)
        return 0;
    const auto system = std::chrono::file_clock::to_sys(time);
    const int64_t seconds =
        std::chrono::duration_cast<std::chrono::seconds>(system.time_since_epoch()).count();
    // A file dated before 1970 also gets 0, the value for an unknown time.
    return seconds > 0 ? seconds : 0;
}

} // namespace

std::vector<CatalogueEntry> builtInCatalogue(const PresetLibrary& library,
                                             std::span<const FactoryPreset> builtIns) {
    std::vector<CatalogueEntry> entries;
    entries.reserve(builtIns.size());
    for (const FactoryPreset& preset : builtIns)
        entries.push_back({preset.name, preset.category, library.isFavourite(preset.name), true, 0});
    return entries;
}

std::string userPresetName(const fs::path& file, std::span<const FactoryPreset> builtIns) {
    return userListedName(presetNameOfFile(utf8Name(file.stem())), builtIns);
}

std::optional<CatalogueEntry> userFileEntry(const PresetLibrary& library, const fs::path& file,
                                            std::span<const FactoryPreset> builtIns) {
    std::error_code error;
    if (!fs::is_regular_file(file, error) || utf8Name(file.extension()) != kPresetExtension)
        return std::nullopt;
    std::string name = userPresetName(file, builtIns);
    if (name.empty())
        return std::nullopt;
    // Looked up before the name is moved into the entry.
    const bool favourite = library.isFavourite(name);
    return CatalogueEntry{std::move(name), std::string(kUserCategory), favourite, false,
                          modifiedSeconds(file)};
}

std::optional<std::string> readPresetFile(const fs::path& file, std::string& why) {
    std::error_code error;
    if (!fs::is_regular_file(file, error)) {
        why = "No preset file at " + utf8Name(file);
        return std::nullopt;
    }
    // Checked before opening, so an oversized file is refused unread; exactly 1048576 bytes still
    // pass.
    const std::uintmax_t size = fs::file_size(file, error);
    if (error || size > kMaxPresetFileBytes) {
        why = "Not a preset file (too large): " + utf8Name(file);
        return std::nullopt;
    }
    std::ifstream in(file, std::ios::binary);
    std::string text;
    if (in)
        text.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    // An empty file is no failure: it opens, sets no bad bit and gives an empty text.
    if (!in.is_open() || in.bad()) {
        why = "Could not read " + utf8Name(file);
        return std::nullopt;
    }
    return text;
}

} // namespace zel
