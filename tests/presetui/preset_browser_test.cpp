/*
 * Drives the preset browser with simulated presses, keys, typing and wheel turns, then checks the
 * listed rows, the loaded preset, the favourites file and the recorded draw calls. The widget and
 * the tests share the state in `browser`, so a test can set a filter directly or read back what an
 * input changed. Tests that press a chip open the browser first, because chip positions come from
 * a drawn frame, while rows() follows the filters at the moment of the call. Row points depend on
 * the current filter and scroll, so they must be taken after those are set.
 */
#include "presets/widgets/preset_browser.h"
#include "presetui_fixture.h"
#include "ui/draw.h"

#include <algorithm>

namespace zel::test {
namespace {

using ui::KeyCommand;
using ui::Point;
using ui::PresetBrowser;
using ui::Rect;
using ui::Row;

// The window's bounds for an editor of 1120 by 640, and shorter ones for 10 and 2 rows per column.
constexpr Rect kDefaultBounds{16, 48, 1088, 576};
// Only the height differs from the default, so there are still five columns of (1088 - 32) / 5 =
// 211.2 and a test can choose how soon a column is full.
constexpr Rect kTenRowBounds{16, 48, 1088, 360};
constexpr Rect kTwoRowBounds{16, 48, 1088, 170};

// A row as a short text: the preset's name, "#" and the heading, or "-" for a spacer.
std::string describe(const Row& row) {
    // The entry decides first: a row without one is a heading if it has a label and a spacer if
    // the label is empty.
    if (row.entry != nullptr)
        return row.entry->name;
    return row.label.empty() ? "-" : "#" + row.label;
}

std::vector<std::string> describe(const std::vector<Row>& rows) {
    std::vector<std::string> out;
    for (const Row& row : rows)
        out.push_back(describe(row));
    return out;
}

using Names = std::vector<std::string>;

// Keeps the widget under test and turns preset names and chip labels into points to press, so the
// tests don't depend on where a row or chip happens to lie.
class PresetBrowserTest : public PresetUiTest {
protected:
    // Adds the widget without drawing, so neither the preset list nor the chips have been prepared
    // by a frame yet. Must run before any helper that uses `widget`, which is null until then.
    PresetBrowser& make(Rect bounds = kDefaultBounds) {
        widget = view.add<PresetBrowser>(plugin, view, browser, bounds);
        return *widget;
    }

    // Opens the browser and draws a frame, which reads the presets and lays out the chips.
    PresetBrowser& openBrowser(Rect bounds = kDefaultBounds) {
        make(bounds);
        browser.open = true;
        drawFrame();
        return *widget;
    }

    Names rows() const { return describe(widget->rows()); }

    // Headings and spacers count, since they take up places in the columns: in the unfiltered list
    // Duck is row 3, though it is entry 2 of presetEntries(). An unknown name fails the test
    // without stopping it, and the caller goes on with row 0.
    std::size_t rowIndex(std::string_view name) const {
        const std::vector<Row> list = widget->rows();
        for (std::size_t i = 0; i < list.size(); ++i) {
            if (list[i].entry != nullptr && list[i].entry->name == name)
                return i;
        }
        ADD_FAILURE() << "no row for " << name;
        return 0;
    }

    // Takes the current scroll into account, so the result is stale once the scroll or the filter
    // changes. With two rows per column, row 11 lies in the sixth column, at x 32 + 5 * 211.2 =
    // 1088 while nothing is scrolled.
    Rect rowRect(std::string_view name) const {
        return widget->geometry().rowRect(rowIndex(name), browser.scrollColumn);
    }
    // 60 to the right clears the star at the row's left end, and 12 down is the middle of a row 24
    // high.
    Point namePoint(std::string_view name) const {
        const Rect r = rowRect(name);
        return {r.x + 60, r.y + 12};
    }
    // The star is centred 12 right of and 12 below the row's corner; the drawing tests rely on the
    // same centre.
    Point starPoint(std::string_view name) const {
        const Rect r = rowRect(name);
        return {r.x + 12, r.y + 12};
    }

