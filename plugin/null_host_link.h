#pragma once
#include "plugin/host_link.h"

namespace zel {

// The link of a plug-in that no face has claimed (or whose face has gone): every request is declined.
class NullHostLink final : public HostLink {
public:
    void beginEdit(uint32_t) noexcept override {}
    void performEdit(uint32_t, double) noexcept override {}
    void endEdit(uint32_t) noexcept override {}
    void valuesChanged() noexcept override {}
    void textsChanged() noexcept override {}
    void latencyChanged() noexcept override {}
    void markDirty() noexcept override {}
    bool requestResize(int, int) noexcept override { return false; }
    std::vector<ui::MenuItem> parameterMenuEntries(uint32_t) override { return {}; }
    void startEditorClock(uint32_t) noexcept override {}
    void stopEditorClock() noexcept override {}

    static NullHostLink& instance();
};

} // namespace zel
