// User presets as a host meets them through the module's presets extension: every listed name loads its
// own file, a file named like a built-in preset stays reachable, and a listed file that cannot be read
// says why.
#include "clap/presets_extension.h"
#include "module/module_fixture.h"

#include <clap/ext/state.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace zel::test {
namespace {

namespace fs = std::filesystem;

constexpr uint32_t kTextCapacity = 512;

// Owns copies of both texts, so a row stays valid after the buffers it was read into are gone.
struct Listed {
    std::string name;
    std::string category;
};

class ModulePresetsTest : public ModuleTest {
protected:
    // A fatal failure in SetUp keeps gtest from running the test body, so the helpers below use
    // these pointers without checking them again.
    void SetUp() override {
        ModuleTest::SetUp();
        plugin = create();
        ASSERT_NE(plugin, nullptr);
        presets = extension<PresetsExtension>(plugin, kPresetsExtensionId);
        problems = extension<PresetProblemExtension>(plugin, kPresetProblemExtensionId);
        state = extension<clap_plugin_state>(plugin, CLAP_EXT_STATE);
        ASSERT_NE(presets, nullptr);
        ASSERT_NE(problems, nullptr);
        ASSERT_NE(state, nullptr);
    }

    // User presets are looked for in a folder named after the plug-in's id, so a file written
    // elsewhere would not be listed.
    fs::path userFolder() const { return folder.path() / descriptor->id; }

    // A user preset whose depth tells which file was loaded.
    void writePreset(const std::string& stem, int depth) {
        // Succeeds quietly when the folder already exists, so a test can write several presets in
        // a row.
        fs::create_directories(userFolder());
        // The depth sits on its own line after the header, the form depth() searches for later.
        // writePreset("First", 1) gives "zel-state 1\ndepth=1\n" in First.txt.
        writeFile(userFolder() / (stem + ".txt"), "zel-state 1\ndepth=" + std::to_string(depth) + "\n");
    }

    // Asks for the count first, because that call takes the listing which the following get calls
    // read from.
    std::vector<Listed> list() const {
        std::vector<Listed> rows;
        const uint32_t count = presets->count(plugin);
        for (uint32_t i = 0; i < count; ++i) {
            std::array<char, kTextCapacity> name{};
            std::array<char, kTextCapacity> category{};
            // An EXPECT, since gtest's ASSERT macros return without a value and cannot stand in a
            // function that returns rows.
            EXPECT_TRUE(presets->get(plugin, i, name.data(), kTextCapacity, category.data(), kTextCapacity));
            rows.push_back({name.data(), category.data()});
        }
        return rows;
    }

    std::string saveState() const {
        std::string text;
        // A C callback cannot capture, so the target string travels through the stream's ctx.
        const clap_ostream stream{
            &text, [](const clap_ostream* s, const void* data, uint64_t size) -> int64_t {
                static_cast<std::string*>(s->ctx)->append(static_cast<const char*>(data), size);
                // Reporting the full size tells the plug-in that no bytes are left over; a smaller
                // number would ask it to write the rest again.
                return static_cast<int64_t>(size);
            }};
        EXPECT_TRUE(state->save(plugin, &stream));
        return text;
    }

    // Reads the value from a freshly saved state, so it shows what the plug-in holds now and not
    // what a file said.
    std::optional<int> depth() const {
        const std::string text = saveState();
        // The leading newline ties the match to the start of a line, so a key that merely ends in
        // "depth=" is not taken.
        const size_t at = text.find("\ndepth=");
        if (at == std::string::npos)
            return std::nullopt;
        // Skips the seven characters of "\ndepth=". stoi stops at the first character that is no
        // digit, so "3\n..." gives 3 and a fraction would be cut off.
        return std::stoi(text.substr(at + 7));
    }

    std::optional<std::string> problem() const {
        std::array<char, kTextCapacity> text{};
        if (!problems->get(plugin, text.data(), kTextCapacity))
            return std::nullopt;
        return std::string(text.data());
    }

