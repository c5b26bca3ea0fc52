#include "window/native.h"

#include <windows.h>

namespace zel::ui::native {
namespace {

HWND asWindow(uintptr_t window) {
    return reinterpret_cast<HWND>(window);
}

} // namespace

// Win32 reports a call on a destroyed window through that call's result, not through a handler: there is
// nothing to trap, and nothing to wait for.
ErrorTrap::ErrorTrap(void* world) : world(world), previousHandler(nullptr), errorsBefore(0) {}

ErrorTrap::~ErrorTrap() = default;

void ErrorTrap::sync() const {}

uint64_t ErrorTrap::errors() const {
    return 0;
}

// The window system's messages arrive through the thread's message loop, not through a descriptor.
int connectionOf(void*) {
    return -1;
}

bool windowExists(void*, uintptr_t window) {
    return window != 0 && IsWindow(asWindow(window)) != 0;
}

// pugl's show also sets the focus on the view; SW_SHOWNA shows without activating anything either.
void showWithoutFocus(PuglView* view) {
    if (view != nullptr)
        ShowWindow(reinterpret_cast<HWND>(puglGetNativeView(view)), SW_SHOWNA);
}

void returnFocus(void*, uintptr_t window, uintptr_t parent) {
    if (window == 0 || parent == 0 || !IsWindow(asWindow(parent)))
        return;
    if (GetFocus() == asWindow(window))
        SetFocus(asWindow(parent));
}

// pugl reads the clipboard's CF_UNICODETEXT and hands it over as UTF-8 under the one type "text/plain"; the
// offer and the data arrive at once, inside the paste request.
void requestPaste(PuglView* view) {
    if (view != nullptr)
        puglPaste(view);
}

bool acceptTextOffer(PuglView* view, const PuglDataOfferEvent& offer) {
    if (view == nullptr || puglGetNumClipboardTypes(view) == 0)
        return false;
    return puglAcceptOffer(view, &offer, 0) == PUGL_SUCCESS;
}

std::string pastedText(PuglView* view, const PuglDataEvent& data) {
    size_t length = 0;
    const void* bytes = view != nullptr ? puglGetClipboard(view, data.typeIndex, &length) : nullptr;
    if (bytes == nullptr)
        return {};
    std::string text(static_cast<const char*>(bytes), length);
    // The conversion counts the terminating zero.
    while (!text.empty() && text.back() == '\0')
        text.pop_back();
    return text;
}

} // namespace zel::ui::native
