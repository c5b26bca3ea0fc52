/*
 * Shows a slice of a choice parameter's labels as a row of keys and turns a pressed key back into
 * the parameter's value by adding the slice's offset.
 */
#include "effect/widgets/choice_range.h"

#include "plugin/plugin.h"

#include <string>
#include <vector>

namespace orv {
namespace {

std::vector<zel::ui::KeyRow::Key> rangeKeys(const zel::Plugin& plugin, uint32_t id, size_t first,
                                            size_t count) {
    std::vector<zel::ui::KeyRow::Key> keys;
    const zel::ParamDescriptor* param = plugin.findParam(id);
    if (param == nullptr || param->labels == nullptr)
        return keys;
    for (size_t i = first; i < first + count && i < param->labelCount; ++i)
        keys.push_back({param, std::string(param->labels[i])});
    return keys;
}

} // namespace

// The base is initialized before the member, so the first passed to rangeKeys has to be the
// parameter.
ChoiceRange::ChoiceRange(zel::Plugin& plugin, uint32_t paramId, size_t first, size_t count,
                         zel::ui::Rect bounds)
    : KeyRow(plugin, bounds, rangeKeys(plugin, paramId, first, count)), first(first) {}

bool ChoiceRange::isOn(size_t index) const {
    const double v = plugin.paramValue(rowKeys()[index].param->id);
    // With first at 2, a value of 3.0 lights index 1. Negative values and NaN count as 0, since
    // converting -1 or NaN to unsigned would be undefined.
    const auto chosen = v >= 0.0 ? static_cast<uint64_t>(v) : uint64_t{0};
    return chosen == first + index;
}

void ChoiceRange::press(size_t index) {
    const uint32_t id = rowKeys()[index].param->id;
    plugin.beginGesture(id);
    plugin.editParam(id, static_cast<double>(first + index));
    plugin.endGesture(id);
}

} // namespace orv
