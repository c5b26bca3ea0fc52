/*
 * Checks which environment variable decides where presets are stored, and that a library really
 * writes there. Each case sets or unsets all four variables, so the result does not depend on the
 * machine's own settings.
 */
#include "presets/preset_library.h"
#include "support/temp_folder.h"

#include <filesystem>
#include <optional>
#include <string_view>

#include <gtest/gtest.h>

namespace zel {
namespace {

namespace fs = std::filesystem;
using test::ScopedEnv;

using Env = std::optional<std::string_view>;
// Unset differs from empty: an empty ZEL_PRESETS or APPDATA still wins and gives a relative path,
// while an empty XDG_DATA_HOME or HOME is passed over.
constexpr Env kUnset = std::nullopt;

struct FolderCase {
    Env presets;
    Env appData;
    Env xdgDataHome;
    Env home;
    fs::path expected; // empty: the temporary folder's Vemko/<id>
};

TEST(PresetFolder, ChosenFromTheEnvironmentInOrder) {
    const fs::path temporary = fs::temp_directory_path() / "Vemko" / "com.vemko.tovrin";
    // Each row shows one step of the order. ZEL_PRESETS takes the id alone, the others put the
    // maker's folder before it. A relative XDG_DATA_HOME is skipped in favour of HOME, whereas a
    // relative ZEL_PRESETS is accepted.
    const FolderCase cases[] = {
        {"/p", "/a", "/x", "/h", "/p/com.vemko.tovrin"},
        {"", "/a", "/x", "/h", "com.vemko.tovrin"},
        {"rel/dir", kUnset, kUnset, kUnset, "rel/dir/com.vemko.tovrin"},
        {kUnset, "/a", "/x", "/h", "/a/Vemko/com.vemko.tovrin"},
        {kUnset, "", "/x", "/h", "Vemko/com.vemko.tovrin"},
        {kUnset, kUnset, "/x", "/h", "/x/Vemko/com.vemko.tovrin"},
        {kUnset, kUnset, "relative", "/h", "/h/.local/share/Vemko/com.vemko.tovrin"},
        {kUnset, kUnset, "", "/h", "/h/.local/share/Vemko/com.vemko.tovrin"},
        {kUnset, kUnset, kUnset, "/h", "/h/.local/share/Vemko/com.vemko.tovrin"},
        {kUnset, kUnset, kUnset, "", temporary},
        {kUnset, kUnset, kUnset, kUnset, temporary},
    };
    for (const FolderCase& c : cases) {
        const ScopedEnv presets("ZEL_PRESETS", c.presets);
        const ScopedEnv appData("APPDATA", c.appData);
        const ScopedEnv xdg("XDG_DATA_HOME", c.xdgDataHome);
        const ScopedEnv home("HOME", c.home);
        EXPECT_EQ(presetFolder("Vemko", "com.vemko.tovrin"), c.expected)
            << "ZEL_PRESETS=" << c.presets.value_or("(unset)") << " APPDATA=" << c.appData.value_or("(unset)")
            << " XDG_DATA_HOME=" << c.xdgDataHome.value_or("(unset)")
            << " HOME=" << c.home.value_or("(unset)");
    }
}

TEST(PresetFolder, UsesTheGivenMakerAndId) {
    const ScopedEnv presets("ZEL_PRESETS", kUnset);
    const ScopedEnv appData("APPDATA", "/a");
    EXPECT_EQ(presetFolder("Maker", "org.example.x"), fs::path("/a/Maker/org.example.x"));
}

TEST(PresetFolder, EmptyZelPresetsIsTheWorkingFolder) {
    test::TempFolder temp;
    const fs::path previous = fs::current_path();
    // The working folder belongs to the whole process, so it is put back before the temporary
    // folder goes away.
    fs::current_path(temp.path());
    {
        const ScopedEnv presets("ZEL_PRESETS", "");
        PresetLibrary library(presetFolder("Vemko", "com.vemko.tovrin"));
        EXPECT_TRUE(library.save("Here", "zel-state 1\n"));
    }
    fs::current_path(previous);
    // Looks under the absolute path, because the relative one would now lead to the previous
    // working folder.
    EXPECT_TRUE(fs::is_regular_file(temp.path() / "com.vemko.tovrin" / "Here.txt"));
}

} // namespace
} // namespace zel
