/*
 * Drives MenuBuilder the way a host does. Each test hands the fake host a callback, populate makes
 * the host run it, and the callback adds items through the C function table of CLAP's context menu
 * extension. Expectations inside the callback check the builder's answer to each call; those after
 * it check the finished MenuItem tree. Running an item's action must reach the host, which records
 * it as a pair of the builder's number and the item's action id.
 */
#include "clap/param_menu.h"
#include "state_product.h"

#include <gtest/gtest.h>

namespace zel {
namespace {

using test::TestHost;
using ui::MenuItem;

// The table is passed back as its own first argument because CLAP's C functions have no implicit
// object. The kind decides what data points to.
bool add(const clap_context_menu_builder* b, clap_context_menu_item_kind_t kind, const void* data) {
    return b->add_item(b, kind, data);
}

// The record lives only until this function returns, so the builder has to take what it needs
// during the call.
bool addEntry(const clap_context_menu_builder* b, const char* label, bool enabled, clap_id action) {
    const clap_context_menu_entry entry{label, enabled, action};
    return add(b, CLAP_CONTEXT_MENU_ITEM_ENTRY, &entry);
}

// Items added from here on become children of this submenu until the matching end.
bool beginSubmenu(const clap_context_menu_builder* b, const char* label, bool enabled = true) {
    const clap_context_menu_submenu submenu{label, enabled};
    return add(b, CLAP_CONTEXT_MENU_ITEM_BEGIN_SUBMENU, &submenu);
}

bool endSubmenu(const clap_context_menu_builder* b) {
    return add(b, CLAP_CONTEXT_MENU_ITEM_END_SUBMENU, nullptr);
}

struct MenuBuilderTest : ::testing::Test {
    TestHost host;

