#pragma once
// What the editor tests share: colours and positions of the layout, the screenshot variables and a fixture
// that opens the module's editor on the test's X server.
#include "editor/editor_host.h"
#include "support/layout_colours.h"

#include <gtest/gtest.h>

#include <charconv>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace zel::test {

inline int device(double logical, double zoom) {
    return static_cast<int>(std::lround(logical * zoom));
}

inline ::testing::AssertionResult hasColour(const Image& image, double x, double y, double zoom, Rgb want,
                                            int tolerance = 2) {
    const Image::Pixel p = image.at(device(x, zoom), device(y, zoom));
    if (std::abs(p.r - want.r) <= tolerance && std::abs(p.g - want.g) <= tolerance &&
        std::abs(p.b - want.b) <= tolerance)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure()
           << "at (" << x << ", " << y << ") found " << p.r << ", " << p.g << ", " << p.b << " instead of "
           << want.r << ", " << want.g << ", " << want.b;
}

// Sets the screenshot variables for one test and clears them again.
class ShotEnvironment {
public:
    void set(const char* name, const std::string& value) {
        setenv(name, value.c_str(), 1);
        names.push_back(name);
    }
    ~ShotEnvironment() {
        for (const char* name : names)
            unsetenv(name);
    }

private:
    std::vector<const char*> names;
};

class EditorTest : public ::testing::Test {
protected:
    // The pictures of a failed test stay for a look, and every test's with ZEL_TEST_KEEP_SHOTS set.
    void TearDown() override {
        editor.reset();
        if (!HasFailure() && std::getenv("ZEL_TEST_KEEP_SHOTS") == nullptr)
            std::filesystem::remove_all(dir);
    }

    void openAtZoom(double zoom) {
        if (zoom != 1.0) {
            std::string state = host().saveState();
            char digits[32];
            const auto end = std::to_chars(digits, digits + sizeof digits, zoom).ptr;
            state += "ui.zoom=" + std::string(digits, end) + "\n";
            ASSERT_TRUE(host().loadState(state));
        }
        ASSERT_TRUE(host().openEditor());
        host().tick(3);
    }

    // Pointer moves over the margin left of the bottom row, where nothing reacts to them: each one is
    // input, so each asks for one frame, drawn at the next tick.
    void drawFrames(int n, double zoom) {
        for (int i = 0; i < n; ++i) {
            host().movePointer(device(6 + i % 2, zoom), device(500, zoom));
            host().tick(2);
        }
        host().tick(2);
    }

    EditorHost& host() {
        if (!editor)
            editor = std::make_unique<EditorHost>();
        return *editor;
    }

    void closeHost() { editor.reset(); }

    ShotEnvironment env;
    std::string dir = scratchFolder(::testing::UnitTest::GetInstance()->current_test_info()->name());

private:
    std::unique_ptr<EditorHost> editor;
};

} // namespace zel::test
