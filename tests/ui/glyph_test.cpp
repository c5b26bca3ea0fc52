/*
 * These tests follow a glyph, a short list of path commands in the unit square, through its three
 * outputs: a pen that receives mapped points, an SVG document compared as exact text, and strokes
 * on a recording canvas. One sample mark feeds most of them. The SVG and the layered drawing share
 * the same stack of seventeen strokes, sixteen faint ones under an opaque one, so a change to the
 * layers shows up in both.
 */
#include "ui/glyph.h"
#include "ui/recording_canvas.h"
#include "ui/theme.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace zel::glyph {
namespace {

// The product's mark: a wave from the lower left over a crest to the lower right.
constexpr GlyphCommand kMarkCommands[] = {
    {GlyphCommand::Move, {0.08f, 0.76f}, {}, {}},
    {GlyphCommand::Cubic, {0.5f, 0.24f}, {0.32f, 0.76f}, {0.34f, 0.24f}},
    {GlyphCommand::Cubic, {0.92f, 0.76f}, {0.66f, 0.24f}, {0.68f, 0.76f}},
};
// The count is passed by hand and has to match the length of the array.
constexpr Glyph kMark{kMarkCommands, 3};

std::string svgHeader(const char* colour) {
    return std::string("<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"256\" height=\"256\" "
                       "viewBox=\"0 0 256 256\">\n<g fill=\"none\" stroke=\"#") +
           colour + "\" stroke-linecap=\"round\" stroke-linejoin=\"round\">\n";
}

// Widths and opacities are written out as text, not built from glowLayers(), so that the decimals
// are checked as well. The order matters: later SVG paths are painted over earlier ones, so the
// opaque stroke comes last.
const char* const kLayerAttributes[] = {
    "stroke-width=\"72.96\" stroke-opacity=\"0.050\"", "stroke-width=\"69.36\" stroke-opacity=\"0.050\"",
    "stroke-width=\"65.76\" stroke-opacity=\"0.050\"", "stroke-width=\"62.16\" stroke-opacity=\"0.050\"",
    "stroke-width=\"58.56\" stroke-opacity=\"0.050\"", "stroke-width=\"54.96\" stroke-opacity=\"0.050\"",
    "stroke-width=\"51.36\" stroke-opacity=\"0.050\"", "stroke-width=\"47.76\" stroke-opacity=\"0.050\"",
    "stroke-width=\"44.16\" stroke-opacity=\"0.050\"", "stroke-width=\"40.56\" stroke-opacity=\"0.050\"",
    "stroke-width=\"36.96\" stroke-opacity=\"0.050\"", "stroke-width=\"33.36\" stroke-opacity=\"0.050\"",
    "stroke-width=\"29.76\" stroke-opacity=\"0.050\"", "stroke-width=\"26.16\" stroke-opacity=\"0.050\"",
    "stroke-width=\"22.56\" stroke-opacity=\"0.050\"", "stroke-width=\"18.96\" stroke-opacity=\"0.050\"",
    "stroke-width=\"15.36\" stroke-opacity=\"1.000\"",
};

// Every layer repeats the same path data; only width and opacity differ.
std::string expectedSvg(const char* colour, const std::string& d) {
    std::string svg = svgHeader(colour);
    for (const char* attributes : kLayerAttributes) {
        svg += std::string("<path ") + attributes + " d=\"" + d + "\"/>\n";
    }
    return svg + "</g>\n</svg>\n";
}

TEST(GlyphSvgTest, TheMarkInTheAccentColourGivesTheKnownDocument) {
    // The glyph is mapped onto a box of 192 units inset by 32 in the 256 canvas: 0.08 * 192 + 32 =
    // 47.36 and 0.76 * 192 + 32 = 177.92.
    const std::string d = "M 47.36 177.92 C 93.44 177.92 97.28 78.08 128.00 78.08 "
                          "C 158.72 78.08 162.56 177.92 208.64 177.92";
    EXPECT_EQ(glyphToSvg(kMark, 0xd4bdff), expectedSvg("d4bdff", d));
}

TEST(GlyphSvgTest, AnEmptyGlyphGivesSeventeenEmptyPaths) {
    // The layers are still written for an empty glyph, each with an empty d attribute.
    EXPECT_EQ(glyphToSvg(Glyph{}, 0x00ff00), expectedSvg("00ff00", ""));
}

TEST(GlyphSvgTest, OnlyTheLowTwentyFourBitsNameTheColour) {
    EXPECT_NE(glyphToSvg(kMark, 0xff123456u).find("stroke=\"#123456\""), std::string::npos);
}

TEST(GlyphSvgTest, ControlPointsComeBeforeTheEndPoint) {
    // A command stores its end point first and its control points after it, while SVG wants the
    // end point last. In this box x is 10 + 100u and y is 20 + 200v, so the Quad's control {0.5,
    // 0} becomes 60 20 and its end {1, 1} becomes 110 220.
    const GlyphCommand commands[] = {
        {GlyphCommand::Move, {0.0f, 0.0f}, {}, {}},
        {GlyphCommand::Line, {0.25f, 0.0f}, {}, {}},
        {GlyphCommand::Quad, {1.0f, 1.0f}, {0.5f, 0.0f}, {}},
        {GlyphCommand::Cubic, {0.0f, 1.0f}, {0.75f, 1.0f}, {0.5f, 1.0f}},
    };
    EXPECT_EQ(
        glyphPathData(Glyph{commands, 4}, {10, 20, 100, 200}),
        "M 10.00 20.00 L 35.00 20.00 Q 60.00 20.00 110.00 220.00 C 85.00 220.00 60.00 220.00 10.00 220.00");
}

TEST(GlyphTest, GlowLayersNarrowInStepsOfThreePointSix) {
    const auto layers = glowLayers();
    EXPECT_FLOAT_EQ(layers[0].width, 72.96f);
    EXPECT_FLOAT_EQ(layers[1].width, 69.36f);
    // Fifteen steps down from the first layer: 72.96 - 15 * 3.6 = 18.96. One more step gives the
    // opaque line, 15.36, which is 8% of 192.
    EXPECT_FLOAT_EQ(layers[15].width, 18.96f);
    EXPECT_FLOAT_EQ(layers[15].alpha, 0.05f);
    EXPECT_FLOAT_EQ(layers[16].width, 15.36f);
    EXPECT_FLOAT_EQ(layers[16].alpha, 1.0f);
}

TEST(GlyphTest, PlayingMapsTheUnitSquareOntoTheBox) {
    // Keeps only the end point of each command, so the mark's three commands give three points.
    struct Recorder final : Pen {
        void moveTo(Point to) override { points.push_back(to); }
        void lineTo(Point to) override { points.push_back(to); }
        void quadTo(Point, Point to) override { points.push_back(to); }
        void cubicTo(Point, Point, Point to) override { points.push_back(to); }
        std::vector<Point> points;
    } pen;
    playGlyph(kMark, {32, 32, 192, 192}, pen);
    ASSERT_EQ(pen.points.size(), 3u);
    EXPECT_FLOAT_EQ(pen.points[0].x, 47.36f);
    EXPECT_FLOAT_EQ(pen.points[0].y, 177.92f);
    EXPECT_FLOAT_EQ(pen.points[1].x, 128.0f);
    EXPECT_FLOAT_EQ(pen.points[2].x, 208.64f);
}

// Sets no theme, because these tests pass their colours explicitly.
class GlyphDrawTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(canvas.ready());
        canvas.beginFrame(256, 256);
    }
    void TearDown() override { canvas.endFrame(); }

    ui::RecordingCanvas canvas;
};