    // The items are moved out because the builder dies on return. Tests run the actions
    // afterwards, so an action must not refer back to its builder.
    std::vector<MenuItem> build(const std::function<bool(const clap_context_menu_builder*)>& fill,
                                bool* populated = nullptr) {
        host.populate = fill;
        // The 7 comes back as the first number of each recorded pair.
        MenuBuilder builder(host.get(), &host.menu, 7);
        const bool ok = builder.populate();
        if (populated)
            *populated = ok;
        return std::move(builder.entries());
    }
};

TEST_F(MenuBuilderTest, MakesEveryKindAsTheHostDescribesIt) {
    const auto items = build([](const clap_context_menu_builder* b) {
        EXPECT_TRUE(addEntry(b, "Automate", false, 11));
        const clap_context_menu_check_entry check{"Learn", true, true, 12};
        EXPECT_TRUE(add(b, CLAP_CONTEXT_MENU_ITEM_CHECK_ENTRY, &check));
        EXPECT_TRUE(add(b, CLAP_CONTEXT_MENU_ITEM_SEPARATOR, nullptr));
        const clap_context_menu_item_title title{"Host", true};
        EXPECT_TRUE(add(b, CLAP_CONTEXT_MENU_ITEM_TITLE, &title));
        return true;
    });
    ASSERT_EQ(items.size(), 4u);
    EXPECT_EQ(items[0].kind, MenuItem::Command);
    EXPECT_EQ(items[0].label, "Automate");
    EXPECT_FALSE(items[0].enabled);
    EXPECT_EQ(items[1].kind, MenuItem::Check);
    EXPECT_EQ(items[1].label, "Learn");
    EXPECT_TRUE(items[1].enabled);
    EXPECT_TRUE(items[1].ticked);
    EXPECT_EQ(items[2].kind, MenuItem::Separator);
    EXPECT_TRUE(items[2].label.empty());
    EXPECT_FALSE(items[2].action);
    EXPECT_EQ(items[3].kind, MenuItem::Title);
    EXPECT_EQ(items[3].label, "Host");
    EXPECT_FALSE(items[3].enabled) << "titles are never enabled";

    // Run in the reverse of menu order, so the record proves which action ran and not just how
    // many.
    items[1].action();
    items[0].action();
    const std::vector<std::pair<clap_id, clap_id>> expected{{7, 12}, {7, 11}};
    EXPECT_EQ(host.performed, expected);
}

TEST_F(MenuBuilderTest, NestsSubmenusAndIgnoresExtraEnds) {
    const auto items = build([](const clap_context_menu_builder* b) {
        // After this stray end the calls go two levels deep and back out. The two surplus ends
        // further down are also answered with true and must leave the top level current, so that
        // "four" lands beside "Outer".
        EXPECT_TRUE(endSubmenu(b)) << "an end without a begin is ignored";
        EXPECT_TRUE(beginSubmenu(b, "Outer", false));
        EXPECT_TRUE(addEntry(b, "one", true, 1));
        EXPECT_TRUE(beginSubmenu(b, "Inner"));
        EXPECT_TRUE(addEntry(b, "two", true, 2));
        EXPECT_TRUE(endSubmenu(b));
        EXPECT_TRUE(addEntry(b, "three", true, 3));
        EXPECT_TRUE(endSubmenu(b));
        EXPECT_TRUE(endSubmenu(b));
        EXPECT_TRUE(endSubmenu(b));
        EXPECT_TRUE(addEntry(b, "four", true, 4));
        return true;
    });
    ASSERT_EQ(items.size(), 2u);
    EXPECT_EQ(items[0].kind, MenuItem::Submenu);
    EXPECT_EQ(items[0].label, "Outer");
    // A disabled submenu still receives its children.
    EXPECT_FALSE(items[0].enabled);
    ASSERT_EQ(items[0].children.size(), 3u);
    EXPECT_EQ(items[0].children[0].label, "one");
    EXPECT_EQ(items[0].children[1].label, "Inner");
    ASSERT_EQ(items[0].children[1].children.size(), 1u);
    EXPECT_EQ(items[0].children[1].children[0].label, "two");
    EXPECT_EQ(items[0].children[2].label, "three");
    EXPECT_EQ(items[1].label, "four");
    items[0].children[1].children[0].action();
    EXPECT_EQ(host.performed, (std::vector<std::pair<clap_id, clap_id>>{{7, 2}}));
}

TEST_F(MenuBuilderTest, RefusesUnknownKindsAndMissingRecords) {
    const auto items = build([](const clap_context_menu_builder* b) {
        // Covers each kind CLAP defines, 0 to 5; 6 is the first value past them.
        for (clap_context_menu_item_kind_t kind = 0; kind <= 5; ++kind)
            EXPECT_TRUE(b->supports(b, kind)) << kind;
        EXPECT_FALSE(b->supports(b, 6));
        EXPECT_FALSE(b->supports(b, 0xFFFFFFFFu));
        const clap_context_menu_entry entry{"x", true, 1};
        EXPECT_FALSE(add(b, 6, &entry));
        // Kinds that carry a record refuse null, unlike the separator and the submenu end, which
        // have none.
        EXPECT_FALSE(add(b, CLAP_CONTEXT_MENU_ITEM_ENTRY, nullptr));
        EXPECT_FALSE(add(b, CLAP_CONTEXT_MENU_ITEM_TITLE, nullptr));
        // A null label is accepted and becomes an empty one. This is the single item left at the
        // end, so the refused calls added nothing.
        const clap_context_menu_entry unnamed{nullptr, true, 2};
        EXPECT_TRUE(add(b, CLAP_CONTEXT_MENU_ITEM_ENTRY, &unnamed));
        return true;
    });
    ASSERT_EQ(items.size(), 1u);
    EXPECT_EQ(items[0].label, "");
}

TEST_F(MenuBuilderTest, ReportsWhatPopulateReturned) {
    // Starts as true so that the false seen below must have come from the builder.
    bool populated = true;
    build([](const clap_context_menu_builder*) { return false; }, &populated);
    EXPECT_FALSE(populated);
    // Without an extension populate reports failure, yet perform still returns something that can
    // be called.
    MenuBuilder none(host.get(), nullptr, 1);
    EXPECT_FALSE(none.populate());
    none.perform(3)(); // no extension: nothing to call, nothing breaks
    EXPECT_TRUE(host.performed.empty());
}

} // namespace
} // namespace zel
