#pragma once
#include <cstdint>
#include <string>

namespace zel::ui {

// The preset browser's state, shared by the preset bar and the browser. The window keeps it, so it
// survives every rebuild of the widgets.
struct BrowserState {
    bool open = false;
    std::string search;
    std::string category; // empty: all categories
    bool favouritesOnly = false;
    int32_t scrollColumn = 0;
};

} // namespace zel::ui
