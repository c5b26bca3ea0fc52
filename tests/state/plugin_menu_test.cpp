/*
 * Checks the menu a plugin builds for one parameter: a reset command comes first, then a separator
 * and whatever the host contributes through its context menu extension. A test scripts the host by
 * choosing which extension ids it offers and what its populate callback adds, then asks for the
 * menu and runs an entry's action. Effects are read back from the parameter value, the undo
 * history, the flushed events and the host's own records.
 */
#include "state_product.h"

#include <gtest/gtest.h>

namespace zel {
namespace {

using test::Reported;
using test::StateProduct;
using test::TestHost;
using ui::MenuItem;

// The C interface has no this pointer, so the builder is handed to its own function. The result is
// passed on, which lets a populate callback return it directly.
bool addEntry(const clap_context_menu_builder* b, const char* label, clap_id action) {
    const clap_context_menu_entry entry{label, true, action};
    return b->add_item(b, CLAP_CONTEXT_MENU_ITEM_ENTRY, &entry);
}

struct ParamMenuTest : ::testing::Test {
    TestHost host;
    // Declared after host, so it is built from a live host and destroyed before it.
    StateProduct plugin{host.get()};
};

TEST_F(ParamMenuTest, StartsWithResetToTheDefaultText) {
    const std::pair<uint32_t, const char*> cases[] = {{0, "Reset to 0.0 dB"},
                                                      {1, "Reset to 100 %"},
                                                      {2, "Reset to Fast"},
                                                      {3, "Reset to Off"},
                                                      {4, "Reset to 1.00 kHz"}};
    for (const auto& [id, label] : cases) {
        const auto items = plugin.paramMenu(id);
        // This has to be an ASSERT: items[0] is read next and does not exist in an empty vector.
        ASSERT_EQ(items.size(), 1u) << "a host without a context menu adds nothing";
        EXPECT_EQ(items[0].kind, MenuItem::Command);
        EXPECT_TRUE(items[0].enabled);
        EXPECT_EQ(items[0].label, label);
    }
    // An unknown id gives an empty menu, without even the reset.
    EXPECT_TRUE(plugin.paramMenu(99).empty());
}

TEST_F(ParamMenuTest, ResetIsOneStepAndAFullGesture) {
    plugin.setParamValue(1, 30);
    auto items = plugin.paramMenu(1);
    items[0].action();
    EXPECT_EQ(plugin.paramValue(1), 100);
    EXPECT_EQ(plugin.history.undo.size(), 1u);
    const std::vector<Reported> expected{{CLAP_EVENT_PARAM_GESTURE_BEGIN, 1, 0},
                                         {CLAP_EVENT_PARAM_VALUE, 1, 100},
                                         {CLAP_EVENT_PARAM_GESTURE_END, 1, 0}};
    // The same three events are expected again after the second reset, so a flush must also empty
    // the queue; otherwise six would come back.
    EXPECT_EQ(test::flushEdits(plugin), expected);

    // A reset that changes nothing still sends the full gesture but records no undo step, so the
    // single undo below goes straight back to 30.
    items[0].action(); // already at the default
    EXPECT_EQ(plugin.history.undo.size(), 1u);
    EXPECT_EQ(test::flushEdits(plugin), expected);
    plugin.undo();
    EXPECT_EQ(plugin.paramValue(1), 30);
}

TEST_F(ParamMenuTest, HostEntriesFollowASeparatorUnderEitherExtensionId) {
    for (const char* id : {CLAP_EXT_CONTEXT_MENU, CLAP_EXT_CONTEXT_MENU_COMPAT}) {
        // Compared as string_view because comparing two char pointers would compare addresses, not
        // text.
        const bool draft = std::string_view(id) == CLAP_EXT_CONTEXT_MENU_COMPAT;
        host.offerMenu = !draft;
        host.offerDraftMenu = draft;
        // Both passes share one host, so its records are cleared to keep the first pass out of the
        // second.
        host.performed.clear();
        host.populatedThrough.clear();
        host.populate = [](const clap_context_menu_builder* b) {
            addEntry(b, "Show automation", 5);
            const clap_context_menu_submenu sub{"MIDI", true};
            b->add_item(b, CLAP_CONTEXT_MENU_ITEM_BEGIN_SUBMENU, &sub);
            addEntry(b, "Learn", 6);
            b->add_item(b, CLAP_CONTEXT_MENU_ITEM_END_SUBMENU, nullptr);
            b->add_item(b, CLAP_CONTEXT_MENU_ITEM_END_SUBMENU, nullptr); // one end too many
            addEntry(b, "Last", 7);
            return true;
        };
        auto items = plugin.paramMenu(2);
        // Five top-level items: reset, separator, "Show automation", the submenu and "Last".
        // "Learn" counts among the submenu's children, and the surplus end does not stop "Last"
        // from landing at the top level.
        ASSERT_EQ(items.size(), 5u) << id;
        EXPECT_EQ(items[0].label, "Reset to Fast");
        EXPECT_EQ(items[1].kind, MenuItem::Separator);
        EXPECT_EQ(items[2].label, "Show automation");
        EXPECT_EQ(items[3].kind, MenuItem::Submenu);
        ASSERT_EQ(items[3].children.size(), 1u);
        EXPECT_EQ(items[4].label, "Last");
        EXPECT_EQ(host.populatedThrough, std::vector<std::string>{id});
        items[3].children[0].action();
        // The pair holds the parameter the menu was opened for, 2, and the action id of "Learn",
        // 6.
        EXPECT_EQ(host.performed, (std::vector<std::pair<clap_id, clap_id>>{{2, 6}}));
    }
}

TEST_F(ParamMenuTest, PrefersTheReleasedExtension) {
    host.offerMenu = true;
    host.offerDraftMenu = true;
    host.populate = [](const clap_context_menu_builder* b) { return addEntry(b, "x", 1); };
    // Reset, separator and one "x"; populating through both ids would add a second "x".
    EXPECT_EQ(plugin.paramMenu(0).size(), 3u);
    EXPECT_EQ(host.populatedThrough, std::vector<std::string>{CLAP_EXT_CONTEXT_MENU});
}

TEST_F(ParamMenuTest, NothingAddedOrAFailedPopulateLeavesOnlyTheReset) {
    host.offerMenu = true;
    host.populate = [](const clap_context_menu_builder*) { return true; };
    EXPECT_EQ(plugin.paramMenu(0).size(), 1u) << "no separator without host entries";

    host.populate = [](const clap_context_menu_builder* b) {
        addEntry(b, "discarded", 1);
        // False discards the entry already added, and the separator with it.
        return false;
    };
    EXPECT_EQ(plugin.paramMenu(0).size(), 1u);

    host.populate = [](const clap_context_menu_builder* b) {
        for (int i = 0; i < 3; ++i)
            b->add_item(b, CLAP_CONTEXT_MENU_ITEM_END_SUBMENU, nullptr);
        return true;
    };
    EXPECT_EQ(plugin.paramMenu(0).size(), 1u) << "ends alone add nothing";
}

TEST_F(ParamMenuTest, NoHostAtAll) {
    StateProduct orphan(nullptr);
    const auto items = orphan.paramMenu(1);
    ASSERT_EQ(items.size(), 1u);
    // The action has to work with no host to notify. Mix starts at its default of 100, so no undo
    // step results.
    items[0].action();
    EXPECT_EQ(orphan.history.undo.size(), 0u) << "already at the default";
}

} // namespace
} // namespace zel
