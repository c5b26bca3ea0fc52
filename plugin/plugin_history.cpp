// Changes, undo and redo, A/B compare, Dice and Mutate: whole settings saved as snapshots.
#include "plugin/plugin.h"
#include "plugin/state_text.h"

#include <algorithm>
#include <chrono>
#include <random>

namespace zel {

namespace {

// The base's value when it holds this key with equal contents, so unchanged texts cost nothing twice.
std::shared_ptr<const std::string> sharedValue(const TextEntry& entry, const Snapshot* base) {
    if (base != nullptr) {
        for (const SharedTextEntry& e : base->texts)
            if (e.key == entry.key && e.value && *e.value == entry.value)
                return e.value;
    }
    return std::make_shared<const std::string>(entry.value);
}

std::vector<TextEntry> plainTexts(const std::vector<SharedTextEntry>& texts) {
    std::vector<TextEntry> plain;
    plain.reserve(texts.size());
    for (const SharedTextEntry& e : texts)
        plain.push_back({e.key, e.value ? *e.value : std::string()});
    return plain;
}

uint32_t freshSeed() {
    try {
        return std::random_device{}();
    } catch (...) {
        // No entropy source: the clock still differs from press to press.
        return static_cast<uint32_t>(std::chrono::steady_clock::now().time_since_epoch().count());
    }
}

} // namespace

Snapshot Plugin::takeSnapshot(const Snapshot* base) const {
    if (base == nullptr && !history.undo.empty())
        base = &history.undo.back();
    std::vector<TextEntry> texts;
    collectStateTexts(texts);
    Snapshot s;
    s.text = writeStateText(paramValues());
    s.texts.reserve(texts.size());
    for (const TextEntry& t : texts)
        s.texts.push_back({t.key, sharedValue(t, base)});
    s.presetName = presetName;
    return s;
}

void Plugin::applySnapshot(const Snapshot& s, const Snapshot& current) {
    std::vector<NumberEntry> ignored;
    readStateText(s.text, paramValues(), ignored, nullptr);
    if (!sameTexts(s.texts, current.texts))
        applyStateTexts(plainTexts(s.texts));
    presetName = s.presetName;
    valuesChangedWithoutEdits();
}

void Plugin::stateChanged() {
    if (!loadingHostState)
        link->markDirty();
}

void Plugin::beginChange() {
    if (changeDepth == 0) {
        pending = takeSnapshot();
        stateBeforeChange = stateText();
    }
    ++changeDepth;
}

void Plugin::endChange() {
    if (changeDepth == 0)
        return;
    --changeDepth;
    if (changeDepth > 0)
        return;
    // Whatever the change touched (display settings and the preset name too), the host hears of it only
    // when the saved state differs.
    std::optional<std::string> before = std::move(stateBeforeChange);
    stateBeforeChange.reset();
    if (pending) {
        // A rename alone is no step: the preset names are not compared.
        Snapshot now = takeSnapshot(&*pending);
        if (now.text != pending->text || !sameTexts(now.texts, pending->texts))
            history.push(std::move(*pending));
        pending.reset();
    }
    if (before && *before != stateText())
        stateChanged();
}

void Plugin::closeChanges() {
    if (changeDepth == 0)
        return;
    changeDepth = 1;
    endChange();
}

void Plugin::undo() {
    pending.reset();
    Snapshot now = takeSnapshot();
    if (history.undo.empty())
        return;
    Snapshot s = std::move(history.undo.back());
    history.undo.pop_back();
    history.redo.push_back(now);
    applySnapshot(s, now);
    stateChanged();
}

void Plugin::redo() {
    pending.reset();
    Snapshot now = takeSnapshot();
    if (history.redo.empty())
        return;
    Snapshot s = std::move(history.redo.back());
    history.redo.pop_back();
    history.undo.push_back(now);
    history.trim();
    applySnapshot(s, now);
    stateChanged();
}

void Plugin::switchAB() {
    pending.reset();
    Snapshot now = takeSnapshot();
    if (other)
        applySnapshot(*other, now);
    other = std::move(now);
    std::swap(history, otherHistory);
    abFlag = !abFlag;
    stateChanged();
}

void Plugin::copyToOther() {
    pending.reset();
    if (other)
        otherHistory.push(std::move(*other));
    other = takeSnapshot();
    stateChanged();
}

void Plugin::diceCurrent() {
    beginChange();
    dice(freshSeed());
    presetName.clear();
    endChange();
}

void Plugin::mutateCurrent() {
    beginChange();
    mutate(freshSeed());
    presetName.clear();
    endChange();
}

} // namespace zel
