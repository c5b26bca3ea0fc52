/*
 * Ties the editor to Win32, whose window handles are pointers.
 */
#include "clap/window_handle.h"

namespace zel {

const char* const kEditorWindowApi = CLAP_WINDOW_API_WIN32;

uintptr_t parentWindowHandle(const clap_window& window) {
    return reinterpret_cast<uintptr_t>(window.win32);
}

} // namespace zel
