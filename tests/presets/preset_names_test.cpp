/*
 * Checks how preset file stems turn into listed names and back, and which name a typed text is
 * saved under. One table drives both directions, so a row fails if either conversion changes
 * without the other. Well-formed UTF-8 passes through, while control bytes and malformed sequences
 * become a backslash, an x and two uppercase hex digits.
 */
#include "presets/preset_names.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace zel {
namespace {

// Each row: a file name without ".txt" as it may lie in the folder, and the name it is listed under.
struct NameCase {
    std::string stem;
    std::string name;
};

// A backslash is escaped just where it would otherwise read as the start of an escape.
// "looks\x41escaped" is listed as "looks\x5Cx41escaped", but "\x4" has one hex digit too few and
// stays as it is.
const std::vector<NameCase>& nameCases() {
    static const std::vector<NameCase> cases{
        {"Plain", "Plain"},
        {"a:b", "a:b"},
        {"trailing ", "trailing "},
        {" leading", " leading"},
        {".hidden", ".hidden"},
        {"star*", "star*"},
        {"quote\"", "quote\""},
        {"back\\slash", "back\\slash"},
        {"Bass\xC3\xA9", "Bass\xC3\xA9"},
        {"\xE2\x82\xAC and \xF0\x9F\x8E\xB5", "\xE2\x82\xAC and \xF0\x9F\x8E\xB5"},
        {"tab\there", "tab\\x09here"},
        {"new\nline", "new\\x0Aline"},
        {"del\x7F", "del\\x7F"},
        {"bad\xFF\xFE", "bad\\xFF\\xFE"},
        {"cut\xE2\x82", "cut\\xE2\\x82"},
        {"overlong\xC0\xAF", "overlong\\xC0\\xAF"},
        {"surrogate\xED\xA0\x80", "surrogate\\xED\\xA0\\x80"},
        {"looks\\x41escaped", "looks\\x5Cx41escaped"},
        {"\\x4", "\\x4"},
        {"\\\\x41", "\\\\x5Cx41"},
    };
    return cases;
}

TEST(PresetNames, EveryFileNameIsListedAsOneLineOfTextAndMapsBackToItself) {
    for (const NameCase& c : nameCases()) {
        EXPECT_EQ(presetNameOfFile(c.stem), c.name) << c.stem;
        EXPECT_EQ(presetFileOfName(c.name), c.stem) << c.name;
        EXPECT_EQ(c.name.find_first_of("\n\r\t"), std::string::npos) << c.name;
    }
}

TEST(PresetNames, TheUserPrefixNamesTheFileBehindIt) {
    EXPECT_EQ(presetFileOfName("User/Soft Pump"), "Soft Pump");
    EXPECT_EQ(presetFileOfName("User/new\\x0Aline"), "new\nline");
}

// The last two are judged after unescaping: "\x2F" gives a slash and "\x00" a zero byte.
// "User/User/x" still holds a slash once one prefix is gone.
TEST(PresetNames, NamesNoFileCanHaveMapToNothing) {
    for (std::string_view name :
         {"", ".", "..", "a/b", "User/", "User/..", "User/User/x", "\\x2F", "nul\\x00"})
        EXPECT_EQ(presetFileOfName(name), std::nullopt) << name;
}

// Each row: typed text, and the name a preset saved under it gets, with "Soft Pump" built in.
TEST(SavedPresetName, SanitisesAndGivesABuiltInNameToTheUsersOwnFile) {
    // The comparison with built-in names comes after trimming and is exact: " Soft Pump. "
    // matches, "soft pump" does not. "User/Mine" loses its prefix because no built-in preset is
    // called "Mine".
    const FactoryPreset builtIns[] = {{"Soft Pump", "Pumps", "zel-state 1\n"}};
    const std::pair<std::string_view, std::string_view> cases[] = {
        {"Mine", "Mine"},
        {"Soft Pump", "User/Soft Pump"},
        {" Soft Pump. ", "User/Soft Pump"},
        {"User/Soft Pump", "User/Soft Pump"},
        {"User/Mine", "Mine"},
        {"soft pump", "soft pump"},
        {"A/B Test", "AB Test"},
        {"...", ""},
        {"User/...", ""},
    };
    for (const auto& [typed, name] : cases)
        EXPECT_EQ(savedPresetName(typed, builtIns), name) << typed;
}

} // namespace
} // namespace zel
