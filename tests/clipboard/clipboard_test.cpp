// Ctrl+V in a text edit of the real editor, with the CLIPBOARD held by another client of the test's X server:
// the text arrives over several ticks, goes through the typed-text filter, and a paste nobody answers, or one
// that answers after its edit ended, changes nothing.
#include "clipboard/clipboard_owner.h"
#include "editor/editor_host.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace zel::test {
namespace {

constexpr uint32_t kDepth = 0;
constexpr double kDefaultDepth = 100.0;
// The Depth knob's value box at zoom 1: 20 high, 52 under the knob's top, centred on the dial.
constexpr int kDepthBoxX = 62;
constexpr int kDepthBoxY = 541;
// The preset bar's Save key (580..632 across, 8..40 down at the default width).
constexpr int kSaveX = 606;
constexpr int kKeysY = 24;
// Enough ticks for the two round trips of a paste (types, then the text) and some to spare.
constexpr int kAnswerTicks = 8;

using Requests = std::vector<std::string>;

// Saved presets go to a folder of the test process's own, set before the module makes its plug-in and
// removed when the process ends.
struct PresetFolder {
    PresetFolder() : path(scratchFolder("clipboard-presets")) { setenv("ZEL_PRESETS", path.c_str(), 1); }
    ~PresetFolder() { std::filesystem::remove_all(path); }
    std::string path;
};

std::string privatePresetFolder() {
    static const PresetFolder folder;
    return folder.path;
}

class ClipboardTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(host.openEditor());
        host.tick(3);
    }

    void openDepthEdit() { host.doubleClick(kDepthBoxX, kDepthBoxY); }

    // Ticks the editor, letting the owner (when there is one) answer between ticks.
    void answerPaste(ClipboardOwner* owner) {
        for (int i = 0; i < kAnswerTicks; ++i) {
            if (owner != nullptr)
                owner->serve();
            host.tick(1);
        }
    }

    double pasteIntoDepth(ClipboardOwner& owner) {
        openDepthEdit();
        host.key("v", true);
        answerPaste(&owner);
        host.key("Return", false);
        return host.param(kDepth);
    }

    const std::string presets = privatePresetFolder();
    EditorHost host;
};

TEST_F(ClipboardTest, PastedNumberIsCommittedAsIfTyped) {
    ClipboardOwner owner("42", {"UTF8_STRING"});
    ASSERT_TRUE(owner.owns());
    EXPECT_DOUBLE_EQ(pasteIntoDepth(owner), 42.0);
    EXPECT_EQ(owner.requests(), (Requests{"TARGETS", "UTF8_STRING"}));
    EXPECT_TRUE(host.parentHasFocus());
}

TEST_F(ClipboardTest, PastedTextReplacesTheSelectedValueAndTypingGoesOnAfterIt) {
    ClipboardOwner owner("1", {"UTF8_STRING"});
    openDepthEdit();
    host.key("v", true);
    answerPaste(&owner);
    host.key("7", false);
    host.key("Return", false);
    EXPECT_DOUBLE_EQ(host.param(kDepth), 17.0);
}

TEST_F(ClipboardTest, TwoWordNameWithALineBreakIsSavedAsTheTwoWords) {
    ClipboardOwner owner("Big Pump\n", {"UTF8_STRING"});
    host.click(kSaveX, kKeysY); // the name edit starts with the current name selected
    host.key("v", true);
    answerPaste(&owner);
    host.key("Return", false);
    EXPECT_TRUE(fileExists(presets + "/com.vemko.tovrin/Big Pump.txt"));
    EXPECT_NE(host.saveState().find("\ntext.zel.preset=Big Pump\n"), std::string::npos);
}

TEST_F(ClipboardTest, UtfEightMimeTypeIsPreferredAndAMimeOnlyOwnerIsRead) {
    ClipboardOwner owner("33", {"STRING", "UTF8_STRING", "text/plain;charset=UTF-8"});
    EXPECT_DOUBLE_EQ(pasteIntoDepth(owner), 33.0);
    EXPECT_EQ(owner.requests(), (Requests{"TARGETS", "text/plain;charset=UTF-8"}));
}

TEST_F(ClipboardTest, OwnerWithoutTextPastesNothing) {
    ClipboardOwner owner("\x89PNG", {"image/png", "STRING"});
    EXPECT_DOUBLE_EQ(pasteIntoDepth(owner), kDefaultDepth);
    EXPECT_EQ(owner.requests(), (Requests{"TARGETS"}));
}

