#pragma once
#include <filesystem>
#include <string>
#include <string_view>

namespace zel {

// Paths and the UTF-8 texts hosts and preset names give them as, the same on every system: a path's native
// form is UTF-16 on Windows, and one made from a plain string would read it in the ANSI code page there.
std::filesystem::path pathFromUtf8(std::string_view text);
std::string utf8Name(const std::filesystem::path& path);

} // namespace zel
