#pragma once
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace zel::ui {

// One entry of a popup menu.
struct MenuItem {
    enum Kind : int32_t { Command = 0, Check = 1, Separator = 2, Title = 3, Submenu = 4 };

    int32_t kind = Command;
    std::string label;
    bool enabled = true;
    bool ticked = false;
    std::function<void()> action;
    std::vector<MenuItem> children;
};

} // namespace zel::ui
