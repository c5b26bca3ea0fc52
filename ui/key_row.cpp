/*
 * Draws a row of keys, each with a status light and a label, and turns presses on them into
 * parameter edits. draw measures the labels, lays the keys out and then paints them; the pointer
 * methods test against the rectangles of that layout, or against equal shares before the first
 * one. The row handles geometry and painting itself and leaves isOn and press to Toggles, where a
 * key is a parameter of its own, and to Choice, where the keys are values of a single parameter.
 * Keys hold plain pointers to parameter descriptors, so the descriptors must outlive the row.
 */
#include "plugin/plugin.h"
#include "ui/controls.h"
#include "ui/draw.h"

#include <algorithm>
#include <limits>
#include <nanovg.h>

namespace zel::ui {
namespace {

constexpr float kLightSpace = 30.0f; // light, its margins and the label's right margin: 12 + 10 + 8
constexpr float kCompactSpace = 16.0f;
constexpr float kCompactMinLabel = 8.0f;

} // namespace

KeyRow::KeyRow(Plugin& plugin, Rect bounds, std::vector<Key> keys)
    : Widget(bounds), plugin(plugin), keys(std::move(keys)) {}

// Splits the width evenly: three keys have two gaps between them, so each gets a third of what the
// two gaps leave. With no keys the width is meaningless, but the loop does not run and the result
// is empty.
std::vector<Rect> KeyRow::equalRects() const {
    std::vector<Rect> rects;
    const auto n = static_cast<float>(keys.size());
    const float width = (bounds.w - (n - 1.0f) * kKeyGap) / n;
    for (size_t i = 0; i < keys.size(); ++i) {
        rects.push_back({bounds.x + static_cast<float>(i) * (width + kKeyGap), bounds.y, width, bounds.h});
    }
    return rects;
}

std::vector<Rect> KeyRow::rectsInUse() const {
    return keyRects.empty() ? equalRects() : keyRects;
}

// Takes one width per key, in key order. Labels of 40 and 60 with 200 available need 70 + 90 =
// 160, so each key gets 20 extra and they come out 90 and 110 wide.
void KeyRow::layout(const std::vector<float>& labelWidths) {
    const size_t n = labelWidths.size();
    if (n == 0) {
        keyRects.clear();
        compact = false;
        return;
    }
    const float available = bounds.w - static_cast<float>(n - 1) * kKeyGap;
    float normalNeed = 0.0f;
    float compactNeed = 0.0f;
    for (const float l : labelWidths) {
        normalNeed += l + kLightSpace;
        compactNeed += std::max(l, kCompactMinLabel) + kCompactSpace;
    }
    // Compact keys put the light above the label and so need less width. With 150 available the
    // labels above no longer fit side by side with their lights; they need 56 + 76 = 132 and
    // become 65 and 85 wide.
    compact = normalNeed > available;
    const float need = compact ? compactNeed : normalNeed;
    // Reached only when even the compact form is too wide. compact stays true, so the equal keys
    // are still painted with the light on top.
    if (available < need) {
        keyRects = equalRects();
        return;
    }
    const float extra = (available - need) / static_cast<float>(n);
    keyRects.clear();
    float x = bounds.x;
    for (const float l : labelWidths) {
        // The 14 and 16 add up to kLightSpace, and the 16 alone is kCompactSpace. They must agree
        // with the sums above, or the row would no longer end at the right edge of its bounds.
        const float w = (compact ? std::max(l, kCompactMinLabel) : l + 14.0f) + 16.0f + extra;
        keyRects.push_back({x, bounds.y, w, bounds.h});
        x += w + kKeyGap;
    }
}

void KeyRow::draw(NVGcontext* ctx) {
    std::vector<float> widths;
    for (const Key& key : keys) {
        widths.push_back(labelWidth(ctx, key.label));
    }
    layout(widths);
    for (size_t i = 0; i < keyRects.size(); ++i) {
        drawKeyAt(ctx, i);
    }
}

// Reads keyRects and compact directly, so layout must have run for the current keys.
void KeyRow::drawKeyAt(NVGcontext* ctx, size_t i) const {
    const Rect r = keyRects[i];
    const Rect f = keyFaceRect(r);
    const bool on = isOn(i);
    const bool hot = selected(i) || (hovered && r.contains(hoverPoint));
    drawKeyPlate(ctx, r, hot ? colours::kKeyHover : colours::kKey);
    const NVGcolor text = hot || on ? colours::kText : colours::kTextDim;
    if (compact) {
        drawStatusLight(ctx, {r.x + r.w / 2.0f, f.y + 0.3f * f.h}, on);
        drawLabel(ctx, r.x + r.w / 2.0f, f.y + 0.7f * f.h, keys[i].label, text, kAlignCentreMiddle);
    } else {
        drawStatusLight(ctx, {r.x + 12.0f, f.y + f.h / 2.0f}, on);
        // Centres the label in what the light leaves free: for a key at x 100 that is 90 wide,
        // between 122 and 182, at 152.
        drawLabel(ctx, (r.x + 22.0f + r.x + r.w - 8.0f) / 2.0f, f.y + f.h / 2.0f, keys[i].label, text,
                  kAlignCentreMiddle);
    }
}

// Finds the nearest key by x alone and ignores y. Points left of the row give the first key,
// points to the right the last, and a gap is split in the middle between its neighbours.
std::optional<size_t> KeyRow::keyAt(Point p) const {
    if (keys.empty()) {
        return std::nullopt;
    }
    const std::vector<Rect> rects = rectsInUse();
    for (size_t i = 0; i < rects.size(); ++i) {
        if (p.x <= rects[i].x + rects[i].w + kKeyGap / 2.0f) {
            return i;
        }
    }
    return rects.size() - 1;
}

void KeyRow::mouseDown(Point p, bool) {
    const std::optional<size_t> i = keyAt(p);
    if (!i) {
        return;
    }
    // keyAt also answers for points in a gap or outside the row, so a press has to be checked
    // against the key's own rectangle.
    if (rectsInUse()[*i].contains(p)) {
        press(*i);
    }
}

void KeyRow::hover(Point p) {
    hoverPoint = p;
}

std::optional<uint32_t> KeyRow::paramId() const {
    const std::optional<size_t> i = keyAt(hoverPoint);
    if (!i) {
        return std::nullopt;
    }
    return keys[*i].param->id;
}

std::optional<Help> KeyRow::help() const {
    const std::optional<size_t> i = keyAt(hoverPoint);
    if (!i) {
        return std::nullopt;
    }
    const ParamDescriptor& param = *keys[*i].param;
    return Help{std::string(param.name), std::string(param.help)};
}

namespace {

// Ids the plug-in does not know are left out, so a key's index can differ from its index in
// params. Code that needs the id must take it from the key.
std::vector<KeyRow::Key> toggleKeys(const Plugin& plugin,
                                    const std::vector<std::pair<uint32_t, std::string>>& params) {
    std::vector<KeyRow::Key> keys;
    for (const auto& [id, label] : params) {
        if (const ParamDescriptor* param = plugin.findParam(id)) {
            keys.push_back({param, label.empty() ? std::string(param->name) : label});
        }
    }
    return keys;
}

std::vector<KeyRow::Key> choiceKeys(const Plugin& plugin, uint32_t id, size_t first, size_t count) {
    std::vector<KeyRow::Key> keys;
    const ParamDescriptor* param = plugin.findParam(id);
    if (param == nullptr || param->labels == nullptr) {
        return keys;
    }
    // Written as a difference because count may be the largest size_t: with first 2, first + count
    // would wrap to 1 and the row would be empty.
    for (size_t i = first; i - first < count && i < param->labelCount; ++i) {
        keys.push_back({param, std::string(param->labels[i])});
    }
    return keys;
}

} // namespace

Toggles::Toggles(Plugin& plugin, const std::vector<std::pair<uint32_t, std::string>>& params, Rect bounds)
    : KeyRow(plugin, bounds, toggleKeys(plugin, params)) {}

bool Toggles::isOn(size_t index) const {
    return plugin.paramValue(rowKeys()[index].param->id) > 0.5;
}

// The state is read before the edit, and the single edit is enclosed in a gesture of its own.
void Toggles::press(size_t index) {
    const uint32_t id = rowKeys()[index].param->id;
    const bool on = isOn(index);
    plugin.beginGesture(id);
    plugin.editParam(id, on ? 0.0 : 1.0);
    plugin.endGesture(id);
}

Toggle::Toggle(Plugin& plugin, uint32_t paramId, Rect bounds, std::string label)
    : Toggles(plugin, {{paramId, std::move(label)}}, bounds) {}

Choice::Choice(Plugin& plugin, uint32_t paramId, Rect bounds)
    : Choice(plugin, paramId, 0, std::numeric_limits<size_t>::max(), bounds) {}

Choice::Choice(Plugin& plugin, uint32_t paramId, size_t first, size_t count, Rect bounds)
    : KeyRow(plugin, bounds, choiceKeys(plugin, paramId, first, count)), first(first) {}

// The value is cut to a whole number, so 2.9 chooses entry 2. Negative values and NaN count as 0,
// since converting them to an unsigned type is undefined. With first 4, key 1 is lit at value 5; a
// value outside the row's section lights no key.
bool Choice::isOn(size_t index) const {
    const double v = plugin.paramValue(rowKeys()[index].param->id);
    const auto chosen = v >= 0.0 ? static_cast<uint64_t>(v) : uint64_t{0};
    return chosen == first + index;
}

void Choice::press(size_t index) {
    const uint32_t id = rowKeys()[index].param->id;
    plugin.beginGesture(id);
    plugin.editParam(id, static_cast<double>(first + index));
    plugin.endGesture(id);
}

} // namespace zel::ui