    const clap_plugin* plugin = nullptr;
    const PresetsExtension* presets = nullptr;
    const PresetProblemExtension* problems = nullptr;
    const clap_plugin_state* state = nullptr;
};

// Gives every file its own depth, loads all listed user names and compares the depths that come
// back with those written.
TEST_F(ModulePresetsTest, EveryListedUserPresetLoadsItsOwnFile) {
    // Names a file system allows but that once loaded another file or none; and files those would have
    // been taken for.
    const std::vector<std::string> stems{"a:b",       "trailing ", "Bass\xC3\xA9", "bad\xFF", "tab\there",
                                         "star*",     "quote\"",   "back\\slash",  ".hidden", " leading",
                                         "new\nline", "ab",        "trailing",     "Bass",    "leading",
                                         "hidden",    "badline"};
    std::map<std::string, int> depthOfStem;
    for (size_t i = 0; i < stems.size(); ++i) {
        // Depths run from 1 to 17, which leaves 0 free to stand for a state without a depth
        // further down.
        depthOfStem[stems[i]] = static_cast<int>(i) + 1;
        writePreset(stems[i], static_cast<int>(i) + 1);
    }

    std::vector<int> loadedDepths;
    // list() returns a finished copy, so the loads inside the loop cannot disturb the walk by
    // index.
    for (const Listed& row : list()) {
        if (row.category != "User")
            continue;
        ASSERT_TRUE(presets->load(plugin, row.name.c_str())) << row.name << ": " << problem().value_or("");
        EXPECT_EQ(problem(), std::nullopt);
        loadedDepths.push_back(depth().value_or(0));
    }

    std::vector<int> expected;
    for (const auto& [stem, value] : depthOfStem)
        expected.push_back(value);
    // Sorted on both sides, as the order of the listing is not under test. If "trailing " opened
    // the file of "trailing", 13 would appear twice and 2 would be missing.
    std::ranges::sort(loadedDepths);
    std::ranges::sort(expected);
    EXPECT_EQ(loadedDepths, expected) << "each file loads once, through its own name";
}

TEST_F(ModulePresetsTest, AUserFileNamedLikeABuiltInPresetIsListedAndLoadedUnderAPrefix) {
    writePreset("Soft Pump", 3);
    const std::vector<Listed> rows = list();
    // Just one user file exists here, so the first row of that category must be it.
    const auto user = std::ranges::find_if(rows, [](const Listed& r) { return r.category == "User"; });
    ASSERT_NE(user, rows.end());
    EXPECT_EQ(user->name, "User/Soft Pump");

    ASSERT_TRUE(presets->load(plugin, "User/Soft Pump"));
    EXPECT_EQ(depth(), 3);
    // The bare name must still reach the built-in preset although a user file has the same stem.
    ASSERT_TRUE(presets->load(plugin, "Soft Pump"));
    EXPECT_NE(depth(), 3) << "the built-in preset keeps its name";
}

// Each row: what lies under a listed name, and the reason a host is given.
TEST_F(ModulePresetsTest, AListedPresetThatCannotBeLoadedSaysWhy) {
    // An empty file, a text with a valid depth but no header, and a header cut short: all three
    // must be refused with the same reason.
    const std::pair<std::string, std::string> cases[] = {
        {"", "Not loaded: it is not a preset file"},
        {"not a state\ndepth=3\n", "Not loaded: it is not a preset file"},
        {"zel-stat", "Not loaded: it is not a preset file"},
    };
    for (const auto& [content, reason] : cases) {
        fs::create_directories(userFolder());
        writeFile(userFolder() / "Broken.txt", content);
        // The broken file has to be listed first: the reason is meant for names a host was
        // offered, as the last check of this test shows.
        ASSERT_TRUE(std::ranges::any_of(list(), [](const Listed& r) { return r.name == "Broken"; }));
        EXPECT_FALSE(presets->load(plugin, "Broken"));
        EXPECT_EQ(problem(), reason) << content;
    }
    // The last round left a reason behind, so this load also shows that success removes it.
    ASSERT_TRUE(presets->load(plugin, "Soft Pump"));
    EXPECT_EQ(problem(), std::nullopt) << "a load that works clears the reason";
    EXPECT_FALSE(presets->load(plugin, "No Such Preset"));
    EXPECT_EQ(problem(), std::nullopt) << "an unknown name is the host's to word";
}

TEST_F(ModulePresetsTest, OneWalkByIndexListsTheFolderOnceAndSeesChangesAtTheNextCount) {
    writePreset("First", 1);
    // Taken while First is the sole user file; built-in presets are part of the number.
    const uint32_t count = presets->count(plugin);
    // Written between count and get on purpose, to change the folder in the middle of a walk.
    writePreset("Second", 2);
    std::array<char, kTextCapacity> name{};
    std::array<char, kTextCapacity> category{};
    // The last index holds First, so user presets follow the built-in ones.
    ASSERT_TRUE(presets->get(plugin, count - 1, name.data(), kTextCapacity, category.data(), kTextCapacity));
    EXPECT_STREQ(name.data(), "First");
    EXPECT_FALSE(presets->get(plugin, count, name.data(), kTextCapacity, category.data(), kTextCapacity))
        << "the walk keeps the listing its count made";
    // A new count reads the folder again, and the index that was out of range a moment ago now
    // holds Second.
    EXPECT_EQ(presets->count(plugin), count + 1);
    ASSERT_TRUE(presets->get(plugin, count, name.data(), kTextCapacity, category.data(), kTextCapacity));
    EXPECT_STREQ(name.data(), "Second");
}

} // namespace
} // namespace zel::test