TEST_F(GlyphDrawTest, TheHeaderMarkIsAGlowingStrokeEightPercentOfItsBox) {
    drawGlyph(canvas.context(), {16, 12, 24, 24}, kMark, ui::themeColour(0xd4bdff), 0.5f);
    ASSERT_EQ(canvas.calls.size(), 3u);
    // The line is 0.08 * 24 = 1.92 px wide, and the two halos under it are 5 and 2.5 times as
    // wide.
    EXPECT_FLOAT_EQ(canvas.calls[0].strokeWidth, 5.0f * 1.92f);
    EXPECT_FLOAT_EQ(canvas.calls[1].strokeWidth, 2.5f * 1.92f);
    EXPECT_FLOAT_EQ(canvas.calls[2].strokeWidth, 1.92f);
    // The stroke lies inside the mark's box, which starts at x = 16.
    EXPECT_GT(canvas.calls[2].bounds[0], 16.0f);
    // The recorded bounds include the stroke's width. The mark ends at 16 + 0.92 * 24 = 38.08, and
    // half the line adds 0.96, which gives 39.04 and stays below the box's right edge at 40.
    EXPECT_LT(canvas.calls[2].bounds[2], 40.0f);
}

// Unlike the SVG, which keeps its empty paths, neither drawing function leaves a recorded call for
// an empty glyph.
TEST_F(GlyphDrawTest, AnEmptyGlyphDrawsNothing) {
    drawGlyph(canvas.context(), {0, 0, 24, 24}, Glyph{}, ui::themeColour(0xffffff), 0.5f);
    drawGlyphLayers(canvas.context(), Glyph{}, ui::themeColour(0xffffff));
    EXPECT_TRUE(canvas.calls.empty());
}

TEST_F(GlyphDrawTest, TheLogoIsSeventeenStackedStrokes) {
    drawGlyphLayers(canvas.context(), kMark, ui::themeColour(0xd4bdff));
    const auto layers = glowLayers();
    // Has to hold before the loop, which uses one index for both lists.
    ASSERT_EQ(canvas.calls.size(), layers.size());
    for (size_t i = 0; i < layers.size(); ++i) {
        // No box is passed here, so the strokes have the layers' own widths, unscaled. The order
        // is that of glowLayers(), with the opaque line last and on top.
        EXPECT_FLOAT_EQ(canvas.calls[i].strokeWidth, layers[i].width);
        EXPECT_FLOAT_EQ(canvas.calls[i].colour.a, layers[i].alpha);
        EXPECT_FLOAT_EQ(canvas.calls[i].colour.r, 212.0f / 255.0f);
    }
}

} // namespace
} // namespace zel::glyph
