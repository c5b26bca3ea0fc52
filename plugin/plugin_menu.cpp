// The parameter menu: a reset entry, then whatever the host offers for the parameter.
#include "plugin/param_menu.h"
#include "plugin/plugin.h"

namespace zel {

std::vector<ui::MenuItem> Plugin::paramMenu(unsigned id) {
    const ParamDescriptor* d = findParam(id);
    if (d == nullptr)
        return {};
    const double defaultValue = d->defaultValue;
    std::vector<ui::MenuItem> items;
    items.push_back(
        ui::MenuItem::command("Reset to " + d->formatValue(defaultValue), true, [this, id, defaultValue] {
            beginGesture(id);
            editParam(id, defaultValue);
            endGesture(id);
        }));
    auto* menu = static_cast<const clap_host_context_menu*>(hostExtension(CLAP_EXT_CONTEXT_MENU));
    if (menu == nullptr)
        menu = static_cast<const clap_host_context_menu*>(hostExtension(CLAP_EXT_CONTEXT_MENU_COMPAT));
    if (menu == nullptr)
        return items;
    MenuBuilder builder(host, menu, id);
    if (!builder.populate() || builder.empty())
        return items;
    items.push_back(ui::MenuItem::separator());
    for (ui::MenuItem& item : builder.entries())
        items.push_back(std::move(item));
    return items;
}

} // namespace zel
