/*
 * Runs fitEditorSize over a table of sizes, zooms and pixel limits. One parameterised body serves
 * the whole table and compares each side separately. The minimum and the result are unzoomed
 * sizes, while the limit counts pixels after zooming.
 */
#include "plugin/editor_size.h"

#include <gtest/gtest.h>

#include <limits>

namespace zel {
namespace {

constexpr EditorSize kMinimum{1120.0f, 560.0f};
constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
constexpr float kHuge = std::numeric_limits<float>::max();

struct FitCase {
    const char* name;
    EditorSize size;
    double zoom;
    int maxPixels;
    EditorSize expected;
};

class FitEditorSize : public ::testing::TestWithParam<FitCase> {};

TEST_P(FitEditorSize, HoldsEachSideBetweenTheMinimumAndTheLargestSide) {
    const FitCase& c = GetParam();
    const EditorSize fitted = fitEditorSize(c.size, kMinimum, c.zoom, c.maxPixels);
    EXPECT_FLOAT_EQ(fitted.w, c.expected.w);
    EXPECT_FLOAT_EQ(fitted.h, c.expected.h);
}

// At zoom 2 a side of 8000 needs 16000 pixels and fits in 16384; at zoom 3 it needs 24000, so it
// shrinks to 16384 / 3, about 5461.3. A limit of 1000 beats the 1120 minimum, and a NaN side
// becomes the minimum.
INSTANTIATE_TEST_SUITE_P(
    Sizes, FitEditorSize,
    ::testing::Values(
        FitCase{"Inside", {1400.0f, 800.0f}, 1.0, kMaxEditorPixels, {1400.0f, 800.0f}},
        FitCase{"BelowTheMinimum", {500.0f, 300.0f}, 1.0, kMaxEditorPixels, {1120.0f, 560.0f}},
        FitCase{"PastTheLargestSide", {20000.0f, 20000.0f}, 1.0, kMaxEditorPixels, {16384.0f, 16384.0f}},
        FitCase{"TheZoomCounts", {8000.0f, 6000.0f}, 2.0, kMaxEditorPixels, {8000.0f, 6000.0f}},
        FitCase{
            "AZoomStepBeyond", {8000.0f, 6000.0f}, 3.0, kMaxEditorPixels, {16384.0f / 3.0f, 16384.0f / 3.0f}},
        FitCase{"ASmallerGlLimit", {5000.0f, 900.0f}, 1.0, 4096, {4096.0f, 900.0f}},
        FitCase{"TheMaximumWinsOverTheMinimum", {2000.0f, 900.0f}, 1.0, 1000, {1000.0f, 900.0f}},
        FitCase{"NotNumbers", {kNaN, kHuge}, 1.0, kMaxEditorPixels, {1120.0f, 16384.0f}}),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace
} // namespace zel
