#pragma once
#include <clap/ext/gui.h>

#include <cstdint>

namespace zel {

// The native window API the editor embeds into: "x11" on Linux, "win32" on Windows.
extern const char* const kEditorWindowApi;

// The host's window handle in a window record of the editor's API (an X11 window id on Linux, an HWND on
// Windows), or 0 when the record holds none.
uintptr_t parentWindowHandle(const clap_window& window);

} // namespace zel
