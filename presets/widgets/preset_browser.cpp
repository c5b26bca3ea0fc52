/*
 * Shows the presets as a searchable, filterable list in columns and loads or marks the one
 * pressed. The entries are read on opening; each draw or press then filters them, builds the rows
 * and asks BrowserGeometry for their places, so a press finds the rows as they are drawn. Chips
 * are the exception: their widths need the drawing context, so draw() lays them out and presses
 * use the rects of the last draw. Search, category, favourites filter and scroll position live in
 * the shared BrowserState.
 */
#include "presets/widgets/preset_browser.h"

#include "plugin/plugin.h"
#include "presets/widgets/preset_star.h"
#include "presets/widgets/preset_stepping.h"
#include "ui/draw.h"
#include "ui/theme.h"
#include "ui/view.h"

#include <algorithm>
#include <nanovg.h>

namespace zel::ui {
namespace {

constexpr float kPanelRadius = 4.0f;
constexpr float kRowRadius = 3.0f;
constexpr float kTextInset = 8.0f;   // search text and headings from their left edge
constexpr float kStarWidth = 24.0f;  // a row's star and the press area that toggles it
constexpr float kStarCentre = 12.0f; // from a row's left edge
constexpr float kChipStarCentre = 17.5f;
constexpr float kChipLabelStart = 29.0f;
constexpr float kCurrentRowAlpha = 0.16f;
constexpr float kPlainStarAlpha = 0.5f;

constexpr std::string_view kHelpTitle = "Preset browser";
constexpr std::string_view kHelpText =
    "A click loads a preset at once, the star beside it makes it a favourite. Search finds names and "
    "categories, the chips show one category or the favourites. The wheel scrolls, Up and Down step through, "
    "Escape closes.";
constexpr std::string_view kSearchPlaceholder = "Search";
constexpr std::string_view kCloseLabel = "Close";
constexpr std::string_view kNothingFound = "No preset found";

float middleOf(Rect r) {
    return r.y + r.h / 2.0f;
}

void fillRect(NVGcontext* ctx, Rect r, NVGcolor colour) {
    nvgBeginPath(ctx);
    nvgRect(ctx, r.x, r.y, r.w, r.h);
    nvgFillColor(ctx, colour);
    nvgFill(ctx);
}

} // namespace

// The state is held by reference: the preset bar can change its open flag without calling this
// widget, which refresh() makes up for.
PresetBrowser::PresetBrowser(Plugin& plugin, View& view, BrowserState& state, Rect bounds)
    : Widget(bounds), plugin(plugin), view(view), state(state) {}

// ---- State

// The list is read when the browser opens (also when a rebuilt browser first sees it open) and kept while
// it stays open.
void PresetBrowser::refresh() {
    if (state.open && !wasOpen)
        reloadEntries();
    // A close must be recorded too; otherwise the next opening would not look like a change and
    // the old entries would stay.
    wasOpen = state.open;
}

void PresetBrowser::reloadEntries() {
    // This replaces what the pointers in visible lists and rows refer to, so none obtained earlier
    // may be used afterwards.
    entries = plugin.presets.entries(plugin.factoryPresets());
}

std::string_view PresetBrowser::searchText() const {
    // While the search is being edited the typed text filters at once; state.search changes only
    // on commit.
    return editing != nullptr ? std::string_view(editing->text) : std::string_view(state.search);
}

PresetFilter PresetBrowser::filter() const {
    // The filter holds views into the edit text and the state, so it is made for immediate use and
    // not kept.
    return PresetFilter{searchText(), state.category, state.favouritesOnly};
}

BrowserGeometry PresetBrowser::geometry() const {
    return BrowserGeometry(bounds, chipsBottom(chips, bounds));
}

std::vector<Row> PresetBrowser::rowsFor(const std::vector<const PresetEntry*>& visible,
                                        const BrowserGeometry& g) const {
    // Headings appear only while no category is chosen; within a single category there would be
    // just one, repeating the chip.
    return buildRows(visible, state.category.empty(), g.rowsPerColumn());
}

std::vector<Row> PresetBrowser::rows() const {
    return rowsFor(visiblePresets(entries, filter()), geometry());
}

// ---- Widget operations

std::optional<Help> PresetBrowser::help() const {
    if (!state.open)
        return std::nullopt;
    return Help{std::string(kHelpTitle), std::string(kHelpText)};
}

void PresetBrowser::commitText(std::string_view text) {
    state.search = text;
    // A new search can leave fewer columns than were scrolled past, so the list starts again at
    // its first column.
    state.scrollColumn = 0;
}

void PresetBrowser::key(KeyCommand command) {
    // The bar may have opened the browser since the last call, so the entries are brought up to
    // date before a step uses them. The press and wheel handlers begin the same way.
    refresh();
    switch (command) {
    case KeyCommand::Cancel:
        state.open = false;
        break;
    case KeyCommand::Up:
        step(-1);
        break;
    case KeyCommand::Down:
        step(+1);
        break;
    case KeyCommand::Commit:
    case KeyCommand::Next:
    case KeyCommand::Erase:
        break;
    }
}

void PresetBrowser::mouseDown(Point p, bool) {
    refresh();
    const BrowserGeometry g = geometry();
    if (g.searchField().contains(p)) {
        view.beginTextEdit(*this);
    } else if (g.closeKey().contains(p)) {
        state.open = false;
    } else if (!pressChip(p)) {
        pressRow(p);
    }
}

// Choosing a category keeps the favourites filter and the other way round.
bool PresetBrowser::pressChip(Point p) {
    // These rects come from the last draw. While the browser is closed draw() keeps the vector
    // empty, so nothing is found.
    const auto chip =
        std::find_if(chips.begin(), chips.end(), [p](const Chip& c) { return c.rect.contains(p); });
    if (chip == chips.end())
        return false;
    // The "All" chip has an empty key, so choosing it clears the category through the same
    // assignment as the others.
    if (chip->favourites)
        state.favouritesOnly = !state.favouritesOnly;
    else
        state.category = chip->key;
    // Either choice changes which rows exist, so the old scroll position may lie beyond the new
    // end.
    state.scrollColumn = 0;
    return true;
}

void PresetBrowser::pressRow(Point p) {
    const BrowserGeometry g = geometry();
    const std::vector<Row> list = rows();
    for (std::size_t i = 0; i < list.size(); ++i) {
        const Rect r = g.rowRect(i, state.scrollColumn);
        // Headings, spacers and columns not wholly in view take no press. Neither does the gap
        // between columns, since a row's rect ends before it.
        if (list[i].entry == nullptr || !g.insideListHorizontally(r) || !r.contains(p))
            continue;
        // Copies: toggling a favourite reads the entries again.
        const std::string name = list[i].entry->name;
        const bool favourite = list[i].entry->favourite;
        if (p.x < r.x + kStarWidth) {
            plugin.presets.setFavourite(name, !favourite);
            // Reading again makes the star and the favourites filter follow the change. The
            // pointers in list are stale from here on, so the function must return without looking
            // at another row.
            reloadEntries();
        } else {
            plugin.loadPreset(name);
        }
        return;
    }
}

// The wheel moves whole columns: a turn towards the user (or a purely sideways one) shows the next.
void PresetBrowser::wheel(float delta, bool) {
    refresh();
    const BrowserGeometry g = geometry();
    // Counted from the filtered rows, headings and spacers included, since those take up lines
    // too. It is at least 0, which std::clamp needs for a valid range.
    const int32_t last = g.lastScrollColumn(rows().size());
    const int32_t next = state.scrollColumn + (delta > 0.0f ? -1 : 1);
    state.scrollColumn = std::clamp(next, 0, last);
}

// Unlike the preset bar's arrows, the steps stop at both ends of the list.
void PresetBrowser::step(int d) {
    const BrowserGeometry g = geometry();
    const std::vector<Row> list = rows();
    // Headings and spacers are lines without a preset, so an index into names is not a row index;
    // presetRows translates. For heading, A, B, heading, C, the name C has index 2 and row 4.
    std::vector<std::size_t> presetRows;
    std::vector<std::string> names;
    for (std::size_t i = 0; i < list.size(); ++i) {
        if (list[i].entry != nullptr) {
            presetRows.push_back(i);
            names.push_back(list[i].entry->name);
        }
    }
    // Steps go through the filtered list in its shown order, starting from the plug-in's current
    // preset name.
    const std::optional<std::size_t> target = clampedStep(names, plugin.presetName, d);
    if (!target)
        return;
    plugin.loadPreset(names[*target]);

    // Scrolls only as far as needed to bring the loaded preset into view. With 3 columns visible
    // from column 0, a target in column 4 gives 4 - 3 + 1 = 2, which makes it the last one in
    // view.
    const int32_t column = g.columnOf(presetRows[*target]);
    if (column < state.scrollColumn)
        state.scrollColumn = column;
    else if (column >= state.scrollColumn + g.columns())
        state.scrollColumn = column - g.columns() + 1;
}

// ---- Drawing

void PresetBrowser::draw(NVGcontext* ctx) {
    if (!state.open) {
        // Drops the old rects, so a press cannot hit a chip that is no longer drawn.
        chips.clear();
        return;
    }
    // Must come before geometry(), which takes the top of the list from the placed chips.
    layoutChips(ctx);
    const BrowserGeometry g = geometry();
    // Filtered once for both the count and the list, so the two cannot disagree.
    const std::vector<const PresetEntry*> visible = visiblePresets(entries, filter());
    drawPanel(ctx);
    drawChips(ctx);
    drawHeaderRow(ctx, g, visible.size());
    fillRect(ctx, g.separator(), colours::kLine);
    drawList(ctx, g, visible);
}

void PresetBrowser::layoutChips(NVGcontext* ctx) {
    // Made from all entries, not the filtered ones, so a category's chip stays while a search or
    // another chip hides its presets.
    chips = makeChips(categoriesOf(entries));
    std::vector<float> widths;
    for (const Chip& chip : chips)
        widths.push_back(chipWidth(chip, labelWidth(ctx, chipLabel(chip))));
    // placeChips pairs chips and widths by index, so widths must follow the order of chips.
    placeChips(chips, widths, bounds);
}

void PresetBrowser::drawPanel(NVGcontext* ctx) const {
    roundedRectPath(ctx, bounds, kPanelRadius);
    nvgFillColor(ctx, colours::kPanel);
    nvgFill(ctx);
    roundedRectPath(ctx, {bounds.x + 0.5f, bounds.y + 0.5f, bounds.w - 1.0f, bounds.h - 1.0f}, kPanelRadius);
    nvgStrokeWidth(ctx, 1.0f);
    nvgStrokeColor(ctx, colours::kGrip);
    nvgStroke(ctx);
}

// "All" is selected whenever no category is chosen, also together with Favourites.
void PresetBrowser::drawChips(NVGcontext* ctx) const {
    for (const Chip& chip : chips) {
        const bool chipHot = hot(chip.rect);
        if (chip.favourites)
            drawFavouritesChip(ctx, chip, state.favouritesOnly, chipHot);
        else
            drawKey(ctx, chip.rect, chipLabel(chip), chip.key == state.category, chipHot);
    }
}

void PresetBrowser::drawFavouritesChip(NVGcontext* ctx, const Chip& chip, bool selected, bool chipHot) const {
    drawKeyPlate(ctx, chip.rect, chipHot ? colours::kKeyHover : colours::kKey);
    const float middle = middleOf(keyFaceRect(chip.rect));
    drawStar(ctx, chip.rect.x + kChipStarCentre, middle, accentColour(), selected);
    // The label starts 29 from the left, and chipWidth adds 24 + 17 = 41 to its width, so 12
    // remain on the right, half of kChipPadding.
    drawLabel(ctx, chip.rect.x + kChipLabelStart, middle, chipLabel(chip),
              selected || chipHot ? colours::kText : colours::kTextDim, kAlignLeftMiddle);
}

void PresetBrowser::drawHeaderRow(NVGcontext* ctx, const BrowserGeometry& g, std::size_t count) const {
    drawSearch(ctx, g);
    // The count is of presets; headings and spacers are not in it.
    drawLabel(ctx, g.countX(), g.headerMiddle(), presetCountText(count), colours::kTextDim, kAlignLeftMiddle);
    drawKey(ctx, g.closeKey(), kCloseLabel, false, hot(g.closeKey()));
}

void PresetBrowser::drawSearch(NVGcontext* ctx, const BrowserGeometry& g) const {
    const Rect field = g.searchField();
    roundedRectPath(ctx, {field.x + 0.5f, field.y + 0.5f, field.w - 1.0f, field.h - 1.0f}, kFieldRadius);
    nvgStrokeWidth(ctx, 1.0f);
    nvgStrokeColor(ctx, editing != nullptr ? accentColour() : colours::kLine);
    nvgStroke(ctx);

    nvgSave(ctx);
    // Cuts off a search text longer than the field; nvgRestore below lifts the limit again.
    nvgIntersectScissor(ctx, field.x, field.y, field.w, field.h);
    const float x = field.x + kTextInset;
    const float y = g.headerMiddle();
    const std::string_view text = searchText();
    float width = 0.0f;
    // During an edit even an empty text takes this branch, so the placeholder does not stand
    // behind the caret.
    if (editing != nullptr || !text.empty())
        width = drawText(ctx, x, y, text, kValueStyle.font, kValueStyle.size, inkColour(), kAlignLeftMiddle);
    else
        drawLabel(ctx, x, y, kSearchPlaceholder, colours::kGrip, kAlignLeftMiddle);
    if (editing != nullptr)
        drawCaret(ctx, x + width, y - kCaretHeight / 2.0f, kCaretHeight);
    nvgRestore(ctx);
}

void PresetBrowser::drawList(NVGcontext* ctx, const BrowserGeometry& g,
                             const std::vector<const PresetEntry*>& visible) const {
    const Rect area = g.listArea();
    // Leaves before nvgSave, so the save and restore calls stay paired.
    if (visible.empty()) {
        drawLabel(ctx, area.x + area.w / 2.0f, area.y + kBrowserRowHeight, kNothingFound, colours::kTextDim,
                  kAlignCentreMiddle);
        return;
    }
    const std::vector<Row> list = rowsFor(visible, g);
    nvgSave(ctx);
    nvgIntersectScissor(ctx, area.x, area.y, area.w, area.h);
    for (std::size_t i = 0; i < list.size(); ++i) {
        const Rect r = g.rowRect(i, state.scrollColumn);
        // Skips columns outside the area. The slack of 1 on the left keeps rounding from dropping
        // the first visible column, and the scissor hides anything that reaches past the edges.
        if (r.x < area.x - 1.0f || r.x >= area.right())
            continue;
        // A spacer has neither an entry nor a label, so it takes up its line and draws nothing.
        if (list[i].entry != nullptr)
            drawPresetRow(ctx, r, *list[i].entry);
        else if (!list[i].label.empty())
            drawLabelIn(ctx, {r.x + kTextInset, r.y, r.w - kTextInset, r.h}, r.x + kTextInset, middleOf(r),
                        list[i].label, colours::kTextDim, kAlignLeftMiddle);
    }
    nvgRestore(ctx);
}

void PresetBrowser::drawPresetRow(NVGcontext* ctx, Rect row, const PresetEntry& entry) const {
    const bool current = entry.name == plugin.presetName;
    const bool rowHot = hot(row);
    if (current || rowHot) {
        roundedRectPath(ctx, row, kRowRadius);
        // The current preset keeps its accent tint under the pointer; only other rows get the
        // hover colour.
        nvgFillColor(ctx, current ? withAlpha(accentColour(), kCurrentRowAlpha) : colours::kKey);
        nvgFill(ctx);
    }
    const float middle = middleOf(row);
    // The same width as in pressRow, so the star lights up exactly where a press would toggle it.
    const bool starHot = rowHot && pointer.x < row.x + kStarWidth;
    // A star under the pointer is drawn like a favourite's but keeps the half alpha until it
    // really is one.
    drawStar(ctx, row.x + kStarCentre, middle,
             withAlpha(accentColour(), entry.favourite ? 1.0f : kPlainStarAlpha), entry.favourite || starHot);
    // In a column 192 wide the row is 184 wide, which leaves 184 - 24 - 8 = 152 for the name
    // below.
    const NVGcolor colour = current ? inkColour() : rowHot ? colours::kText : colours::kTextDim;
    // A long name ends in an ellipsis before the next column.
    const std::string name =
        fittedText(ctx, entry.name, kValueStyle.font, kValueStyle.size, row.w - kStarWidth - kTextInset);
    drawText(ctx, row.x + kStarWidth, middle, name, kValueStyle.font, kValueStyle.size, colour,
             kAlignLeftMiddle);
}

} // namespace zel::ui
