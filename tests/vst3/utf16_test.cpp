// Texts between the core's UTF-8 and VST3's fixed UTF-16 arrays: whole characters only, always ended.
#include "vst3/utf16.h"

#include <gtest/gtest.h>

namespace zel::vst3 {
namespace {

using Steinberg::char16;

Utf16 units(std::initializer_list<unsigned> list) {
    Utf16 out;
    for (const unsigned u : list)
        out += static_cast<char16>(u);
    return out;
}

struct Case {
    const char* what;
    std::string utf8;
    Utf16 utf16;
};

TEST(Utf16, ConvertsBothWays) {
    const Case cases[] = {
        {"ASCII", "Depth", units({'D', 'e', 'p', 't', 'h'})},
        {"two bytes", "\xC2\xBD", units({0x00BD})},                         // one half
        {"three bytes", "\xE2\x88\x9E dB", units({0x221E, ' ', 'd', 'B'})}, // infinity
        {"four bytes", "\xF0\x9F\x8E\xB5", units({0xD83C, 0xDFB5})},        // a musical note
        {"empty", "", units({})},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(toUtf16(c.utf8), c.utf16) << c.what;
        const Utf16 ended = c.utf16 + char16(0);
        EXPECT_EQ(toUtf8(ended.data(), ended.size()), c.utf8) << c.what;
    }
}

TEST(Utf16, BadInputBecomesTheReplacementCharacter) {
    EXPECT_EQ(toUtf16("a\xFF"
                      "b"),
              units({'a', 0xFFFD, 'b'}));
    EXPECT_EQ(toUtf16("\xE2\x88"), units({0xFFFD})) << "cut short";
    EXPECT_EQ(toUtf16("\xC0\xAF"), units({0xFFFD})) << "overlong";
    const Utf16 lone = units({'x', 0xD800, 'y', 0});
    EXPECT_EQ(toUtf8(lone.data(), lone.size()), "x\xEF\xBF\xBDy");
    EXPECT_EQ(toUtf8(nullptr, 8), "");
}

TEST(Utf16, CopyingCutsAtAWholeCharacterAndEndsTheText) {
    char16 small[4];
    copyUtf16(std::string_view("abcdef"), small, 4);
    EXPECT_EQ(Utf16(small), units({'a', 'b', 'c'}));
    // "ab" and a note take four units: the pair does not fit in three, so it goes whole.
    copyUtf16(std::string_view("ab\xF0\x9F\x8E\xB5"), small, 4);
    EXPECT_EQ(Utf16(small), units({'a', 'b'}));
    // Reading stops at the capacity even without an ending 0.
    const Utf16 full = units({'a', 'b', 'c', 'd'});
    EXPECT_EQ(toUtf8(full.data(), 2), "ab");
    copyUtf16(std::string_view("x"), nullptr, 4);
    copyUtf16(std::string_view("x"), small, 0);
}

} // namespace
} // namespace zel::vst3
