// The host's own entries for a parameter's menu (automation, MIDI learn and the like), read from the
// context menu a VST3 host builds for the parameter and shown inside the editor's menu.
#include "pluginterfaces/vst/ivstcontextmenu.h"
#include "vst3/plug_view.h"
#include "vst3/utf16.h"
#include "vst3/vst3_plugin.h"

#include <memory>

namespace zel::vst3 {

using namespace Steinberg;
using namespace Steinberg::Vst;

namespace {

// Holds one counted reference to a host object for as long as an entry's action may run.
template <class Interface>
std::shared_ptr<Interface> holdReference(Interface* object) {
    return std::shared_ptr<Interface>(object, [](Interface* held) { held->release(); });
}

ui::MenuItem entryOf(const IContextMenuItem& item, const std::shared_ptr<IContextMenu>& menu,
                     IContextMenuTarget* target) {
    const std::string label = toUtf8(item.name, std::size(item.name));
    const bool enabled = (item.flags & IContextMenuItem::kIsDisabled) == 0;
    auto held = holdReference(target);
    const int32 tag = item.tag;
    // The menu stays alive with its targets until the last entry is gone.
    auto action = [menu, held, tag] { held->executeMenuItem(tag); };
    if ((item.flags & IContextMenuItem::kIsChecked) != 0)
        return ui::MenuItem::check(label, enabled, true, std::move(action));
    return ui::MenuItem::command(label, enabled, std::move(action));
}

} // namespace

std::vector<ui::MenuItem> Vst3Plugin::parameterMenuEntries(uint32_t id) {
    std::vector<ui::MenuItem> entries;
    if (handler == nullptr || view == nullptr || product->findParam(id) == nullptr)
        return entries;
    IComponentHandler3* third = nullptr;
    if (handler->queryInterface(IComponentHandler3_iid, reinterpret_cast<void**>(&third)) != kResultOk ||
        third == nullptr)
        return entries;
    const auto handler3 = holdReference(third);
    const ParamID param = id;
    IContextMenu* created = handler3->createContextMenu(view, &param);
    if (created == nullptr)
        return entries;
    const auto menu = holdReference(created);
    const int32 count = menu->getItemCount();
    for (int32 i = 0; i < count; ++i) {
        IContextMenuItem item{};
        IContextMenuTarget* target = nullptr;
        if (menu->getItem(i, item, &target) != kResultOk)
            continue;
        const int32 flags = item.flags;
        // A group's start carries the disabled bit and its end the separator bit, so they are told first.
        if ((flags & IContextMenuItem::kIsGroupStart) == IContextMenuItem::kIsGroupStart) {
            entries.push_back(ui::MenuItem::title(toUtf8(item.name, std::size(item.name))));
        } else if ((flags & IContextMenuItem::kIsSeparator) != 0) {
            if (!entries.empty() && entries.back().kind != ui::MenuItem::Separator)
                entries.push_back(ui::MenuItem::separator());
        } else if (target != nullptr) {
            // getItem hands out the target without a reference of ours: take one for the action.
            target->addRef();
            entries.push_back(entryOf(item, menu, target));
        }
    }
    return entries;
}

} // namespace zel::vst3
