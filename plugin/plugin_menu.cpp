// The parameter menu: a reset entry, then whatever the host offers for the parameter.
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
    std::vector<ui::MenuItem> hostEntries = link->parameterMenuEntries(id);
    if (hostEntries.empty())
        return items;
    items.push_back(ui::MenuItem::separator());
    for (ui::MenuItem& item : hostEntries)
        items.push_back(std::move(item));
    return items;
}

} // namespace zel
