/*
 * Tests how preset names become file names, how a library saves, reads and lists preset files, and
 * how it keeps favourites. Files are looked up on disk at each call, whereas the favourites are
 * read once when the library is constructed and then live in memory, with the whole list written
 * out after a change. Tests that prepare a favourites file therefore do so before they create the
 * library. Many tests compare the complete folder contents, so that a leftover helper file would
 * show up too.
 */
#include "presets/preset_library.h"
#include "support/temp_folder.h"

#include <algorithm>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace zel {
namespace {

namespace fs = std::filesystem;
using test::readFile;
using test::writeFile;

constexpr std::string_view kPluginId = "com.vemko.tovrin";

// Every test works on a library whose folder lies in a fresh temporary folder, found the way the
// plug-in finds it: through ZEL_PRESETS.
class PresetLibraryTest : public ::testing::Test {
protected:
    // The order of the three members matters, since they are initialised from top to bottom: the
    // folder must exist before its path goes into the variable, and the variable must be set
    // before presetFolder reads it.
    test::TempFolder temp;
    test::ScopedEnv redirect{"ZEL_PRESETS", temp.path().string()};
    // Merely a path at this point. No folder is created, so a test that puts files there by hand
    // has to create it first.
    fs::path root = presetFolder("Vemko", kPluginId);

