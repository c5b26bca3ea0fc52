#include "presets/file_replace.h"

#include "presets/file_replace_platform.h"

#include <algorithm>

namespace zel {
namespace {

// A second try when the hidden file vanished before its rename: another instance took it for a left-over in
// the moment between its creation and its rename.
constexpr int kReplaceAttempts = 2;

} // namespace

bool replaceFileContents(const std::filesystem::path& path, std::string_view bytes, std::error_code* error) {
    std::error_code reason;
    bool replaced = false;
    for (int attempt = 0; attempt < kReplaceAttempts && !replaced; ++attempt) {
        replaced = replaceOnce(path, bytes, reason);
        if (!replaced && !siblingVanished(reason))
            break;
    }
    if (!replaced && error != nullptr)
        *error = reason;
    return replaced;
}

bool isUnfinishedReplacement(std::string_view fileName) {
    constexpr std::string_view kPart = ".part";
    if (!fileName.starts_with('.'))
        return false;
    const size_t part = fileName.rfind(kPart);
    if (part == std::string_view::npos || part == 0)
        return false;
    const std::string_view digits = fileName.substr(part + kPart.size());
    return !digits.empty() && std::ranges::all_of(digits, [](char c) { return c >= '0' && c <= '9'; });
}

} // namespace zel
