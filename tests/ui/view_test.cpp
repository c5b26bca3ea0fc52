/*
 * Sends a View pointer, key, file and draw calls and checks which widget each one reaches and what
 * state the view is left in. Probe widgets in a 400 by 300 view record what arrives, and tests
 * compare those records with public members such as pressedWidget, editWidget, helpTarget and
 * payloadWidget. Much of it settles who comes first: an open menu before the widgets, a running
 * edit before a new press, help mode before an ordinary press. Only tests that need a drawn frame
 * create a canvas.
 */
#include "probe_widget.h"
#include "ui/recording_canvas.h"
#include "ui/view.h"

#include <gtest/gtest.h>

namespace zel::ui {
namespace {

using testing::ProbeWidget;

class ViewTest : public ::testing::Test {
protected:
    ViewTest() : view(EditorSize{400.0f, 300.0f}) {}

    // The order of adding matters: a later widget lies above an earlier one for presses, while
    // keys go to the earliest one that takes them.
    ProbeWidget* add(Rect bounds, std::string name = {}) {
        return view.add<ProbeWidget>(bounds, std::move(name));
    }

    View view;
};

// With half-open edges, two widgets side by side never both own the point on their shared edge: x
// 10 with width 30 takes in 39.99 but not 40.
TEST_F(ViewTest, RectanglesOwnTheirLeftAndTopEdgesOnly) {
    const Rect r{10.0f, 20.0f, 30.0f, 40.0f};
    EXPECT_TRUE(r.contains({10.0f, 20.0f}));
    EXPECT_TRUE(r.contains({39.99f, 59.99f}));
    EXPECT_FALSE(r.contains({40.0f, 30.0f}));
    EXPECT_FALSE(r.contains({20.0f, 60.0f}));
    EXPECT_FALSE(r.contains({9.99f, 30.0f}));
}

TEST_F(ViewTest, TheLaterOfTwoOverlappingWidgetsGetsThePress) {
    ProbeWidget* below = add({0, 0, 100, 100});
    ProbeWidget* above = add({50, 50, 100, 100});
    // (60, 60) lies in both widgets, so only their order decides.
    view.mouseDown({60, 60}, false, false);
    EXPECT_EQ(above->count("down"), 1);
    EXPECT_EQ(below->count("down"), 0);
    EXPECT_TRUE(above->pressed);
    EXPECT_EQ(view.pressedWidget, above);
}

TEST_F(ViewTest, AWidgetThatIsNotHitTestableLetsPressesThrough) {
    ProbeWidget* below = add({0, 0, 100, 100});
    ProbeWidget* glass = add({0, 0, 100, 100});
    // Added last, this widget would win the press if it could be hit.
    glass->testable = false;
    view.mouseDown({10, 10}, true, false);
    EXPECT_EQ(below->count("down fine"), 1);
    EXPECT_TRUE(glass->log.empty());
}

TEST_F(ViewTest, APressWhereNoWidgetIsDoesNothing) {
    ProbeWidget* w = add({0, 0, 100, 100});
    view.mouseDown({100, 50}, false, false); // the right edge is outside
    EXPECT_EQ(view.pressedWidget, nullptr);
    EXPECT_TRUE(w->log.empty());
}

TEST_F(ViewTest, ReleaseOutsideThePressedWidgetStillReachesIt) {
    ProbeWidget* w = add({0, 0, 100, 100});
    add({200, 0, 100, 100});
    view.mouseDown({10, 10}, false, false);
    // The pointer is over the second widget now, yet the drag still goes to the pressed one. It
    // offers no payload, so this stays a plain drag.
    view.mouseMove({250, 50}, false);
    view.mouseUp();
    EXPECT_EQ(w->log, (std::vector<std::string>{"down", "drag", "up"}));
    EXPECT_FALSE(w->pressed);
    EXPECT_EQ(view.pressedWidget, nullptr);
}

TEST_F(ViewTest, HoverFollowsThePointerOnlyWhileNoButtonIsHeld) {
    ProbeWidget* a = add({0, 0, 100, 100});
    ProbeWidget* b = add({200, 0, 100, 100});
    view.mouseMove({10, 10}, false);
    EXPECT_TRUE(a->hovered);
    EXPECT_EQ(a->count("hover"), 1);
    view.mouseDown({10, 10}, false, false);
    // While the button is held, hover stays with the first widget even though the pointer is over
    // the second.
    view.mouseMove({210, 10}, false);
    EXPECT_TRUE(a->hovered);
    EXPECT_FALSE(b->hovered);
    EXPECT_EQ(b->count("hover"), 0);
    view.pointerLeft(); // a press is running: hover stays
    EXPECT_TRUE(a->hovered);
    view.mouseUp();
    // With the button up again, the next move passes hover on.
    view.mouseMove({210, 10}, false);
    EXPECT_FALSE(a->hovered);
    EXPECT_TRUE(b->hovered);
    view.pointerLeft();
    EXPECT_FALSE(b->hovered);
    EXPECT_EQ(view.hoveredWidget, nullptr);
}

TEST_F(ViewTest, ADoubleClickOnAnEditAreaOpensAnEditInsteadOfPressing) {
    ProbeWidget* w = add({0, 0, 100, 100});
    w->editArea = Rect{0, 50, 100, 20};
    view.mouseDown({10, 55}, false, false);
    view.mouseUp();
    // The last argument marks the second press of a double click. The widget would take double
    // clicks, but the edit area comes first, so neither "double" nor another "down" is logged.
    view.mouseDown({10, 55}, false, true);
    EXPECT_EQ(view.editWidget, w);
    // The widget is given a pointer to the view's own edit state, not a copy.
    EXPECT_EQ(w->editing, &view.edit);
    EXPECT_EQ(view.edit.text, "1.25");
    // The whole text starts out selected, so the first typed character replaces it.
    EXPECT_TRUE(view.edit.selectAll);
    EXPECT_EQ(view.pressedWidget, nullptr);
    EXPECT_FALSE(w->pressed);
    EXPECT_EQ(w->count("double"), 0);
    EXPECT_EQ(w->count("down"), 1);
}

// The second press of a double click goes to doubleClick only where the widget gives it a meaning (a knob's
// reset, the shape editor's removal); a key sees two presses.
struct SecondPressCase {
    const char* name;
    bool widgetTakesDoubleClick;
    // Counts after both presses: the first is a "down" in either case, and the second adds to one
    // of the two.
    int doubles;
    int downs;
};

// ViewTest is a plain fixture, so the parameter comes in through WithParamInterface.
class SecondPress : public ViewTest, public ::testing::WithParamInterface<SecondPressCase> {};

TEST_P(SecondPress, ReachesTheWidgetAsItsMeaningOrAsAPress) {
    const SecondPressCase& c = GetParam();
    ProbeWidget* w = add({0, 0, 100, 100});
    // The edit area covers y 50 to 70. The presses at y 10 miss it, so no edit gets in the way.
    w->editArea = Rect{0, 50, 100, 20};
    w->doubleClickMeans = c.widgetTakesDoubleClick;
    view.mouseDown({10, 10}, false, false);
    view.mouseUp();
    view.mouseDown({10, 10}, false, true);
    EXPECT_EQ(w->count("double"), c.doubles);
    EXPECT_EQ(w->count("down"), c.downs);
    // The second press holds the widget whichever way it was delivered.
    EXPECT_TRUE(w->pressed);
    EXPECT_EQ(view.editWidget, nullptr);
}

// The name field becomes part of the test's name, so it has to be unique in the suite and free of
// spaces and punctuation.
INSTANTIATE_TEST_SUITE_P(Widgets, SecondPress,
                         ::testing::Values(SecondPressCase{"Meaningful", true, 1, 1},
                                           SecondPressCase{"Key", false, 0, 2}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(ViewTest, APressOutsideARunningEditOnlyCommitsIt) {
    ProbeWidget* edited = add({0, 0, 100, 100});
    ProbeWidget* other = add({200, 0, 100, 100});
    edited->editArea = Rect{0, 0, 100, 20};
    view.beginTextEdit(*edited);
    // The start text "1.25" is selected, so this leaves just "7", which is what gets committed
    // below.
    view.typeText("7");
    view.mouseDown({10, 5}, false, false); // inside the edit field: the edit goes on
    EXPECT_EQ(view.editWidget, edited);
    // This press is used up by ending the edit: the widget under it isn't pressed, and it would
    // take a second press to reach it.
    view.mouseDown({210, 10}, false, false);
    EXPECT_EQ(view.editWidget, nullptr);
    EXPECT_EQ(edited->editing, nullptr);
    EXPECT_EQ(edited->committed, std::vector<std::string>{"7"});
    EXPECT_TRUE(other->log.empty());
    EXPECT_FALSE(other->pressed);
}

// One typing run: start is the selected text the edit opens with, typed goes in at once, and
// expected is what Commit hands to the widget. As the cases use them, the three limits are the
// greatest length in bytes, whether a comma turns into a point, and whether line feeds are kept.
struct TypingCase {
    const char* name;
    EditLimits limits;
    const char* start;
    const char* typed;
    const char* expected;
};

class TypingTest : public ::testing::TestWithParam<TypingCase> {};

TEST_P(TypingTest, KeepsOnlyWhatTheLimitsAllow) {
    const TypingCase& c = GetParam();
    // This fixture doesn't derive from ViewTest, so it needs a view of its own.
    View view({400, 300});
    auto* w = view.add<ProbeWidget>(Rect{0, 0, 100, 100});
    w->limits = c.limits;
    // Has to be set before beginTextEdit, which takes the start text over into the edit.
    w->startText = c.start;
    view.beginTextEdit(*w);
    view.typeText(c.typed);
    view.key(KeyCommand::Commit);
    // Stops here if nothing was committed, as the next line reads the first element.
    ASSERT_EQ(w->committed.size(), 1u);
    EXPECT_EQ(w->committed[0], c.expected);
}

// Empty limits act like {16, true, false}: 17 typed bytes leave 16. In the non-ASCII case both
// bytes of the accented letter, the control byte and the tab are dropped, which leaves "ky". With
// a limit of zero the typing still removes the selected "x" but nothing fits in its place, so an
// empty text is committed.
INSTANTIATE_TEST_SUITE_P(
    Limits, TypingTest,
    ::testing::Values(TypingCase{"SeventeenthByteDropped", {}, "", "12345678901234567", "1234567890123456"},
                      TypingCase{"FirstByteReplacesSelection", {}, "-6.0 dB", "3", "3"},
                      TypingCase{"CommaBecomesPoint", {}, "", "2,5", "2.5"},
                      TypingCase{"CommaKeptWithoutDecimalComma", {16, false, false}, "", "a,b", "a,b"},
                      TypingCase{"NonAsciiDropped", {}, "", "k\xc3\xa9y\x01\t", "ky"},
                      TypingCase{"LineFeedDroppedOnOneLine", {}, "", "a\nb", "ab"},
                      TypingCase{"LineFeedKeptWhenMultiline", {16, true, true}, "", "a\nb", "a\nb"},
                      TypingCase{"ShortLimit", {3, true, false}, "", "abcdef", "abc"},
                      TypingCase{"ZeroLimitTakesNothing", {0, true, false}, "x", "abc", ""}),
    [](const ::testing::TestParamInfo<TypingCase>& info) { return std::string(info.param.name); });

TEST_F(ViewTest, TheFirstBackspaceEmptiesTheWholeText) {
    ProbeWidget* w = add({0, 0, 100, 100});
    view.beginTextEdit(*w);
    // The text is still selected here, so one Erase removes all of "1.25". After typing, the
    // selection is gone and Erase takes one character: "42" becomes "4".
    view.key(KeyCommand::Erase);
    EXPECT_EQ(view.edit.text, "");
    view.typeText("42");
    view.key(KeyCommand::Erase);
    EXPECT_EQ(view.edit.text, "4");
    view.key(KeyCommand::Erase);
    view.key(KeyCommand::Erase); // nothing left to remove
    EXPECT_EQ(view.edit.text, "");
}

TEST_F(ViewTest, EscapeDiscardsAnEditAndTabCommitsIt) {
    ProbeWidget* w = add({0, 0, 100, 100});
    view.beginTextEdit(*w);
    view.typeText("9");
    view.key(KeyCommand::Cancel);
    EXPECT_TRUE(w->committed.empty());
    EXPECT_EQ(view.editWidget, nullptr);
    // A new edit starts from the widget's text again, so "1.25" is committed and the discarded "9"
    // leaves no trace.
    view.beginTextEdit(*w);
    view.key(KeyCommand::Next);
    EXPECT_EQ(w->committed, std::vector<std::string>{"1.25"});
}

TEST_F(ViewTest, TypingWithoutAnEditDoesNothing) {
    ProbeWidget* w = add({0, 0, 100, 100});
    view.typeText("abc");
    EXPECT_TRUE(w->committed.empty());
    EXPECT_EQ(view.edit.text, "");
}

TEST_F(ViewTest, KeysGoToTheFirstWidgetThatTakesThem) {
    ProbeWidget* first = add({0, 0, 10, 10});
    ProbeWidget* second = add({20, 0, 10, 10});
    ProbeWidget* third = add({40, 0, 10, 10});
    second->wantsKeys = true;
    third->wantsKeys = true;
    // The first widget takes no keys and is passed over; of the other two, the one added earlier
    // wins.
    EXPECT_EQ(view.keyWidget(), second);
    view.key(KeyCommand::Down);
    view.key(KeyCommand::Cancel);
    EXPECT_EQ(second->keys, (std::vector<KeyCommand>{KeyCommand::Down, KeyCommand::Cancel}));
    EXPECT_TRUE(third->keys.empty());

    // During an edit only the arrows pass on.
    view.beginTextEdit(*first);
    view.key(KeyCommand::Up);
    // Erase belongs to the edit, so the widget's list stays at three: Down, Cancel and Up. The
    // arrow doesn't end the edit either.
    view.key(KeyCommand::Erase);
    EXPECT_EQ(second->keys.back(), KeyCommand::Up);
    EXPECT_EQ(second->keys.size(), 3u);
    EXPECT_EQ(view.editWidget, first);
}

TEST_F(ViewTest, HelpModeSwallowsPressesOnWidgetsWithHelp) {
    ProbeWidget* knob = add({0, 100, 100, 100}, "Knob");
    knob->helpText = "Turns.";
    view.helpMode = true;
    view.mouseDown({10, 110}, false, false);
    EXPECT_TRUE(knob->log.empty());
    EXPECT_TRUE(view.helpMode);
    // The wheel is held back like the press, so no value can change while help is showing.
    view.wheel({10, 110}, 1.0f, false);
    EXPECT_TRUE(knob->log.empty());
}

TEST_F(ViewTest, HelpModeLetsWidgetsWithoutHelpWork) {
    ProbeWidget* questionKey = add({0, 0, 32, 32});
    view.helpMode = true;
    // A widget without help text gets its press as usual, even in help mode.
    view.mouseDown({5, 5}, false, false);
    EXPECT_EQ(questionKey->count("down"), 1);
}

TEST_F(ViewTest, HelpModeEndsWithAPressWhereNoWidgetHasHelp) {
    ProbeWidget* knob = add({0, 100, 100, 100}, "Knob");
    knob->helpText = "Turns.";
    view.helpMode = true;
    view.helpTarget = knob;
    // No widget lies at this point. The press ends help mode and clears the target with it.
    view.mouseDown({300, 250}, false, false);
    EXPECT_FALSE(view.helpMode);
    EXPECT_EQ(view.helpTarget, nullptr);
    EXPECT_TRUE(knob->log.empty());
}

TEST_F(ViewTest, HelpTargetsIgnoreHitTestingButNeedHelp) {
    ProbeWidget* stage = add({0, 0, 200, 200}, "Stage");
    stage->testable = false;
    stage->helpText = "Shows the sound.";
    // Lies above the stage and is what a press at (20, 20) would hit, but it has no help. The
    // search for a help target passes over it and finds the stage, although that one can't be hit.
    ProbeWidget* silent = add({0, 0, 50, 50});
    view.helpMode = true;
    view.mouseMove({20, 20}, false);
    EXPECT_EQ(view.helpTarget, stage);
    EXPECT_EQ(view.widgetAt({20, 20}), silent);
    view.mouseMove({300, 20}, false);
    EXPECT_EQ(view.helpTarget, nullptr);
}

TEST_F(ViewTest, OpeningAMenuEndsEditsPressesAndHover) {
    ProbeWidget* edited = add({0, 0, 100, 100});
    ProbeWidget* held = add({200, 0, 100, 100});
    view.mouseMove({210, 10}, false);
    view.mouseDown({210, 10}, false, false);
    view.beginTextEdit(*edited); // as the preset bar does while a press runs
    // A press, an edit and a hover are all active at this moment. The edit is committed rather
    // than dropped, and the held widget gets its "up", so it isn't left waiting for a release that
    // the menu would take.
    view.openMenu({MenuItem{}}, {210, 10});
    EXPECT_EQ(edited->committed.size(), 1u);
    EXPECT_EQ(held->count("up"), 1);
    EXPECT_FALSE(held->pressed);
    EXPECT_FALSE(held->hovered);
    EXPECT_EQ(view.pressedWidget, nullptr);
    ASSERT_NE(view.menu, nullptr);
}

TEST_F(ViewTest, AnOpenMenuTakesPressesMovesAndWheels) {
    // Covers the whole view, so whatever slipped past the menu would show up here.
    ProbeWidget* w = add({0, 0, 400, 300});
    bool chosen = false;
    MenuItem item;
    item.label = "Reset";
    item.action = [&] { chosen = true; };
    view.openMenu({item}, {10, 10});
    RecordingCanvas canvas;
    ASSERT_TRUE(canvas.ready());
    // The menu's rows get their places when drawn. Without this frame the press at (20, 20) would
    // count as outside the menu and only close it.
    canvas.beginFrame(400, 300);
    view.draw(canvas.context(), 0.0);
    canvas.endFrame();
    view.mouseMove({20, 20}, false);
    view.wheel({20, 20}, 1.0f, false);
    // The frame has already put "tick" and "draw" into the log, so single entries are counted
    // instead of testing for an empty log.
    EXPECT_EQ(w->count("hover"), 0);
    EXPECT_EQ(w->count("wheel"), 0);
    view.mouseDown({20, 20}, false, false); // on the reset row
    EXPECT_TRUE(chosen);
    EXPECT_EQ(view.menu, nullptr);
    EXPECT_EQ(w->count("down"), 0);
}

TEST_F(ViewTest, APressOutsideTheMenuClosesItWithoutReachingWidgets) {
    ProbeWidget* w = add({0, 0, 400, 300});
    view.openMenu({MenuItem{}}, {10, 10});
    view.mouseDown({390, 290}, false, false); // the menu has not been laid out: it contains no point
    EXPECT_EQ(view.menu, nullptr);
    EXPECT_TRUE(w->log.empty());
}

TEST_F(ViewTest, ResetCommitsTheEditKeepsHelpModeAndReusesFramebuffers) {
    ProbeWidget* w = add({0, 0, 100, 100});
    w->helpText = "Help";
    FramebufferSlot& slot = view.nextFramebufferSlot();
    view.helpMode = true;
    view.helpTarget = w;
    bool committedBeforeDestruction = false;

    // Reset removes the edited widget, and a probe's list of commits would go with it. This widget
    // reports through a flag that belongs to the test and can still be read afterwards.
    class Watcher final : public Widget {
    public:
        explicit Watcher(bool& flag) : Widget({0, 0, 1, 1}), flag(flag) {}
        void draw(NVGcontext*) override {}
        void commitText(std::string_view) override { flag = true; }

    private:
        bool& flag;
    };
    auto* watcher = view.add<Watcher>(committedBeforeDestruction);
    view.beginTextEdit(*watcher);
    // From here on w and watcher must not be used, as the view has dropped its widgets.
    view.reset({500, 400});
    EXPECT_TRUE(committedBeforeDestruction);
    EXPECT_TRUE(view.widgets.empty());
    EXPECT_TRUE(view.helpMode);
    EXPECT_EQ(view.helpTarget, nullptr);
    EXPECT_EQ(view.editWidget, nullptr);
    EXPECT_EQ(view.size.w, 500.0f);
    // Slots are compared by address. Reset keeps them and starts handing them out from the
    // beginning again: the first call returns the earlier slot, the second a new one, which makes
    // two.
    EXPECT_EQ(&view.nextFramebufferSlot(), &slot);
    EXPECT_NE(&view.nextFramebufferSlot(), &slot);
    EXPECT_EQ(view.framebuffers.size(), 2u);
}

TEST_F(ViewTest, ParamAtAsksTheWidgetUnderThePointer) {
    ProbeWidget* w = add({0, 0, 100, 100});
    w->param = 7u;
    EXPECT_EQ(view.paramAt({5, 5}), std::optional<uint32_t>(7u));
    // No widget lies at x 150, so there is no parameter to report.
    EXPECT_EQ(view.paramAt({150, 5}), std::nullopt);
}

TEST_F(ViewTest, FileDragsAreRefusedByDefaultWidgets) {
    add({0, 0, 100, 100});
    const std::vector<std::string> files{"/tmp/a.txt"};
    EXPECT_FALSE(view.fileDragOver({5, 5}, files));
    EXPECT_FALSE(view.fileDrop({5, 5}, files));
}

TEST_F(ViewTest, FileDropsPreferTheWidgetUnderThePointer) {
    ProbeWidget* anywhere = add({0, 0, 100, 100});
    ProbeWidget* here = add({200, 0, 100, 100});
    anywhere->filesAnywhere = true;
    here->filesHere = true;
    const std::vector<std::string> files{"/tmp/a.txt"};
    // Both widgets would take the files, but the one under the pointer is asked first, although it
    // was added later.
    EXPECT_TRUE(view.fileDragOver({210, 5}, files));
    EXPECT_TRUE(here->fileTarget);
    // x 150 is in the gap between the widgets, so the files fall to the one that accepts them
    // anywhere, and the mark moves along.
    EXPECT_TRUE(view.fileDragOver({150, 5}, files));
    EXPECT_FALSE(here->fileTarget);
    EXPECT_TRUE(anywhere->fileTarget);
    view.helpMode = true;
    // Help mode refuses the drag and also removes the mark that the last move had set.
    EXPECT_FALSE(view.fileDragOver({150, 5}, files));
    EXPECT_FALSE(anywhere->fileTarget);
    view.helpMode = false;
    EXPECT_TRUE(view.fileDrop({210, 5}, files));
    EXPECT_EQ(here->dropped, files);
    // The drop clears the mark itself; no further drag call is needed.
    EXPECT_FALSE(here->fileTarget);
}

TEST_F(ViewTest, AnInternalDragStartsOutsideThePressedWidgetAndDropsOnRelease) {
    ProbeWidget* source = add({0, 0, 100, 100});
    ProbeWidget* target = add({200, 0, 100, 100});
    source->offer = DragPayload{"pattern", 3, "Pattern 3"};
    target->takesPayload = true;
    view.mouseDown({10, 10}, false, false);
    // Still inside the source, so this is an ordinary drag and its payload isn't picked up yet.
    view.mouseMove({50, 50}, false);
    EXPECT_FALSE(view.payload);
    view.mouseMove({210, 10}, false);
    ASSERT_TRUE(view.payload);
    EXPECT_EQ(view.payloadWidget, target);
    EXPECT_TRUE(target->dropTarget);
    view.mouseUp();
    EXPECT_EQ(target->received, std::vector<std::string>{"Pattern 3"});
    EXPECT_FALSE(target->dropTarget);
    EXPECT_FALSE(view.payload);
    // The source gets its release as well, so a drop ends its press like any other.
    EXPECT_EQ(source->count("up"), 1);
}

TEST_F(ViewTest, DrawFillsTheBackgroundThenTicksAndDrawsEveryWidgetInOrder) {
    ProbeWidget* a = add({0, 0, 10, 10});
    ProbeWidget* b = add({0, 0, 10, 10});
    RecordingCanvas canvas;
    ASSERT_TRUE(canvas.ready());
    canvas.beginFrame(400, 300);
    view.draw(canvas.context(), 1.0 / 60.0);
    canvas.endFrame();
    EXPECT_EQ(a->log, (std::vector<std::string>{"tick", "draw"}));
    EXPECT_EQ(b->log, (std::vector<std::string>{"tick", "draw"}));
    // front() on an empty vector is undefined, so the test has to stop here if nothing was drawn.
    ASSERT_FALSE(canvas.calls.empty());
    const DrawCall& background = canvas.calls.front();
    EXPECT_EQ(background.kind, DrawCall::Fill);
    // Channels run from 0 to 1, so they are scaled by 255 to compare with 18, 17 and 16.
    EXPECT_NEAR(background.colour.r * 255.0f, 18.0f, 1e-3);
    EXPECT_NEAR(background.colour.g * 255.0f, 17.0f, 1e-3);
    EXPECT_NEAR(background.colour.b * 255.0f, 16.0f, 1e-3);
}

} // namespace
} // namespace zel::ui
