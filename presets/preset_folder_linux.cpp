#include "presets/preset_library.h"

#include <cstdlib>
#include <optional>
#include <system_error>

namespace zel {
namespace {

namespace fs = std::filesystem;

std::optional<std::string_view> environmentValue(const char* name) {
    const char* value = std::getenv(name);
    if (value == nullptr)
        return std::nullopt;
    return std::string_view(value);
}

// The XDG rules: an empty or relative XDG_DATA_HOME counts as unset.
std::optional<fs::path> userDataFolder() {
    if (const auto xdg = environmentValue("XDG_DATA_HOME")) {
        const fs::path folder(*xdg);
        if (folder.is_absolute())
            return folder;
    }
    if (const auto home = environmentValue("HOME"); home && !home->empty())
        return fs::path(*home) / ".local" / "share";
    return std::nullopt;
}

} // namespace

fs::path presetFolder(std::string_view maker, std::string_view pluginId) {
    const fs::path id(pluginId);
    // Set to anything, the empty string included: an empty value means the working folder.
    if (const auto redirect = environmentValue("ZEL_PRESETS"))
        return fs::path(*redirect) / id;
    if (const auto appData = environmentValue("APPDATA"))
        return fs::path(*appData) / maker / id;
    if (const auto data = userDataFolder())
        return *data / maker / id;
    // Last resort only: a temporary folder is emptied at the next reboot, taking the presets along.
    std::error_code error;
    const fs::path temporary = fs::temp_directory_path(error);
    if (error || temporary.empty())
        return {};
    return temporary / maker / id;
}

} // namespace zel
