/*
 * Manages one offscreen NanoVG framebuffer whose picture outlives the widget that drew it. ensure
 * creates or reuses it, drawing goes between bind and unbind, and the result is shown through
 * image or copyToBound. A null pointer marks the empty slot, in which the drawing calls do
 * nothing.
 */
#include "ui/framebuffer.h"

#include <GL/gl.h>
#include <GL/glext.h>
#include <cstdlib>
#include <nanovg.h>
#include <nanovg_gl.h>
#include <nanovg_gl_utils.h>

namespace zel::ui {

FramebufferSlot::~FramebufferSlot() {
    // The GL objects went with their context (the window releases the pool before deleting it); only the
    // record that NanoVG allocated is left.
    std::free(framebuffer);
}

bool FramebufferSlot::ensure(NVGcontext* ctx, int w, int h) {
    // An exact size match keeps the existing pixels; any other size discards them and starts
    // again.
    if (framebuffer != nullptr && pixelWidth == w && pixelHeight == h) {
        return true;
    }
    // Also sets the sizes to zero, so a failed creation below leaves a consistent empty slot.
    release();
    framebuffer = nvgluCreateFramebuffer(ctx, w, h, NVG_IMAGE_FLIPY);
    if (framebuffer == nullptr) {
        return false;
    }
    pixelWidth = w;
    pixelHeight = h;
    bind();
    glClearColor(0.0f, 0.0f, 0.0f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
    // Neither the viewport nor the clear colour is put back here.
    unbind();
    return true;
}

void FramebufferSlot::bind() const {
    if (framebuffer == nullptr) {
        return;
    }
    nvgluBindFramebuffer(framebuffer);
    glViewport(0, 0, pixelWidth, pixelHeight);
}

void FramebufferSlot::unbind() {
    nvgluBindFramebuffer(nullptr);
}

void FramebufferSlot::copyToBound() const {
    if (framebuffer == nullptr) {
        return;
    }
    // Only the read binding is changed, so it is saved and restored; the draw binding stays the
    // target of the blit.
    GLint reading = 0;
    glGetIntegerv(GL_READ_FRAMEBUFFER_BINDING, &reading);
    glBindFramebuffer(GL_READ_FRAMEBUFFER, framebuffer->fbo);
    glBlitFramebuffer(0, 0, pixelWidth, pixelHeight, 0, 0, pixelWidth, pixelHeight, GL_COLOR_BUFFER_BIT,
                      GL_NEAREST);
    glBindFramebuffer(GL_READ_FRAMEBUFFER, static_cast<GLuint>(reading));
}

int FramebufferSlot::image() const {
    return framebuffer != nullptr ? framebuffer->image : 0;
}

void FramebufferSlot::release() {
    if (framebuffer != nullptr) {
        nvgluDeleteFramebuffer(framebuffer);
    }
    framebuffer = nullptr;
    pixelWidth = 0;
    pixelHeight = 0;
}

} // namespace zel::ui