    std::vector<std::string> folderContents() const { return test::sortedNames(root); }
};

struct SanitizeCase {
    std::string_view name;
    std::string_view expected;
};

// Unwanted characters are dropped first and the ends trimmed afterwards. "  My: Pump?. " becomes "
// My Pump. " and then "My Pump"; "../secret" loses its slash, and then the full stops at its
// front.
TEST(SanitizePresetName, KeepsPrintableAsciiAndTrimsSpacesAndFullStops) {
    const SanitizeCase cases[] = {
        {"  My: Pump?. ", "My Pump"},
        {"...", ""},
        {"", ""},
        {"Bass\xC3\xA9", "Bass"}, // an accented letter's two UTF-8 bytes go
        {"A/B Test", "AB Test"},
        {"<>:\"/\\|?*", ""},
        {"a<b>c:d\"e/f\\g|h?i*j", "abcdefghij"},
        {"Tab\tNew\nLine\rDel\x7F", "TabNewLineDel"},
        {std::string_view("Nul\0Byte", 8), "NulByte"},
        {" . Mid. dle . ", "Mid. dle"}, // inner spaces and full stops stay
        {". .\t. x", "x"},              // the tab goes first, then the run before x
        {"Keep CASE", "Keep CASE"},
        {"~!@#$%^&()_+=[]{};',", "~!@#$%^&()_+=[]{};',"},
        {"..\\..\\etc", "etc"},
        {"../secret", "secret"},
    };
    for (const SanitizeCase& c : cases)
        EXPECT_EQ(sanitizePresetName(c.name), c.expected) << "name: " << c.name;
}

// Unlike sanitizePresetName, this changes no characters of the name, so " x. " keeps its spaces.
// It removes a leading "User/" and turns \x and two hex digits back into a byte. "\x2Fetc" is
// refused because it decodes to "/etc", which has a slash.
TEST(PresetFilePath, JoinsTheFileNameOfTheNameWithTxt) {
    const std::pair<std::string_view, std::optional<fs::path>> cases[] = {
        {"AB Test", fs::path("/p/id/AB Test.txt")},
        {" x. ", fs::path("/p/id/ x. .txt")},
        {"User/Soft Pump", fs::path("/p/id/Soft Pump.txt")},
        {"Tab\\x09", fs::path("/p/id/Tab\t.txt")},
        {"A/B Test", std::nullopt},
        {"", std::nullopt},
        {"..", std::nullopt},
        {"User/", std::nullopt},
        {"\\x2Fetc", std::nullopt},
    };
    for (const auto& [name, path] : cases)
        EXPECT_EQ(presetFilePath("/p/id", name), path) << name;
}

TEST_F(PresetLibraryTest, SaveWritesTheTextsBytesUnderTheName) {
    PresetLibrary library(root);
    const std::string text = "zel-state 1\ndepth=50\ntext.shape0=curve;0,0,0 1,1,0;1\n";
    // Shows that constructing a library creates nothing; the folder appears with the first save.
    ASSERT_FALSE(fs::exists(root));

    EXPECT_TRUE(library.save("AB Test", text));

    EXPECT_EQ(readFile(root / "AB Test.txt"), text);
    EXPECT_EQ(library.read("AB Test"), text);
    EXPECT_EQ(library.read("A/B Test"), std::nullopt) << "no file has a name with a slash";
    EXPECT_EQ(folderContents(), std::vector<std::string>{"AB Test.txt"});
}

TEST_F(PresetLibraryTest, SaveKeepsCarriageReturnsAndZeroBytes) {
    PresetLibrary library(root);
    // The length is passed because a plain literal would end at the zero byte, after 4 of the 7
    // bytes.
    const std::string text("a\r\nb\0c\r", 7);
    ASSERT_TRUE(library.save("Raw", text));
    EXPECT_EQ(readFile(root / "Raw.txt"), text);
    EXPECT_EQ(library.read("Raw"), text);
}

TEST_F(PresetLibraryTest, SavingTwiceLeavesOneFileWithTheSecondText) {
    PresetLibrary library(root);
    // The first text is the longer one, so that writing over the old file without shortening it
    // would leave a visible tail.
    ASSERT_TRUE(library.save("Pump", "first, and longer than the second\n"));
    ASSERT_TRUE(library.save("Pump", "second\n"));

    EXPECT_EQ(folderContents(), std::vector<std::string>{"Pump.txt"});
    EXPECT_EQ(library.read("Pump"), "second\n");
}

TEST_F(PresetLibraryTest, EmptyTextSavesAnEmptyFile) {
    PresetLibrary library(root);
    ASSERT_TRUE(library.save("Empty", ""));
    // An empty preset reads as an empty string, which is not the same as the nullopt for a missing
    // file.
    EXPECT_EQ(library.read("Empty"), "");
}

// The name is checked before the disk is touched, so even the preset folder is not created.
// "User/" fails because nothing is left after the prefix.
TEST_F(PresetLibraryTest, NameNoFileCanHaveIsRefusedAndNothingIsCreated) {
    PresetLibrary library(root);
    for (std::string_view name : {"", ".", "..", "a/b", "User/"}) {
        std::string problem;
        EXPECT_FALSE(library.save(name, "text\n", &problem)) << name;
        EXPECT_EQ(problem, "not a file name") << name;
        EXPECT_EQ(library.read(name), std::nullopt) << name;
    }
    EXPECT_FALSE(fs::exists(root));
}

TEST_F(PresetLibraryTest, SaveCreatesEveryMissingParent) {
    PresetLibrary library(root / "deeper" / "still");
    EXPECT_TRUE(library.save("Deep", "x\n"));
    EXPECT_EQ(readFile(root / "deeper" / "still" / "Deep.txt"), "x\n");
}

TEST_F(PresetLibraryTest, SaveFailsWhenTheFileCannotBeReplacedAndLeavesNoTrace) {
    // A folder where the preset file would go cannot be replaced by a file.
    fs::create_directories(root / "Taken.txt");
    PresetLibrary library(root);

    EXPECT_FALSE(library.save("Taken", "text\n"));

    EXPECT_TRUE(fs::is_directory(root / "Taken.txt"));
    // A helper file written on the way to the final name would be listed here if the failed save
    // left it behind.
    EXPECT_EQ(folderContents(), std::vector<std::string>{"Taken.txt"});
}

TEST_F(PresetLibraryTest, SaveFailsWhenTheFolderIsAFile) {
    fs::create_directories(root.parent_path());
    // A regular file stands where the folder should be, so the folder cannot be created, and the
    // file has to keep its content.
    writeFile(root, "not a folder");
    PresetLibrary library(root);
    EXPECT_FALSE(library.save("Pump", "text\n"));
    EXPECT_EQ(readFile(root), "not a folder");
}

TEST_F(PresetLibraryTest, ReadOfAMissingFileOrFolderIsNone) {
    PresetLibrary library(root);
    EXPECT_EQ(library.read("Nothing"), std::nullopt);
    // A folder with a matching name counts as no preset, the same as a missing file.
    fs::create_directories(root / "Folder.txt");
    EXPECT_EQ(library.read("Folder"), std::nullopt);
}

// The ending is compared with its case, so c.TXT is left out, and so is .txt, which has no name
// before the ending. A link counts by its target: link.txt leads to a file and is listed,
// dangling.txt leads nowhere and is not.
TEST_F(PresetLibraryTest, ListTakesTxtFilesOnlyInByteOrder) {
    fs::create_directories(root / "x.txt");
    for (std::string_view file : {"b.txt", "A.txt", "c.TXT", "notes.md", "_mid.txt", "Zed.txt", "a.b.txt",
                                  ".txt", "favourites.list", "plain", "d.txt.bak", "Space .txt"})
        writeFile(root / file, "zel-state 1\n");
    fs::create_symlink(root / "b.txt", root / "link.txt");
    fs::create_symlink(root / "missing", root / "dangling.txt");

    const PresetLibrary library(root);

    // Byte order puts capitals before the underscore and the underscore before small letters.
    // "Space " keeps its trailing space, since names are listed as they are on disk and are not
    // sanitized.
    EXPECT_EQ(library.list(), (std::vector<std::string>{"A", "Space ", "Zed", "_mid", "a.b", "b", "link"}));
}

TEST_F(PresetLibraryTest, ListOfAMissingFolderIsEmpty) {
    const PresetLibrary library(root);
    EXPECT_TRUE(library.list().empty());
}

// The same library object sees both changes, so list() has to read the folder anew each time.
TEST_F(PresetLibraryTest, ListSeesFilesAddedAndRemovedOutside) {
    const PresetLibrary library(root);
    fs::create_directories(root);
    writeFile(root / "Later.txt", "zel-state 1\n");
    EXPECT_EQ(library.list(), std::vector<std::string>{"Later"});
    fs::remove(root / "Later.txt");
    EXPECT_TRUE(library.list().empty());
}

// Cleaning the name before reading would turn the accented one into "Bass" and load the other
// file. The two different texts would reveal that.
TEST_F(PresetLibraryTest, NonAsciiFileNameIsListedAsItIsAndLoadsItsFile) {
    fs::create_directories(root);
    writeFile(root / "Bass\xC3\xA9.txt", "zel-state 1\naccented\n");
    writeFile(root / "Bass.txt", "zel-state 1\nplain\n");
    const PresetLibrary library(root);

    EXPECT_EQ(library.list(), (std::vector<std::string>{"Bass", "Bass\xC3\xA9"}));
    EXPECT_EQ(library.read("Bass\xC3\xA9"), "zel-state 1\naccented\n");
}

TEST_F(PresetLibraryTest, FavouritesFileWithCrlfAndRepeatsReadsAsASet) {
    fs::create_directories(root);
    writeFile(root / "favourites.list", "Pump\r\nPump\r\n\r\nAir\r\n");
    PresetLibrary library(root);

    EXPECT_TRUE(library.isFavourite("Pump"));
    EXPECT_TRUE(library.isFavourite("Air"));
    EXPECT_FALSE(library.isFavourite("pump"));
    // The blank line in the file must not turn into a favourite with an empty name.
    EXPECT_FALSE(library.isFavourite(""));

    library.setFavourite("Mid", true);
    // The whole file is rewritten from the set, so the repeated Pump and the carriage returns
    // disappear and the names come out sorted.
    EXPECT_EQ(readFile(root / "favourites.list"), "Air\nMid\nPump\n");
}

TEST_F(PresetLibraryTest, FavouritesAreWrittenInByteOrderAndReadByTheNextInstance) {
    {
        PresetLibrary library(root);
        for (std::string_view name : {"b", "_", "B", "Soft Pump", "a"})
            library.setFavourite(name, true);
        EXPECT_EQ(readFile(root / "favourites.list"), "B\nSoft Pump\n_\na\nb\n");
        library.setFavourite("a", false);
        // Unmarking a name that has no mark changes nothing.
        library.setFavourite("absent", false);
        EXPECT_EQ(readFile(root / "favourites.list"), "B\nSoft Pump\n_\nb\n");
    }
    // The first library is gone by now, so the marks can have come from the file alone.
    const PresetLibrary next(root);
    EXPECT_TRUE(next.isFavourite("Soft Pump"));
    EXPECT_FALSE(next.isFavourite("a"));
}

TEST_F(PresetLibraryTest, RemovingTheLastFavouriteLeavesAnEmptyFile) {
    PresetLibrary library(root);
    library.setFavourite("Only", true);
    library.setFavourite("Only", false);
    EXPECT_FALSE(library.isFavourite("Only"));
    // The file stays and is emptied, so the next library does not find the old mark again.
    EXPECT_EQ(readFile(root / "favourites.list"), "");
    EXPECT_EQ(folderContents(), std::vector<std::string>{"favourites.list"});
}

TEST_F(PresetLibraryTest, FavouritesFileIsReadOnlyOnce) {
    PresetLibrary library(root);
    fs::create_directories(root);
    // Written after the library was constructed, so its content goes unnoticed, and the next
    // change replaces it: "Outside" is gone from the file afterwards.
    writeFile(root / "favourites.list", "Outside\n");
    EXPECT_FALSE(library.isFavourite("Outside"));
    library.setFavourite("Mine", true);
    EXPECT_EQ(readFile(root / "favourites.list"), "Mine\n");
}

TEST_F(PresetLibraryTest, UnwritableFavouritesKeepTheMarkInMemory) {
    // A folder under the file's name makes writing fail. The mark still holds for as long as the
    // library object lives.
    fs::create_directories(root / "favourites.list");
    PresetLibrary library(root);
    library.setFavourite("Pump", true);
    EXPECT_TRUE(library.isFavourite("Pump"));
    EXPECT_TRUE(fs::is_directory(root / "favourites.list"));
}

// The file has one name per line, so this name would read back as "Two" and "Names". It is left
// out of the file and marked in memory alone.
TEST_F(PresetLibraryTest, NameWithALineBreakIsMarkedButNotWrittenAsTwoNames) {
    PresetLibrary library(root);
    library.setFavourite("Two\nNames", true);
    library.setFavourite("Kept", true);
    EXPECT_TRUE(library.isFavourite("Two\nNames"));
    EXPECT_EQ(readFile(root / "favourites.list"), "Kept\n");
}

TEST_F(PresetLibraryTest, AFileWithALineBreakInItsNameIsListedOnOneLineAndKeepsItsMark) {
    fs::create_directories(root);
    writeFile(root / "Two\nLines.txt", "zel-state 1\n");
    {
        PresetLibrary library(root);
        // The listed name holds a backslash and x0A as plain characters, not a line break. It fits
        // on one line of the favourites file, so the mark survives, and read() decodes it to find
        // the file.
        ASSERT_EQ(library.list(), std::vector<std::string>{"Two\\x0ALines"});
        library.setFavourite("Two\\x0ALines", true);
        EXPECT_EQ(library.read("Two\\x0ALines"), "zel-state 1\n");
    }
    const PresetLibrary next(root);
    EXPECT_TRUE(next.isFavourite("Two\\x0ALines"));
}

// Built-ins keep the order in which they are given. A user file with the same name as a built-in
// gets the prefix "User/", so the mark on "Soft Pump" belongs to the built-in alone. Mine.txt and
// mine.txt are two presets, which needs a file system that tells capitals from small letters.
TEST_F(PresetLibraryTest, EntriesListBuiltInsThenUserPresetsUnderNamesOfTheirOwn) {
    fs::create_directories(root);
    for (std::string_view file : {"Soft Pump.txt", "mine.txt", "Mine.txt"})
        writeFile(root / file, "zel-state 1\n");
    PresetLibrary library(root);
    library.setFavourite("Soft Pump", true);
    library.setFavourite("mine", true);
    const FactoryPreset builtIns[] = {
        {"Soft Pump", "Pumps", "zel-state 1\n"},
        {"Eighths", "Gates", "zel-state 1\n"},
    };

    const std::vector<PresetEntry> rows = library.entries(builtIns);

    // Ends the test on a wrong count, because the lambda below indexes rows without a check.
    ASSERT_EQ(rows.size(), 5u);
    const auto row = [&](size_t i) { return std::tuple(rows[i].name, rows[i].category, rows[i].favourite); };
    EXPECT_EQ(row(0), std::tuple("Soft Pump", "Pumps", true));
    EXPECT_EQ(row(1), std::tuple("Eighths", "Gates", false));
    EXPECT_EQ(row(2), std::tuple("Mine", "User", false));
    EXPECT_EQ(row(3), std::tuple("User/Soft Pump", "User", false))
        << "the user's file has a name and mark of its own";
    EXPECT_EQ(row(4), std::tuple("mine", "User", true));
}

TEST_F(PresetLibraryTest, EntriesOfAnEmptyFolderAreTheBuiltInsAlone) {
    const PresetLibrary library(root);
    const FactoryPreset builtIns[] = {{"One", "Pumps", ""}};
    const std::vector<PresetEntry> rows = library.entries(builtIns);
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].category, "Pumps");
}

