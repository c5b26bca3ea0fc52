/*
 * These tests check text measuring, number formatting, embedded fonts, theme colours and the small
 * drawing helpers for labels, keys, status lights and glowing lines. Drawing tests run real NanoVG
 * calls against a recording canvas, then read back the recorded calls in the order they were made:
 * bounds, colour, stroke width and vertices. The fixture keeps a frame open and a theme selected
 * around each test body. The plain tests need no canvas, and those that depend on the theme set it
 * themselves.
 */
#include "plugin/number_text.h"
#include "support/test_theme.h"
#include "ui/draw.h"
#include "ui/fonts.h"
#include "ui/recording_canvas.h"

#include <cmath>
#include <filesystem>
#include <gtest/gtest.h>
#include <string>

namespace zel::ui {
namespace {

using test::kTestTheme;

// NVGcolor holds floats from 0 to 1, so the channels are scaled to 0..255 before comparing, while
// alpha stays in 0..1. Expected channels may be fractional, such as 23.5 for a blend of two bytes.
void expectColour(NVGcolor c, float r, float g, float b, float a = 1.0f) {
    EXPECT_NEAR(c.r * 255.0f, r, 1e-3f);
    EXPECT_NEAR(c.g * 255.0f, g, 1e-3f);
    EXPECT_NEAR(c.b * 255.0f, b, 1e-3f);
    EXPECT_NEAR(c.a, a, 1e-6f);
}

// The current theme is shared by the whole process, so it is set before each body and cleared
// afterwards. A test that needs another pixel ratio must end the open frame and begin its own;
// TearDown then ends that one.
class DrawTest : public ::testing::Test {
protected:
    void SetUp() override {
        // A fatal failure in SetUp keeps the test body from running, so no test draws on a canvas
        // that isn't ready.
        ASSERT_TRUE(canvas.ready());
        setCurrentTheme(&kTestTheme);
        canvas.beginFrame(400, 300);
    }
    void TearDown() override {
        canvas.endFrame();
        setCurrentTheme(nullptr);
    }
    NVGcontext* ctx() const { return canvas.context(); }

