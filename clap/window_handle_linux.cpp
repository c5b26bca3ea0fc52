/*
 * Ties the editor to X11, whose window ids are integers already.
 */
#include "clap/window_handle.h"

namespace zel {

const char* const kEditorWindowApi = CLAP_WINDOW_API_X11;

uintptr_t parentWindowHandle(const clap_window& window) {
    return static_cast<uintptr_t>(window.x11);
}

} // namespace zel
