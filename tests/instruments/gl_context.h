/*
 * Starts a private X server and opens an OpenGL context on it, so that drawing code can run
 * against a real driver without a screen. A caller builds an XServer, passes its name() to a
 * GlContext and draws through vg. Neither class throws or reports an error: a failed step ends the
 * constructor early, and vg stays null, which is what the caller has to check. The server must
 * outlive the context, whose destructor still talks to it.
 */
#pragma once
// A real OpenGL 3.3 context for tests: an Xvfb server of the test's own and an offscreen GLX surface, no
// window, with a NanoVG context on it.

// Before the X11 headers, whose macros (None, Bool) would clash with its names.
#include <gtest/gtest.h>

#include <GL/gl.h>
#include <GL/glext.h>
#include <GL/glx.h>
#include <X11/Xlib.h>
#include <csignal>
#include <cstdlib>
#include <nanovg.h>
#include <nanovg_gl.h>
#include <string>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

namespace zel::ui::test {

// Starts Xvfb on a free display number, which it reports through a pipe.
class XServer final {
public:
    XServer() {
        int fds[2];
        if (pipe(fds) != 0) {
            return;
        }
        server = fork();
        if (server == 0) {
            // Ends the server when the test process dies without running the destructor, for
            // example on an abort. The setting survives the exec.
            prctl(PR_SET_PDEATHSIG, SIGTERM);
            close(fds[0]);
            const std::string fd = std::to_string(fds[1]);
            // With -displayfd the server picks a free display itself and writes its number and a
            // line feed to the pipe, whose write end stays open across the exec.
            execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", "640x480x24", "-nolisten", "tcp",
                   static_cast<char*>(nullptr));
            // Reached only if the exec failed. _exit skips the exit handlers and stream buffers
            // copied from the parent.
            _exit(127);
        }
        // The parent must drop its own write end, or the read below would never see the end of the
        // pipe if the server fails to start.
        close(fds[1]);
        char c = 0;
        // Blocks until the server has reported its number; on an early end of the pipe the number
        // stays empty.
        while (read(fds[0], &c, 1) == 1 && c != '\n') {
            number.push_back(c);
        }
        close(fds[0]);
    }
    ~XServer() {
        // After a failed pipe or fork the value is -1, and kill(-1) would signal every process the
        // user may signal.
        if (server > 0) {
            kill(server, SIGTERM);
            waitpid(server, nullptr, 0);
        }
    }
    XServer(const XServer&) = delete;
    XServer& operator=(const XServer&) = delete;

    std::string name() const { return ":" + number; }

private:
    pid_t server = -1;
    std::string number;
};

using CreateContext = GLXContext (*)(Display*, GLXFBConfig, GLXContext, Bool, const int*);

// A current OpenGL 3.3 core context on a small pbuffer, and a NanoVG context on it.
class GlContext final {
public:
    explicit GlContext(const std::string& displayName) {
        display = XOpenDisplay(displayName.c_str());
        if (display == nullptr) {
            return;
        }
        const int attributes[] = {GLX_DRAWABLE_TYPE,
                                  GLX_PBUFFER_BIT,
                                  GLX_RENDER_TYPE,
                                  GLX_RGBA_BIT,
                                  GLX_RED_SIZE,
                                  8,
                                  GLX_GREEN_SIZE,
                                  8,
                                  GLX_BLUE_SIZE,
                                  8,
                                  GLX_ALPHA_SIZE,
                                  8,
                                  GLX_STENCIL_SIZE,
                                  8,
                                  None};
        int count = 0;
        GLXFBConfig* configs = glXChooseFBConfig(display, DefaultScreen(display), attributes, &count);
        if (configs == nullptr || count == 0) {
            return;
        }
        // The handle is copied out before XFree releases the array that held it.
        const GLXFBConfig config = configs[0];
        XFree(configs);
        // An extension function, looked up at run time; plain glXCreateContext cannot ask for a
        // version or a core profile.
        const auto create = reinterpret_cast<CreateContext>(
            glXGetProcAddress(reinterpret_cast<const GLubyte*>("glXCreateContextAttribsARB")));
        const int version[] = {GLX_CONTEXT_MAJOR_VERSION_ARB,
                               3,
                               GLX_CONTEXT_MINOR_VERSION_ARB,
                               3,
                               GLX_CONTEXT_PROFILE_MASK_ARB,
                               GLX_CONTEXT_CORE_PROFILE_BIT_ARB,
                               None};
        if (create == nullptr) {
            return;
        }
        context = create(display, config, nullptr, True, version);
        const int size[] = {GLX_PBUFFER_WIDTH, 16, GLX_PBUFFER_HEIGHT, 16, None};
        surface = glXCreatePbuffer(display, config, size);
        if (context == nullptr || !glXMakeContextCurrent(display, surface, surface, context)) {
            return;
        }
        // Needs the context to be current, as it compiles shaders and creates buffers at once.
        vg = nvgCreateGL3(NVG_ANTIALIAS | NVG_STENCIL_STROKES);
    }
    ~GlContext() {
        if (vg != nullptr) {
            // Must come first, while the context is still current, because it deletes GL objects.
            // The context is then released before it is destroyed, and the display closes last.
            nvgDeleteGL3(vg);
        }
        if (display != nullptr) {
            glXMakeContextCurrent(display, None, None, nullptr);
            if (surface != 0) {
                glXDestroyPbuffer(display, surface);
            }
            if (context != nullptr) {
                glXDestroyContext(display, context);
            }
            XCloseDisplay(display);
        }
    }
    GlContext(const GlContext&) = delete;
    GlContext& operator=(const GlContext&) = delete;

    NVGcontext* vg = nullptr;

private:
    Display* display = nullptr;
    GLXContext context = nullptr;
    GLXPbuffer surface = 0;
};

} // namespace zel::ui::test
