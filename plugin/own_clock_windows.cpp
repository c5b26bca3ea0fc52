#include "plugin/own_clock.h"

#include <windows.h>

namespace zel {
namespace {

constexpr wchar_t kClockClass[] = L"ZelOwnClock";
constexpr UINT_PTR kTimerId = 1;

// The module's own instance, so that the window class belongs to the DLL and not to the host's program.
HINSTANCE moduleInstance() {
    HMODULE module = nullptr;
    GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                       reinterpret_cast<LPCWSTR>(&moduleInstance), &module);
    return module;
}

// A message-only window holds the timer: its WM_TIMER arrives through the host's own message loop, on the
// thread that made the editor, and the window carries the clock in its user data.
class WindowClock final : public OwnClock {
public:
    WindowClock(OwnClock::Tick tick, void* context) : tick(tick), context(context) {}
    ~WindowClock() override {
        if (destroyedWhileTicking != nullptr)
            *destroyedWhileTicking = true;
        if (window == nullptr)
            return;
        KillTimer(window, kTimerId);
        SetWindowLongPtrW(window, GWLP_USERDATA, 0);
        DestroyWindow(window);
    }

    bool start(uint32_t periodMs) {
        const HINSTANCE instance = moduleInstance();
        WNDCLASSEXW windowClass{};
        windowClass.cbSize = sizeof windowClass;
        windowClass.lpfnWndProc = onMessage;
        windowClass.hInstance = instance;
        windowClass.lpszClassName = kClockClass;
        // A second clock finds the class registered already.
        if (RegisterClassExW(&windowClass) == 0 && GetLastError() != ERROR_CLASS_ALREADY_EXISTS)
            return false;
        window =
            CreateWindowExW(0, kClockClass, L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, instance, nullptr);
        if (window == nullptr)
            return false;
        SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
        return SetTimer(window, kTimerId, periodMs, nullptr) != 0;
    }

private:
    static LRESULT CALLBACK onMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
        if (message == WM_TIMER && wParam == kTimerId) {
            if (auto* clock = reinterpret_cast<WindowClock*>(GetWindowLongPtrW(window, GWLP_USERDATA)))
                clock->fire();
            return 0;
        }
        return DefWindowProcW(window, message, wParam, lParam);
    }

    // The editor's tick dispatches the thread's messages itself, among them the next WM_TIMER. The host may
    // also close the editor inside the tick, and the clock with it: nothing of it is touched after that.
    void fire() {
        if (ticking)
            return;
        ticking = true;
        bool destroyed = false;
        destroyedWhileTicking = &destroyed;
        tick(context);
        if (destroyed)
            return;
        destroyedWhileTicking = nullptr;
        ticking = false;
    }

    OwnClock::Tick tick;
    void* context;
    HWND window = nullptr;
    bool ticking = false;
    bool* destroyedWhileTicking = nullptr;
};

} // namespace

std::unique_ptr<OwnClock> startOwnClock(uint32_t periodMs, OwnClock::Tick tick, void* context) {
    auto clock = std::make_unique<WindowClock>(tick, context);
    if (!clock->start(periodMs))
        return nullptr;
    return clock;
}

} // namespace zel
