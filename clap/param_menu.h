#pragma once
// Collects the entries a host offers for one parameter through its context-menu extension, as menu items
// the editor draws itself.
#include "clap/clap_extras.h"
#include "plugin/menu_item.h"

#include <cstddef>
#include <functional>
#include <vector>

namespace zel {

class MenuBuilder final {
public:
    MenuBuilder(const clap_host* host, const clap_host_context_menu* menu, clap_id paramId);

    MenuBuilder(const MenuBuilder&) = delete;
    MenuBuilder& operator=(const MenuBuilder&) = delete;

    // Asks the host to add its entries; true when it succeeded.
    bool populate();
    // One host entry of the given kind; false, with nothing added, for kinds this builder does not know.
    bool addItem(clap_context_menu_item_kind_t kind, const void* data);
    // Runs the host's action for this parameter when called.
    std::function<void()> perform(clap_id actionId) const;

    // The host's entries in its order (the top level).
    std::vector<ui::MenuItem>& entries() { return root; }
    bool empty() const { return root.empty(); }

    static bool supports(clap_context_menu_item_kind_t kind);

private:
    const clap_host* host;
    const clap_host_context_menu* menu;
    clap_id paramId;
    std::vector<ui::MenuItem> root;
    // The list being filled is at the back; a submenu's children are pushed while the host adds to them.
    std::vector<std::vector<ui::MenuItem>*> lists{&root};
    clap_context_menu_builder record{};

    std::vector<ui::MenuItem>& current() { return *lists.back(); }
    void endSubmenu();

    static bool addItemCallback(const clap_context_menu_builder* builder, clap_context_menu_item_kind_t kind,
                                const void* data) noexcept;
    static bool supportsCallback(const clap_context_menu_builder* builder,
                                 clap_context_menu_item_kind_t kind) noexcept;
};

} // namespace zel
