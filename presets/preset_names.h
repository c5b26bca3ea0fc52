#pragma once
// The one mapping between user preset names and their files, used by listing, loading, saving and
// favourites, so that a listed name always loads its own file and only that.
//
// A name is the file's name without ".txt", byte for byte, except for bytes a name cannot carry on one
// line or as text: control characters and bytes that are not UTF-8 are written "\xHH" (two upper-case hex
// digits), and so is a backslash that would read as such an escape. A file whose name equals a built-in
// preset's is listed as "User/" and its name, since a name with a slash cannot be any file's.
#include "plugin/plugin_types.h"

#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace zel {

inline constexpr std::string_view kUserPresetPrefix = "User/";

// Typed text to a name that is safe as a file name anywhere: printable ASCII without `<>:"/\\|?*`, no
// spaces or full stops at the ends. The result may be empty.
std::string sanitizePresetName(std::string_view name);
// A user preset's name as it is listed: with the prefix when a built-in preset has that name.
std::string userListedName(std::string name, std::span<const FactoryPreset> builtIns);
// The name a preset saved under typed text gets: the text sanitised; a built-in preset's name, typed with
// or without the prefix, becomes the prefixed name of the user's own file, so saving never hides either.
// Empty when nothing of the text is left.
std::string savedPresetName(std::string_view typed, std::span<const FactoryPreset> builtIns);

// The name a file of the folder is listed under, from the file's name without the extension.
std::string presetNameOfFile(std::string_view stem);
// The file name (without the extension) a name stands for; none when no file of the folder can have it:
// empty, "." or "..", or holding a slash or a zero byte after the escapes are read.
std::optional<std::string> presetFileOfName(std::string_view name);

} // namespace zel
