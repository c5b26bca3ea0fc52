#include "window/native.h"

#include <X11/Xlib.h>

namespace zel::ui::native {
namespace {

using ErrorHandler = int (*)(Display*, XErrorEvent*);

// Errors arrive on the main thread, inside whichever Xlib call reads the connection.
uint64_t trappedErrors = 0;
Display* trappedDisplay = nullptr;
ErrorHandler outerHandler = nullptr;

int countError(Display* display, XErrorEvent* event) {
    if (display == trappedDisplay || outerHandler == nullptr) {
        ++trappedErrors;
        return 0;
    }
    // Another connection of the process (the host's own): its errors are not ours to swallow.
    return outerHandler(display, event);
}

Display* asDisplay(void* world) {
    return static_cast<Display*>(world);
}

} // namespace

ErrorTrap::ErrorTrap(void* world) : world(world), previousHandler(nullptr), errorsBefore(trappedErrors) {
    if (world == nullptr)
        return;
    // Traps nest (a tick may resize the window); the outermost one keeps the host's handler.
    const ErrorHandler previous = XSetErrorHandler(countError);
    previousHandler = reinterpret_cast<void*>(previous);
    if (previous != countError) {
        outerHandler = previous;
        trappedDisplay = asDisplay(world);
    }
}

ErrorTrap::~ErrorTrap() {
    if (world == nullptr)
        return;
    sync();
    const auto previous = reinterpret_cast<ErrorHandler>(previousHandler);
    XSetErrorHandler(previous);
    if (previous != countError) {
        outerHandler = nullptr;
        trappedDisplay = nullptr;
    }
}

void ErrorTrap::sync() const {
    if (world != nullptr)
        XSync(asDisplay(world), False);
}

uint64_t ErrorTrap::errors() const {
    return trappedErrors - errorsBefore;
}

bool windowExists(void* world, uintptr_t window) {
    if (world == nullptr || window == 0)
        return false;
    const uint64_t before = trappedErrors;
    XWindowAttributes attributes{};
    const Status status = XGetWindowAttributes(asDisplay(world), static_cast<Window>(window), &attributes);
    return status != 0 && trappedErrors == before;
}

void returnFocus(void* world, uintptr_t window, uintptr_t parent) {
    if (world == nullptr || window == 0 || parent == 0)
        return;
    Display* display = asDisplay(world);
    Window focused = 0;
    int revertTo = 0;
    XGetInputFocus(display, &focused, &revertTo);
    if (focused == static_cast<Window>(window))
        XSetInputFocus(display, static_cast<Window>(parent), RevertToParent, CurrentTime);
}

std::string readClipboardText() {
    // Reading the X selection needs a conversation through the event loop; pasting is not offered here yet.
    return {};
}

} // namespace zel::ui::native
