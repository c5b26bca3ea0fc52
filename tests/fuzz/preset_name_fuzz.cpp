// Preset names are typed by users and taken from file names made outside the plug-in: whatever the
// bytes, a typed name must become one that every file system accepts, every name's file must stay inside
// the preset folder, and every file name must be listed under a name that leads back to it alone.
#include "presets/preset_library.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace {

bool allowedInFileName(char c) {
    const auto byte = static_cast<unsigned char>(c);
    return byte >= 0x20 && byte <= 0x7E && std::string_view("<>:\"/\\|?*").find(c) == std::string_view::npos;
}

bool trimmedAtEnds(std::string_view name) {
    const auto edge = [](char c) { return c == ' ' || c == '.'; };
    return name.empty() || (!edge(name.front()) && !edge(name.back()));
}

// Every byte of `part` occurs in `whole` in the same order.
bool isSubsequence(std::string_view part, std::string_view whole) {
    size_t at = 0;
    for (char c : part) {
        at = whole.find(c, at);
        if (at == std::string_view::npos)
            return false;
        ++at;
    }
    return true;
}

void check(bool holds) {
    if (!holds)
        std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view name(reinterpret_cast<const char*>(data), size);
    const std::string safe = zel::sanitizePresetName(name);

    check(std::ranges::all_of(safe, allowedInFileName));
    check(trimmedAtEnds(safe));
    check(isSubsequence(safe, name));
    check(zel::sanitizePresetName(safe) == safe);

    const std::filesystem::path root("/presets/com.vemko.tovrin");
    if (!safe.empty()) {
        const std::optional<std::filesystem::path> saved = zel::presetFilePath(root, safe);
        check(saved && saved->parent_path() == root && saved->filename().native() == safe + ".txt");
    }
    if (const std::optional<std::filesystem::path> file = zel::presetFilePath(root, name))
        check(file->parent_path() == root && file->filename().native() != ".txt");

    // The same bytes as a file name found in the folder.
    const bool fileName = !name.empty() && name != "." && name != ".." &&
                          name.find_first_of(std::string_view("/\0", 2)) == std::string_view::npos;
    if (fileName) {
        const std::string listed = zel::presetNameOfFile(name);
        check(listed.find_first_of("\n\r") == std::string::npos);
        check(zel::presetFileOfName(listed) == std::string(name));
    }
    return 0;
}
