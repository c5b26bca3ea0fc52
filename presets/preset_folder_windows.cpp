#include "presets/preset_library.h"

#include <windows.h>

#include <algorithm>
#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

namespace zel {
namespace {

namespace fs = std::filesystem;

// Read in wide characters: through the ANSI code page, a folder named in another script (a user name in
// Cyrillic on a Western system) would come back as question marks, and the presets would go elsewhere.
std::optional<std::wstring> environmentValue(const wchar_t* name) {
    const wchar_t* value = _wgetenv(name);
    if (value == nullptr)
        return std::nullopt;
    return std::wstring(value);
}

std::wstring wide(std::string_view utf8) {
    if (utf8.empty())
        return {};
    const int size = MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), nullptr, 0);
    std::wstring text(static_cast<size_t>(std::max(size, 0)), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), text.data(), size);
    return text;
}

std::optional<fs::path> temporaryFolder() {
    std::vector<wchar_t> buffer(MAX_PATH + 1);
    DWORD length = GetTempPathW(static_cast<DWORD>(buffer.size()), buffer.data());
    if (length > buffer.size()) {
        buffer.resize(length + 1);
        length = GetTempPathW(static_cast<DWORD>(buffer.size()), buffer.data());
    }
    if (length == 0 || length > buffer.size())
        return std::nullopt;
    return fs::path(std::wstring(buffer.data(), length));
}

} // namespace

fs::path presetFolder(std::string_view maker, std::string_view pluginId) {
    const fs::path id(wide(pluginId));
    // Set to anything, the empty string included: an empty value means the working folder.
    if (const auto redirect = environmentValue(L"ZEL_PRESETS"))
        return fs::path(*redirect) / id;
    if (const auto appData = environmentValue(L"APPDATA"))
        return fs::path(*appData) / wide(maker) / id;
    // Last resort only: a temporary folder may be emptied, taking the presets along.
    if (const auto temporary = temporaryFolder())
        return *temporary / wide(maker) / id;
    return {};
}

} // namespace zel