TEST_F(ClipboardTest, AnswerInPartsPastesNothingRatherThanThePreviousPaste) {
    {
        ClipboardOwner first("42", {"UTF8_STRING"});
        ASSERT_DOUBLE_EQ(pasteIntoDepth(first), 42.0);
    }
    ClipboardOwner large("7", {"UTF8_STRING"}, true);
    openDepthEdit();
    host.key("1", false);
    host.key("v", true);
    answerPaste(&large);
    host.key("Return", false);
    EXPECT_DOUBLE_EQ(host.param(kDepth), 1.0);
    EXPECT_EQ(large.requests(), (Requests{"TARGETS", "UTF8_STRING"}));
}

TEST_F(ClipboardTest, PasteWithoutAnOwnerChangesNothingAndTheEditGoesOn) {
    openDepthEdit();
    host.key("v", true);
    answerPaste(nullptr);
    host.key("Return", false);
    EXPECT_DOUBLE_EQ(host.param(kDepth), kDefaultDepth);
    // The editor still answers: a new edit takes typed keys.
    openDepthEdit();
    host.key("v", true);
    answerPaste(nullptr);
    host.key("8", false);
    host.key("Return", false);
    EXPECT_DOUBLE_EQ(host.param(kDepth), 8.0);
    EXPECT_TRUE(host.parentHasFocus());
}

TEST_F(ClipboardTest, CtrlVOutsideAnEditAsksTheClipboardNothing) {
    ClipboardOwner owner("42", {"UTF8_STRING"});
    host.movePointer(kDepthBoxX, kDepthBoxY);
    host.key("v", true);
    answerPaste(&owner);
    EXPECT_TRUE(owner.requests().empty());
    EXPECT_DOUBLE_EQ(host.param(kDepth), kDefaultDepth);
}

TEST_F(ClipboardTest, AnswerAfterTheEditEndedIsNotTypedIntoTheNextEdit) {
    ClipboardOwner owner("42", {"UTF8_STRING"});
    openDepthEdit();
    host.key("v", true);
    host.key("Return", false); // the edit ends before the owner answers
    openDepthEdit();
    answerPaste(&owner);
    host.key("Return", false);
    EXPECT_DOUBLE_EQ(host.param(kDepth), kDefaultDepth);
    EXPECT_FALSE(owner.requests().empty());
}

// Desktop drags look for XdndAware on the windows under the pointer; without it they pass the editor by.
TEST_F(ClipboardTest, EditorAdvertisesNoFileDrops) {
    EXPECT_GE(windowsWithProperty("WM_CLASS"), 1); // the search reaches the editor, which pugl gives a class
    EXPECT_EQ(windowsWithProperty("XdndAware"), 0);
}

// The clipboard's text against what the Depth edit keeps of it: printable ASCII only, no line breaks (the
// edit is one line), a comma as a decimal point, cut at 16 bytes.
struct PasteCase {
    const char* name;
    std::string text;
    double depth;
};

class PasteFilterTest : public ClipboardTest, public ::testing::WithParamInterface<PasteCase> {};

TEST_P(PasteFilterTest, PastedTextIsFilteredLikeTypedText) {
    ClipboardOwner owner(GetParam().text, {"UTF8_STRING"});
    EXPECT_DOUBLE_EQ(pasteIntoDepth(owner), GetParam().depth);
}

INSTANTIATE_TEST_SUITE_P(Texts, PasteFilterTest,
                         ::testing::Values(PasteCase{"LineBreaksAreDropped", "4\n2\r\n", 42.0},
                                           PasteCase{"TabsAndControlsAreDropped",
                                                     "\t3\x01"
                                                     "5",
                                                     35.0},
                                           PasteCase{"NonAsciiBytesAreDropped",
                                                     "2\xc3\xa9"
                                                     "7",
                                                     27.0},
                                           PasteCase{"CommaIsADecimalPoint", "12,5", 12.5},
                                           PasteCase{"SixteenBytesAreKept", "0000000000000042", 42.0},
                                           PasteCase{"LongerTextIsCut", "00000000000000425", 42.0},
                                           PasteCase{"TrailingZeroByteIsDropped", std::string("61\0", 3),
                                                     61.0}),
                         [](const ::testing::TestParamInfo<PasteCase>& info) { return info.param.name; });

} // namespace
} // namespace zel::test
