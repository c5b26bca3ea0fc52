// The Shape section through the built module while the host plays: the stage shows the sound folded onto the
// round with its playhead, Freeze holds the picture and draws nothing, the shape editor's drags reach the
// saved state as one undo step, and Draw mode outlives the editor window.
#include "editor/editor_fixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <string_view>

namespace zel::test {
namespace {

constexpr uint32_t kComplexity = 10;

// The stage at the default size: the Shape section's content under the row of keys.
constexpr double kStageX = 24.0;
constexpr double kStageY = 130.0;
constexpr double kStageW = 1072.0;
constexpr double kStageH = 254.0;
constexpr double kStageMid = kStageY + kStageH / 2.0;
// The stage controls' buttons, 22 square, at the right end of the row of keys above the stage.
constexpr double kGlowButtonX = 1037.0;
constexpr double kFreezeButtonX = 1085.0;
constexpr double kButtonY = 105.0;

// A flat shape at full volume: its line runs along the stage's top edge and dims nothing.
constexpr std::string_view kFlatShape = "curve;0,1,0 1,1,0;1";
constexpr std::string_view kDefaultShape = "curve;0,0,0.5 1,1,0;1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1";

// The value of a "key=value" line of a state text; empty when there is none.
std::string stateValue(const std::string& state, std::string_view key) {
    const std::string prefix = "\n" + std::string(key) + "=";
    const size_t at = state.find(prefix);
    if (at == std::string::npos)
        return {};
    const size_t start = at + prefix.size();
    return state.substr(start, state.find('\n', start) - start);
}

// The state text with one line's value replaced.
std::string withValue(std::string state, std::string_view key, std::string_view value) {
    const std::string prefix = "\n" + std::string(key) + "=";
    const size_t start = state.find(prefix) + prefix.size();
    state.replace(start, state.find('\n', start) - start, value);
    return state;
}

// The stage's pixel at a logical position.
Image::Pixel stagePixel(const Image& image, double x, double y) {
    return image.at(device(x, 1.0), device(y, 1.0));
}

bool isBright(Image::Pixel p) {
    return p.r >= 190 && p.g >= 175 && p.b >= 230;
}

bool isDark(Image::Pixel p) {
    return p.r < 110 && p.g < 100 && p.b < 130;
}

// What the band adds at a column: the level at the stage's middle against the same column at `outsideY`.
// Trails and the panel lie under both alike, so the difference is the band's own fill, 28 % of its colour.
struct BandFill {
    int r, g, b;
};
BandFill bandFill(const Image& image, double x, double outsideY) {
    const Image::Pixel in = stagePixel(image, x, kStageMid);
    const Image::Pixel out = stagePixel(image, x, outsideY);
    return {in.r - out.r, in.g - out.g, in.b - out.b};
}

// The accent (212, 189, 255) or, in the part already drawn in this pass, the highlight (225, 210, 255).
::testing::AssertionResult showsBand(const Image& image, double x, double outsideY) {
    const BandFill f = bandFill(image, x, outsideY);
    if (f.r >= 52 && f.r <= 70 && f.g >= 46 && f.g <= 65 && f.b >= 64 && f.b <= 78)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "at x " << x << " the band adds " << f.r << ", " << f.g << ", "
                                         << f.b << " against y " << outsideY;
}

// The first column, scanning right from `from`, whose pixels are bright over the whole height of the stage
// below its controls; -1 when there is none.
double playheadColumn(const Image& image, double from, double to) {
    for (double x = from; x <= to; x += 1.0) {
        bool line = true;
        for (double y = kStageY + 40.0; y < kStageY + kStageH - 4.0 && line; y += 10.0)
            line = isBright(stagePixel(image, x, y));
        if (line)
            return x;
    }
    return -1.0;
}

class ShapeSectionTest : public EditorTest {
protected:
    void loadShape(std::string_view shape) {
        ASSERT_TRUE(host().loadState(withValue(host().saveState(), "text.shape0", shape)));
    }

    // Plays until the 75th frame's shot is there; false when it did not come within `ticks`.
    bool playUntilShot(const std::string& shot, int ticks, float level) {
        for (int i = 0; i < ticks && !fileExists(shot); ++i)
            host().play(1, level);
        return fileExists(shot);
    }

    // Where the stage's playhead stands after the audio played so far: the phase of the newest whole
    // millisecond record, one round per beat at the default rate "1/4".
    double expectedPlayheadX() const {
        constexpr uint64_t kRecordFrames = 48;
        const uint64_t records = editorHost().songFrames() / kRecordFrames;
        const double firstFrame = static_cast<double>((records - 1) * kRecordFrames);
        const double rounds = firstFrame * EditorHost::kTempo / (60.0 * EditorHost::kSampleRate);
        return kStageX + (rounds - std::floor(rounds)) * kStageW;
    }

    const EditorHost& editorHost() const { return const_cast<ShapeSectionTest*>(this)->host(); }

