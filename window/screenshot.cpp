// The screenshot mode: environment variables name PNG files that the window writes at fixed moments, and the
// plug-in's mark as logo files. Without any of the variables set, only the lookups cost anything.
#include "plugin/number_text.h"
#include "plugin/plugin.h"
#include "ui/framebuffer.h"
#include "ui/glyph.h"
#include "ui/theme.h"
#include "window/shot_setting.h"
#include "window/window.h"

#include <GL/gl.h>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <nanovg.h>
#include <string>
#include <string_view>
#include <vector>

#define STB_IMAGE_WRITE_IMPLEMENTATION
#include <stb/stb_image_write.h>

namespace zel::ui {
namespace {

constexpr int32_t kShotFrame = 75;
constexpr int32_t kConditionShotFrame = 2;
constexpr int32_t kSecondLayoutShot = 39;
constexpr int kChannels = 4;

// The pixels of the bound framebuffer, bottom row first as OpenGL reads them.
std::vector<unsigned char> readPixels(int w, int h) {
    std::vector<unsigned char> pixels(static_cast<size_t>(w) * static_cast<size_t>(h) * kChannels);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, w, h, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
    return pixels;
}

// A file that cannot be written is ignored: the next shot tries again.
void writePng(const std::string& path, int w, int h, const std::vector<unsigned char>& pixels) {
    stbi_flip_vertically_on_write(1);
    stbi_write_png(path.c_str(), w, h, kChannels, pixels.data(), w * kChannels);
}

// NanoVG blends into the framebuffer with premultiplied alpha; image files carry straight colour.
void unpremultiply(std::vector<unsigned char>& pixels) {
    for (size_t i = 0; i + 3 < pixels.size(); i += kChannels) {
        const unsigned alpha = pixels[i + 3];
        if (alpha == 0 || alpha == 255)
            continue;
        for (size_t c = 0; c < 3; ++c)
            pixels[i + c] = static_cast<unsigned char>(std::min(255u, pixels[i + c] * 255u / alpha));
    }
}

std::string framePath(const std::string& dir, int32_t frame) {
    return dir + "/frame-" + paddedInteger(frame, 5) + ".png";
}

void renderLogo(NVGcontext* vg, const FramebufferSlot& slot, const Glyph& mark, uint32_t accent, bool dark,
                const std::string& path) {
    slot.bind();
    glClearColor(0.0f, 0.0f, 0.0f, 0.0f);
    glClearStencil(0);
    glClear(GL_COLOR_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
    nvgBeginFrame(vg, glyph::kLogoSize, glyph::kLogoSize, 1.0f);
    if (dark) {
        nvgBeginPath(vg);
        nvgRect(vg, 0.0f, 0.0f, glyph::kLogoSize, glyph::kLogoSize);
        nvgFillColor(vg, colours::kPanel);
        nvgFill(vg);
    }
    glyph::drawGlyphLayers(vg, mark, themeColour(accent));
    nvgEndFrame(vg);
    std::vector<unsigned char> pixels = readPixels(glyph::kLogoSize, glyph::kLogoSize);
    FramebufferSlot::unbind();
    unpremultiply(pixels);
    writePng(path, glyph::kLogoSize, glyph::kLogoSize, pixels);
}

} // namespace

const char* shotSetting(const char* name) {
    const char* value = std::getenv(name);
    return value != nullptr && value[0] != '\0' ? value : nullptr;
}

void Window::saveScreenshot(const char* path) const {
    int w = 0;
    int h = 0;
    pixelSize(w, h);
    writePng(path, w, h, readPixels(w, h));
}

void Window::exportLogo(const char* prefix) const {
    const Glyph mark = plugin.logo;
    if (mark.empty() || vg == nullptr)
        return;
    const std::string base(prefix);
    const uint32_t accent = plugin.theme->accent;
    {
        std::ofstream svg(base + ".svg"); // text mode: the platform's line ends
        svg << glyph::glyphToSvg(mark, accent);
    }
    FramebufferSlot slot;
    if (!slot.ensure(vg, glyph::kLogoSize, glyph::kLogoSize))
        return;
    renderLogo(vg, slot, mark, accent, false, base + ".png");
    renderLogo(vg, slot, mark, accent, true, base + "-dark.png");
    slot.release();
}

void Window::logoStep() {
    logoDone = true;
    if (const char* prefix = shotSetting("ZEL_SHOT_LOGO"))
        exportLogo(prefix);
}

void Window::afterFrameShots() {
    if (frameCount == kShotFrame) {
        if (const char* path = shotSetting("ZEL_SHOT"))
            saveScreenshot(path);
    }
    if (framesDir)
        saveScreenshot(framePath(*framesDir, frameCount).c_str());
    conditionShot(view.menu != nullptr, menuFrames, "ZEL_SHOT_MENU");
    conditionShot(view.helpMode, helpFrames, "ZEL_SHOT_HELP");
    conditionShot(view.textEditRunning(), editFrames, "ZEL_SHOT_EDIT");
    conditionShot(browser.open, browserFrames, "ZEL_SHOT_BROWSER");
    eventShot(resizedFrames, "ZEL_SHOT_RESIZED", 0);
    eventShot(layoutFrames, "ZEL_SHOT_LAYOUT", kSecondLayoutShot);
    eventShot(dropFrames, "ZEL_SHOT_DROP", 0);
}

// Taken on the second consecutive frame of the condition, once per continuous period.
void Window::conditionShot(bool condition, int32_t& counter, const char* variable) const {
    counter = condition ? counter + 1 : 0;
    if (counter != kConditionShotFrame)
        return;
    if (const char* path = shotSetting(variable))
        saveScreenshot(path);
}

// An armed counter (0 or more) counts frames since its event; shots on its first frame and on `secondAt`.
void Window::eventShot(int32_t& counter, const char* variable, int32_t secondAt) const {
    if (counter < 0)
        return;
    const int32_t framesBefore = counter++;
    if (framesBefore != 0 && framesBefore != secondAt)
        return;
    if (const char* path = shotSetting(variable))
        saveScreenshot(path);
}

void Window::printStatistics() const {
    std::string line = "   frames: ";
    line += paddedInteger(busiestSecond, 0);
    line += " in the busiest second, a frame every ";
    line += paddedInteger(ticksPerFrame, 0);
    line += " tick(s), ";
    appendFixed(line, frameSeconds * 1000.0, 2);
    line += " ms each\n";
    std::fwrite(line.data(), 1, line.size(), stdout);
    std::fflush(stdout);
}

} // namespace zel::ui
