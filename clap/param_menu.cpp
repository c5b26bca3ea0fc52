/*
 * Turns the calls a host makes on a CLAP context-menu builder into a tree of ui::MenuItem.
 * populate() hands the host a record whose ctx is this builder; the host calls back through it,
 * and addItem() appends to the list at the back of a stack. Beginning a submenu pushes its child
 * list and ending it pops, so entry A, begin S, entry B, end, entry C gives A, S holding B, then
 * C. Chosen items later call the host through the function perform() made.
 */
#include "clap/param_menu.h"

#include "clap/clap_helpers.h"

#include <string>

namespace zel {

namespace {

constexpr clap_context_menu_item_kind_t kLastKnownItemKind = CLAP_CONTEXT_MENU_ITEM_TITLE;

std::string label(const char* text) {
    return text != nullptr ? std::string(text) : std::string();
}

} // namespace

MenuBuilder::MenuBuilder(const clap_host* host, const clap_host_context_menu* menu, clap_id paramId)
    : host(host), menu(menu), paramId(paramId) {
    // The record carries this object's address, so the builder must stay where it was constructed;
    // copying is deleted.
    record.ctx = this;
    record.add_item = addItemCallback;
    record.supports = supportsCallback;
}

bool MenuBuilder::populate() {
    if (menu == nullptr || menu->populate == nullptr)
        return false;
    const clap_context_menu_target target{CLAP_CONTEXT_MENU_TARGET_KIND_PARAM, paramId};
    return menu->populate(host, &target, &record);
}

bool MenuBuilder::supports(clap_context_menu_item_kind_t kind) {
    // One comparison is enough because CLAP numbers the kinds without gaps up to the title; a
    // higher number from a newer host is refused.
    return kind <= kLastKnownItemKind;
}

bool MenuBuilder::addItem(clap_context_menu_item_kind_t kind, const void* data) {
    if (!supports(kind))
        return false;
    // Every kind but the separator and the end of a submenu describes itself in a record.
    if (data == nullptr && kind != CLAP_CONTEXT_MENU_ITEM_SEPARATOR &&
        kind != CLAP_CONTEXT_MENU_ITEM_END_SUBMENU)
        return false;
    switch (kind) {
    case CLAP_CONTEXT_MENU_ITEM_ENTRY: {
        const auto* entry = static_cast<const clap_context_menu_entry*>(data);
        current().push_back(
            ui::MenuItem::command(label(entry->label), entry->is_enabled, perform(entry->action_id)));
        break;
    }
    case CLAP_CONTEXT_MENU_ITEM_CHECK_ENTRY: {
        const auto* entry = static_cast<const clap_context_menu_check_entry*>(data);
        current().push_back(ui::MenuItem::check(label(entry->label), entry->is_enabled, entry->is_checked,
                                                perform(entry->action_id)));
        break;
    }
    case CLAP_CONTEXT_MENU_ITEM_SEPARATOR:
        current().push_back(ui::MenuItem::separator());
        break;
    case CLAP_CONTEXT_MENU_ITEM_BEGIN_SUBMENU: {
        const auto* submenu = static_cast<const clap_context_menu_submenu*>(data);
        current().push_back(ui::MenuItem::submenu(label(submenu->label), submenu->is_enabled));
        // The pointer into the parent list stays good because addItem adds nothing to the parent
        // until this submenu ends and its pointer is popped.
        lists.push_back(&current().back().children);
        break;
    }
    case CLAP_CONTEXT_MENU_ITEM_END_SUBMENU:
        endSubmenu();
        break;
    case CLAP_CONTEXT_MENU_ITEM_TITLE: {
        const auto* title = static_cast<const clap_context_menu_item_title*>(data);
        current().push_back(ui::MenuItem::title(label(title->title)));
        break;
    }
    default:
        return false;
    }
    return true;
}

void MenuBuilder::endSubmenu() {
    // Extra ends from a confused host must not leave the top level.
    if (lists.size() > 1)
        lists.pop_back();
}

std::function<void()> MenuBuilder::perform(clap_id actionId) const {
    // Captures copies, not this, so an item can be chosen after the builder is gone; the host and
    // its extension must still exist then.
    return [host = host, menu = menu, paramId = paramId, actionId] {
        if (menu == nullptr || menu->perform == nullptr)
            return;
        const clap_context_menu_target target{CLAP_CONTEXT_MENU_TARGET_KIND_PARAM, paramId};
        menu->perform(host, &target, actionId);
    };
}

bool MenuBuilder::addItemCallback(const clap_context_menu_builder* builder,
                                  clap_context_menu_item_kind_t kind, const void* data) noexcept {
    if (builder == nullptr || builder->ctx == nullptr)
        return false;
    return orFailure(false, [&] { return static_cast<MenuBuilder*>(builder->ctx)->addItem(kind, data); });
}

bool MenuBuilder::supportsCallback(const clap_context_menu_builder*,
                                   clap_context_menu_item_kind_t kind) noexcept {
    return supports(kind);
}

} // namespace zel
