#include "window/native.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <algorithm>
#include <array>
#include <optional>
#include <string_view>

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

// The text types in the order they are preferred, as pugl names them: it reports the owner's MIME types as
// they are and its UTF8_STRING as "text/plain". The owner's older STRING and TEXT types it does not report.
constexpr std::array<std::string_view, 2> kTextTypes{"text/plain;charset=utf-8", "text/plain"};

char asciiLower(char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

// Types compare without regard to case ("text/plain;charset=UTF-8" is common).
bool sameType(std::string_view a, std::string_view b) {
    return std::ranges::equal(a, b, [](char x, char y) { return asciiLower(x) == asciiLower(y); });
}

std::optional<uint32_t> textTypeIndex(PuglView* view) {
    const uint32_t count = puglGetNumClipboardTypes(view);
    for (const std::string_view wanted : kTextTypes) {
        for (uint32_t i = 0; i < count; ++i) {
            const char* type = puglGetClipboardType(view, i);
            if (type != nullptr && sameType(type, wanted))
                return i;
        }
    }
    return std::nullopt;
}

Display* asDisplay(void* world) {
    return static_cast<Display*>(world);
}

// The property of the view's window into which pugl asks the clipboard's owner to write its answer.
constexpr Atom kAnswerProperty = XA_PRIMARY;

// The size in bytes of a text answer waiting in that property; none when the property is missing or holds
// no 8-bit text.
std::optional<size_t> answerSize(Display* display, Window window) {
    Atom type = None;
    int format = 0;
    unsigned long items = 0;
    unsigned long bytesAfter = 0;
    unsigned char* value = nullptr;
    const int status = XGetWindowProperty(display, window, kAnswerProperty, 0, 0, False, AnyPropertyType,
                                          &type, &format, &items, &bytesAfter, &value);
    if (value != nullptr)
        XFree(value);
    if (status != Success || type == None || format != 8)
        return std::nullopt;
    return static_cast<size_t>(bytesAfter);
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

int connectionOf(void* world) {
    return world != nullptr ? ConnectionNumber(static_cast<Display*>(world)) : -1;
}

bool windowExists(void* world, uintptr_t window) {
    if (world == nullptr || window == 0)
        return false;
    const uint64_t before = trappedErrors;
    XWindowAttributes attributes{};
    const Status status = XGetWindowAttributes(asDisplay(world), static_cast<Window>(window), &attributes);
    return status != 0 && trappedErrors == before;
}

// Mapping a child window on X11 moves no focus.
void showWithoutFocus(PuglView* view) {
    if (view != nullptr)
        puglShow(view);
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

void requestPaste(PuglView* view) {
    if (view != nullptr)
        puglPaste(view);
}

bool acceptTextOffer(PuglView* view, const PuglDataOfferEvent& offer) {
    const std::optional<uint32_t> index = view != nullptr ? textTypeIndex(view) : std::nullopt;
    if (!index)
        return false;
    return puglAcceptOffer(view, &offer, *index) == PUGL_SUCCESS;
}

std::string pastedText(PuglView* view, const PuglDataEvent& data) {
    size_t length = 0;
    const void* bytes = view != nullptr ? puglGetClipboard(view, data.typeIndex, &length) : nullptr;
    if (bytes == nullptr)
        return {};
    // pugl keeps the bytes of the last answer it could read: an answer it could not read (one sent in parts,
    // as large texts are) would hand back the previous paste. The answer itself still lies in the property
    // pugl asked the owner to write on the view's window; only when that matches is the text this paste's.
    Display* display = asDisplay(puglGetNativeWorld(puglGetWorld(view)));
    const auto window = static_cast<Window>(puglGetNativeView(view));
    if (answerSize(display, window) != length)
        return {};
    XDeleteProperty(display, window, kAnswerProperty);
    return std::string(static_cast<const char*>(bytes), length);
}

} // namespace zel::ui::native
