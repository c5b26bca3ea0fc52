#pragma once
// What each platform's file gives replaceFileContents: one attempt, and which failure another attempt mends.
#include <filesystem>
#include <string_view>
#include <system_error>

namespace zel {

// One attempt: the new content written to a hidden file beside `path`, then renamed over it, the rename made
// to last. On failure the hidden file is removed and `error` says why.
bool replaceOnce(const std::filesystem::path& path, std::string_view bytes, std::error_code& error);

// Whether a failed attempt failed because its hidden file vanished before its rename.
bool siblingVanished(const std::error_code& error);

} // namespace zel
