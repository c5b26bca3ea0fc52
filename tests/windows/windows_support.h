#pragma once
// What the Windows test programs share: wide-character conversions, a private folder, environment variables
// set for one test.
#include <windows.h>

#include <filesystem>
#include <optional>
#include <string>

#include <gtest/gtest.h>

namespace zel::test {

inline std::wstring wideText(const std::string& utf8) {
    const int size = MultiByteToWideChar(CP_UTF8, 0, utf8.c_str(), -1, nullptr, 0);
    std::wstring text(static_cast<size_t>(size > 0 ? size : 1), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, utf8.c_str(), -1, text.data(), size);
    text.pop_back();
    return text;
}

inline std::string utf8Text(const std::wstring& wide) {
    const int size = WideCharToMultiByte(CP_UTF8, 0, wide.c_str(), -1, nullptr, 0, nullptr, nullptr);
    std::string text(static_cast<size_t>(size > 0 ? size : 1), '\0');
    WideCharToMultiByte(CP_UTF8, 0, wide.c_str(), -1, text.data(), size, nullptr, nullptr);
    text.pop_back();
    return text;
}

// A fresh folder under the system's temporary folder, removed with everything in it.
class WindowsTempFolder final {
public:
    explicit WindowsTempFolder(const std::wstring& leaf = L"zel-test") {
        const std::filesystem::path base = std::filesystem::temp_directory_path();
        for (unsigned attempt = 0; attempt < 1000 && path_.empty(); ++attempt) {
            const std::filesystem::path candidate =
                base /
                (leaf + L"-" + std::to_wstring(GetCurrentProcessId()) + L"-" + std::to_wstring(attempt));
            if (CreateDirectoryW(candidate.c_str(), nullptr))
                path_ = candidate;
        }
        if (path_.empty())
            ADD_FAILURE() << "no temporary folder";
    }
    WindowsTempFolder(const WindowsTempFolder&) = delete;
    WindowsTempFolder& operator=(const WindowsTempFolder&) = delete;
    ~WindowsTempFolder() {
        std::error_code ignored;
        std::filesystem::remove_all(path_, ignored);
    }

    const std::filesystem::path& path() const { return path_; }

private:
    std::filesystem::path path_;
};

// Sets or unsets an environment variable for one test (in wide characters, as the module reads it) and puts
// the old value back afterwards.
class WideEnv final {
public:
    WideEnv(const wchar_t* name, std::optional<std::wstring> value) : name(name) {
        if (const wchar_t* old = _wgetenv(name))
            previous = old;
        apply(value);
    }
    WideEnv(const WideEnv&) = delete;
    WideEnv& operator=(const WideEnv&) = delete;
    ~WideEnv() { apply(previous); }

private:
    void apply(const std::optional<std::wstring>& value) {
        _wputenv_s(name, value ? value->c_str() : L"");
        // An empty value removes the variable on Windows; one that must exist empty cannot be made here.
    }

    const wchar_t* name;
    std::optional<std::wstring> previous;
};

// The host's own top-level window, which the editor embeds into.
class HostWindow final {
public:
    HostWindow() {
        WNDCLASSW windowClass{};
        windowClass.lpfnWndProc = DefWindowProcW;
        windowClass.hInstance = GetModuleHandleW(nullptr);
        windowClass.lpszClassName = L"ZelTestHost";
        RegisterClassW(&windowClass);
        handle = CreateWindowExW(0, L"ZelTestHost", L"zel test host", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0,
                                 1400, 900, nullptr, nullptr, windowClass.hInstance, nullptr);
    }
    HostWindow(const HostWindow&) = delete;
    HostWindow& operator=(const HostWindow&) = delete;
    ~HostWindow() {
        if (handle != nullptr)
            DestroyWindow(handle);
    }

    HWND get() const { return handle; }

    // Dispatches whatever is waiting in this thread's queue, as a host's message loop does between timer
    // calls.
    static void pump() {
        MSG message;
        while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
            TranslateMessage(&message);
            DispatchMessageW(&message);
        }
    }

private:
    HWND handle = nullptr;
};

// Waits for the thread's next message (or a few timer periods), then dispatches what has come: one turn of a
// host's message loop.
inline void runMessageLoopOnce() {
    MsgWaitForMultipleObjects(0, nullptr, FALSE, 50, QS_ALLINPUT);
    HostWindow::pump();
}

} // namespace zel::test
