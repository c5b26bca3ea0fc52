/*
 * Checks the parts the preset browser is put together from, mostly as plain functions on values
 * with no window. Entries are filtered by text, category and favourites, then laid out as rows in
 * columns, while chips and geometry turn a browser rectangle into positions. Stepping picks the
 * next index in a list of names. The star tests are the ones that draw, and they inspect the
 * recorded draw calls. The expected positions are worked out from fixed margins and gaps, so a
 * changed spacing shows up in several tests at once.
 */
#include "presets/widgets/browser_chips.h"
#include "presets/widgets/browser_geometry.h"
#include "presets/widgets/browser_rows.h"
#include "presets/widgets/preset_star.h"
#include "presets/widgets/preset_stepping.h"
#include "presetui_fixture.h"

#include <numbers>

namespace zel::test {
namespace {

using ui::Rect;

// ---- Search folding

struct FoldCase {
    std::string text;
    std::string needle;
    bool found;
};

class FoldTest : public ::testing::TestWithParam<FoldCase> {};

// "[" and "{" differ by 0x20, just as a capital and its small letter do, so the "Z[" row catches
// folding that sets that bit without checking for a letter. In the last row the two-byte character
// matches byte for byte while the Y folds.
TEST_P(FoldTest, OnlyAsciiLettersFold) {
    EXPECT_EQ(ui::containsFolded(GetParam().text, GetParam().needle), GetParam().found);
}

INSTANTIATE_TEST_SUITE_P(Cases, FoldTest,
                         ::testing::Values(FoldCase{"Gate Slow", "gat", true},
                                           FoldCase{"GATES", "gAtE", true},
                                           FoldCase{"Soft Pump", "pumps", false}, FoldCase{"abc", "", true},
                                           FoldCase{"", "a", false}, FoldCase{"Z[", "z{", false},
                                           // U+00DC and U+00FC differ in their second byte: no folding.
                                           FoldCase{"\xC3\x9C", "\xC3\xBC", false},
                                           FoldCase{"x\xC3\x9Cy", "\xC3\x9CY", true}));

// ---- Rows

std::vector<PresetEntry> entriesFor(const std::vector<std::pair<std::string, std::string>>& list) {
    std::vector<PresetEntry> entries;
    for (const auto& [name, category] : list)
        entries.push_back(PresetEntry{name, category, false});
    return entries;
}

std::string rowText(const std::vector<ui::Row>& rows) {
    std::string text;
    // The entry is tested first; the label matters just for rows without one, where an empty label
    // means a spacer.
    for (const ui::Row& row : rows)
        text += row.entry != nullptr ? row.entry->name : row.label.empty() ? "-" : "#" + row.label;
    return text;
}

struct RowsCase {
    int32_t rowsPerColumn;
    std::string expected; // each preset one letter, "#X" a heading, "-" a spacer
};

class RowsTest : public ::testing::TestWithParam<RowsCase> {};

TEST_P(RowsTest, AHeadingNeverEndsAColumn) {
    // "f" returns to category A after B, so it gets a second "#A" heading: rows follow the order
    // of the list and are not regrouped by category.
    const auto entries = entriesFor({{"a", "A"}, {"b", "A"}, {"c", "A"}, {"d", "B"}, {"e", "B"}, {"f", "A"}});
    const auto visible = ui::visiblePresets(entries, {});
    EXPECT_EQ(rowText(ui::buildRows(visible, true, GetParam().rowsPerColumn)), GetParam().expected);
}

// A spacer goes in where a heading would land on the last row of a column. With 4 rows, #A a b c
// fill the first column and #B d e leave one place in the second, so "-" takes it and #A starts
// the third. With 3 rows that heading falls in the middle of a column and needs no spacer. With 1
// row each place is the last, so a spacer could never help.
INSTANTIATE_TEST_SUITE_P(Columns, RowsTest,
                         ::testing::Values(RowsCase{1, "#Aabc#Bde#Af"}, // one row per column: no spacers
                                           RowsCase{2, "#Aabc#Bde-#Af"}, RowsCase{3, "#Aabc#Bde#Af"},
                                           RowsCase{4, "#Aabc#Bde-#Af"}, RowsCase{5, "#Aabc-#Bde#Af"},
                                           RowsCase{19, "#Aabc#Bde#Af"}));

TEST(BrowserRows, WithACategoryChosenThereAreNoHeadings) {
    const auto entries = entriesFor({{"a", "A"}, {"d", "B"}});
    const auto visible = ui::visiblePresets(entries, {});
    EXPECT_EQ(rowText(ui::buildRows(visible, false, 5)), "ad");
}

TEST(BrowserRows, TheFilterNeedsAllThreeConditions) {
    // Duck is there to be found by its category: "pump" is not in its name but is in "Pumps". The
    // filter values are the search text, the category and whether to show favourites alone.
    std::vector<PresetEntry> entries =
        entriesFor({{"Duck", "Pumps"}, {"Chop", "Gates"}, {"Pump It", "User"}});
    entries[1].favourite = true;
    entries[2].favourite = true;
    const auto names = [&](const ui::PresetFilter& filter) {
        return rowText(ui::buildRows(ui::visiblePresets(entries, filter), false, 5));
    };
    EXPECT_EQ(names({"pump", "", false}), "DuckPump It");
    EXPECT_EQ(names({"pump", "User", false}), "Pump It");
    EXPECT_EQ(names({"pump", "", true}), "Pump It");
    EXPECT_EQ(names({"", "", true}), "ChopPump It");
    EXPECT_EQ(names({"", "pumps", false}), ""); // the category is matched exactly
}

// The second "Pumps" adds nothing, and the order is not alphabetical.
TEST(BrowserRows, CategoriesInTheOrderTheyFirstAppear) {
    const auto entries = entriesFor({{"a", "Pumps"}, {"b", "Gates"}, {"c", "Pumps"}, {"d", "User"}});
    EXPECT_EQ(ui::categoriesOf(entries), (std::vector<std::string>{"Pumps", "Gates", "User"}));
}

TEST(BrowserRows, TheCountNamesOneOrMorePresets) {
    EXPECT_EQ(ui::presetCountText(0), "0 presets");
    EXPECT_EQ(ui::presetCountText(1), "1 preset");
    EXPECT_EQ(ui::presetCountText(21), "21 presets");
}

// ---- Chips

TEST(BrowserChips, AllThenTheCategoriesThenFavourites) {
    const std::vector<std::string> categories{"Pumps", "Gates"};
    const std::vector<ui::Chip> chips = ui::makeChips(categories);
    ASSERT_EQ(chips.size(), 4u);
    EXPECT_EQ(ui::chipLabel(chips[0]), "All");
    EXPECT_EQ(chips[0].key, "");
    EXPECT_EQ(ui::chipLabel(chips[2]), "Gates");
    EXPECT_EQ(chips[2].key, "Gates");
    EXPECT_TRUE(chips[3].favourites);
    EXPECT_EQ(ui::chipLabel(chips[3]), "Favourites");
    // The width is that of the label plus 24, and the favourites chip takes 17 more: 40 + 24 + 17
    // = 81.
    EXPECT_FLOAT_EQ(ui::chipWidth(chips[1], 40), 64);
    EXPECT_FLOAT_EQ(ui::chipWidth(chips[3], 40), 81);
}

TEST(BrowserChips, AChipThatWouldEndPastTheAreaStartsANewLine) {
    const Rect browser{0, 0, 200, 100}; // chips from x 16 to 184
    std::vector<ui::Chip> chips(4);
    const std::vector<float> widths{60, 60, 60, 200};
    // Chips are 8 apart, so the second starts at 16 + 60 + 8 = 84 and the third would start at
    // 152. Lines are 32 apart, from 56 to 88 to 120. The last chip is wider than the area, yet it
    // is placed once and not pushed down for ever. A chip is 24 high, which puts the bottom at
    // 144.
    ui::placeChips(chips, widths, browser);
    EXPECT_FLOAT_EQ(chips[0].rect.x, 16);
    EXPECT_FLOAT_EQ(chips[1].rect.x, 84);
    EXPECT_FLOAT_EQ(chips[1].rect.y, 56);
    EXPECT_FLOAT_EQ(chips[2].rect.x, 16); // 152 + 60 would end past 184
    EXPECT_FLOAT_EQ(chips[2].rect.y, 88);
    EXPECT_FLOAT_EQ(chips[3].rect.x, 16); // too wide for any line: alone on one
    EXPECT_FLOAT_EQ(chips[3].rect.y, 120);
    EXPECT_FLOAT_EQ(ui::chipsBottom(chips, browser), 144);
}

// The limit itself still counts as inside; a comparison that also rejected equality would move
// this chip down a line.
TEST(BrowserChips, AChipEndingExactlyAtTheEdgeStaysOnItsLine) {
    std::vector<ui::Chip> chips(2);
    const std::vector<float> widths{60, 100}; // 84 + 100 = 184
    ui::placeChips(chips, widths, Rect{0, 0, 200, 100});
    EXPECT_FLOAT_EQ(chips[1].rect.y, 56);
}

// With no chips the first line is still reserved: 20 + 56 + 24 = 100.
TEST(BrowserChips, TheChipsBottomIsAtLeastOneLine) {
    EXPECT_FLOAT_EQ(ui::chipsBottom({}, Rect{10, 20, 500, 400}), 100);
}

// ---- Geometry

TEST(BrowserGeometry, HeaderPartsAndListArea) {
    // 128 is the bottom of the chips, here one line of them: 48 + 56 + 24. The separator lies 8
    // below that and the list another 8 below. The list ends 16 above the browser's lower edge, at
    // 624 - 16 = 608.
    const ui::BrowserGeometry g(Rect{16, 48, 1088, 576}, 128);
    const Rect search = g.searchField();
    EXPECT_FLOAT_EQ(search.x, 32);
    EXPECT_FLOAT_EQ(search.y, 64);
    EXPECT_FLOAT_EQ(search.w, 320);
    EXPECT_FLOAT_EQ(search.h, 32);
    EXPECT_FLOAT_EQ(g.countX(), 32 + 320 + 16);
    EXPECT_FLOAT_EQ(g.headerMiddle(), 80);
    EXPECT_FLOAT_EQ(g.closeKey().x, 16 + 1088 - 80);
    EXPECT_FLOAT_EQ(g.closeKey().w, 64);
    EXPECT_FLOAT_EQ(g.separator().y, 136);
    EXPECT_FLOAT_EQ(g.separator().w, 1056);
    EXPECT_FLOAT_EQ(g.listArea().y, 144);
    EXPECT_FLOAT_EQ(g.listArea().bottom(), 608);
}

TEST(BrowserGeometry, ANarrowBrowserHasAHalfWidthSearchAndOneColumn) {
    // Margins of 16 on both sides leave 268, and half of that is 134, below the 320 the search
    // field has in a wide browser.
    const ui::BrowserGeometry g(Rect{0, 0, 300, 200}, 80);
    EXPECT_FLOAT_EQ(g.searchField().w, 134);
    EXPECT_EQ(g.columns(), 1);
    EXPECT_FLOAT_EQ(g.columnWidth(), 268);
}

TEST(BrowserGeometry, ATinyBrowserStillHasOneRowInOneColumn) {
    // The list would start at 96 and end at 74, so its height is negative and its width just 8.
    // Both counts are held at 1, which keeps later divisions by them possible. Three rows then
    // need three columns, and the last scroll position is 3 - 1 = 2.
    const ui::BrowserGeometry g(Rect{0, 0, 40, 90}, 80);
    EXPECT_EQ(g.columns(), 1);
    EXPECT_EQ(g.rowsPerColumn(), 1);
    EXPECT_EQ(g.lastScrollColumn(3), 2);
}

TEST(BrowserGeometry, TheLastScrollColumnShowsTheLastColumn) {
    const ui::BrowserGeometry g(Rect{16, 48, 1088, 360}, 128); // 5 columns of 10 rows
    // The scroll results below rest on this count, so the test stops here if it differs. 50 rows
    // fill the 5 columns in view; the 51st needs a sixth and allows one step, and 70 rows need
    // seven and allow two.
    ASSERT_EQ(g.rowsPerColumn(), 10);
    EXPECT_EQ(g.lastScrollColumn(0), 0);
    EXPECT_EQ(g.lastScrollColumn(50), 0);
    EXPECT_EQ(g.lastScrollColumn(51), 1);
    EXPECT_EQ(g.lastScrollColumn(70), 2);
}

// ---- Stepping

struct StepCase {
    std::vector<std::string> names;
    std::string current;
    int d;
    std::optional<std::size_t> wrapped;
    std::optional<std::size_t> clamped;
};

class StepTest : public ::testing::TestWithParam<StepCase> {};

// Both steps treat a name that is not in the list like an empty one: forwards gives the first
// index, backwards the last. An empty list gives no index.
TEST_P(StepTest, WrappedForTheBarAndClampedForTheBrowser) {
    const StepCase& c = GetParam();
    EXPECT_EQ(ui::wrappedStep(c.names, c.current, c.d), c.wrapped);
    EXPECT_EQ(ui::clampedStep(c.names, c.current, c.d), c.clamped);
}

const std::vector<std::string> kAbc{"a", "b", "c"};
// The bar finds the first equal name, the browser the last.
const std::vector<std::string> kRepeated{"a", "b", "a", "c"};

// With the repeated list and "a", the bar starts from index 0 and goes to 1, or wraps round to 3.
// The browser starts from index 2 and goes to 3 or 1.
INSTANTIATE_TEST_SUITE_P(
    Cases, StepTest,
    ::testing::Values(StepCase{{}, "a", 1, std::nullopt, std::nullopt}, StepCase{kAbc, "", 1, 0u, 0u},
                      StepCase{kAbc, "", -1, 2u, 2u}, StepCase{kAbc, "x", 1, 0u, 0u},
                      StepCase{kAbc, "a", -1, 2u, 0u}, StepCase{kAbc, "c", 1, 0u, 2u},
                      StepCase{kAbc, "b", 1, 2u, 2u}, StepCase{kAbc, "b", -1, 0u, 0u},
                      StepCase{kRepeated, "a", 1, 1u, 3u}, StepCase{kRepeated, "a", -1, 3u, 1u},
                      StepCase{{"only"}, "only", 1, 0u, 0u}, StepCase{{"only"}, "only", -1, 0u, 0u}));

// ---- The star

class StarTest : public ::testing::Test {
protected:
    // A fatal failure in SetUp keeps the test body from running, so nothing is drawn on a canvas
    // that is not ready.
    void SetUp() override { ASSERT_TRUE(canvas.ready()); }
    void drawStar(bool on, NVGcolor colour) {
        canvas.beginFrame(100, 100);
        ui::drawStar(canvas.context(), 50, 40, colour, on);
        canvas.endFrame();
    }
    ui::RecordingCanvas canvas;
};

// Looks for the point anywhere in the path, so the tests do not depend on which corner the drawing
// starts from. The tolerance takes up float rounding.
bool hasPoint(const ui::DrawCall& call, float x, float y) {
    return std::any_of(call.points.begin(), call.points.end(), [&](const NVGvertex& v) {
        return std::abs(v.x - x) < 1e-3f && std::abs(v.y - y) < 1e-3f;
    });
}

TEST_F(StarTest, AnOffStarIsTenPointsInGrey) {
    // Red is passed in to show that an off star ignores the colour it is given. The inner radius
    // checked below, 2.475, is 0.45 of the outer 5.5.
    drawStar(false, ui::colours::rgb(255, 0, 0));
    ASSERT_EQ(canvas.calls.size(), 1u);
    const ui::DrawCall& star = canvas.calls[0];
    EXPECT_TRUE(sameColour(star.colour, ui::colours::kGrip));
    ASSERT_EQ(star.points.size(), 10u);
    EXPECT_TRUE(hasPoint(star, 50, 40 - 5.5f)); // the top point
    // The first inner point, a fifth of a turn on from the top.
    const double angle = std::numbers::pi / 5 - std::numbers::pi / 2;
    EXPECT_TRUE(hasPoint(star, 50 + static_cast<float>(2.475 * std::cos(angle)),
                         40 + static_cast<float>(2.475 * std::sin(angle))));
    // The lower right outer point, at 54 degrees below the horizontal.
    const double lower = 2 * std::numbers::pi / 5 * 2 - std::numbers::pi / 2;
    EXPECT_TRUE(hasPoint(star, 50 + static_cast<float>(5.5 * std::cos(lower)),
                         40 + static_cast<float>(5.5 * std::sin(lower))));
    EXPECT_NEAR(star.bounds[1], 40 - 5.5f, 1e-3f);
}

TEST_F(StarTest, AnOnStarGlowsAndIsFilledInItsColour) {
    const NVGcolor colour = ui::colours::rgb(200, 100, 50, 0.5f);
    drawStar(true, colour);
    // The glow has to be the first call so that the star lies on top of it. It reaches 6 beyond
    // the star's radius of 5.5 and has 0.45 of its opacity, here 0.225.
    ASSERT_EQ(canvas.calls.size(), 2u);
    const ui::DrawCall& glow = canvas.calls[0];
    EXPECT_TRUE(sameColour(glow.colour, ui::colours::rgb(200, 100, 50, 0.5f * 0.45f)));
    EXPECT_NEAR(glow.bounds[0], 50 - 11.5f, 1e-3f);
    EXPECT_NEAR(glow.bounds[2], 50 + 11.5f, 1e-3f);
    EXPECT_TRUE(sameColour(canvas.calls[1].colour, colour));
    EXPECT_EQ(canvas.calls[1].points.size(), 10u);
}

} // namespace
} // namespace zel::test