    std::string shape0() { return stateValue(host().saveState(), "text.shape0"); }
};

TEST_F(ShapeSectionTest, StageShowsTheBandAndThePlayheadWhileTheHostPlays) {
    const std::string shot = dir + "/shot.png";
    env.set("ZEL_SHOT", shot);
    loadShape(kFlatShape);
    openAtZoom(1.0);
    ASSERT_TRUE(host().startAudio());
    // Animating, the stage draws frames on its own while the sound plays: the shot comes without input.
    ASSERT_TRUE(playUntilShot(shot, 600, 0.5f));
    const auto image = loadPng(shot);
    ASSERT_TRUE(image.has_value());

    const double playhead = expectedPlayheadX();
    const double found = playheadColumn(*image, kStageX + 2.0, kStageX + kStageW - 2.0);
    EXPECT_NEAR(found, playhead, 3.0);
    // The band at half scale spans the middle half of the stage's height, on both sides of the playhead.
    const double top = kStageMid - kStageH / 4.0;
    const double bottom = kStageMid + kStageH / 4.0;
    for (const double x : {kStageX + 20.0, playhead - 30.0, playhead + 30.0, kStageX + kStageW - 20.0}) {
        if (x < kStageX + 4.0 || x > kStageX + kStageW - 4.0 || std::abs(x - playhead) < 10.0)
            continue;
        EXPECT_TRUE(showsBand(*image, x, top - 6.0));
        EXPECT_TRUE(showsBand(*image, x, bottom + 6.0));
        EXPECT_FALSE(showsBand(*image, x, top + 6.0));
        EXPECT_FALSE(showsBand(*image, x, bottom - 6.0));
        EXPECT_TRUE(isDark(stagePixel(*image, x, top - 6.0)));
    }
    // Behind the playhead the band is lighter than ahead of it.
    if (playhead - 30.0 > kStageX && playhead + 30.0 < kStageX + kStageW) {
        const BandFill drawn = bandFill(*image, playhead - 30.0, top - 6.0);
        const BandFill ahead = bandFill(*image, playhead + 30.0, top - 6.0);
        EXPECT_GE(drawn.g - ahead.g, 3) << drawn.g << " against " << ahead.g;
    }
}

TEST_F(ShapeSectionTest, StoppedHostLeavesTheBandInTheAccentColourWithoutAPlayhead) {
    const std::string shot = dir + "/shot.png";
    env.set("ZEL_SHOT", shot);
    loadShape(kFlatShape);
    openAtZoom(1.0);
    ASSERT_TRUE(host().startAudio());
    host().play(40, 0.5f); // more than a round: the band fills the whole width
    ASSERT_FALSE(fileExists(shot));
    // Stopped, the records carry no phase: the picture stays and keeps the stage drawing.
    for (int i = 0; i < 600 && !fileExists(shot); ++i)
        host().play(1, 0.9f, false);
    const auto image = loadPng(shot);
    ASSERT_TRUE(image.has_value());
    EXPECT_EQ(playheadColumn(*image, kStageX + 2.0, kStageX + kStageW - 2.0), -1.0);
    const double top = kStageMid - kStageH / 4.0;
    const BandFill left = bandFill(*image, kStageX + 100.0, top - 6.0);
    const BandFill right = bandFill(*image, kStageX + kStageW - 100.0, top - 6.0);
    EXPECT_TRUE(showsBand(*image, kStageX + 100.0, top - 6.0));
    EXPECT_TRUE(showsBand(*image, kStageX + kStageW - 100.0, top - 6.0));
    EXPECT_NEAR(left.g, right.g, 2);
    // Nothing of the louder sound since the stop reached the picture.
    EXPECT_FALSE(showsBand(*image, kStageX + 100.0, top + 6.0));
}

TEST_F(ShapeSectionTest, FrozenStageHoldsItsPictureAndDrawsNoFramesWhileTheSoundGoesOn) {
    const std::string shot = dir + "/shot.png";
    env.set("ZEL_SHOT", shot);
    loadShape(kFlatShape);
    openAtZoom(1.0);
    ASSERT_TRUE(host().startAudio());
    host().play(12, 0.5f);
    const double frozenAt = expectedPlayheadX();
    host().click(device(kFreezeButtonX, 1.0), device(kButtonY, 1.0));
    // Unfrozen, this much sound would draw a frame every tick or two, far more than the 75 of the shot.
    host().play(200, 0.9f);
    ASSERT_FALSE(fileExists(shot));
    // Host changes still draw, one frame each; so few frames came before that most of the 75 are left.
    int changes = 0;
    while (!fileExists(shot) && changes < 100) {
        host().setParam(kComplexity, 20.0 + changes % 2);
        host().play(3, 0.9f);
        ++changes;
    }
    EXPECT_GE(changes, 50);
    const auto image = loadPng(shot);
    ASSERT_TRUE(image.has_value());
    // The picture is the one of the moment of the freeze: the playhead where it was then, the band at half
    // scale only (the louder sound since would reach above it).
    EXPECT_NEAR(playheadColumn(*image, kStageX + 2.0, kStageX + kStageW - 2.0), frozenAt, 3.0);
    const double x = frozenAt - 30.0;
    const double top = kStageMid - kStageH / 4.0;
    EXPECT_TRUE(showsBand(*image, x, top - 6.0));
    EXPECT_FALSE(showsBand(*image, x, top + 6.0));
}

TEST_F(ShapeSectionTest, GlowButtonStepsTheSavedGlow) {
    openAtZoom(1.0);
    ASSERT_EQ(stateValue(host().saveState(), "ui.glow"), ""); // written only once it is not the default
    host().click(device(kGlowButtonX, 1.0), device(kButtonY, 1.0));
    EXPECT_EQ(stateValue(host().saveState(), "ui.glow"), "1");
    host().tick(25); // two presses within 0.35 s would be a double click
    host().click(device(kGlowButtonX, 1.0), device(kButtonY, 1.0));
    EXPECT_EQ(stateValue(host().saveState(), "ui.glow"), "0");
}

TEST_F(ShapeSectionTest, DragInTheShapeEditorIsOneUndoStepOfTheSavedShape) {
    openAtZoom(1.0);
    ASSERT_EQ(shape0(), kDefaultShape);
    // Empty space a quarter into the round, high above the curve: a new point, dragged in three moves.
    host().press(292, 160);
    for (const int x : {310, 330, 346}) {
        host().movePointer(x, 160 + (x - 292));
        host().tick(1);
    }
    host().movePointer(346, 200);
    host().tick(1);
    host().release();
    const std::string edited = shape0();
    // x = (346 - 24) / 1072, y = 1 - (200 - 130) / 254.
    EXPECT_NE(edited.find(" 0.30037,0.72441,"), std::string::npos) << edited;
    EXPECT_TRUE(edited.starts_with("curve;0,0,")) << edited;
    EXPECT_TRUE(edited.ends_with(" 1,1,0;1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1")) << edited;

    host().key("z", true);
    EXPECT_EQ(shape0(), kDefaultShape);
    host().key("z", true, true);
    EXPECT_EQ(shape0(), edited);
}

TEST_F(ShapeSectionTest, WavyDrawStrokeKeepsItsPointsAndIsOneUndoStep) {
    openAtZoom(1.0);
    host().click(156, 106); // "Draw"
    // 5 px a move, more than the 1072 / 256 of a draw step, up and down across a third of the stage.
    constexpr int kMoves = 60;
    host().press(100, 200);
    for (int i = 1; i <= kMoves; ++i) {
        host().movePointer(100 + 5 * i, i % 2 == 0 ? 200 : 300);
        host().tick(1);
    }
    host().release();
    const std::string drawn = shape0();
    const std::string points = drawn.substr(0, drawn.find(';', 6));
    EXPECT_EQ(std::count(points.begin(), points.end(), ' '), kMoves + 2) << drawn;

    host().key("z", true);
    EXPECT_EQ(shape0(), kDefaultShape);
    host().key("z", true, true);
    EXPECT_EQ(shape0(), drawn);
}

TEST_F(ShapeSectionTest, DrawModeOutlivesTheEditorWindow) {
    openAtZoom(1.0);
    // Out of Draw mode a press at the left edge, high above the first point, adds nothing: a new point
    // there would lie too close to it.
    host().click(24, 160);
    ASSERT_EQ(shape0(), kDefaultShape);
    host().tick(25); // two presses within 0.35 s would be a double click
    // "Draw", the third of five keys 46.4 wide with gaps of 8 from the section's content at 24.
    host().click(156, 106);
    host().closeEditor();
    ASSERT_TRUE(host().openEditor());
    host().tick(3);
    // In Draw mode the same press sets the first point's height.
    host().click(24, 160);
    EXPECT_TRUE(shape0().starts_with("curve;0,0.88189,")) << shape0();
}

TEST_F(ShapeSectionTest, TextEditShotShowsTheValueBoxBeingEdited) {
    const std::string shot = dir + "/edit.png";
    env.set("ZEL_SHOT_EDIT", shot);
    openAtZoom(1.0);
    host().doubleClick(62, 541); // the Depth knob's value box, about 37 to 87 across
    drawFrames(3, 1.0);
    const auto image = loadPng(shot);
    ASSERT_TRUE(image.has_value());
    EXPECT_EQ(image->width, 1120);
    // The edit frame in the accent colour, the whole text selected on the shade behind it; the Swing knob's
    // box beside it is not being edited.
    constexpr Rgb kShade{0x26, 0x20, 0x32};
    EXPECT_TRUE(hasColour(*image, 37, 541, 1.0, kAccent));
    EXPECT_TRUE(hasColour(*image, 87, 541, 1.0, kAccent));
    EXPECT_TRUE(hasColour(*image, 45, 540, 1.0, kShade));
    EXPECT_FALSE(hasColour(*image, 121, 541, 1.0, kAccent, 40));
}

} // namespace
} // namespace zel::test
