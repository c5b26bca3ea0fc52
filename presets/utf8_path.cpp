/*
 * Both directions go through std::u8string, which std::filesystem treats as UTF-8 whatever the
 * system's native path form.
 */
#include "presets/utf8_path.h"

namespace zel {

std::filesystem::path pathFromUtf8(std::string_view text) {
    return std::filesystem::path(std::u8string(text.begin(), text.end()));
}

std::string utf8Name(const std::filesystem::path& path) {
    const std::u8string name = path.u8string();
    return std::string(name.begin(), name.end());
}

} // namespace zel
