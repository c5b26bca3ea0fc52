/*
 * Drives the preset bar by clicks and typed text, then looks at the plugin's state, the files in
 * the user folder and the recorded draw calls. A press is aimed at the centre of the rectangle the
 * bar reports for that part, so layout and behaviour are tested together. Arrow steps go through
 * the built-in presets and then the user's files, starting from the plugin's current preset name.
 * Save opens a text edit in the view, and a file is written when that edit is committed, either by
 * key or by a press elsewhere on the bar.
 */
#include "presets/widgets/preset_bar.h"
#include "presetui_fixture.h"

#include <algorithm>
#include <optional>

namespace zel::test {
namespace {

using ui::PresetBar;
using ui::Rect;
using Part = PresetBar::Part;

constexpr float kEditorWidth = 1120;
constexpr NVGcolor kInk = ui::colours::rgb(0xd4, 0xbd, 0xff);

class PresetBarTest : public PresetUiTest {
protected:
    void SetUp() override {
        // The base set-up has to come first, because the bar is built on the plugin and view it
        // prepares. The bar works on browser.open itself, which is how the tests see it toggle.
        // Its right edge is at 232 + 760 = 992.
        PresetUiTest::SetUp();
        bar = view.add<PresetBar>(plugin, view, browser.open, Rect{232, 8, kEditorWidth - 360, 32});
    }

    // Asks for the rectangle at the time of the press, so it stays right when withDice changes the
    // layout.
    void press(Part part) { click(centreOf(bar->partRect(part))); }

    // The colours of the text drawn inside r (text reaches the renderer as triangles).
    std::vector<NVGcolor> textColoursIn(Rect r) const {
        std::vector<NVGcolor> found;
        // A call counts as inside r when the centre of its bounds is, so a glyph that slightly
        // crosses an edge is still found. Plain fills such as the triangle are recorded as another
        // kind and left out.
        for (const ui::DrawCall& call : canvas.calls) {
            const float cx = (call.bounds[0] + call.bounds[2]) / 2.0f;
            const float cy = (call.bounds[1] + call.bounds[3]) / 2.0f;
            if (call.kind == ui::DrawCall::Triangles && r.contains({cx, cy}))
                found.push_back(call.colour);
        }
        return found;
    }

