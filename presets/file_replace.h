#pragma once
#include <filesystem>
#include <string_view>
#include <system_error>

namespace zel {

// Replaces the file at `path` with `bytes` as one step: the new content is written to a hidden file beside
// it and renamed over it, so a crash or a full disk leaves either the old file or the whole new one.
// Returns false when the new content could not be put in place (the old file is then untouched), with the
// reason in `error` when one is given.
bool replaceFileContents(const std::filesystem::path& path, std::string_view bytes,
                         std::error_code* error = nullptr);

// Whether a file name is that of the hidden file a replacement writes before its rename.
bool isUnfinishedReplacement(std::string_view fileName);

// Removes the hidden files that replacements in `folder` left behind when they were interrupted (a crash,
// a kill, a power cut). A replacement still running, in this process or another, keeps its file.
void removeUnfinishedReplacements(const std::filesystem::path& folder);

// Whether a failed write failed because the disk (or the user's quota on it) is full.
bool isDiskFull(const std::error_code& error);

} // namespace zel
