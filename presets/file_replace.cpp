#include "presets/file_replace.h"

#include <algorithm>

namespace zel {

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
