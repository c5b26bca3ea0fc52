/*
 * Exercises undo, redo and the A/B settings on a plug-in attached to a fake host. Opening a change
 * takes a snapshot, and closing the outermost one makes it an undo step if parameters or texts
 * differ. Undo and redo then move between such snapshots. Each of the two settings has its own
 * history, which is swapped along with the setting, so undo acts on the one that is playing. The
 * tests start from gain 0, mix 100 and alpha "a0".
 */
#include "state_product.h"

#include <gtest/gtest.h>

namespace zel {
namespace {

using test::drag;
using test::Reported;
using test::StateProduct;
using test::TestHost;

constexpr uint32_t kGain = 0;
constexpr uint32_t kMix = 1;
constexpr uint32_t kMode = 2;

struct UndoTest : ::testing::Test {
    // Must stay above the plug-in, which is built from it and has to be destroyed before it.
    TestHost host;
    StateProduct plugin{host.get()};

    double mix() const { return plugin.paramValue(kMix); }
};

TEST_F(UndoTest, DragBackToTheStartRecordsNothingButReportsEverything) {
    drag(plugin, kMix, {50});
    // Empties the queue of reported edits, so that the list checked below holds only those of the
    // second drag.
    test::flushEdits(plugin);
    const size_t steps = plugin.history.undo.size();
    // Ends where it began, so there is nothing to undo, but the host still has to hear of both
    // values and the gesture around them.
    drag(plugin, kMix, {80, 50});
    EXPECT_EQ(plugin.history.undo.size(), steps);
    const std::vector<Reported> expected{{CLAP_EVENT_PARAM_GESTURE_BEGIN, kMix, 0},
                                         {CLAP_EVENT_PARAM_VALUE, kMix, 80},
                                         {CLAP_EVENT_PARAM_VALUE, kMix, 50},
                                         {CLAP_EVENT_PARAM_GESTURE_END, kMix, 0}};
    EXPECT_EQ(test::flushEdits(plugin), expected);
    EXPECT_EQ(plugin.changeDepth, 0u);
    EXPECT_FALSE(plugin.pending);
}

TEST_F(UndoTest, TwoDragsUndoneAndRedone) {
    // A drag is one step however many values it passes through: undoing it leads back to 100, not
    // to 60.
    drag(plugin, kMix, {60, 70});
    drag(plugin, kGain, {-3});
    ASSERT_EQ(plugin.history.undo.size(), 2u);
    plugin.undo();
    EXPECT_EQ(plugin.paramValue(kGain), 0);
    EXPECT_EQ(mix(), 70);
    plugin.undo();
    EXPECT_EQ(mix(), 100);
    plugin.undo(); // nothing left: nothing happens
    EXPECT_EQ(mix(), 100);
    EXPECT_EQ(plugin.history.redo.size(), 2u);
    plugin.redo();
    plugin.redo();
    plugin.redo();
    EXPECT_EQ(mix(), 70);
    EXPECT_EQ(plugin.paramValue(kGain), -3);
    // Two undos and two redos took effect. The third of each found nothing and must not ask for a
    // rescan.
    EXPECT_EQ(host.rescansWith(CLAP_PARAM_RESCAN_VALUES), 4) << "every applied step asks the host to rescan";

    plugin.undo();
    drag(plugin, kMode, {0});
    EXPECT_TRUE(plugin.history.redo.empty()) << "a new change after undo drops the redo steps";
    plugin.redo();
    EXPECT_EQ(plugin.paramValue(kMode), 0);
    EXPECT_EQ(plugin.paramValue(kGain), 0);
}

TEST_F(UndoTest, SeventyChangesKeepTheLastSixtyFour) {
    // A step holds the state before its change, so 70 drags record mix 100, 1, 2 and so on to 69.
    // Keeping the newest 64 leaves 6 to 69, which is why undoing ends at 6.
    for (int i = 1; i <= 70; ++i)
        drag(plugin, kMix, {static_cast<double>(i)});
    EXPECT_EQ(plugin.history.undo.size(), 64u);
    for (int i = 0; i < 70; ++i)
        plugin.undo();
    EXPECT_EQ(mix(), 6) << "the first six changes are gone";
    for (int i = 0; i < 70; ++i)
        plugin.redo();
    EXPECT_EQ(mix(), 70);
}

TEST_F(UndoTest, NestedChangesAreOneStep) {
    plugin.beginChange();
    drag(plugin, kMix, {10}); // drag's own closeChanges closes everything
    EXPECT_EQ(plugin.changeDepth, 0u);
    EXPECT_EQ(plugin.history.undo.size(), 1u);

    // The outer change stays open across both gestures, so their ends record nothing and a single
    // undo takes back mix and gain together.
    plugin.beginChange();
    plugin.beginGesture(kMix);
    plugin.editParam(kMix, 20);
    plugin.endGesture(kMix);
    plugin.beginGesture(kGain);
    plugin.editParam(kGain, -1);
    plugin.endGesture(kGain);
    EXPECT_EQ(plugin.history.undo.size(), 1u) << "still open";
    plugin.endChange();
    plugin.endChange(); // none open: nothing
    EXPECT_EQ(plugin.history.undo.size(), 2u);
    plugin.undo();
    EXPECT_EQ(mix(), 10);
    EXPECT_EQ(plugin.paramValue(kGain), 0);
}

TEST_F(UndoTest, UndoDuringAnOpenChangeDropsItsStep) {
    drag(plugin, kMix, {10});
    plugin.beginChange();
    plugin.editParam(kMix, 30);
    // Goes back to the recorded step with mix 100, not to the 10 held by the open change. The
    // pending snapshot is discarded, so the endChange below has nothing left to record.
    plugin.undo();
    EXPECT_EQ(mix(), 100);
    plugin.endChange();
    EXPECT_EQ(plugin.changeDepth, 0u);
    EXPECT_TRUE(plugin.history.undo.empty()) << "the pending snapshot went with the undo";
    EXPECT_EQ(plugin.history.redo.size(), 1u);
}

TEST_F(UndoTest, TextsAreStepsAndRestoreOnlyWhenTheyDiffer) {
    plugin.beginChange();
    plugin.alpha = "edited";
    plugin.endChange();
    ASSERT_EQ(plugin.history.undo.size(), 1u);
    drag(plugin, kMix, {5});
    plugin.undo();
    // applyCalls counts how often the product is told to take over restored texts; the step just
    // undone differed in mix alone.
    EXPECT_EQ(plugin.applyCalls, 0) << "the product's texts did not change in that step";
    plugin.undo();
    EXPECT_EQ(plugin.alpha, "a0");
    EXPECT_EQ(plugin.applyCalls, 1);
}

TEST_F(UndoTest, NeighbouringStepsShareUnchangedTexts) {
    // Set outside a change, so it makes no step of its own and is simply part of the first
    // snapshot.
    plugin.beta = std::string(1000, 'b');
    plugin.beginChange();
    plugin.alpha = "1";
    plugin.endChange();
    drag(plugin, kMix, {5});
    drag(plugin, kMix, {6});
    ASSERT_EQ(plugin.history.undo.size(), 3u);
    const auto& steps = plugin.history.undo;
    // The values are shared pointers, so these lines compare identity and not contents. Entry 0 is
    // alpha and entry 1 is beta. Step 0 was taken before the edit and steps 1 and 2 after it, so
    // only alpha differs, and only between the first two.
    EXPECT_EQ(steps[1].texts[1].value, steps[0].texts[1].value);
    EXPECT_EQ(steps[2].texts[0].value, steps[1].texts[0].value);
    EXPECT_EQ(steps[2].texts[1].value, steps[1].texts[1].value);
    EXPECT_NE(steps[1].texts[0].value, steps[0].texts[0].value);
}

TEST_F(UndoTest, AnUnchangedLargeTextCountsOnceAgainstTheBudget) {
    // Ten steps each holding a 40 MiB text would need 400 MiB; shared, they stay far below 256 MiB.
    plugin.alpha = std::string(40u << 20, 'x');
    for (int i = 0; i < 10; ++i)
        drag(plugin, kMix, {static_cast<double>(i)});
    ASSERT_EQ(plugin.history.undo.size(), 10u);
    for (const Snapshot& s : plugin.history.undo)
        EXPECT_EQ(s.texts[0].value, plugin.history.undo.front().texts[0].value);
}

TEST_F(UndoTest, RenameAloneIsNoStepButUndoRestoresTheName) {
    plugin.beginChange();
    // The name is stored in a snapshot but does not count when deciding whether something changed.
    plugin.presetName = "Renamed";
    plugin.endChange();
    EXPECT_TRUE(plugin.history.undo.empty());
    drag(plugin, kMix, {1});
    // Set after the step was recorded. Undo saves the state it leaves, this name included, and so
    // redo can bring it back.
    plugin.presetName = "After";
    plugin.undo();
    EXPECT_EQ(plugin.presetName, "Renamed");
    plugin.redo();
    EXPECT_EQ(plugin.presetName, "After");
}

TEST_F(UndoTest, DiceIsOneStepAndClearsThePresetName) {
    plugin.presetName = "Factory";
    plugin.diceCurrent();
    EXPECT_TRUE(plugin.alpha.starts_with("dice"));
    EXPECT_TRUE(plugin.presetName.empty());
    ASSERT_EQ(plugin.history.undo.size(), 1u);
    EXPECT_EQ(plugin.changeDepth, 0u);
    plugin.undo();
    EXPECT_EQ(plugin.alpha, "a0");
    EXPECT_EQ(plugin.presetName, "Factory");

    // The undo above emptied the undo stack, so mutate's step is the only one in it.
    plugin.mutateCurrent();
    EXPECT_TRUE(plugin.beta.starts_with("mutate"));
    EXPECT_EQ(plugin.history.undo.size(), 1u);
}

TEST_F(UndoTest, SeedsDiffer) {
    plugin.diceCurrent();
    const std::string first = plugin.alpha;
    bool differs = false;
    // Two seeds may happen to give the same text, so up to eight more rolls are allowed before
    // this counts as a failure.
    for (int i = 0; i < 8 && !differs; ++i) {
        plugin.diceCurrent();
        differs = plugin.alpha != first;
    }
    EXPECT_TRUE(differs);
}

TEST_F(UndoTest, FirstSwitchKeepsTheSoundAndSwapsHistories) {
    drag(plugin, kMix, {40});
    // There is no other setting before the first switch, so B begins as a copy of A and the sound
    // stays. A's step moves to otherHistory, and B begins with nothing to undo.
    plugin.switchAB();
    EXPECT_TRUE(plugin.abFlag);
    EXPECT_EQ(mix(), 40);
    ASSERT_TRUE(plugin.other);
    EXPECT_TRUE(plugin.history.undo.empty());
    EXPECT_EQ(plugin.otherHistory.undo.size(), 1u);
}

TEST_F(UndoTest, EachSettingKeepsItsOwnHistory) {
    drag(plugin, kMix, {40}); // A's step
    plugin.switchAB();        // B starts as a copy of A
    drag(plugin, kMix, {90}); // B's step
    drag(plugin, kGain, {-9});
    plugin.switchAB(); // back to A
    EXPECT_FALSE(plugin.abFlag);
    EXPECT_EQ(mix(), 40);
    EXPECT_EQ(plugin.paramValue(kGain), 0);
    plugin.undo(); // A's own step
    EXPECT_EQ(mix(), 100);
    EXPECT_EQ(plugin.paramValue(kGain), 0);
    // B was left with mix 90 and gain -9, and undoing in A must not have touched it. The next undo
    // takes back only B's latest step, the gain.
    plugin.switchAB();
    EXPECT_EQ(mix(), 90);
    EXPECT_EQ(plugin.paramValue(kGain), -9);
    plugin.undo();
    EXPECT_EQ(plugin.paramValue(kGain), 0);
    EXPECT_EQ(mix(), 90);
}

TEST_F(UndoTest, CopyThenSwitchThenUndoBringsBackTheOverwrittenSetting) {
    plugin.switchAB();
    drag(plugin, kMix, {20}); // B: mix 20
    // Written without a change, so it is no step, but it still belongs to B's setting and must
    // return with it.
    plugin.alpha = "b-text";
    plugin.switchAB(); // A plays: mix 100, alpha a0
    EXPECT_EQ(plugin.alpha, "a0");
    drag(plugin, kMix, {70});
    // Overwriting B records its old contents in B's own history. After the switch, one undo
    // therefore brings back mix 20 and "b-text".
    plugin.copyToOther(); // B := A
    plugin.switchAB();
    EXPECT_TRUE(plugin.abFlag);
    EXPECT_EQ(mix(), 70);
    EXPECT_EQ(plugin.alpha, "a0");
    plugin.undo();
    EXPECT_EQ(mix(), 20);
    EXPECT_EQ(plugin.alpha, "b-text");
    plugin.redo();
    EXPECT_EQ(mix(), 70);
}

TEST_F(UndoTest, LoadingAHostStateClearsHistoriesAndTheOtherSetting) {
    drag(plugin, kMix, {1});
    plugin.switchAB();
    drag(plugin, kMix, {2});
    // Together with the lines around it, this leaves something for the load to clear: a redo step
    // here, A's step in the other history, a stored other setting, the flag set and two open
    // changes.
    plugin.undo();
    plugin.beginChange();
    plugin.beginChange();
    ASSERT_TRUE(plugin.loadStateText("zel-state 1\nmix=3\n"));
    EXPECT_TRUE(plugin.history.undo.empty());
    EXPECT_TRUE(plugin.history.redo.empty());
    EXPECT_TRUE(plugin.otherHistory.undo.empty());
    EXPECT_FALSE(plugin.other);
    EXPECT_FALSE(plugin.abFlag);
    EXPECT_FALSE(plugin.pending);
    EXPECT_EQ(plugin.changeDepth, 0u);
    // With both stacks cleared, undo must not lead back to a state from before the load.
    plugin.undo();
    EXPECT_EQ(mix(), 3);
    plugin.endChange(); // the change the load swept away: nothing happens
    EXPECT_TRUE(plugin.history.undo.empty());
}

TEST_F(UndoTest, SetFromTextIsOneStep) {
    ASSERT_TRUE(plugin.setParamFromText(kMode, "wild"));
    EXPECT_EQ(plugin.paramValue(kMode), 2);
    EXPECT_EQ(plugin.history.undo.size(), 1u);
    // Text that fits no choice is refused and must leave neither a step nor an open change behind.
    EXPECT_FALSE(plugin.setParamFromText(kMode, "nothing"));
    EXPECT_EQ(plugin.history.undo.size(), 1u);
    EXPECT_EQ(plugin.changeDepth, 0u);
}

} // namespace
} // namespace zel
