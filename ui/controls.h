#pragma once
#include "plugin/params.h"
#include "ui/geometry.h"
#include "ui/widget.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace zel {
class Plugin;
}

namespace zel::ui {

class View;

// Shared layout numbers, logical pixels.
inline constexpr float kKeyHeight = 32.0f;
inline constexpr float kKeyGap = 8.0f;
inline constexpr float kKeyRadius = 3.0f;
inline constexpr float kSectionRadius = 4.0f;
inline constexpr float kSectionInset = 8.0f;
inline constexpr float kSectionTitleBand = 26.0f;
inline constexpr float kKnobDiameter = 48.0f;
inline constexpr float kKnobHeight = 91.0f; // dial 48, gap 4, value box 20, gap 4, label 11, gap 4
inline constexpr float kValueBoxHeight = 20.0f;
inline constexpr float kHeaderHeight = 48.0f;

// A widget that edits one parameter. It keeps no copy of the value: it reads the value store whenever it
// draws or reacts and writes through the plug-in's gesture operations.
class Control : public Widget {
public:
    Control(Plugin& plugin, uint32_t paramId, Rect bounds);

    std::optional<uint32_t> paramId() const override { return param.id; }
    std::optional<Help> help() const override;

    // Whether the parameter acts in the current mode; one that does not is drawn dimmed and stays editable.
    // Unset, it always acts.
    std::function<bool()> acts;

protected:
    double value() const;
    // Dims what follows in this widget's drawing while the parameter does not act.
    void dimWhileIdle(NVGcontext* ctx) const;

    Plugin& plugin;
    ParamDescriptor param; // a copy of the table's record; only the id when the table lacks it
};

// A dial with its value box and label for a continuous parameter.
class Knob final : public Control {
public:
    Knob(Plugin& plugin, uint32_t paramId, Rect bounds, std::string label);

    void draw(NVGcontext* ctx) override;
    void mouseDown(Point p, bool fine) override;
    void mouseDrag(Point p, bool fine) override;
    void mouseUp() override;
    // A double click resets the value.
    bool takesDoubleClick() const override { return true; }
    void doubleClick() override;
    void wheel(float delta, bool fine) override;
    bool editsTextAt(Point p) const override;
    std::string editText() const override;
    void commitText(std::string_view text) override;

    // The value box of the last frame.
    Rect valueBox() const;
    float boxWidth() const { return valueBoxWidth; }

private:
    void drawDial(NVGcontext* ctx, float cx, float cy) const;
    void drawEditField(NVGcontext* ctx, Rect box) const;
    void setNormalised(double position);

    std::string label;
    Point lastPoint;
    float valueBoxWidth;
};

// A row of keys, each standing for a parameter value.
class KeyRow : public Widget {
public:
    struct Key {
        const ParamDescriptor* param = nullptr;
        std::string label;
    };

    KeyRow(Plugin& plugin, Rect bounds, std::vector<Key> keys);

    void draw(NVGcontext* ctx) override;
    void mouseDown(Point p, bool fine) override;
    void hover(Point p) override;
    std::optional<uint32_t> paramId() const override;
    std::optional<Help> help() const override;

    virtual bool isOn(size_t index) const = 0;
    virtual void press(size_t index) = 0;
    virtual bool selected(size_t) const { return false; }

    // The key whose half of the gaps holds x; past the last key the last key. None without keys.
    std::optional<size_t> keyAt(Point p) const;
    // Lays the keys out for these label widths.
    void layout(const std::vector<float>& labelWidths);
    const std::vector<Rect>& keyRectangles() const { return keyRects; }
    bool compactForm() const { return compact; }
    const std::vector<Key>& rowKeys() const { return keys; }

protected:
    Plugin& plugin;

private:
    std::vector<Rect> equalRects() const;
    // The last frame's keys, or equal keys before the first frame.
    std::vector<Rect> rectsInUse() const;
    void drawKeyAt(NVGcontext* ctx, size_t index) const;

    std::vector<Key> keys;
    Point hoverPoint;
    std::vector<Rect> keyRects;
    bool compact = false;
};

// Independent on/off parameters, one key each.
class Toggles : public KeyRow {
public:
    // Each key: a parameter id and a label (the parameter's name when empty).
    Toggles(Plugin& plugin, const std::vector<std::pair<uint32_t, std::string>>& params, Rect bounds);

    bool isOn(size_t index) const override;
    void press(size_t index) override;
};

// A Toggles with exactly one key.
class Toggle final : public Toggles {
public:
    Toggle(Plugin& plugin, uint32_t paramId, Rect bounds, std::string label);
};

// One key per value label of a pick-one parameter; the chosen key is drawn hot.
class Choice final : public KeyRow {
public:
    Choice(Plugin& plugin, uint32_t paramId, Rect bounds);
    // Keys for the choices from `first` and the `count` after it: a choice with more labels than fit one
    // row of a section is laid out as several of these, one under the other.
    Choice(Plugin& plugin, uint32_t paramId, size_t first, size_t count, Rect bounds);

    bool isOn(size_t index) const override;
    void press(size_t index) override;
    bool selected(size_t index) const override { return isOn(index); }

private:
    size_t first = 0;
};

// A key for a one-shot action, run on the press.
class Button final : public Widget {
public:
    Button(Rect bounds, std::string label, std::string helpText, std::function<void()> action);

    void draw(NVGcontext* ctx) override;
    void mouseDown(Point p, bool fine) override;
    std::optional<Help> help() const override { return Help{label, helpText}; }

private:
    std::string label;
    std::string helpText;
    std::function<void()> action;
};

// A numbered section panel; presses pass through it.
class Field final : public Widget {
public:
    Field(Rect bounds, std::string title, int sectionNumber);

    void draw(NVGcontext* ctx) override;
    bool hitTestable() const override { return false; }
    // Where the section's controls go.
    Rect contentRect() const;

private:
    std::string title;
    std::string number;
};

// The top bar: the mark, the maker's word mark and the product's name, the "?" and zoom keys.
class Header final : public Widget {
public:
    Header(Plugin& plugin, View& view, Rect bounds);

    void draw(NVGcontext* ctx) override;
    void mouseDown(Point p, bool fine) override;
    void hover(Point p) override { hoverPoint = p; }
    bool reachesThroughMenu(Point p) const override { return helpKeyRect().contains(p); }

    Rect helpKeyRect() const;
    Rect zoomKeyRect() const;

private:
    bool keyHot(Rect key) const { return hovered && key.contains(hoverPoint); }
    void drawTitles(NVGcontext* ctx, float x, float middle) const;

    Plugin& plugin;
    View& view;
    std::string productName;
    Point hoverPoint;
};

// The zoom the header's zoom key steps to from the current one.
double nextZoomStep(double zoom);
// "100 %" for a zoom of 1.
std::string zoomLabel(double zoom);

// A toggle across the top of rect and a knob at its bottom.
std::pair<Knob*, Toggle*> addKnobWithToggle(View& view, Plugin& plugin, uint32_t knobParam,
                                            uint32_t toggleParam, Rect rect);

} // namespace zel::ui
