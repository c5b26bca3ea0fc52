#pragma once
#include "presets/preset_library.h"
#include "presets/widgets/browser_chips.h"
#include "presets/widgets/browser_geometry.h"
#include "presets/widgets/browser_rows.h"
#include "presets/widgets/browser_state.h"
#include "ui/widget.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace zel {
class Plugin;
}

namespace zel::ui {

class View;

// The panel over the editor that lists every preset, built-in and user, grouped by category: a search
// field, category chips, a count, a Close key and a list that flows in columns and scrolls sideways. A click
// on a name loads it, a click on the star before it marks it as a favourite. Everything that must outlive a
// rebuild of the widgets (open flag, search, chips, scroll) is the window's state.
class PresetBrowser final : public Widget {
public:
    PresetBrowser(Plugin& plugin, View& view, BrowserState& state, Rect bounds);

    void draw(NVGcontext* ctx) override;
    void tick(double) override { refresh(); }
    bool hitTestable() const override { return state.open; }
    std::optional<Help> help() const override;
    void mouseDown(Point p, bool fine) override;
    void wheel(float delta, bool fine) override;
    void hover(Point p) override { pointer = p; }
    std::string editText() const override { return state.search; }
    void commitText(std::string_view text) override;
    bool takesKeys() const override { return state.open; }
    void key(KeyCommand command) override;

    // The layout of the last frame's chips (before the first frame: none).
    BrowserGeometry geometry() const;
    const std::vector<Chip>& chipLayout() const { return chips; }
    // The list's lines for the current filter.
    std::vector<Row> rows() const;
    const std::vector<PresetEntry>& presetEntries() const { return entries; }

private:
    void refresh();
    void reloadEntries();
    // The search follows the running edit's text, so the list changes with every keystroke.
    std::string_view searchText() const;
    PresetFilter filter() const;
    std::vector<Row> rowsFor(const std::vector<const PresetEntry*>& visible, const BrowserGeometry& g) const;
    bool pressChip(Point p);
    void pressRow(Point p);
    void step(int d);

    void layoutChips(NVGcontext* ctx);
    void drawPanel(NVGcontext* ctx) const;
    void drawChips(NVGcontext* ctx) const;
    void drawFavouritesChip(NVGcontext* ctx, const Chip& chip, bool selected, bool hot) const;
    void drawHeaderRow(NVGcontext* ctx, const BrowserGeometry& g, std::size_t count) const;
    void drawSearch(NVGcontext* ctx, const BrowserGeometry& g) const;
    void drawList(NVGcontext* ctx, const BrowserGeometry& g,
                  const std::vector<const PresetEntry*>& visible) const;
    void drawPresetRow(NVGcontext* ctx, Rect row, const PresetEntry& entry) const;
    bool hot(Rect r) const { return hovered && r.contains(pointer); }

    Plugin& plugin;
    View& view;
    BrowserState& state;
    std::vector<PresetEntry> entries;
    bool wasOpen = false;
    std::vector<Chip> chips;
    Point pointer;
};

} // namespace zel::ui
