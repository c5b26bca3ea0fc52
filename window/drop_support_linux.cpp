/*
 * Answers null for every window; the handlers are destroyed uncalled.
 */
#include "window/drop_support.h"

namespace zel::ui {

std::unique_ptr<DropSupport> acceptFileDrops(uintptr_t, DropHandlers) {
    return nullptr;
}

} // namespace zel::ui
