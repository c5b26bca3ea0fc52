#pragma once

struct NVGcontext;
struct NVGLUframebuffer;

namespace zel::ui {

// An offscreen OpenGL framebuffer a widget renders into before the frame. The View keeps a pool of them so
// that a rebuilt widget finds the picture the old one left.
class FramebufferSlot final {
public:
    FramebufferSlot() = default;
    ~FramebufferSlot();
    FramebufferSlot(const FramebufferSlot&) = delete;
    FramebufferSlot& operator=(const FramebufferSlot&) = delete;

    // Makes sure a framebuffer of exactly w by h device pixels exists; a new one starts opaque black.
    bool ensure(NVGcontext* ctx, int w, int h);
    // Binds it and sets the GL viewport to its size.
    void bind() const;
    // Binds the framebuffer that was bound when the first bind of the process happened (the window's).
    static void unbind();
    // Copies its pixels, unscaled, to the bottom left of the framebuffer bound for drawing; at once, not in
    // the NanoVG frame. Nothing without a framebuffer.
    void copyToBound() const;
    // The NanoVG image of the framebuffer, 0 when there is none.
    int image() const;
    // Deletes the GL framebuffer; the slot stays, empty. Needs the context it was made with to be current.
    void release();

    bool empty() const { return framebuffer == nullptr; }
    int width() const { return pixelWidth; }
    int height() const { return pixelHeight; }

private:
    NVGLUframebuffer* framebuffer = nullptr;
    int pixelWidth = 0;
    int pixelHeight = 0;
};

} // namespace zel::ui
