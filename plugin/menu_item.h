/*
 * Describes a popup menu as a tree of plain values: an entry holds its text, its state and a
 * callback, and a submenu holds further entries by value. The static functions fill the fields by
 * position, so they depend on the order of the declarations.
 */
#pragma once
#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace zel::ui {

// One entry of a popup menu.
struct MenuItem {
    enum Kind : int32_t { Command = 0, Check = 1, Separator = 2, Title = 3, Submenu = 4 };

    int32_t kind = Command;
    std::string label;
    bool enabled = true;
    bool ticked = false;
    // Empty for separators, titles and submenus; calling an empty std::function throws, so test it
    // first.
    std::function<void()> action;
    std::vector<MenuItem> children;

    static MenuItem command(std::string label, bool enabled, std::function<void()> action) {
        return {Command, std::move(label), enabled, false, std::move(action), {}};
    }
    static MenuItem check(std::string label, bool enabled, bool ticked, std::function<void()> action) {
        return {Check, std::move(label), enabled, ticked, std::move(action), {}};
    }
    static MenuItem separator() { return {Separator, {}, true, false, {}, {}}; }
    // Titles are never enabled.
    static MenuItem title(std::string label) { return {Title, std::move(label), false, false, {}, {}}; }
    static MenuItem submenu(std::string label, bool enabled, std::vector<MenuItem> children = {}) {
        return {Submenu, std::move(label), enabled, false, {}, std::move(children)};
    }
};

} // namespace zel::ui