TEST(PresetLibraryWithoutFolder, ListsNothingAndRefusesToSave) {
    // Braces are needed: with parentheses around fs::path() the line would declare a function.
    PresetLibrary library{fs::path()};
    EXPECT_TRUE(library.list().empty());
    EXPECT_FALSE(library.save("Pump", "zel-state 1\n"));
    EXPECT_EQ(library.read("Pump"), std::nullopt);
    // Without a folder there is no file to write, yet the mark is kept in memory.
    library.setFavourite("Pump", true);
    EXPECT_TRUE(library.isFavourite("Pump"));
}

// names is listed in byte order and without repeats, the way the set yields them.
struct FavouritesCase {
    std::string_view text;
    std::vector<std::string> names;
};

// One carriage return before the line break belongs to the line ending; others are part of the
// name. "a\r\r\n" therefore gives "a\r", and "x\ry" stays whole. Spaces are kept, and a last line
// without a line break still counts.
TEST(ParseFavourites, SplitsLinesDropsOneCarriageReturnAndSkipsEmptyLines) {
    const FavouritesCase cases[] = {
        {"", {}},
        {"\n\n\r\n", {}},
        {"a", {"a"}},
        {"b\na", {"a", "b"}},
        {"a\r\nb\r\n", {"a", "b"}},
        {"a\r\r\n", {"a\r"}},
        {"x\ry\n", {"x\ry"}},
        {"same\nsame\r\nsame", {"same"}},
        {" padded \n", {" padded "}},
        {std::string_view("n\0l\n", 4), {std::string("n\0l", 3)}},
    };
    for (const FavouritesCase& c : cases) {
        const FavouriteSet names = parseFavourites(c.text);
        EXPECT_EQ(std::vector<std::string>(names.begin(), names.end()), c.names) << "text: " << c.text;
    }
}

TEST(FavouritesText, ReadsBackToTheSameSet) {
    const FavouriteSet names{"Zed", "alpha", "Soft Pump", "~"};
    const std::string text = favouritesText(names);
    // Sorted by byte value, so both capitalised names come before "alpha", and "~" comes last.
    EXPECT_EQ(text, "Soft Pump\nZed\nalpha\n~\n");
    EXPECT_EQ(parseFavourites(text), names);
    EXPECT_EQ(favouritesText({}), "");
}

} // namespace
} // namespace zel
