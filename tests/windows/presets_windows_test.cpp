// The preset folder on Windows: under %APPDATA%\Vemko\<id>, found and written through the wide-character
// calls, so a profile folder named in any script keeps its presets.
#include "presets/file_replace.h"
#include "presets/preset_library.h"
#include "windows/windows_support.h"

#include <gtest/gtest.h>

#include <fstream>

namespace zel::test {
namespace {

namespace fs = std::filesystem;

// A user profile named outside every ANSI code page at once: Latin with accents, Cyrillic, Greek, CJK.
const std::wstring kProfile = L"Zo\u00eb \u0414\u043c\u0438\u0442\u0440\u0438\u0439 \u03a9 \u97f3";

class WindowsPresetsTest : public testing::Test {
protected:
    fs::path appData() const { return home.path() / kProfile / L"AppData" / L"Roaming"; }

    WindowsTempFolder home{L"zel-appdata"};
    WideEnv noRedirect{L"ZEL_PRESETS", std::nullopt};
    WideEnv appDataEnv{L"APPDATA", appData().wstring()};
};

std::string readWide(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

TEST_F(WindowsPresetsTest, FolderLiesUnderAppDataWithTheProfileNameIntact) {
    EXPECT_EQ(presetFolder("Vemko", "com.vemko.tovrin"), appData() / L"Vemko" / L"com.vemko.tovrin");
}

TEST_F(WindowsPresetsTest, RedirectWinsOverAppData) {
    const WindowsTempFolder other{L"zel-redirect-\u00e9t\u00e9"};
    const WideEnv redirect{L"ZEL_PRESETS", other.path().wstring()};
    EXPECT_EQ(presetFolder("Vemko", "com.vemko.tovrin"), other.path() / L"com.vemko.tovrin");
}

TEST_F(WindowsPresetsTest, WithoutAppDataTheTemporaryFolderIsUsed) {
    const WideEnv unset{L"APPDATA", std::nullopt};
    const fs::path folder = presetFolder("Vemko", "com.vemko.tovrin");
    EXPECT_EQ(folder, fs::temp_directory_path() / L"Vemko" / L"com.vemko.tovrin");
}

TEST_F(WindowsPresetsTest, SavedPresetIsReadBackFromAppData) {
    PresetLibrary library(presetFolder("Vemko", "com.vemko.tovrin"));
    const std::string text = "zel.preset=1\nrate=4\n";
    // The name keeps its letters: the file is named in UTF-16 from the UTF-8 name, never in the ANSI code
    // page.
    ASSERT_TRUE(library.save("Caf\u00e9 Noir", text));
    const fs::path file = appData() / L"Vemko" / L"com.vemko.tovrin" / L"Caf\u00e9 Noir.txt";
    EXPECT_TRUE(fs::is_regular_file(file));
    EXPECT_EQ(readWide(file), text); // no newline translation
    EXPECT_EQ(library.list(), std::vector<std::string>{"Caf\u00e9 Noir"});
    EXPECT_EQ(library.read("Caf\u00e9 Noir"), text);

    ASSERT_TRUE(library.save("Caf\u00e9 Noir", "second\n"));
    EXPECT_EQ(library.read("Caf\u00e9 Noir"), "second\n");
    EXPECT_EQ(library.list().size(), 1u); // replaced, and no part file left behind
    size_t files = 0;
    for ([[maybe_unused]] const auto& entry : fs::directory_iterator(file.parent_path()))
        ++files;
    EXPECT_EQ(files, 1u);
}

TEST_F(WindowsPresetsTest, FavouritesSurviveANewLibrary) {
    {
        PresetLibrary library(presetFolder("Vemko", "com.vemko.tovrin"));
        library.setFavourite("Pump", true);
    }
    const PresetLibrary again(presetFolder("Vemko", "com.vemko.tovrin"));
    EXPECT_TRUE(again.isFavourite("Pump"));
    EXPECT_EQ(readWide(appData() / L"Vemko" / L"com.vemko.tovrin" / L"favourites.list"), "Pump\n");
}

TEST_F(WindowsPresetsTest, AFileNamedOutsideASCIIIsListedInUTF8) {
    const fs::path folder = presetFolder("Vemko", "com.vemko.tovrin");
    fs::create_directories(folder);
    std::ofstream(folder / L"Se\u00f1al \u0414.txt") << "x";
    const PresetLibrary library(folder);
    EXPECT_EQ(library.list(), std::vector<std::string>{"Se\xc3\xb1"
                                                       "al \xd0\x94"});
    // The listed name loads that file.
    EXPECT_EQ(library.read("Se\xc3\xb1"
                           "al \xd0\x94"),
              "x");
}

TEST_F(WindowsPresetsTest, ReplaceLeavesTheOldFileWhenTheFolderIsMissing) {
    const fs::path missing = appData() / L"nowhere" / L"p.txt";
    EXPECT_FALSE(replaceFileContents(missing, "x"));
    EXPECT_FALSE(fs::exists(missing));
}

} // namespace
} // namespace zel::test
