#pragma once

namespace zel::ui {

// A screenshot-mode variable's value, or null when it is unset or empty: an empty path names no file, and
// an empty folder would put frames into the root folder.
const char* shotSetting(const char* name);

} // namespace zel::ui