    // Needs a frame drawn while the browser is open, as the chip layout is empty otherwise. A
    // label that isn't found fails the test and gives the point 0, 0.
    Point chipPoint(std::string_view label) const {
        for (const ui::Chip& chip : widget->chipLayout()) {
            if (ui::chipLabel(chip) == label)
                return centreOf(chip.rect);
        }
        ADD_FAILURE() << "no chip " << label;
        return {};
    }

    Names chipLabels() const {
        Names labels;
        for (const ui::Chip& chip : widget->chipLayout())
            labels.emplace_back(ui::chipLabel(chip));
        return labels;
    }

    void wheel(float delta) { view.wheel(centreOf(widget->geometry().listArea()), delta, false); }

    PresetBrowser* widget = nullptr;
};

// ---- Lists, chips and filters

TEST_F(PresetBrowserTest, ListsEveryBuiltInPresetGroupedByCategory) {
    openBrowser();
    EXPECT_EQ(chipLabels(), (Names{"All", "Pumps", "Gates", "Favourites"}));
    EXPECT_EQ(rows(), (Names{"#Pumps", "Soft Pump", "Hard Pump", "Duck", "#Gates", "Chop", "Stutter",
                             "Gate Slow", "Gate Fast"}));
}

// The user group adds both a chip, placed before Favourites, and a heading; without user presets
// neither appears, as the test above shows.
TEST_F(PresetBrowserTest, UserPresetsComeLastWithAChipOfTheirOwn) {
    writeUserPreset("Mine", 91);
    openBrowser();
    EXPECT_EQ(chipLabels(), (Names{"All", "Pumps", "Gates", "User", "Favourites"}));
    EXPECT_EQ(rows().back(), "Mine");
    EXPECT_EQ(rows()[rows().size() - 2], "#User");
}

// The first chip starts 16 inside the window's left edge, at 16 + 16 = 32. From there each one
// begins 8 after the right edge of the one before, so the widths may follow the labels.
TEST_F(PresetBrowserTest, ChipsLieOnOneLineFromTheTopLeft) {
    openBrowser();
    const std::vector<ui::Chip>& chips = widget->chipLayout();
    ASSERT_EQ(chips.size(), 4u);
    EXPECT_FLOAT_EQ(chips[0].rect.x, 32);
    EXPECT_FLOAT_EQ(chips[0].rect.y, 104);
    for (std::size_t i = 1; i < chips.size(); ++i) {
        EXPECT_FLOAT_EQ(chips[i].rect.x, chips[i - 1].rect.right() + 8);
        EXPECT_FLOAT_EQ(chips[i].rect.y, 104);
        EXPECT_FLOAT_EQ(chips[i].rect.h, 24);
    }
}

// A search text and the complete list it must leave, headings included.
struct SearchCase {
    std::string search;
    Names shown;
};

class PresetBrowserSearchTest : public PresetBrowserTest, public ::testing::WithParamInterface<SearchCase> {};

// Sets the search directly, without a text edit or a new frame, since rows() applies the filter
// when it is called.
TEST_P(PresetBrowserSearchTest, SearchFindsNamesAndCategoriesWithoutCase) {
    openBrowser();
    browser.search = GetParam().search;
    EXPECT_EQ(rows(), GetParam().shown);
}

// A group without a match loses its heading too, which is why "zzz" leaves nothing at all. "gat"
// keeps Chop and Stutter through their category, while "e s" matches across the space in "Gate
// Slow", so spaces count as part of the search.
INSTANTIATE_TEST_SUITE_P(
    Searches, PresetBrowserSearchTest,
    ::testing::Values(SearchCase{"gat", {"#Gates", "Chop", "Stutter", "Gate Slow", "Gate Fast"}},
                      // The category matches, so Duck is found without the word in its name.
                      SearchCase{"PUMP", {"#Pumps", "Soft Pump", "Hard Pump", "Duck"}},
                      SearchCase{"uT", {"#Gates", "Stutter"}}, SearchCase{"e s", {"#Gates", "Gate Slow"}},
                      SearchCase{"zzz", {}}));

// Headings are needed only to tell groups apart, so a single category lists bare names. The All
// chip stands for an empty category string.
TEST_F(PresetBrowserTest, AChosenCategoryDropsTheHeadingsAndAllBringsThemBack) {
    openBrowser();
    view.mouseDown(chipPoint("Gates"), false, false);
    EXPECT_EQ(browser.category, "Gates");
    EXPECT_EQ(rows(), (Names{"Chop", "Stutter", "Gate Slow", "Gate Fast"}));
    view.mouseDown(chipPoint("All"), false, false);
    EXPECT_EQ(browser.category, "");
    EXPECT_EQ(rows().front(), "#Pumps");
}

TEST_F(PresetBrowserTest, FavouritesOnlyWithoutAFavouriteShowsNothing) {
    openBrowser();
    view.mouseDown(chipPoint("Favourites"), false, false);
    EXPECT_TRUE(browser.favouritesOnly);
    EXPECT_TRUE(rows().empty());
    view.mouseDown(chipPoint("Favourites"), false, false);
    EXPECT_FALSE(browser.favouritesOnly);
}

// The two filters are independent: choosing a category leaves favouritesOnly on, and turning that
// off leaves the category. Duck and Chop are the favourites, so Gates narrows two presets to Chop,
// and dropping the favourites filter brings back all four gates.
TEST_F(PresetBrowserTest, TheCategoryAndTheFavouritesFilterCombine) {
    openBrowser();
    view.mouseDown(starPoint("Duck"), false, false);
    view.mouseDown(starPoint("Chop"), false, false);
    view.mouseDown(chipPoint("Favourites"), false, false);
    EXPECT_EQ(rows(), (Names{"#Pumps", "Duck", "#Gates", "Chop"}));
    view.mouseDown(chipPoint("Gates"), false, false);
    EXPECT_TRUE(browser.favouritesOnly);
    EXPECT_EQ(rows(), (Names{"Chop"}));
    view.mouseDown(chipPoint("Favourites"), false, false);
    EXPECT_EQ(browser.category, "Gates");
    EXPECT_EQ(rows().size(), 4u);
}

// A new filter can leave fewer columns than the old scroll position assumed, so both kinds of chip
// go back to the first column. The scroll is set by hand before each press to make the reset
// visible.
TEST_F(PresetBrowserTest, AChipResetsTheScroll) {
    openBrowser(kTwoRowBounds);
    browser.scrollColumn = 1;
    view.mouseDown(chipPoint("Pumps"), false, false);
    EXPECT_EQ(browser.scrollColumn, 0);
    browser.scrollColumn = 1;
    view.mouseDown(chipPoint("Favourites"), false, false);
    EXPECT_EQ(browser.scrollColumn, 0);
}

// The preset written while the browser is open must not show up in the next frame: the count stays
// at the seven built-in ones. A frame drawn closed and another drawn open again make the widget
// read the folder anew and find eight.
TEST_F(PresetBrowserTest, TheListIsReadWhenTheBrowserOpensAndKeptWhileOpen) {
    openBrowser();
    writeUserPreset("Later", 5);
    drawFrame();
    EXPECT_EQ(widget->presetEntries().size(), 7u);
    browser.open = false;
    drawFrame();
    browser.open = true;
    drawFrame();
    EXPECT_EQ(widget->presetEntries().size(), 8u);
    EXPECT_EQ(rows().back(), "Later");
}

// There is deliberately no frame between make() and the key: the browser is already open when the
// widget is created, so the key press itself has to read the list, or there would be nothing to
// step to.
TEST_F(PresetBrowserTest, ARebuiltBrowserReadsTheListOnItsFirstKey) {
    browser.open = true;
    make();
    view.key(KeyCommand::Down);
    EXPECT_EQ(plugin.presetName, "Soft Pump");
}

// ---- Headings, columns, scrolling

TEST_F(PresetBrowserTest, AHeadingThatWouldEndAColumnStartsTheNextOne) {
    writeUserPreset("Mine A", 1);
    writeUserPreset("Mine B", 2);
    openBrowser(kTenRowBounds);
    ASSERT_EQ(widget->geometry().rowsPerColumn(), 10);
    const Names list = rows();
    ASSERT_EQ(list.size(), 13u);
    EXPECT_EQ(list[8], "Gate Fast");
    EXPECT_EQ(list[9], "-");
    EXPECT_EQ(list[10], "#User");
    const Rect heading = widget->geometry().rowRect(10, 0);
    EXPECT_FLOAT_EQ(heading.y, widget->geometry().listArea().y);
    EXPECT_NEAR(heading.x, 32 + 211.2f, 1e-3f);
}

// Rows run down a column before moving right: row 20 is 20 - 19 = 1, the second place of column
// two, at y 144 + 24 = 168. A row is 8 narrower than its column, which leaves the gap to the next
// one.
TEST_F(PresetBrowserTest, AtTheMinimumWidthFiveColumnsOfNineteenRows) {
    openBrowser();
    const ui::BrowserGeometry g = widget->geometry();
    EXPECT_EQ(g.columns(), 5);
    EXPECT_NEAR(g.columnWidth(), 211.2f, 1e-3f);
    EXPECT_EQ(g.rowsPerColumn(), 19);
    const Rect row = g.rowRect(20, 0); // second row of the second column
    EXPECT_NEAR(row.x, 32 + 211.2f, 1e-3f);
    EXPECT_FLOAT_EQ(row.y, 144 + 24);
    EXPECT_NEAR(row.w, 211.2f - 8, 1e-3f);
    EXPECT_FLOAT_EQ(row.h, 24);
}

TEST_F(PresetBrowserTest, AWiderEditorShowsSevenColumns) {
    openBrowser(Rect{16, 48, 1400 - 32, 576});
    EXPECT_EQ(widget->geometry().columns(), 7);
}

// Nine presets, three headings and the spacer before "#User" make 13 rows, hence seven columns of
// two. The scroll therefore stops at 7 - 5 = 2 and at 0, and the repeated turns in the table check
// both ends.
TEST_F(PresetBrowserTest, TheWheelMovesWholeColumnsWithinBounds) {
    writeUserPreset("Mine A", 1);
    writeUserPreset("Mine B", 2);
    openBrowser(kTwoRowBounds);
    ASSERT_EQ(widget->geometry().rowsPerColumn(), 2);
    ASSERT_EQ(widget->rows().size(), 13u); // seven columns, five in view: two to scroll
    const float towardsUser = -1.0f;
    const float awayFromUser = 1.0f;
    const std::vector<std::pair<float, int32_t>> turns{
        {towardsUser, 1},  {towardsUser, 2},  {towardsUser, 2}, {awayFromUser, 1},
        {awayFromUser, 0}, {awayFromUser, 0}, {0.0f, 1}, // a sideways turn counts as towards the user
    };
    for (const auto& [delta, expected] : turns) {
        wheel(delta);
        EXPECT_EQ(browser.scrollColumn, expected) << "after a turn of " << delta;
    }
}

TEST_F(PresetBrowserTest, AShortListDoesNotScroll) {
    openBrowser();
    wheel(-1.0f);
    EXPECT_EQ(browser.scrollColumn, 0);
}

// Mine A starts at x 1088, exactly where the list ends, but the window reaches to 16 + 1088 =
// 1104. The point at 1092 is thus inside the widget and outside the list, and the contains check
// proves that the press was not ignored merely for missing the widget.
TEST_F(PresetBrowserTest, RowsPartlyOutsideTheListCannotBePressed) {
    writeUserPreset("Mine A", 1);
    writeUserPreset("Mine B", 2);
    openBrowser(kTwoRowBounds);
    const Rect hidden = rowRect("Mine A"); // the sixth column, right of the list
    ASSERT_GT(hidden.right(), widget->geometry().listArea().right());
    const Point p{hidden.x + 4, hidden.y + 12};
    ASSERT_TRUE(widget->bounds.contains(p));
    view.mouseDown(p, false, false);
    EXPECT_EQ(plugin.presetName, "");
}

// ---- Pressing

TEST_F(PresetBrowserTest, AClickOnANameLoadsItAndTheBrowserStaysOpen) {
    openBrowser();
    view.mouseDown(namePoint("Duck"), false, false);
    EXPECT_EQ(plugin.presetName, "Duck");
    EXPECT_DOUBLE_EQ(plugin.paramValue(kLevel), 30);
    EXPECT_TRUE(browser.open);
}

// Entry 3 is Chop, as presetEntries() holds presets without headings. The file is rewritten on
// every toggle, one name per line, and doesn't follow the list's order: Duck is listed before Chop
// but written after it.
TEST_F(PresetBrowserTest, AClickOnTheStarTogglesTheFavouriteAndItsFile) {
    openBrowser();
    const auto file = userFolder() / "favourites.list";
    view.mouseDown(starPoint("Chop"), false, false);
    EXPECT_TRUE(widget->presetEntries()[3].favourite);
    EXPECT_EQ(readFile(file), "Chop\n");
    view.mouseDown(starPoint("Duck"), false, false);
    EXPECT_EQ(readFile(file), "Chop\nDuck\n");
    view.mouseDown(starPoint("Chop"), false, false);
    EXPECT_FALSE(widget->presetEntries()[3].favourite);
    EXPECT_EQ(readFile(file), "Duck\n");
    EXPECT_EQ(plugin.presetName, ""); // a star loads nothing
}

// Closing has to take the widget out of the view's handling altogether: it no longer receives
// presses or keys and offers no help, though it still exists. The press is released before these
// checks, so that it has ended by then.
TEST_F(PresetBrowserTest, TheCloseKeyClosesAndAClosedBrowserLetsPressesThrough) {
    openBrowser();
    const Point close = centreOf(widget->geometry().closeKey());
    EXPECT_EQ(view.widgetAt(close), widget);
    ASSERT_TRUE(widget->help().has_value());
    EXPECT_EQ(widget->help()->title, "Preset browser");
    EXPECT_EQ(
        widget->help()->text,
        "A click loads a preset at once, the star beside it makes it a favourite. Search finds names and "
        "categories, the chips show one category or the favourites. The wheel scrolls, Up and Down step "
        "through, Escape closes.");
    view.mouseDown(close, false, false);
    view.mouseUp();
    EXPECT_FALSE(browser.open);
    EXPECT_EQ(view.widgetAt(close), nullptr);
    EXPECT_EQ(view.keyWidget(), nullptr);
    EXPECT_FALSE(widget->help().has_value());
}

// The single draw call also shows that the canvas holds just the latest frame, which the other
// drawing tests depend on when they search its calls.
TEST_F(PresetBrowserTest, AClosedBrowserForgetsItsChips) {
    openBrowser();
    browser.open = false;
    drawFrame();
    EXPECT_TRUE(widget->chipLayout().empty());
    EXPECT_EQ(canvas.calls.size(), 1u); // only the View's background
}

// ---- Keys

TEST_F(PresetBrowserTest, DownAndUpStepWithoutWrapping) {
    openBrowser();
    view.key(KeyCommand::Down);
    EXPECT_EQ(plugin.presetName, "Soft Pump");
    view.key(KeyCommand::Up);
    EXPECT_EQ(plugin.presetName, "Soft Pump");
    for (int i = 0; i < 6; ++i)
        view.key(KeyCommand::Down);
    EXPECT_EQ(plugin.presetName, "Gate Fast");
    view.key(KeyCommand::Down);
    EXPECT_EQ(plugin.presetName, "Gate Fast");
    EXPECT_DOUBLE_EQ(plugin.paramValue(kLevel), 70);
}

// Stepping uses the filtered list: under Pumps the last one is Duck, not Gate Fast.
TEST_F(PresetBrowserTest, UpWithoutACurrentPresetLoadsTheLastListed) {
    openBrowser();
    browser.category = "Pumps";
    view.key(KeyCommand::Up);
    EXPECT_EQ(plugin.presetName, "Duck");
}

// The step skips the spacer and the "#User" heading, so Down from row 8 reaches row 11. Scrolling
// goes just far enough: with five columns in view, the sixth needs a scroll of 1 and the seventh a
// scroll of 2, and stepping back to the first column returns it to 0.
TEST_F(PresetBrowserTest, SteppingKeepsTheTargetInView) {
    writeUserPreset("Mine A", 1);
    writeUserPreset("Mine B", 2);
    openBrowser(kTwoRowBounds);
    ASSERT_TRUE(plugin.loadPreset("Gate Fast")); // row 8, the fifth column
    view.key(KeyCommand::Down);                  // row 11, the sixth column
    EXPECT_EQ(plugin.presetName, "Mine A");
    EXPECT_EQ(browser.scrollColumn, 1);
    view.key(KeyCommand::Down); // row 12, the seventh column
    EXPECT_EQ(browser.scrollColumn, 2);
    ASSERT_TRUE(plugin.loadPreset("Hard Pump")); // row 2, the second column
    view.key(KeyCommand::Up);                    // row 1, the first column
    EXPECT_EQ(plugin.presetName, "Soft Pump");
    EXPECT_EQ(browser.scrollColumn, 0);
}

TEST_F(PresetBrowserTest, NoVisiblePresetMeansNoStep) {
    openBrowser();
    browser.search = "zzz";
    view.key(KeyCommand::Down);
    EXPECT_EQ(plugin.presetName, "");
}

TEST_F(PresetBrowserTest, EscapeClosesTheBrowser) {
    openBrowser();
    view.key(KeyCommand::Cancel);
    EXPECT_FALSE(browser.open);
}

// ---- The search edit

TEST_F(PresetBrowserTest, TypingFiltersAtOnceAndEnterCommitsAndResetsTheScroll) {
    openBrowser(kTwoRowBounds);
    browser.search = "pump";
    browser.scrollColumn = 1;
    view.mouseDown(centreOf(widget->geometry().searchField()), false, false);
    ASSERT_TRUE(view.textEditRunning());
    EXPECT_EQ(view.edit.text, "pump");
    view.typeText("gat");
    EXPECT_EQ(rows().front(), "#Gates");
    EXPECT_EQ(browser.search, "pump");
    view.key(KeyCommand::Commit);
    EXPECT_EQ(browser.search, "gat");
    EXPECT_EQ(browser.scrollColumn, 0);
}

// Cancel goes to the running edit first and discards "duck", so the earlier search is in force
// again. The second Cancel finds no edit and closes the browser.
TEST_F(PresetBrowserTest, EscapeDuringTheSearchOnlyCancelsTheEdit) {
    openBrowser();
    browser.search = "gat";
    view.mouseDown(centreOf(widget->geometry().searchField()), false, false);
    view.typeText("duck");
    view.key(KeyCommand::Cancel);
    EXPECT_FALSE(view.textEditRunning());
    EXPECT_TRUE(browser.open);
    EXPECT_EQ(browser.search, "gat");
    view.key(KeyCommand::Cancel);
    EXPECT_FALSE(browser.open);
}

// Of the 20 letters typed, the first 16, a to p, are kept and the rest are dropped.
TEST_F(PresetBrowserTest, TheSearchEditKeepsSixteenBytes) {
    openBrowser();
    view.mouseDown(centreOf(widget->geometry().searchField()), false, false);
    view.typeText("abcdefghijklmnopqrst");
    EXPECT_EQ(view.edit.text, "abcdefghijklmnop");
}

// The first press commits the text but must not reach the row beneath. The point is taken with
// "du" typed, when the list is "#Pumps" and Duck; committing the same text leaves the rows in
// place, so the second press at that point loads Duck.
TEST_F(PresetBrowserTest, AClickOnARowDuringTheSearchOnlyEndsTheEdit) {
    openBrowser();
    view.mouseDown(centreOf(widget->geometry().searchField()), false, false);
    view.typeText("du");
    const Point duck = namePoint("Duck");
    view.mouseDown(duck, false, false);
    view.mouseUp();
    EXPECT_FALSE(view.textEditRunning());
    EXPECT_EQ(browser.search, "du");
    EXPECT_EQ(plugin.presetName, "");
    view.mouseDown(duck, false, false);
    EXPECT_EQ(plugin.presetName, "Duck");
}

// The arrows pass through the edit to the list without ending it, and step among the rows that the
// uncommitted text leaves, of which Chop is the first preset.
TEST_F(PresetBrowserTest, UpAndDownStepDuringTheSearchEdit) {
    openBrowser();
    view.mouseDown(centreOf(widget->geometry().searchField()), false, false);
    view.typeText("gat");
    view.key(KeyCommand::Down);
    EXPECT_TRUE(view.textEditRunning());
    EXPECT_EQ(plugin.presetName, "Chop");
}

// ---- Drawing

// A name longer than its column ends in an ellipsis inside its row instead of running into the next column.
TEST_F(PresetBrowserTest, ALongNameStaysInItsRow) {
    const std::string longName = "Sidechain pump for the long breakdown before the last chorus";
    writeUserPreset(longName, 1);
    openBrowser();
    const Rect r = rowRect(longName);
    // Counting guards against an empty result: if no text were found in the row, the width check
    // in the loop would never run and the test would pass without proving anything.
    int texts = 0;
    for (const ui::DrawCall& call : canvas.calls) {
        const float middle = (call.bounds[1] + call.bounds[3]) / 2.0f;
        // Text is recorded as triangles. A call belongs to this row if its vertical middle lies
        // within the row and its left edge starts there; its right edge is left out of the
        // selection, as that is what the test checks.
        if (call.kind != ui::DrawCall::Triangles || middle < r.y || middle > r.bottom() ||
            call.bounds[0] < r.x || call.bounds[0] >= r.right())
            continue;
        ++texts;
        EXPECT_LE(call.bounds[2], r.right());
    }
    EXPECT_EQ(texts, 1);
}

TEST_F(PresetBrowserTest, TheCurrentRowIsTintedWithTheAccent) {
    ASSERT_TRUE(plugin.loadPreset("Stutter"));
    openBrowser();
    const Rect r = rowRect("Stutter");
    // The bounds are compared as left, top, right and bottom, with a small tolerance because
    // column widths such as 211.2 are not exact as floats.
    const NVGcolor tint = ui::colours::rgb(0xd4, 0xbd, 0xff, 0.16f);
    const bool found = std::any_of(canvas.calls.begin(), canvas.calls.end(), [&](const ui::DrawCall& call) {
        return call.kind == ui::DrawCall::Fill && sameColour(call.colour, tint) &&
               std::abs(call.bounds[0] - r.x) < 1e-3f && std::abs(call.bounds[1] - r.y) < 1e-3f &&
               std::abs(call.bounds[2] - r.right()) < 1e-3f && std::abs(call.bounds[3] - r.bottom()) < 1e-3f;
    });
    EXPECT_TRUE(found);
}

TEST_F(PresetBrowserTest, AFavouritesStarIsFullAccent) {
    openBrowser();
    view.mouseDown(starPoint("Chop"), false, false);
    // The click leaves the pointer on the star, where hovering could affect its look, so the
    // pointer is moved away before the frame that is checked.
    view.pointerLeft();
    drawFrame();
    const Rect r = rowRect("Chop");
    const NVGcolor accent = ui::colours::rgb(0xd4, 0xbd, 0xff);
    const bool found = std::any_of(canvas.calls.begin(), canvas.calls.end(), [&](const ui::DrawCall& call) {
        // The star is recognised by its shape: ten corners, one of them the tip 5.5 above the
        // centre. The colour alone would not do, as other parts are filled with the accent too.
        const auto topPoint = [&](const NVGvertex& v) {
            return std::abs(v.x - (r.x + 12)) < 1e-3f && std::abs(v.y - (r.y + 12 - 5.5f)) < 1e-3f;
        };
        return call.kind == ui::DrawCall::Fill && sameColour(call.colour, accent) &&
               call.points.size() == 10 && std::any_of(call.points.begin(), call.points.end(), topPoint);
    });
    EXPECT_TRUE(found);
}

// True if some fill has this colour and covers exactly this rectangle, to within a thousandth on
// each side; a larger or smaller fill of the same colour doesn't count.
bool hasFill(const std::vector<ui::DrawCall>& calls, NVGcolor colour, Rect r) {
    return std::any_of(calls.begin(), calls.end(), [&](const ui::DrawCall& call) {
        return call.kind == ui::DrawCall::Fill && sameColour(call.colour, colour) &&
               std::abs(call.bounds[0] - r.x) < 1e-3f && std::abs(call.bounds[1] - r.y) < 1e-3f &&
               std::abs(call.bounds[2] - r.right()) < 1e-3f && std::abs(call.bounds[3] - r.bottom()) < 1e-3f;
    });
}

// Favourites is a filter on top of the category, not a category itself, so with none chosen All
// keeps its accent. The frame after the press is needed for the canvas to show the new state.
TEST_F(PresetBrowserTest, AllStaysSelectedTogetherWithFavourites) {
    openBrowser();
    view.mouseDown(chipPoint("Favourites"), false, false);
    drawFrame();
    const std::vector<ui::Chip>& chips = widget->chipLayout();
    const NVGcolor accent = ui::colours::rgb(0xd4, 0xbd, 0xff);
    EXPECT_TRUE(hasFill(canvas.calls, accent, ui::keyFaceRect(chips.front().rect))); // All: an active key
    EXPECT_FALSE(hasFill(canvas.calls, accent, ui::keyFaceRect(chips[1].rect)));     // Pumps
    EXPECT_TRUE(
        hasFill(canvas.calls, ui::colours::kKey, ui::keyFaceRect(chips.back().rect))); // a plain plate
}

TEST_F(PresetBrowserTest, ACaretFollowsTheSearchTextOnlyWhileEditing) {
    openBrowser();
    const Rect field = widget->geometry().searchField();
    const NVGcolor accent = ui::colours::rgb(0xd4, 0xbd, 0xff);
    // Finds the caret in the latest frame as an accent fill 1 wide, from 10 to 22 below the
    // field's top, and returns its left edge, or nothing if there is none.
    auto caretX = [&]() -> std::optional<float> {
        for (const ui::DrawCall& call : canvas.calls) {
            const bool caret = call.kind == ui::DrawCall::Fill && sameColour(call.colour, accent) &&
                               std::abs(call.bounds[2] - call.bounds[0] - 1) < 1e-3f &&
                               std::abs(call.bounds[1] - (field.y + 10)) < 1e-3f &&
                               std::abs(call.bounds[3] - (field.y + 22)) < 1e-3f;
            if (caret)
                return call.bounds[0];
        }
        return std::nullopt;
    };
    EXPECT_FALSE(caretX().has_value());
    view.mouseDown(centreOf(field), false, false);
    view.typeText("gat");
    drawFrame();
    // Measured with the font and size of the search text, so the expected place follows the real
    // width: 8 of padding, the text, then a gap of 1.
    const float width = ui::textWidth(canvas.context(), "gat", "mono", 12);
    ASSERT_TRUE(caretX().has_value());
    EXPECT_NEAR(*caretX(), field.x + 8 + width + 1, 1e-3f);
}

// Chop is not a favourite here, so the half-strength star comes from hovering alone. Its top edge
// must lie 5.5 above the pointer, which tells it from the stars of other rows.
TEST_F(PresetBrowserTest, TheStarUnderThePointerLightsAtHalfStrength) {
    openBrowser();
    const Point star = starPoint("Chop");
    view.mouseMove(star, false);
    drawFrame();
    const NVGcolor halfAccent = ui::colours::rgb(0xd4, 0xbd, 0xff, 0.5f);
    const bool lit = std::any_of(canvas.calls.begin(), canvas.calls.end(), [&](const ui::DrawCall& call) {
        return call.kind == ui::DrawCall::Fill && sameColour(call.colour, halfAccent) &&
               call.points.size() == 10 && std::abs(call.bounds[1] - (star.y - 5.5f)) < 1e-3f;
    });
    EXPECT_TRUE(lit);
    EXPECT_TRUE(widget->presetEntries()[3].favourite == false); // hovering marks nothing
}

} // namespace
} // namespace zel::test