    PresetBar* bar = nullptr;
};

void expectRect(Rect actual, Rect expected) {
    EXPECT_FLOAT_EQ(actual.x, expected.x);
    EXPECT_FLOAT_EQ(actual.y, expected.y);
    EXPECT_FLOAT_EQ(actual.w, expected.w);
    EXPECT_FLOAT_EQ(actual.h, expected.h);
}

// The keys are placed from the right edge, 992, with gaps of 8: Mutate starts at 992 - 64 = 928
// and Dice at 928 - 8 - 52 = 868. The name field gets what is left between the arrows, from 260 +
// 8 to 544 - 8, which is 268 wide.
TEST_F(PresetBarTest, KeysAreLaidOutFromTheRightAtTheMinimumWidth) {
    expectRect(bar->partRect(Part::Mutate), {928, 8, 64, 32});
    expectRect(bar->partRect(Part::Dice), {868, 8, 52, 32});
    expectRect(bar->partRect(Part::Copy), {808, 8, 52, 32});
    expectRect(bar->partRect(Part::AB), {760, 8, 40, 32});
    expectRect(bar->partRect(Part::Redo), {700, 8, 52, 32});
    expectRect(bar->partRect(Part::Undo), {640, 8, 52, 32});
    expectRect(bar->partRect(Part::Save), {580, 8, 52, 32});
    expectRect(bar->partRect(Part::Next), {544, 8, 28, 32});
    expectRect(bar->partRect(Part::Previous), {232, 8, 28, 32});
    expectRect(bar->nameField(), {268, 8, 268, 32});
}

// The two missing keys and their gaps free 64 + 8 + 52 + 8 = 132, and the name field takes all of
// it. The missing keys report a width of zero. The bar is not rebuilt after withDice changes, so
// it has to read the flag when asked for a rectangle.
TEST_F(PresetBarTest, WithoutDiceFiveKeysEndAtTheRightAndTheNameGrows) {
    plugin.withDice = false;
    EXPECT_FLOAT_EQ(bar->partRect(Part::Copy).right(), 992);
    EXPECT_FLOAT_EQ(bar->partRect(Part::Dice).w, 0);
    EXPECT_FLOAT_EQ(bar->partRect(Part::Mutate).w, 0);
    EXPECT_FLOAT_EQ(bar->nameField().w, 268 + 132);
    EXPECT_FLOAT_EQ(bar->partRect(Part::Next).right() + 8, bar->partRect(Part::Save).x);
}

struct StepCase {
    std::string start;
    bool userPresets;
    Part arrow;
    std::string expected;
};

// PresetBarTest takes no parameters, so they are mixed in here through WithParamInterface instead
// of TestWithParam, which would bring in a second test base.
class PresetBarStepTest : public PresetBarTest, public ::testing::WithParamInterface<StepCase> {};

TEST_P(PresetBarStepTest, ArrowsStepThroughBuiltInThenUserPresetsAndWrap) {
    const StepCase& c = GetParam();
    if (c.userPresets) {
        // Listed in byte order after the built-in names: "Zed" before "mine".
        writeUserPreset("mine", 91);
        writeUserPreset("Zed", 92);
    }
    plugin.presetName = c.start;
    press(c.arrow);
    EXPECT_EQ(plugin.presetName, c.expected);
}

// Soft Pump is the first built-in preset and Gate Fast the last, so these two are where a step
// wraps or crosses over to the user's files. A name that is not listed steps like an empty one:
// forwards to the first preset, backwards to the last.
INSTANTIATE_TEST_SUITE_P(Steps, PresetBarStepTest,
                         ::testing::Values(StepCase{"", false, Part::Next, "Soft Pump"},
                                           StepCase{"", false, Part::Previous, "Gate Fast"},
                                           StepCase{"", true, Part::Previous, "mine"},
                                           StepCase{"Duck", false, Part::Next, "Chop"},
                                           StepCase{"Duck", false, Part::Previous, "Hard Pump"},
                                           StepCase{"Gate Fast", false, Part::Next, "Soft Pump"},
                                           StepCase{"Soft Pump", false, Part::Previous, "Gate Fast"},
                                           StepCase{"Soft Pump", true, Part::Previous, "mine"},
                                           StepCase{"Gate Fast", true, Part::Next, "Zed"},
                                           StepCase{"mine", true, Part::Next, "Soft Pump"},
                                           StepCase{"Not Listed", false, Part::Next, "Soft Pump"},
                                           StepCase{"Not Listed", true, Part::Previous, "mine"}));

TEST_F(PresetBarTest, AStepLoadsTheTargetsSetting) {
    press(Part::Next);
    EXPECT_DOUBLE_EQ(plugin.paramValue(kLevel), 10);
    press(Part::Next);
    EXPECT_DOUBLE_EQ(plugin.paramValue(kLevel), 20);
}

// Gate Fast is the last built-in preset, so the next step lands on the broken file. The failed
// load leaves the name alone, and since a step starts from that name, the second press tries the
// same file again.
TEST_F(PresetBarTest, AStepOntoAnUnreadableFileChangesNothing) {
    std::filesystem::create_directories(userFolder());
    writeFile(userFolder() / "Broken.txt", "not a state");
    ASSERT_TRUE(plugin.loadPreset("Gate Fast"));
    press(Part::Next);
    EXPECT_EQ(plugin.presetName, "Gate Fast");
    EXPECT_DOUBLE_EQ(plugin.paramValue(kLevel), 70);
    press(Part::Next);
    EXPECT_EQ(plugin.presetName, "Gate Fast");
}

TEST_F(PresetBarTest, SaveStartsAnEditWithTheWholeNameSelected) {
    ASSERT_TRUE(plugin.loadPreset("Duck"));
    press(Part::Save);
    ASSERT_TRUE(view.textEditRunning());
    EXPECT_EQ(view.edit.text, "Duck");
    EXPECT_TRUE(view.edit.selectAll);
    // The selection covers the whole name, so typing replaces "Duck" and does not add to it.
    view.typeText("Room");
    EXPECT_EQ(view.edit.text, "Room");
}

TEST_F(PresetBarTest, TheNameEditKeepsSixteenBytesAndStoresACommaAsAFullStop) {
    press(Part::Save);
    // The first fourteen letters, the comma and the "p" make 16 bytes; the rest is dropped. The
    // comma is already a full stop in the edit text, and as it is not at the end of the name,
    // saving keeps it.
    view.typeText("Abcdefghijklmn,pqrst");
    EXPECT_EQ(view.edit.text, "Abcdefghijklmn.p");
    view.key(ui::KeyCommand::Commit);
    EXPECT_FALSE(view.textEditRunning());
    EXPECT_EQ(plugin.presetName, "Abcdefghijklmn.p");
    // rfind with position 0 can match at the start alone, so this checks how the file begins.
    EXPECT_EQ(readFile(userFolder() / "Abcdefghijklmn.p.txt").rfind("zel-state 1\n", 0), 0u);
}

TEST_F(PresetBarTest, UndoPressedDuringTheNameEditOnlyCommitsIt) {
    ASSERT_TRUE(plugin.loadPreset("Chop")); // one undo step: 50 -> 40
    press(Part::Save);
    view.typeText("Mine");
    // The press ends the edit and goes no further. The level staying at 40 shows that it did not
    // also undo.
    press(Part::Undo);
    EXPECT_FALSE(view.textEditRunning());
    EXPECT_TRUE(std::filesystem::exists(userFolder() / "Mine.txt"));
    EXPECT_EQ(plugin.presetName, "Mine");
    EXPECT_DOUBLE_EQ(plugin.paramValue(kLevel), 40);

    // One undo leads straight back to 50, so saving the preset added no undo step of its own.
    press(Part::Undo);
    EXPECT_DOUBLE_EQ(plugin.paramValue(kLevel), 50);
}

TEST_F(PresetBarTest, EscapeDuringTheNameEditWritesNothing) {
    ASSERT_TRUE(plugin.loadPreset("Duck"));
    press(Part::Save);
    view.typeText("Other");
    view.key(ui::KeyCommand::Cancel);
    EXPECT_FALSE(view.textEditRunning());
    EXPECT_FALSE(std::filesystem::exists(userFolder() / "Other.txt"));
    EXPECT_EQ(plugin.presetName, "Duck");
}

TEST_F(PresetBarTest, ANameThatSanitisesToNothingKeepsTheCurrentName) {
    ASSERT_TRUE(plugin.loadPreset("Duck"));
    press(Part::Save);
    // Full stops at the end are trimmed, which leaves an empty name. Committing it must neither
    // write a file nor clear the name of the current preset.
    view.typeText("...");
    view.key(ui::KeyCommand::Commit);
    EXPECT_EQ(plugin.presetName, "Duck");
    EXPECT_TRUE(plugin.presets.list().empty());
}

TEST_F(PresetBarTest, SavingUnderABuiltInNameKeepsBothReachable) {
    ASSERT_TRUE(plugin.loadPreset("Duck"));
    plugin.setParamValue(kLevel, 33);
    press(Part::Save);
    EXPECT_EQ(view.edit.text, "Duck");
    view.key(ui::KeyCommand::Commit);

    // The plain name belongs to the built-in preset, so the saved one is called "User/Duck" while
    // its file is simply Duck.txt. It is listed after the built-in presets, which is why Previous
    // leads to Gate Fast and not to Hard Pump.
    EXPECT_EQ(plugin.presetName, "User/Duck");
    EXPECT_EQ(readFile(userFolder() / "Duck.txt").rfind("zel-state 1\nlevel=33\n", 0), 0u);
    press(Part::Previous);
    EXPECT_EQ(plugin.presetName, "Gate Fast");
    press(Part::Next);
    EXPECT_EQ(plugin.presetName, "User/Duck");
    EXPECT_DOUBLE_EQ(plugin.paramValue(kLevel), 33);
    ASSERT_TRUE(plugin.loadPreset("Duck"));
    EXPECT_DOUBLE_EQ(plugin.paramValue(kLevel), 30) << "the built-in preset is still there";

    // Saved again from the user's copy, it replaces that copy.
    ASSERT_TRUE(plugin.loadPreset("User/Duck"));
    plugin.setParamValue(kLevel, 44);
    press(Part::Save);
    view.key(ui::KeyCommand::Commit);
    EXPECT_EQ(plugin.presetName, "User/Duck");
    EXPECT_EQ(readFile(userFolder() / "Duck.txt").rfind("zel-state 1\nlevel=44\n", 0), 0u);
}

// The colours of the text in the name field, left of the triangle.
TEST_F(PresetBarTest, AFailedSaveOrLoadIsToldInTheNameFieldUntilTheNextPress) {
    const Rect field = bar->nameField();
    const Rect text{field.x, field.y, field.w - 20, field.h};
    // Draws a new frame first, because the colours come from the recorded calls. The check for an
    // empty list matters: all_of is true for no elements, so a field without text would otherwise
    // pass as a warning.
    const auto warns = [&] {
        drawFrame();
        const std::vector<NVGcolor> colours = textColoursIn(text);
        return !colours.empty() && std::ranges::all_of(colours, [](const NVGcolor& c) {
            return sameColour(c, ui::colours::kWarning);
        });
    };
    ASSERT_TRUE(plugin.loadPreset("Duck"));
    // With a file at the folder's path the save cannot go through. The file's contents are
    // compared afterwards, as a save must not clear it out of the way.
    std::filesystem::remove_all(userFolder());
    writeFile(userFolder(), "a file where the folder should be");

    press(Part::Save);
    view.typeText("Mine");
    view.key(ui::KeyCommand::Commit);
    EXPECT_EQ(plugin.presetName, "Duck");
    EXPECT_EQ(plugin.presetProblem, "Not saved: the preset folder is not a folder");
    EXPECT_TRUE(warns());
    EXPECT_EQ(readFile(userFolder()), "a file where the folder should be");

    // Nothing has been undone in this test, so Redo has nothing to do and the press serves just to
    // dismiss the message.
    press(Part::Redo); // any press on the bar moves on
    EXPECT_FALSE(warns());

    // The file has to be removed before a folder can be created at the same path.
    std::filesystem::remove(userFolder());
    std::filesystem::create_directories(userFolder());
    writeFile(userFolder() / "Broken.txt", "not a state");
    ASSERT_TRUE(plugin.loadPreset("Gate Fast"));
    press(Part::Next);
    EXPECT_EQ(plugin.presetProblem, "Not loaded: it is not a preset file");
    EXPECT_TRUE(warns());
    // The failed load left the name at Gate Fast, so Previous goes to Gate Slow. That load
    // succeeds and takes the warning away.
    press(Part::Previous);
    EXPECT_EQ(plugin.presetName, "Gate Slow");
    EXPECT_FALSE(warns());
}

TEST_F(PresetBarTest, TheNameFieldTogglesTheBrowserButNotDuringAnEdit) {
    const ui::Point name = centreOf(bar->nameField());
    click(name);
    EXPECT_TRUE(browser.open);
    click(name);
    EXPECT_FALSE(browser.open);

    // While the name is being edited, the field belongs to the text edit: a click there neither
    // ends the edit nor toggles the browser. The Save key beside it is not part of the text.
    press(Part::Save);
    EXPECT_TRUE(bar->editsTextAt(name));
    EXPECT_FALSE(bar->editsTextAt(centreOf(bar->partRect(Part::Save))));
    click(name);
    EXPECT_TRUE(view.textEditRunning());
    EXPECT_FALSE(browser.open);
}

TEST_F(PresetBarTest, TheNameFieldEditsTextOnlyDuringANameEdit) {
    EXPECT_FALSE(bar->editsTextAt(centreOf(bar->nameField())));
}

TEST_F(PresetBarTest, TheTrianglePointsDownWhileClosedAndUpWhileOpen) {
    const Rect field = bar->nameField();
    // The triangle's centre line is 12 in from the field's right edge, and its base reaches 4 to
    // either side.
    const float r = field.x + field.w - 12;
    const float middle = field.y + field.h / 2;
    // Finds the triangle by its three points and its left and right bounds, then returns the
    // height of the point on the centre line, which is the tip. The result is empty when no such
    // triangle was drawn, so callers check it before using the value.
    auto apexY = [&]() -> std::optional<float> {
        for (const ui::DrawCall& call : canvas.calls) {
            const bool triangle = call.kind == ui::DrawCall::Fill && call.points.size() == 3 &&
                                  std::abs(call.bounds[0] - (r - 4)) < 1e-3f &&
                                  std::abs(call.bounds[2] - (r + 4)) < 1e-3f;
            if (!triangle)
                continue;
            for (const NVGvertex& v : call.points) {
                if (std::abs(v.x - r) < 1e-3f)
                    return v.y;
            }
        }
        return std::nullopt;
    };
    drawFrame();
    ASSERT_TRUE(apexY().has_value());
    // y grows downwards, so a tip below the middle points down and one above it points up.
    EXPECT_NEAR(*apexY(), middle + 2, 1e-3f);
    browser.open = true;
    drawFrame();
    ASSERT_TRUE(apexY().has_value());
    EXPECT_NEAR(*apexY(), middle - 2, 1e-3f);
}

TEST_F(PresetBarTest, WithoutAPresetTheNameFieldShowsDimTextAndWithOneInk) {
    const Rect field = bar->nameField();
    const Rect text{field.x, field.y, field.w - 20, field.h}; // left of the triangle
    drawFrame();
    const std::vector<NVGcolor> placeholder = textColoursIn(text);
    // Without this check the loop below would pass even if no text were drawn at all. The same
    // goes for the named case.
    ASSERT_FALSE(placeholder.empty());
    for (const NVGcolor& c : placeholder)
        EXPECT_TRUE(sameColour(c, ui::colours::kTextDim));

    ASSERT_TRUE(plugin.loadPreset("Duck"));
    drawFrame();
    const std::vector<NVGcolor> named = textColoursIn(text);
    ASSERT_FALSE(named.empty());
    for (const NVGcolor& c : named)
        EXPECT_TRUE(sameColour(c, kInk));
}

TEST_F(PresetBarTest, TheCopyLabelFollowsTheSettingThatPlays) {
    EXPECT_EQ(bar->copyLabel(), "A>B");
    press(Part::AB);
    EXPECT_TRUE(plugin.abFlag);
    EXPECT_EQ(bar->copyLabel(), "B>A");
    press(Part::AB);
    EXPECT_EQ(bar->copyLabel(), "A>B");
}

TEST_F(PresetBarTest, TheLetterOfTheSettingThatPlaysIsInk) {
    const Rect key = bar->partRect(Part::AB);
    // The key is split down the middle, the left half holding the letter of the first setting and
    // the right half that of the second, so their colours can be read apart.
    const Rect left{key.x, key.y, key.w / 2, key.h};
    const Rect right{key.x + key.w / 2, key.y, key.w / 2, key.h};
    // An empty list gives false, so a letter that was not drawn cannot pass as having the right
    // colour.
    auto allColoured = [](const std::vector<NVGcolor>& colours, NVGcolor expected) {
        if (colours.empty())
            return false;
        for (const NVGcolor& c : colours) {
            if (!sameColour(c, expected))
                return false;
        }
        return true;
    };
    drawFrame();
    EXPECT_TRUE(allColoured(textColoursIn(left), kInk));
    EXPECT_TRUE(allColoured(textColoursIn(right), ui::colours::kTextDim));
    press(Part::AB);
    drawFrame();
    EXPECT_TRUE(allColoured(textColoursIn(left), ui::colours::kTextDim));
    EXPECT_TRUE(allColoured(textColoursIn(right), kInk));
}

TEST_F(PresetBarTest, TheSettingKeysCallThePlugin) {
    ASSERT_TRUE(plugin.loadPreset("Duck"));
    press(Part::Dice);
    EXPECT_DOUBLE_EQ(plugin.paramValue(kLevel), kDiceLevel);
    // A diced setting is no longer the loaded preset, so the name is cleared.
    EXPECT_EQ(plugin.presetName, "");
    press(Part::Mutate);
    EXPECT_DOUBLE_EQ(plugin.paramValue(kLevel), kMutateLevel);
    press(Part::Undo);
    EXPECT_DOUBLE_EQ(plugin.paramValue(kLevel), kDiceLevel);
    press(Part::Redo);
    EXPECT_DOUBLE_EQ(plugin.paramValue(kLevel), kMutateLevel);

    press(Part::Copy); // B := A (mutated)
    // After Copy both settings are equal, and switching would show no difference. Changing A again
    // lets the two checks below tell them apart: B still has the mutated level, A the diced one.
    press(Part::Dice); // A changes again
    press(Part::AB);
    EXPECT_DOUBLE_EQ(plugin.paramValue(kLevel), kMutateLevel);
    press(Part::AB);
    EXPECT_DOUBLE_EQ(plugin.paramValue(kLevel), kDiceLevel);
}

TEST_F(PresetBarTest, APressInAGapDoesNothing) {
    const Rect undo = bar->partRect(Part::Undo);
    ASSERT_TRUE(plugin.loadPreset("Duck"));
    // Save ends at 632 and Undo starts at 640, so x 636 is the middle of the gap. A press that hit
    // Undo would change the level from 30, and one that hit Save would start an edit.
    click({undo.x - 4, undo.y + 16});
    EXPECT_DOUBLE_EQ(plugin.paramValue(kLevel), 30);
    EXPECT_FALSE(view.textEditRunning());
    EXPECT_FALSE(browser.open);
}

TEST_F(PresetBarTest, HelpMentionsDiceOnlyWhenOffered) {
    const std::string common =
        "The arrows step through the presets, the name opens the browser. Save asks for a "
        "name. Undo and Redo go through every change. A/B switches between two settings to "
        "compare, Copy puts the one playing into the other.";
    ASSERT_TRUE(bar->help().has_value());
    EXPECT_EQ(bar->help()->title, "Presets");
    EXPECT_EQ(bar->help()->text,
              common + " Dice makes a new setting, Mutate changes the one playing a little.");
    // The same bar gives the shorter text at once, so the help has to be put together when asked
    // for and not stored when the bar is built.
    plugin.withDice = false;
    EXPECT_EQ(bar->help()->text, common);
}

} // namespace
} // namespace zel::test
