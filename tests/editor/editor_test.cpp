// The editor window through the built module: opening, frames, shots, sizing, zoom, logo files, input and a
// host that destroys its window first. Colours and positions are those the layout fixes.
#include "editor/editor_fixture.h"

#include <gtest/gtest.h>

#include <iostream>

#include <charconv>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <string_view>
#include <thread>

namespace zel::test {
namespace {

constexpr uint32_t kSmooth = 2;
constexpr uint32_t kPattern = 6;
constexpr uint32_t kComplexity = 10;

// Takes `literal` off the front of `text`.
bool take(std::string_view& text, std::string_view literal) {
    if (!text.starts_with(literal))
        return false;
    text.remove_prefix(literal.size());
    return true;
}

// Takes at least one digit off the front of `text`.
bool takeDigits(std::string_view& text) {
    size_t n = 0;
    while (n < text.size() && text[n] >= '0' && text[n] <= '9')
        ++n;
    text.remove_prefix(n);
    return n > 0;
}

// "   frames: N in the busiest second, a frame every 1 or 2 tick(s), M.MM ms each" and a line feed.
bool isStatisticsLine(std::string_view text) {
    if (!take(text, "   frames: ") || !takeDigits(text) ||
        !take(text, " in the busiest second, a frame every "))
        return false;
    if (!take(text, "1") && !take(text, "2"))
        return false;
    if (!take(text, " tick(s), ") || !takeDigits(text) || !take(text, "."))
        return false;
    const std::string_view decimals = text.substr(0, 2);
    text.remove_prefix(decimals.size());
    return decimals.size() == 2 && decimals.find_first_not_of("0123456789") == std::string_view::npos &&
           text == " ms each\n";
}

TEST_F(EditorTest, SeventyFifthFrameShotAtZoomTwoShowsTheLayout) {
    const std::string shot = dir + "/shot.png";
    env.set("ZEL_SHOT", shot);
    openAtZoom(2.0);
    EXPECT_EQ(host().size(), (std::pair<uint32_t, uint32_t>{2240, 1280}));
    drawFrames(80, 2.0);
    const auto image = loadPng(shot);
    ASSERT_TRUE(image.has_value());
    EXPECT_EQ(image->width, 2240);
    EXPECT_EQ(image->height, 1280);
    // The margin between the Shape section and the bottom row, and the left margin.
    EXPECT_TRUE(hasColour(*image, 600, 400, 2.0, kBackground));
    EXPECT_TRUE(hasColour(*image, 8, 300, 2.0, kBackground));
    // Title bands of the Shape and Feel sections, right of their titles.
    EXPECT_TRUE(hasColour(*image, 1000, 72, 2.0, kSection));
    EXPECT_TRUE(hasColour(*image, 300, 414, 2.0, kSection));
    // Output section, right edge of the row, and Trigger's band.
    EXPECT_TRUE(hasColour(*image, 1100, 414, 2.0, kSection));
    EXPECT_TRUE(hasColour(*image, 970, 414, 2.0, kSection));
    // The header's separator: one logical pixel at the header's bottom.
    EXPECT_TRUE(hasColour(*image, 700, 47.0, 2.0, kLine));
    EXPECT_TRUE(hasColour(*image, 700, 47.4, 2.0, kLine));
    EXPECT_TRUE(hasColour(*image, 700, 49, 2.0, kBackground));
    // Depth at 100 %: the value arc passes the top of the dial (centre 62, 503.5, radius 22.25).
    EXPECT_TRUE(hasColour(*image, 62, 481.25, 2.0, kAccent, 3));
    // Swing at 0 %: no value arc, so the top of its dial shows the track.
    EXPECT_TRUE(hasColour(*image, 146, 481.25, 2.0, kLine, 3));
}

// The pointer moving over the empty margin asks for a frame each time and changes nothing in it, so the shot
// shows the layout alone. The Windows build draws the same and compares its shot with this one, which is
// copied to ZEL_REFERENCE_SHOT when that is set.
TEST_F(EditorTest, SeventyFifthFrameOfTheLayoutAtZoomOne) {
    const std::string shot = dir + "/shot.png";
    env.set("ZEL_SHOT", shot);
    openAtZoom(1.0);
    for (int i = 0; i < 400 && !fileExists(shot); ++i) {
        host().movePointer(6 + i % 2, 500);
        host().tick(1);
    }
    const auto image = loadPng(shot);
    ASSERT_TRUE(image.has_value());
    EXPECT_EQ(image->width, 1120);
    EXPECT_EQ(image->height, 640);
    EXPECT_TRUE(hasColour(*image, 600, 400, 1.0, kBackground));
    EXPECT_TRUE(hasColour(*image, 1000, 72, 1.0, kSection));
    EXPECT_TRUE(hasColour(*image, 62, 481.25, 1.0, kAccent, 3));
    if (const char* reference = std::getenv("ZEL_REFERENCE_SHOT"))
        std::filesystem::copy_file(shot, reference, std::filesystem::copy_options::overwrite_existing);
}

TEST_F(EditorTest, IdleEditorDrawsNothingWhileEachHostChangeDrawsAFrame) {
    const std::string shot = dir + "/shot.png";
    env.set("ZEL_SHOT", shot);
    openAtZoom(1.0);
    host().tick(200); // far more ticks than the 75 frames the shot waits for
    ASSERT_FALSE(fileExists(shot));
    int changes = 0;
    while (!fileExists(shot) && changes < 100) {
        host().setParam(kComplexity, 20.0 + changes % 2);
        host().tick(3);
        ++changes;
    }
    // A few frames come from opening the window; every host change after that is one frame.
    EXPECT_GE(changes, 66);
    EXPECT_LE(changes, 74);
}

TEST_F(EditorTest, StatisticsLineAtCloseWithoutAShotBeforeTheSeventyFifthFrame) {
    const std::string shot = dir + "/shot.png";
    env.set("ZEL_SHOT", shot);
    openAtZoom(1.0);
    drawFrames(20, 1.0);
    ::testing::internal::CaptureStdout();
    host().closeEditor();
    const std::string out = ::testing::internal::GetCapturedStdout();
    EXPECT_FALSE(fileExists(shot));
    EXPECT_TRUE(isStatisticsLine(out)) << out;
    std::cout << "[ statistics at 1120x640 ]" << out;
}

TEST_F(EditorTest, FrameSeriesWritesOneNumberedPictureForEveryTick) {
    const std::string frames = dir + "/frames";
    std::filesystem::create_directories(frames);
    env.set("ZEL_SHOT_FRAMES", frames);
    openAtZoom(1.0); // three ticks
    host().tick(3);
    for (const char* name : {"frame-00001.png", "frame-00002.png", "frame-00003.png", "frame-00004.png"}) {
        const auto image = loadPng(frames + "/" + name);
        ASSERT_TRUE(image.has_value()) << name;
        EXPECT_EQ(image->width, 1120);
        EXPECT_EQ(image->height, 640);
    }
    // Nothing changes on screen, yet every tick draws.
    const auto count = std::distance(std::filesystem::directory_iterator(frames), {});
    EXPECT_GE(count, 4);
    EXPECT_LE(count, 6);
}

// An empty screenshot variable names nothing: no frames in the root folder, no statistics line, no shots.
TEST_F(EditorTest, EmptyShotVariablesCountAsUnset) {
    const std::string rootFrame = "/frame-00001.png";
    std::filesystem::remove(rootFrame);
    for (const char* name :
         {"ZEL_SHOT", "ZEL_SHOT_FRAMES", "ZEL_SHOT_LOGO", "ZEL_SHOT_MENU", "ZEL_SHOT_HELP", "ZEL_SHOT_EDIT",
          "ZEL_SHOT_BROWSER", "ZEL_SHOT_RESIZED", "ZEL_SHOT_LAYOUT", "ZEL_SHOT_DROP"})
        env.set(name, "");
    openAtZoom(1.0);
    host().click(1024, 24); // help on: a condition shot would be due
    drawFrames(4, 1.0);
    ::testing::internal::CaptureStdout();
    host().closeEditor();
    const std::string out = ::testing::internal::GetCapturedStdout();
    EXPECT_FALSE(fileExists(rootFrame));
    EXPECT_FALSE(fileExists("/.png")) << "a logo prefix of nothing";
    EXPECT_EQ(out, "");
}

TEST_F(EditorTest, SizesFollowTheZoomAndTheMinimum) {
    openAtZoom(1.5);
    EXPECT_EQ(host().size(), (std::pair<uint32_t, uint32_t>{1680, 960}));
    uint32_t w = 1000;
    uint32_t h = 500;
    ASSERT_TRUE(host().gui()->adjust_size(host().plugin(), &w, &h));
    EXPECT_EQ(w, 1680u);
    EXPECT_EQ(h, 840u);
    w = 2000;
    h = 1000;
    ASSERT_TRUE(host().gui()->adjust_size(host().plugin(), &w, &h));
    EXPECT_EQ(w, 2000u);
    EXPECT_EQ(h, 1000u);
}

TEST_F(EditorTest, SetSizeRefusesWhatTheConstraintChangesAndRemembersWhatItTakes) {
    openAtZoom(1.0);
    const clap_plugin_gui* gui = host().gui();
    EXPECT_FALSE(gui->set_size(host().plugin(), 1000, 500));
    EXPECT_EQ(host().size(), (std::pair<uint32_t, uint32_t>{1120, 640}));
    EXPECT_TRUE(gui->set_size(host().plugin(), 1120, 640));
    EXPECT_TRUE(gui->set_size(host().plugin(), 1400, 800));
    EXPECT_EQ(host().size(), (std::pair<uint32_t, uint32_t>{1400, 800}));
    const std::string state = host().saveState();
    EXPECT_NE(state.find("ui.width=1400"), std::string::npos) << state;
    EXPECT_NE(state.find("ui.height=800"), std::string::npos) << state;
}

// Sizes past the largest side (16384 device pixels, or less where the GL implementation draws less) are
// held by adjust_size and refused by set_size, and none of them reaches the saved state.
TEST_F(EditorTest, HugeSizesAreHeldOrRefused) {
    openAtZoom(1.0);
    const clap_plugin_gui* gui = host().gui();
    const std::string before = host().saveState();
    for (const uint32_t side : {20000u, 32767u, 0xffffffffu}) {
        uint32_t w = side;
        uint32_t h = side;
        ASSERT_TRUE(gui->adjust_size(host().plugin(), &w, &h));
        EXPECT_GE(w, 1120u);
        EXPECT_LE(w, 16384u);
        EXPECT_LE(h, 16384u);
        EXPECT_FALSE(gui->set_size(host().plugin(), side, side)) << side;
        EXPECT_FALSE(gui->set_size(host().plugin(), 1400, side)) << side;
    }
    host().tick(2);
    EXPECT_EQ(host().size(), (std::pair<uint32_t, uint32_t>{1120, 640}));
    EXPECT_EQ(host().saveState(), before);
}

// A zoom step that would take the window past 16384 device pixels a side narrows its logical size instead.
// The editor is hidden meanwhile, so that no frame of that size is drawn.
TEST_F(EditorTest, AZoomStepHoldsTheWindowToTheLargestSide) {
    ASSERT_TRUE(host().loadState(host().saveState() + "ui.width=6000\nui.height=560\n"));
    openAtZoom(1.0);
    ASSERT_EQ(host().size(), (std::pair<uint32_t, uint32_t>{6000, 560}));
    ASSERT_TRUE(host().gui()->hide(host().plugin()));
    ASSERT_TRUE(host().loadState(host().saveState() + "ui.zoom=3\n"));
    EXPECT_EQ(host().size(), (std::pair<uint32_t, uint32_t>{16384, 1680}));
    ASSERT_FALSE(host().hostRecord.resizeRequests.empty());
    EXPECT_EQ(host().hostRecord.resizeRequests.back(), (std::pair<uint32_t, uint32_t>{16384, 1680}));
    const std::string state = host().saveState();
    EXPECT_NE(state.find("ui.width=5461.33"), std::string::npos) << state;
}

// A saved size below the minimum opens at the minimum, as a drag of the grip would have held it.
TEST_F(EditorTest, ASmallSavedSizeOpensAtTheMinimum) {
    ASSERT_TRUE(host().loadState(host().saveState() + "ui.width=500\nui.height=300\n"));
    openAtZoom(1.0);
    EXPECT_EQ(host().size(), (std::pair<uint32_t, uint32_t>{1120, 560}));
    const std::string state = host().saveState();
    EXPECT_NE(state.find("ui.width=1120\n"), std::string::npos) << state;
    EXPECT_NE(state.find("ui.height=560\n"), std::string::npos) << state;
}

TEST_F(EditorTest, ResizeShotShowsTheRebuiltLayoutOnce) {
    const std::string shot = dir + "/resized.png";
    env.set("ZEL_SHOT_RESIZED", shot);
    openAtZoom(1.0);
    host().tick(5);
    EXPECT_TRUE(host().gui()->set_size(host().plugin(), 1120, 640));
    host().tick(5);
    EXPECT_FALSE(fileExists(shot)); // the current size is no change
    ASSERT_TRUE(host().gui()->set_size(host().plugin(), 1400, 800));
    host().tick(6);
    const auto image = loadPng(shot);
    ASSERT_TRUE(image.has_value());
    EXPECT_EQ(image->width, 1400);
    EXPECT_EQ(image->height, 800);
    // The bottom row starts at 800 - 232; Output stays right-aligned, the Shape section widens.
    EXPECT_TRUE(hasColour(*image, 1380, 574, 1.0, kSection));
    EXPECT_TRUE(hasColour(*image, 1390, 574, 1.0, kBackground));
    EXPECT_TRUE(hasColour(*image, 1370, 72, 1.0, kSection));
    EXPECT_TRUE(hasColour(*image, 700, 560, 1.0, kBackground));
}

TEST_F(EditorTest, MinimumHeightShortensOnlyTheShapeSection) {
    const std::string shot = dir + "/resized.png";
    env.set("ZEL_SHOT_RESIZED", shot);
    openAtZoom(1.0);
    ASSERT_TRUE(host().gui()->set_size(host().plugin(), 1120, 560));
    host().tick(6);
    const auto image = loadPng(shot);
    ASSERT_TRUE(image.has_value());
    EXPECT_EQ(image->height, 560);
    // The Shape section ends at 64 + 248 = 312, the bottom row starts at 328.
    EXPECT_TRUE(hasColour(*image, 700, 310, 1.0, kSection));
    EXPECT_TRUE(hasColour(*image, 700, 314, 1.0, kBackground));
    EXPECT_TRUE(hasColour(*image, 700, 326, 1.0, kBackground));
    EXPECT_TRUE(hasColour(*image, 700, 330, 1.0, kSection));
    // Sections keep their widths: Output still spans 1000 to 1104.
    EXPECT_TRUE(hasColour(*image, 1001, 340, 1.0, kSection));
    EXPECT_TRUE(hasColour(*image, 990, 340, 1.0, kBackground));
}

TEST_F(EditorTest, ZoomKeyStepsThroughTheZoomsWithoutChangingTheLayout) {
    openAtZoom(1.0);
    struct Step {
        double zoom;
        uint32_t w, h;
    };
    const Step steps[] = {{1.5, 1680, 960}, {2.0, 2240, 1280}, {0.75, 840, 480}, {1.0, 1120, 640}};
    double zoom = 1.0;
    for (const Step& step : steps) {
        // The zoom key: 56 by 32, 16 from the right edge, centred in the 48-high header.
        host().click(device(1076, zoom), device(24, zoom));
        host().tick(25); // two presses within 0.35 s would be a double click
        zoom = step.zoom;
        EXPECT_EQ(host().size(), (std::pair<uint32_t, uint32_t>{step.w, step.h})) << step.zoom;
        ASSERT_FALSE(host().hostRecord.resizeRequests.empty());
        EXPECT_EQ(host().hostRecord.resizeRequests.back(), (std::pair<uint32_t, uint32_t>{step.w, step.h}));
    }
}

TEST_F(EditorTest, GripDragAsksTheHostForSizesAndTakesWhatItGrants) {
    openAtZoom(1.0);
    host().click(1112, 632); // a press and release in the grip ask nothing
    EXPECT_TRUE(host().hostRecord.resizeRequests.empty());

    // The grip keeps the pointer's distance to the corner, here 8 by 8.
    host().hostRecord.agreeToResize = false;
    host().press(1112, 632);
    host().movePointer(1200, 700);
    host().tick(2);
    host().release();
    ASSERT_FALSE(host().hostRecord.resizeRequests.empty());
    EXPECT_EQ(host().hostRecord.resizeRequests.back(), (std::pair<uint32_t, uint32_t>{1208, 708}));
    EXPECT_EQ(host().size(), (std::pair<uint32_t, uint32_t>{1120, 640}));

    // Granted, and never below the minimum.
    host().hostRecord.agreeToResize = true;
    host().press(1112, 632);
    host().movePointer(1300, 500);
    host().tick(2);
    host().release();
    EXPECT_EQ(host().hostRecord.resizeRequests.back(), (std::pair<uint32_t, uint32_t>{1308, 560}));
    EXPECT_EQ(host().size(), (std::pair<uint32_t, uint32_t>{1308, 560}));
}

TEST_F(EditorTest, LogoFilesOncePerOpenedEditor) {
    const std::string prefix = dir + "/logo";
    env.set("ZEL_SHOT_LOGO", prefix);
    openAtZoom(1.0);
    host().tick(3);
    const std::string d = "M 47.36 177.92 C 93.44 177.92 97.28 78.08 128.00 78.08 "
                          "C 158.72 78.08 162.56 177.92 208.64 177.92";
    std::string expected = "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"256\" height=\"256\" "
                           "viewBox=\"0 0 256 256\">\n<g fill=\"none\" stroke=\"#d4bdff\" "
                           "stroke-linecap=\"round\" stroke-linejoin=\"round\">\n";
    const char* widths[] = {"72.96", "69.36", "65.76", "62.16", "58.56", "54.96", "51.36", "47.76",
                            "44.16", "40.56", "36.96", "33.36", "29.76", "26.16", "22.56", "18.96"};
    for (const char* w : widths)
        expected +=
            std::string("<path stroke-width=\"") + w + "\" stroke-opacity=\"0.050\" d=\"" + d + "\"/>\n";
    expected += "<path stroke-width=\"15.36\" stroke-opacity=\"1.000\" d=\"" + d + "\"/>\n</g>\n</svg>\n";
    EXPECT_EQ(readFile(prefix + ".svg"), expected);

    const auto dark = loadPng(prefix + "-dark.png");
    ASSERT_TRUE(dark.has_value());
    EXPECT_EQ(dark->width, 256);
    EXPECT_EQ(dark->height, 256);
    bool opaque = true;
    for (size_t i = 3; i < dark->rgba.size(); i += 4)
        opaque = opaque && dark->rgba[i] == 255;
    EXPECT_TRUE(opaque);
    const Image::Pixel corner = dark->at(2, 2);
    EXPECT_EQ(corner.r, 5);
    EXPECT_EQ(corner.g, 5);
    EXPECT_EQ(corner.b, 5);

    const auto light = loadPng(prefix + ".png");
    ASSERT_TRUE(light.has_value());
    EXPECT_EQ(light->at(2, 2).a, 0);
    // The mark's core in the accent colour, and its halo: semi-transparent pixels keep the accent's own
    // colour, where premultiplied ones would be darker by their alpha.
    const Image::Pixel core = light->at(128, 80);
    EXPECT_EQ(core.a, 255);
    EXPECT_NEAR(core.r, kAccent.r, 2);
    int halo = 0;
    for (size_t i = 0; i < light->rgba.size(); i += 4) {
        const int a = light->rgba[i + 3];
        if (a < 32 || a > 160)
            continue;
        ++halo;
        // Premultiplied, green would be at most 189 * 160 / 255 = 119.
        EXPECT_NEAR(light->rgba[i], kAccent.r, 24);
        EXPECT_NEAR(light->rgba[i + 1], kAccent.g, 24);
        EXPECT_NEAR(light->rgba[i + 2], kAccent.b, 24);
        if (::testing::Test::HasFailure())
            break;
    }
    EXPECT_GT(halo, 100);

    // Once per editor: the files are not written again while it stays open, and again by a new editor.
    std::remove((prefix + ".svg").c_str());
    drawFrames(5, 1.0);
    EXPECT_FALSE(fileExists(prefix + ".svg"));
    host().closeEditor();
    ASSERT_TRUE(host().openEditor());
    host().tick(4);
    EXPECT_TRUE(fileExists(prefix + ".svg"));
}

TEST_F(EditorTest, WheelEditIsOneUndoStepForCtrlZ) {
    openAtZoom(1.0);
    // The Smooth knob, third in Feel: its dial's centre is at (230, 503.5).
    host().scroll(230, 503, true);
    EXPECT_DOUBLE_EQ(host().param(kSmooth), 12.0);
    host().key("z", true);
    EXPECT_DOUBLE_EQ(host().param(kSmooth), 10.0);
    host().key("z", true, true);
    EXPECT_DOUBLE_EQ(host().param(kSmooth), 12.0);
    host().key("z", true);
    host().key("y", true);
    EXPECT_DOUBLE_EQ(host().param(kSmooth), 12.0);
}

TEST_F(EditorTest, RightClickOpensTheMenuOnReleaseAndEscapeClosesIt) {
    const std::string shot = dir + "/menu.png";
    env.set("ZEL_SHOT_MENU", shot);
    openAtZoom(1.0);
    host().press(62, 503, 3); // the Depth knob
    drawFrames(3, 1.0);
    EXPECT_FALSE(fileExists(shot)); // nothing opens on the press
    host().movePointer(62, 503);
    host().release(3);
    drawFrames(3, 1.0);
    ASSERT_TRUE(fileExists(shot)); // the second frame with the menu open
    const auto image = loadPng(shot);
    ASSERT_TRUE(image.has_value());
    EXPECT_EQ(image->width, 1120);

    // The menu took the keyboard; Escape closes it and hands the keyboard back to the host.
    host().key("Escape", false);
    std::remove(shot.c_str());
    drawFrames(4, 1.0);
    EXPECT_FALSE(fileExists(shot));
    EXPECT_TRUE(host().parentHasFocus());
}

TEST_F(EditorTest, HelpKeyShotAndEscapeLeavesTheHelpMode) {
    const std::string shot = dir + "/help.png";
    env.set("ZEL_SHOT_HELP", shot);
    openAtZoom(1.0);
    host().click(1024, 24); // the "?" key, left of the zoom key
    drawFrames(3, 1.0);
    ASSERT_TRUE(fileExists(shot));
    std::remove(shot.c_str());
    host().movePointer(600, 300);
    host().key("Escape", false);
    drawFrames(4, 1.0);
    EXPECT_FALSE(fileExists(shot));
}

TEST_F(EditorTest, TypedKnobValueIsCommittedAndTheHostGetsTheKeyboardBack) {
    const std::string shot = dir + "/edit.png";
    env.set("ZEL_SHOT_EDIT", shot);
    openAtZoom(1.0);
    host().scroll(230, 503, true); // Smooth 10 -> 12: something to undo
    ASSERT_DOUBLE_EQ(host().param(kSmooth), 12.0);
    // The Depth knob's value box: 20 high, 52 under the knob's top, centred on the dial.
    host().doubleClick(62, 541);
    drawFrames(3, 1.0);
    EXPECT_TRUE(fileExists(shot));
    EXPECT_DOUBLE_EQ(host().param(0), 100.0); // a double click on the box does not reset the value
    host().key("z", true);                    // no undo while typing
    EXPECT_DOUBLE_EQ(host().param(kSmooth), 12.0);
    host().key("4", false);
    host().key("2", false);
    host().key("Return", false);
    EXPECT_DOUBLE_EQ(host().param(0), 42.0);
    EXPECT_TRUE(host().parentHasFocus());
}

TEST_F(EditorTest, CopyKeyCopiesThePatternOntoTheNextAndSelectsIt) {
    openAtZoom(1.0);
    host().setParam(kPattern, 2.0); // pattern "3"
    host().tick(2);
    host().click(572, 106); // Copy: 56 by 32 at 520 right of the Shape section's content
    EXPECT_DOUBLE_EQ(host().param(kPattern), 3.0);
}

TEST_F(EditorTest, BrowserShotEachTimeItOpensAndEscapeClosesIt) {
    const std::string shot = dir + "/browser.png";
    env.set("ZEL_SHOT_BROWSER", shot);
    openAtZoom(1.0);
    for (int round = 0; round < 2; ++round) {
        host().click(400, 24); // the preset name in the header opens the browser
        drawFrames(3, 1.0);
        ASSERT_TRUE(fileExists(shot)) << round;
        std::remove(shot.c_str());
        host().movePointer(600, 300);
        host().key("Escape", false); // the open browser takes the keys
        drawFrames(3, 1.0);
        EXPECT_FALSE(fileExists(shot)) << round;
    }
}

// A double click is two presses close in the X server's time, whenever the editor gets to them: a slow frame
// (software GL, a cold shader cache, a busy machine) between them does not split them, and two presses far
// apart in server time are two clicks even when the editor reads them in one go.
struct PressTimingCase {
    const char* name;
    unsigned long serverGapMs;
    bool slowFrameBetween;
    bool opensTheValueEdit;
};

class PressTiming : public EditorTest, public ::testing::WithParamInterface<PressTimingCase> {};

TEST_P(PressTiming, DecidesADoubleClickByTheEventsTimes) {
    const PressTimingCase& c = GetParam();
    openAtZoom(1.0);
    constexpr unsigned long kFirst = 500000;
    constexpr int kX = 62; // the Depth knob's value box
    constexpr int kY = 541;
    host().sendButton(kX, kY, true, kFirst);
    host().sendButton(kX, kY, false, kFirst + 10);
    if (c.slowFrameBetween) {
        host().tick(1);
        std::this_thread::sleep_for(std::chrono::milliseconds(600));
    }
    host().sendButton(kX, kY, true, kFirst + c.serverGapMs);
    host().sendButton(kX, kY, false, kFirst + c.serverGapMs + 10);
    host().tick(2);
    host().key("4", false);
    host().key("2", false);
    host().key("Return", false);
    EXPECT_DOUBLE_EQ(host().param(0), c.opensTheValueEdit ? 42.0 : 100.0);
}

INSTANTIATE_TEST_SUITE_P(Presses, PressTiming,
                         ::testing::Values(PressTimingCase{"QuickAcrossASlowFrame", 100, true, true},
                                           PressTimingCase{"SlowReadTogether", 600, false, false},
                                           PressTimingCase{"ServerClockWentBack", 0 - 100ul, false, false}),
                         [](const auto& info) { return std::string(info.param.name); });

// The host destroys its window, and the editor's inside it, before it closes the editor: with ticks in
// between (one with a redisplay on its way), or at once.
class HostDestroysItsWindowFirst : public EditorTest, public ::testing::WithParamInterface<int> {};

TEST_P(HostDestroysItsWindowFirst, LeavesTheProcessRunning) {
    openAtZoom(1.0);
    drawFrames(3, 1.0);
    host().setParam(kComplexity, 70.0);
    host().tick(1);
    host().destroyParent();
    host().tick(GetParam());
    host().setParam(kComplexity, 30.0);
    host().tick(GetParam());
    host().closeEditor();
    closeHost();
    SUCCEED();
}

INSTANTIATE_TEST_SUITE_P(TicksAfterwards, HostDestroysItsWindowFirst, ::testing::Values(0, 3));

} // namespace
} // namespace zel::test
