#pragma once
#include <cstdint>
#include <string>

extern "C" {
#include <pugl/pugl.h>
}

namespace zel::ui::native {

// The few window-system services the editor needs beyond pugl. `world` is pugl's native world (the X
// display here), windows are native window handles.

// While one lives, the window system's error reports on the editor's connection are counted instead of
// ending the process: the host may destroy its window, and with it the editor's, before the editor is gone.
class ErrorTrap final {
public:
    explicit ErrorTrap(void* world);
    ~ErrorTrap();
    ErrorTrap(const ErrorTrap&) = delete;
    ErrorTrap& operator=(const ErrorTrap&) = delete;

    // Waits until the window system has answered every request made so far, so that their errors are in.
    void sync() const;
    // Errors reported since the trap was set.
    uint64_t errors() const;

private:
    void* world;
    void* previousHandler;
    uint64_t errorsBefore;
};

// The descriptor of the window system's connection, readable when events have arrived.
int connectionOf(void* world);
// Shows the realised view without taking the keyboard focus from the host: the editor asks for the focus
// only when a text edit or a key-taking widget needs it.
void showWithoutFocus(PuglView* view);

// Whether the window still exists on the window system's side (a round trip; call inside an ErrorTrap).
bool windowExists(void* world, uintptr_t window);
// When `window` holds the keyboard focus, hands it to `parent`.
void returnFocus(void* world, uintptr_t window, uintptr_t parent);

// Pasting text. The clipboard belongs to another program that answers in the view's later events, so a paste
// is a conversation: `requestPaste` asks the owner which types it has, `acceptTextOffer` (on the view's
// data-offer event) asks for the text in a UTF-8 type when there is one, and `pastedText` (on the data event)
// reads it. Without an owner nothing comes back, and nothing waits for an answer.
void requestPaste(PuglView* view);
// False when the offer holds no text.
bool acceptTextOffer(PuglView* view, const PuglDataOfferEvent& offer);
// The text of a data event, or an empty string when it holds none.
std::string pastedText(PuglView* view, const PuglDataEvent& data);

} // namespace zel::ui::native
