#pragma once
#include "plugin/menu_item.h"

#include <cstdint>
#include <vector>

namespace zel {

// Everything the core asks of its host, whatever the format. Each face implements it over its format's host
// interfaces and hands it to Plugin::setHostLink. Every member is called on the main thread, never on the
// audio thread. A host may do anything inside any of these calls (destroy the editor, deactivate, ask for
// the state), so the core calls them only at points where that is safe, and the face calls the host only
// where its format allows it. None of them may throw.
class HostLink {
public:
    virtual ~HostLink() = default;

    // ---- The editor's edits of one parameter, in their order: a begin, the values (plain, stored), an end.
    // Values are reported as the format's parameter events, never as a rescan.
    virtual void beginEdit(uint32_t id) noexcept = 0;
    virtual void performEdit(uint32_t id, double value) noexcept = 0;
    virtual void endEdit(uint32_t id) noexcept = 0;

    // Parameter values changed without an edit (an undo, a preset, a state load): the host rereads them all.
    virtual void valuesChanged() noexcept = 0;
    // Parameter texts changed although the values did not.
    virtual void textsChanged() noexcept = 0;
    // The product's latency differs from the one last reported.
    virtual void latencyChanged() noexcept = 0;
    // What the saved state would hold has changed (for a host that tracks unsaved work).
    virtual void markDirty() noexcept = 0;

    // Asks the host to give the editor this size in physical pixels; true when the host agreed.
    virtual bool requestResize(int width, int height) noexcept = 0;
    // The host's own entries for a parameter's menu, each performing the host's action when chosen; empty
    // when the host offers none.
    virtual std::vector<ui::MenuItem> parameterMenuEntries(uint32_t id) = 0;

    // The editor's clock: while started, the face calls Plugin::editorTick about every periodMs.
    virtual void startEditorClock(uint32_t periodMs) noexcept = 0;
    virtual void stopEditorClock() noexcept = 0;
};

} // namespace zel