    RecordingCanvas canvas;
};

TEST_F(DrawTest, MonoSizesAreEmSizes) {
    // JetBrains Mono advances 600/1000 em. NanoVG puts every glyph on a whole device pixel, so sizes whose
    // advance is whole measure exactly: 6 px per character at 10 px, 12 px at 20 px.
    EXPECT_FLOAT_EQ(textWidth(ctx(), "0123456789", "mono", 10.0f), 60.0f);
    EXPECT_FLOAT_EQ(textWidth(ctx(), "0123456789", "mono", 20.0f), 120.0f);
    // The medium weight has the same advance as the regular one: 10 characters of 12 px.
    EXPECT_FLOAT_EQ(textWidth(ctx(), "abcdefghij", "mono-medium", 20.0f), 120.0f);
    // At 12 px the 7.2 px advance lands on 7 whole pixels.
    EXPECT_FLOAT_EQ(textWidth(ctx(), "0123456789", "mono", 12.0f), 70.0f);
}

TEST_F(DrawTest, MonoTwelveIsSeventyTwoPixelsWhereDevicePixelsAreFineEnough) {
    // The pixel ratio is an argument of beginFrame, so the fixture's frame has to be closed before
    // a finer one can start.
    canvas.endFrame();
    canvas.beginFrame(400, 300, 10.0f); // 7.2 logical pixels are 72 device pixels
    EXPECT_FLOAT_EQ(textWidth(ctx(), "0123456789", "mono", 12.0f), 72.0f);
}

// Vertical alignment places a label by its em size: JetBrains Mono's ascender and descender (1020 and -300
// of 1320 font units between them, as NanoVG normalises them) times 11 px, not times NanoVG's widened size.
struct PlacementCase {
    // Becomes the last part of the test's name, so it must be unique and made of characters valid
    // in an identifier.
    const char* name;
    int align;
    // Distance in logical pixels from the given y down to the baseline; negative when the baseline
    // lies above y.
    float baselineBelow;
};

class LabelPlacement : public DrawTest, public ::testing::WithParamInterface<PlacementCase> {};

TEST_P(LabelPlacement, PutsTheBaselineTheStylesEmBelow) {
    const PlacementCase& c = GetParam();
    canvas.endFrame();
    canvas.beginFrame(400, 300, 10.0f); // tenths of a pixel
    // The baseline-aligned label is the reference. Both calls draw the same letter at the same y,
    // so the difference between their top edges is exactly how far the alignment moved the
    // baseline.
    drawLabel(ctx(), 10.0f, 100.0f, "H", colours::kText, NVG_ALIGN_LEFT | NVG_ALIGN_BASELINE);
    drawLabel(ctx(), 10.0f, 100.0f, "H", colours::kText, NVG_ALIGN_LEFT | c.align);
    ASSERT_EQ(canvas.calls.size(), 2u);
    // At ratio 10 a device pixel is 0.1 logical pixels, so the tolerance allows for one pixel of
    // glyph rounding.
    EXPECT_NEAR(canvas.calls[1].bounds[1] - canvas.calls[0].bounds[1], c.baselineBelow, 0.11f);
}

// The three offsets come to 8.5, 3 and -2.5 px. The middle is half of ascender plus descender:
// (1020 - 300) / 2 = 360 units.
INSTANTIATE_TEST_SUITE_P(
    Alignments, LabelPlacement,
    ::testing::Values(PlacementCase{"Top", NVG_ALIGN_TOP, 1020.0f / 1320.0f * 11.0f},
                      PlacementCase{"Middle", NVG_ALIGN_MIDDLE, 360.0f / 1320.0f * 11.0f},
                      PlacementCase{"Bottom", NVG_ALIGN_BOTTOM, -300.0f / 1320.0f * 11.0f}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(DrawTest, LetterSpacingWidensTheGapsBetweenCharacters) {
    const float plain = textWidth(ctx(), "ABCD", "mono-medium", 11.0f);
    const float spaced = textWidth(ctx(), "ABCD", "mono-medium", 11.0f, 1.0f);
    // Four characters have three gaps of 1 px; no spacing is counted after the last one.
    EXPECT_FLOAT_EQ(spaced - plain, 3.0f);
}

TEST_F(DrawTest, LabelWidthMeasuresTheUpperCasedTextInTheLabelStyle) {
    EXPECT_FLOAT_EQ(labelWidth(ctx(), "depth"), textWidth(ctx(), "DEPTH", "mono-medium", 11.0f, 1.0f));
}

// nvgText itself returns a pen position, which depends on x and the alignment. Right alignment at
// x = 100 would show if such a position came back in place of the width.
TEST_F(DrawTest, DrawTextAnswersTheAdvanceWhateverTheAlignment) {
    const float expected = textWidth(ctx(), "Hello", "text", 13.0f);
    EXPECT_FLOAT_EQ(drawText(ctx(), 100, 50, "Hello", "text", 13.0f, colours::kText, kAlignRightMiddle),
                    expected);
    // Guards against both widths being zero, which would satisfy the comparison above without
    // measuring anything.
    EXPECT_GT(expected, 0.0f);
}

// Each fallback stands before the fonts that name it, so registering in list order means that a
// fallback is already there when a later font refers to it.
TEST(FontsTest, SevenFontsWithTheirFallbacksInRegistrationOrder) {
    const auto fonts = embeddedFonts();
    // The loop indexes two tables of seven entries, so a wrong count has to stop the test here.
    ASSERT_EQ(fonts.size(), 7u);
    const char* names[] = {"fallback-regular", "fallback-medium", "text", "text-medium", "text-bold", "mono",
                           "mono-medium"};
    const char* fallbacks[] = {nullptr,           nullptr,           "fallback-regular",
                               "fallback-medium", "fallback-medium", "fallback-regular",
                               "fallback-medium"};
    for (size_t i = 0; i < fonts.size(); ++i) {
        EXPECT_STREQ(fonts[i].name, names[i]);
        if (fallbacks[i] == nullptr) {
            EXPECT_EQ(fonts[i].fallback, nullptr);
        } else {
            EXPECT_STREQ(fonts[i].fallback, fallbacks[i]);
        }
        // TrueType outlines start with the version 1.0 tag.
        ASSERT_GT(fonts[i].data.size(), 4u);
        EXPECT_EQ(fonts[i].data[0], 0x00);
        EXPECT_EQ(fonts[i].data[1], 0x01);
        EXPECT_EQ(fonts[i].data[2], 0x00);
        EXPECT_EQ(fonts[i].data[3], 0x00);
    }
}

// Compares sizes only, for one file of each font family. It reads the package directory at run
// time, so the font packages must be installed in the source tree.
TEST(FontsTest, TheEmbeddedDataIsTheWholePackageFile) {
    const std::filesystem::path root =
        std::filesystem::path(ZEL_SOURCE_DIR) / "ui/fonts/node_modules/@expo-google-fonts";
    const std::pair<const char*, const char*> files[] = {
        {"mono", "jetbrains-mono/400Regular/JetBrainsMono_400Regular.ttf"},
        {"text-bold", "space-grotesk/700Bold/SpaceGrotesk_700Bold.ttf"},
        {"fallback-medium", "ibm-plex-sans/500Medium/IBMPlexSans_500Medium.ttf"},
    };
    for (const auto& [name, file] : files) {
        const EmbeddedFont* font = findEmbeddedFont(name);
        ASSERT_NE(font, nullptr) << name;
        EXPECT_EQ(font->data.size(), std::filesystem::file_size(root / file)) << name;
    }
    // An unknown name gives null, not some default font, so callers have to check the result.
    EXPECT_EQ(findEmbeddedFont("serif"), nullptr);
}

TEST(FontsTest, EmSizesAreWidenedByTheFontsLineExtent) {
    // JetBrains Mono: ascender 1020, descender -300, 1000 units per em.
    EXPECT_NEAR(nanoVgFontSize("mono", 12.0f), 12.0f * 1.32f, 1e-4f);
    // With no metrics to go by, the size passes through unchanged.
    EXPECT_FLOAT_EQ(nanoVgFontSize("unknown", 12.0f), 12.0f);
}

TEST_F(DrawTest, CharactersTheMainFontLacksComeFromTheFallback) {
    // Space Grotesk has no capital beta, JetBrains Mono no "IJ" letter; IBM Plex Sans has both. The fallback
    // is drawn at the main font's NanoVG size. (One letter each: NanoVG kerns by the main font's table.)
    const char* beta = "\xce\x92";
    // Both strings are UTF-8 spelled as bytes: U+0392 above and U+0132 here.
    const char* ij = "\xc4\xb2";
    // textWidth widens the size it is given by the font's own line extent. Dividing by 1.3 cancels
    // that for the fallback, so both sides reach NanoVG at the same size. For mono, 20 px becomes
    // 26.4, and 26.4 / 1.3 is the em size to ask for.
    const float betaInPlex = textWidth(ctx(), beta, "fallback-regular", nanoVgFontSize("text", 20.0f) / 1.3f);
    const float ijInPlex = textWidth(ctx(), ij, "fallback-regular", nanoVgFontSize("mono", 20.0f) / 1.3f);
    EXPECT_NEAR(textWidth(ctx(), beta, "text", 20.0f), betaInPlex, 1.5f);
    EXPECT_NEAR(textWidth(ctx(), ij, "mono", 20.0f), ijInPlex, 1.5f);
    // Without the fallback each would be the main font's empty box.
    const float missing = textWidth(ctx(), "\xee\x80\x80", "text", 20.0f);
    // U+E000 is a private use character that stands for a missing glyph. Its width must differ by
    // more than the tolerance used above, or an empty box could pass for the fallback's letter.
    EXPECT_GT(std::abs(textWidth(ctx(), beta, "text", 20.0f) - missing), 1.5f);
}

TEST(TextTest, UpperCaseTouchesOnlyAsciiLetters) {
    // The two bytes of the a-umlaut must come through unchanged, as altering either would break
    // the UTF-8 sequence. A hex escape takes in every hex digit that follows it, so the letter
    // after \xa4 must not be one of a to f.
    EXPECT_EQ(toUpper("knob 2 \xc3\xa4z-q"), "KNOB 2 \xc3\xa4Z-Q");
    EXPECT_EQ(toUpper(""), "");
}

TEST(NumberTextTest, FormatsLikePrintfWithoutTheLocale) {
    EXPECT_EQ(fixedText(128.0, 2), "128.00");
    EXPECT_EQ(fixedText(47.36f, 2), "47.36");
    EXPECT_EQ(fixedText(0.05f, 3), "0.050");
    EXPECT_EQ(fixedText(149.5, 0), "150"); // halves of exact binary values round to even like printf
    // The sign survives even when all the printed digits round to zero.
    EXPECT_EQ(fixedText(-0.001, 2), "-0.00");
    EXPECT_EQ(paddedInteger(3, 2), "03");
    // The width is a minimum, so longer numbers are not cut. A minus sign counts towards it: -4 at
    // width 3 gets a single zero.
    EXPECT_EQ(paddedInteger(123, 2), "123");
    EXPECT_EQ(paddedInteger(-4, 3), "-04");
    EXPECT_EQ(paddedHex(0xd4bdffu, 6), "d4bdff");
    EXPECT_EQ(paddedHex(0x00ff00u, 6), "00ff00");
}

TEST(ThemeTest, ThemeColoursAreByteTriplesWithFullAlpha) {
    expectColour(themeColour(0xd4bdff), 212, 189, 255);
    // The top byte is ignored: 0xff010203 gives 1, 2, 3, and alpha is 1 whatever that byte holds.
    expectColour(themeColour(0xff000000u | 0x010203u), 1, 2, 3);
}

// A null theme selects the neutral one. The accent and shade are looked up at each call, so they
// follow a change of theme at once.
TEST(ThemeTest, WithoutAThemeOfItsOwnThePluginIsDrawnNeutral) {
    setCurrentTheme(nullptr);
    EXPECT_STREQ(currentTheme().name, "neutral");
    expectColour(accentColour(), 0xa4, 0xa4, 0xa4);
    setCurrentTheme(&kTestTheme);
    expectColour(accentColour(), 0xd4, 0xbd, 0xff);
    expectColour(shadeColour(), 0x26, 0x20, 0x32);
    // Leaves no theme behind for the tests that run after this one in the same process.
    setCurrentTheme(nullptr);
}

TEST(ThemeTest, TheKeyLipLiesHalfwayBetweenKeyAndPanel) {
    // The lip comes to 23.5, 22 and 20.5: the halfway colour is kept as floats, not rounded to
    // bytes.
    expectColour(colours::kKeyLip, (42.0f + 5.0f) / 2.0f, (39.0f + 5.0f) / 2.0f, (36.0f + 5.0f) / 2.0f);
    expectColour(colours::kOverlay, 5, 5, 5, 0.62f);
}

TEST_F(DrawTest, AnOversizedRadiusGivesACapsule) {
    // The radius is limited to half the shorter side: 20 / 2 = 10 instead of 100. The outer bounds
    // stay those of the rectangle, x 10 to 70 and y 20 to 40.
    roundedRectPath(ctx(), {10, 20, 60, 20}, 100.0f);
    nvgFillColor(ctx(), colours::kKey);
    nvgFill(ctx());
    ASSERT_EQ(canvas.calls.size(), 1u);
    const DrawCall& fill = canvas.calls[0];
    EXPECT_NEAR(fill.bounds[0], 10.0f, 1e-3f);
    EXPECT_NEAR(fill.bounds[1], 20.0f, 1e-3f);
    EXPECT_NEAR(fill.bounds[2], 70.0f, 1e-3f);
    EXPECT_NEAR(fill.bounds[3], 40.0f, 1e-3f);
    // Round ends of radius 10: the top edge runs straight from x = 20 to x = 60.
    float left = 1e9f;
    // The starting values lie far outside the shape, so if no vertex is found on the top edge, the
    // checks below fail.
    float right = -1e9f;
    for (const NVGvertex& v : fill.points) {
        if (std::abs(v.y - 20.0f) < 1e-3f) {
            left = std::min(left, v.x);
            right = std::max(right, v.x);
        }
    }
    EXPECT_NEAR(left, 20.0f, 1e-3f);
    EXPECT_NEAR(right, 60.0f, 1e-3f);
}

TEST_F(DrawTest, AKeyIsALipUnderAFaceTwoPixelsShorter) {
    EXPECT_FLOAT_EQ(keyFaceRect({1, 2, 30, 32}).h, 30.0f);
    // The first flag lights the key: its face takes the theme's accent and its text turns dark.
    // The lip reaches the full height, 10 + 32 = 42, and the face ends two pixels above it.
    drawKey(ctx(), {10, 10, 60, 32}, "go", true, false);
    ASSERT_GE(canvas.calls.size(), 3u);
    expectColour(canvas.calls[0].colour, 23.5f, 22.0f, 20.5f);
    EXPECT_NEAR(canvas.calls[0].bounds[3], 42.0f, 1e-3f);
    expectColour(canvas.calls[1].colour, 0xd4, 0xbd, 0xff);
    EXPECT_NEAR(canvas.calls[1].bounds[3], 40.0f, 1e-3f);
    // The text is recorded as triangles because NanoVG draws glyphs as textured quads. Its bounds
    // follow the glyphs and not the advance, hence the wide tolerance on the centre, 10 + 60 / 2 =
    // 40.
    const DrawCall& text = canvas.calls[2];
    EXPECT_EQ(text.kind, DrawCall::Triangles);
    expectColour(text.colour, 0x12, 0x11, 0x13);
    // Centred on the face: the middle of the text lies at x = 40.
    EXPECT_NEAR((text.bounds[0] + text.bounds[2]) / 2.0f, 40.0f, 1.0f);
}

TEST_F(DrawTest, KeyLabelsAreDimAtRestAndBrightUnderThePointer) {
    drawKey(ctx(), {0, 0, 60, 32}, "a", false, false);
    drawKey(ctx(), {0, 0, 60, 32}, "a", false, true);
    // Each key records three calls, lip, face and label, so the resting key has indices 0 to 2 and
    // the hovered one 3 to 5. Hovering brightens the face as well as the label.
    ASSERT_EQ(canvas.calls.size(), 6u);
    expectColour(canvas.calls[1].colour, 42, 39, 36);
    expectColour(canvas.calls[2].colour, 155, 148, 139);
    expectColour(canvas.calls[4].colour, 52, 48, 44);
    expectColour(canvas.calls[5].colour, 236, 231, 225);
}

TEST_F(DrawTest, ALitStatusLightGlows) {
    drawStatusLight(ctx(), {50, 50}, true);
    ASSERT_EQ(canvas.calls.size(), 2u);
    // The halo comes first, so that the dot is painted over it. Its diameter is 20 px against the
    // dot's 8.
    EXPECT_NEAR(canvas.calls[0].bounds[2] - canvas.calls[0].bounds[0], 20.0f, 1e-2f);
    expectColour(canvas.calls[0].colour, 0xd4, 0xbd, 0xff, 0.45f);
    EXPECT_NEAR(canvas.calls[1].bounds[2] - canvas.calls[1].bounds[0], 8.0f, 1e-2f);
    expectColour(canvas.calls[1].colour, 0xd4, 0xbd, 0xff);
}

TEST_F(DrawTest, AnUnlitStatusLightIsADotInTheShade) {
    drawStatusLight(ctx(), {50, 50}, false);
    // Without light there is no halo call at all, only the dot.
    ASSERT_EQ(canvas.calls.size(), 1u);
    expectColour(canvas.calls[0].colour, 0x26, 0x20, 0x32);
}

TEST_F(DrawTest, GlowStrokesWidenAndFadeUnderTheLine) {
    nvgBeginPath(ctx());
    nvgMoveTo(ctx(), 0, 0);
    nvgLineTo(ctx(), 100, 0);
    // One path serves all three strokes, since NanoVG keeps the current path until the next
    // nvgBeginPath.
    strokeWithGlow(ctx(), themeColour(0xffffff), 2.0f, 0.5f);
    ASSERT_EQ(canvas.calls.size(), 3u);
    // The widths are 5, 2.5 and 1 times the line's 2 px, widest first so that the line ends up on
    // top. The glow of 0.5 scales only the two halos: 0.07 * 0.5 = 0.035 and 0.2 * 0.5 = 0.1.
    EXPECT_FLOAT_EQ(canvas.calls[0].strokeWidth, 10.0f);
    EXPECT_FLOAT_EQ(canvas.calls[0].colour.a, 0.035f);
    EXPECT_FLOAT_EQ(canvas.calls[1].strokeWidth, 5.0f);
    EXPECT_FLOAT_EQ(canvas.calls[1].colour.a, 0.1f);
    EXPECT_FLOAT_EQ(canvas.calls[2].strokeWidth, 2.0f);
    EXPECT_FLOAT_EQ(canvas.calls[2].colour.a, 1.0f);
}

TEST_F(DrawTest, WithoutGlowOnlyTheLineIsStroked) {
    nvgBeginPath(ctx());
    nvgMoveTo(ctx(), 0, 0);
    nvgLineTo(ctx(), 100, 0);
    strokeWithGlow(ctx(), themeColour(0xffffff), 2.0f, 0.0f);
    // Zero glow skips the halo strokes instead of drawing them with zero alpha.
    ASSERT_EQ(canvas.calls.size(), 1u);
}

} // namespace
} // namespace zel::ui
