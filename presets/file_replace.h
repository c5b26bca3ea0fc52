#pragma once
#include <filesystem>
#include <string_view>

namespace zel {

// Replaces the file at `path` with `bytes` as one step: the new content is written beside it and
// renamed over it, so a crash or a full disk leaves either the old file or the whole new one.
// Returns false when the new content could not be put in place (the old file is then untouched).
bool replaceFileContents(const std::filesystem::path& path, std::string_view bytes);

} // namespace zel
