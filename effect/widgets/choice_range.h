#pragma once
#include "ui/controls.h"

#include <cstddef>
#include <cstdint>

namespace orv {

// Keys for some of a choice parameter's choices, `first` and the `count` after it: a choice with more
// labels than fit one row of a section is laid out as several of these, one under the other. Main thread.
class ChoiceRange final : public zel::ui::KeyRow {
public:
    ChoiceRange(zel::Plugin& plugin, uint32_t paramId, size_t first, size_t count, zel::ui::Rect bounds);

    bool isOn(size_t index) const override;
    void press(size_t index) override;
    bool selected(size_t index) const override { return isOn(index); }

private:
    size_t first;
};

} // namespace orv
