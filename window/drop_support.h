#pragma once
#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string>

namespace zel::ui {

// What the window does with file drags over its native window. Points are in the window's device pixels,
// file paths in UTF-8, in the order the drag source lists them. Each answer says whether a widget would take
// (or took) the files.
struct DropHandlers {
    std::function<bool(double x, double y, std::span<const std::string> files)> onDragOver;
    std::function<void()> onDragLeave;
    std::function<bool(double x, double y, std::span<const std::string> files)> onDrop;
};

// File drops set up on one native window, torn down when destroyed (main thread, before the window goes).
class DropSupport {
public:
    virtual ~DropSupport() = default;
    DropSupport() = default;
    DropSupport(const DropSupport&) = delete;
    DropSupport& operator=(const DropSupport&) = delete;
};

// Main thread, once the window exists. Null where the platform offers nothing to set up: on X11 pugl speaks
// no drag protocol, so the window advertises none and the desktop refuses every drag over it by itself.
std::unique_ptr<DropSupport> acceptFileDrops(uintptr_t window, DropHandlers handlers);

} // namespace zel::ui
