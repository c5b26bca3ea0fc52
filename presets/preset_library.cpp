/*
 * Keeps user presets as text files in one folder, with the favourite marks held in memory and
 * mirrored to a file beside them. Listing turns file names into shown names, and reading or saving
 * turns a shown name back into a path, so both directions must stay inverse. Marks are loaded
 * once, on construction, and the whole file is rewritten at each change. Every write goes through
 * replaceFileContents, and listing and saving first clear what interrupted writes left behind.
 * Failures come back as short phrases for the user.
 */
#include "presets/preset_library.h"

#include "presets/file_replace.h"
#include "presets/preset_names.h"
#include "presets/utf8_path.h"

#include <algorithm>
#include <cerrno>
#include <fstream>
#include <iterator>
#include <system_error>
#include <utility>

namespace zel {
namespace {

namespace fs = std::filesystem;

// A carriage return counts too, because parseFavourites would strip one from the end of a line.
bool holdsLineBreak(std::string_view name) {
    return name.find_first_of("\r\n") != std::string_view::npos;
}

constexpr std::string_view kNoSuchPreset = "no such preset";

// Callers that do not want the reason pass null.
void tell(std::string* problem, std::string text) {
    if (problem != nullptr)
        *problem = std::move(text);
}

std::optional<std::string> readWholeFile(const fs::path& path, std::string* problem) {
    std::error_code error;
    const fs::file_status status = fs::status(path, error);
    if (error) {
        tell(problem, readProblemText(error));
        return std::nullopt;
    }
    if (!fs::is_regular_file(status)) {
        tell(problem, fs::is_directory(status) ? "it is a folder" : "not a file");
        return std::nullopt;
    }
    // Cleared so that an older error is not taken for this one; EIO stands in when the failed open
    // sets none.
    errno = 0;
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        tell(problem, readProblemText(std::error_code(errno != 0 ? errno : EIO, std::system_category())));
        return std::nullopt;
    }
    std::string text{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    // A read error part-way drops what was read, so a truncated preset is not passed off as whole.
    if (in.bad()) {
        tell(problem, readProblemText(std::error_code(EIO, std::system_category())));
        return std::nullopt;
    }
    return text;
}

// A failure shows up when the file is written; its reason is the better one to give.
std::error_code createFolder(const fs::path& folder) {
    std::error_code error;
    fs::create_directories(folder, error);
    return error;
}

// A listed entry is a regular file (or a link to one) ending in exactly ".txt".
std::optional<std::string> presetNameOf(const fs::directory_entry& entry) {
    std::error_code error;
    if (!entry.is_regular_file(error))
        return std::nullopt;
    const fs::path& path = entry.path();
    // A file named just ".txt" has no extension by the path rules and is not listed; the
    // favourites file is kept out by its ".list".
    if (utf8Name(path.extension()) != kPresetExtension)
        return std::nullopt;
    return presetNameOfFile(utf8Name(path.stem()));
}

} // namespace

std::string readProblemText(const std::error_code& error) {
    if (error == std::errc::no_such_file_or_directory)
        return std::string(kNoSuchPreset);
    if (error == std::errc::permission_denied)
        return "no permission";
    return error.message();
}

// Comparing with std::errc conditions lets one branch match the error codes of either platform;
// whatever has no phrase here falls back to the system's own message.
std::string saveProblemText(const std::error_code& error) {
    if (isDiskFull(error))
        return "disk full";
    if (error == std::errc::read_only_file_system)
        return "folder is read-only";
    if (error == std::errc::permission_denied || error == std::errc::operation_not_permitted)
        return "no permission";
    if (error == std::errc::filename_too_long)
        return "name too long";
    if (error == std::errc::is_a_directory)
        return "a folder has the name";
    if (error == std::errc::not_a_directory)
        return "no preset folder";
    return error.message();
}

// With the name "User/Bass" this gives "Bass.txt" under the root. The extension is added to every
// name, so none can reach the favourites file: "favourites.list" becomes "favourites.list.txt".
std::optional<fs::path> presetFilePath(const fs::path& root, std::string_view name) {
    std::optional<std::string> fileName = presetFileOfName(name);
    if (!fileName)
        return std::nullopt;
    *fileName += kPresetExtension;
    return root / pathFromUtf8(*fileName);
}

FavouriteSet parseFavourites(std::string_view text) {
    FavouriteSet names;
    while (!text.empty()) {
        const size_t end = text.find('\n');
        std::string_view line = text.substr(0, end);
        // The last line may lack a line feed. Without the npos case, npos + 1 would wrap to 0 and
        // the loop would read the same text for ever.
        text = end == std::string_view::npos ? std::string_view{} : text.substr(end + 1);
        if (line.ends_with('\r'))
            line.remove_suffix(1);
        // Tested after the carriage return is gone, so a blank CRLF line is skipped as well. The
        // set drops duplicates.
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
    // Joined to an empty root, a file name would be a path relative to the working folder; hence
    // this test before each use of the root.
    if (root.empty())
        return;
    // A missing or unreadable file simply means no marks yet.
    if (const std::optional<std::string> text = readWholeFile(root / kFavouritesFileName, nullptr))
        favourites = parseFavourites(*text);
}

std::vector<std::string> PresetLibrary::list(std::span<const FactoryPreset> builtIns) const {
    std::vector<std::string> names;
    if (root.empty())
        return names;
    removeUnfinishedReplacements(root);
    std::error_code error;
    fs::directory_iterator it(root, error);
    // An error part-way through ends the walk; the names found so far still count.
    for (; !error && it != fs::directory_iterator(); it.increment(error)) {
        if (std::optional<std::string> name = presetNameOf(*it))
            names.push_back(userListedName(std::move(*name), builtIns));
    }
    // Sorted after the prefix is added, so "User/Bass" stands among the names in U, not in B.
    std::ranges::sort(names);
    return names;
}

std::optional<std::string> PresetLibrary::read(std::string_view name, std::string* problem,
                                               bool* missing) const {
    const std::optional<fs::path> file = root.empty() ? std::nullopt : presetFilePath(root, name);
    std::error_code error;
    // The link itself is examined, not its target: a link to a deleted file counts as present, and
    // readWholeFile then reports the failure.
    const bool absent = !file || !fs::exists(fs::symlink_status(*file, error));
    if (missing != nullptr)
        *missing = absent;
    if (absent) {
        tell(problem, std::string(kNoSuchPreset));
        return std::nullopt;
    }
    return readWholeFile(*file, problem);
}

bool PresetLibrary::save(std::string_view name, std::string_view text, std::string* problem) {
    if (root.empty()) {
        tell(problem, "no preset folder");
        return false;
    }
    const std::optional<fs::path> file = presetFilePath(root, name);
    if (!file) {
        tell(problem, "not a file name");
        return false;
    }
    // An error here does not stop the save, as the write may still succeed. If the write fails
    // too, the folder's error is reported, being the likelier cause.
    const std::error_code folderError = createFolder(root);
    removeUnfinishedReplacements(root);
    std::error_code error;
    if (replaceFileContents(*file, text, &error))
        return true;
    tell(problem, saveProblemText(folderError ? folderError : error));
    return false;
}

// The name must be the listed one, prefix included: "Bass" and "User/Bass" carry separate marks.
bool PresetLibrary::isFavourite(std::string_view name) const {
    return favourites.contains(name);
}

void PresetLibrary::setFavourite(std::string_view name, bool on) {
    if (on) {
        favourites.emplace(name);
    } else if (const auto found = favourites.find(name); found != favourites.end()) {
        // Erasing by iterator needs no std::string made from the view.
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
    // Built-ins keep their given order and come first, followed by the user presets in byte order.
    for (std::string& name : list(builtIns)) {
        // Must precede the move, which leaves the name unspecified.
        const bool favourite = isFavourite(name);
        rows.push_back({std::move(name), std::string(kUserCategory), favourite});
    }
    return rows;
}

} // namespace zel
