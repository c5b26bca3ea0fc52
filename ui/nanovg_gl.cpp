// The one copy of NanoVG's OpenGL 3 back end and its framebuffer utilities in the editor. Everything else
// includes <nanovg_gl.h> and <nanovg_gl_utils.h> for their declarations only.
#include <GL/gl.h>
#include <GL/glext.h>
#include <nanovg.h>

#define NANOVG_GL3_IMPLEMENTATION
#include <nanovg_gl.h>
#include <nanovg_gl_utils.h>
