/*
 * Supplies the OpenGL entry points that the Windows system library doesn't export. It works in two
 * stages: loadGlFunctions walks a table of names and stores each address the lookup returns in a
 * namespace-wide pointer, and the extern "C" functions at the end, which carry the standard OpenGL
 * names, pass their arguments on through those pointers. The load has to come first and succeed,
 * since the forwarding functions check nothing and would call through a null pointer. The pointers
 * are shared by all editors in the module and have no lock, so loading and drawing must not
 * overlap on different threads.
 */
#include "window/gl_functions.h"

#include <windows.h>

#include <GL/gl.h>
#include <GL/glext.h>

#include <array>

// opengl32.dll exports OpenGL 1.1 only; every later function the NanoVG back end calls is defined here and
// calls through a pointer that the driver hands out once a context is current. The list below is the one
// place that names them.
namespace zel::ui {
namespace {

// These slots start out null and are written only by loadGlFunctions. The types from glext.h fix
// the parameters and the calling convention, so a wrapper that passes too few or too many
// arguments fails to compile. A new function needs three matching additions: a pointer here, a row
// in kFunctions and a wrapper below.
PFNGLACTIVETEXTUREPROC driverActiveTexture = nullptr;
PFNGLATTACHSHADERPROC driverAttachShader = nullptr;
PFNGLBINDATTRIBLOCATIONPROC driverBindAttribLocation = nullptr;
PFNGLBINDBUFFERPROC driverBindBuffer = nullptr;
PFNGLBINDBUFFERRANGEPROC driverBindBufferRange = nullptr;
PFNGLBINDFRAMEBUFFERPROC driverBindFramebuffer = nullptr;
PFNGLBINDRENDERBUFFERPROC driverBindRenderbuffer = nullptr;
PFNGLBINDVERTEXARRAYPROC driverBindVertexArray = nullptr;
PFNGLBLENDFUNCSEPARATEPROC driverBlendFuncSeparate = nullptr;
PFNGLBLITFRAMEBUFFERPROC driverBlitFramebuffer = nullptr;
PFNGLBUFFERDATAPROC driverBufferData = nullptr;
PFNGLCHECKFRAMEBUFFERSTATUSPROC driverCheckFramebufferStatus = nullptr;
PFNGLCOMPILESHADERPROC driverCompileShader = nullptr;
PFNGLCREATEPROGRAMPROC driverCreateProgram = nullptr;
PFNGLCREATESHADERPROC driverCreateShader = nullptr;
PFNGLDELETEBUFFERSPROC driverDeleteBuffers = nullptr;
PFNGLDELETEFRAMEBUFFERSPROC driverDeleteFramebuffers = nullptr;
PFNGLDELETEPROGRAMPROC driverDeleteProgram = nullptr;
PFNGLDELETERENDERBUFFERSPROC driverDeleteRenderbuffers = nullptr;
PFNGLDELETESHADERPROC driverDeleteShader = nullptr;
PFNGLDELETEVERTEXARRAYSPROC driverDeleteVertexArrays = nullptr;
PFNGLDISABLEVERTEXATTRIBARRAYPROC driverDisableVertexAttribArray = nullptr;
PFNGLENABLEVERTEXATTRIBARRAYPROC driverEnableVertexAttribArray = nullptr;
PFNGLFRAMEBUFFERRENDERBUFFERPROC driverFramebufferRenderbuffer = nullptr;
PFNGLFRAMEBUFFERTEXTURE2DPROC driverFramebufferTexture2D = nullptr;
PFNGLGENBUFFERSPROC driverGenBuffers = nullptr;
PFNGLGENFRAMEBUFFERSPROC driverGenFramebuffers = nullptr;
PFNGLGENRENDERBUFFERSPROC driverGenRenderbuffers = nullptr;
PFNGLGENVERTEXARRAYSPROC driverGenVertexArrays = nullptr;
PFNGLGENERATEMIPMAPPROC driverGenerateMipmap = nullptr;
PFNGLGETPROGRAMINFOLOGPROC driverGetProgramInfoLog = nullptr;
PFNGLGETPROGRAMIVPROC driverGetProgramiv = nullptr;
PFNGLGETSHADERINFOLOGPROC driverGetShaderInfoLog = nullptr;
PFNGLGETSHADERIVPROC driverGetShaderiv = nullptr;
PFNGLGETUNIFORMBLOCKINDEXPROC driverGetUniformBlockIndex = nullptr;
PFNGLGETUNIFORMLOCATIONPROC driverGetUniformLocation = nullptr;
PFNGLLINKPROGRAMPROC driverLinkProgram = nullptr;
PFNGLRENDERBUFFERSTORAGEPROC driverRenderbufferStorage = nullptr;
PFNGLSHADERSOURCEPROC driverShaderSource = nullptr;
PFNGLSTENCILOPSEPARATEPROC driverStencilOpSeparate = nullptr;
PFNGLUNIFORM1IPROC driverUniform1i = nullptr;
PFNGLUNIFORM2FVPROC driverUniform2fv = nullptr;
PFNGLUNIFORMBLOCKBINDINGPROC driverUniformBlockBinding = nullptr;
PFNGLUSEPROGRAMPROC driverUseProgram = nullptr;
PFNGLVERTEXATTRIBPOINTERPROC driverVertexAttribPointer = nullptr;

// Pairs a function's name with the place its address goes. Erasing the pointer type to void** lets
// one loop fill slots of many different function types.
struct Entry {
    // Has to be spelled exactly as OpenGL spells it, capitals included, since this string is what
    // the lookup receives; the compiler can't catch a typo.
    const char* name;
    // The address of the pointer variable, not its value, so a store through it changes what the
    // wrapper calls. This relies on function and data pointers having the same size, as they do on
    // Windows.
    void** slot;
};

// The count has to follow the rows. A 46th row without raising it doesn't compile, but a count of
// 46 with 45 rows does, and leaves a last entry whose name and slot are null, which the load would
// then write through. The casts also hide a row whose name and slot disagree: it would send one
// OpenGL call to a different function.
const std::array<Entry, 45> kFunctions{{
    {"glActiveTexture", reinterpret_cast<void**>(&driverActiveTexture)},
    {"glAttachShader", reinterpret_cast<void**>(&driverAttachShader)},
    {"glBindAttribLocation", reinterpret_cast<void**>(&driverBindAttribLocation)},
    {"glBindBuffer", reinterpret_cast<void**>(&driverBindBuffer)},
    {"glBindBufferRange", reinterpret_cast<void**>(&driverBindBufferRange)},
    {"glBindFramebuffer", reinterpret_cast<void**>(&driverBindFramebuffer)},
    {"glBindRenderbuffer", reinterpret_cast<void**>(&driverBindRenderbuffer)},
    {"glBindVertexArray", reinterpret_cast<void**>(&driverBindVertexArray)},
    {"glBlendFuncSeparate", reinterpret_cast<void**>(&driverBlendFuncSeparate)},
    {"glBlitFramebuffer", reinterpret_cast<void**>(&driverBlitFramebuffer)},
    {"glBufferData", reinterpret_cast<void**>(&driverBufferData)},
    {"glCheckFramebufferStatus", reinterpret_cast<void**>(&driverCheckFramebufferStatus)},
    {"glCompileShader", reinterpret_cast<void**>(&driverCompileShader)},
    {"glCreateProgram", reinterpret_cast<void**>(&driverCreateProgram)},
    {"glCreateShader", reinterpret_cast<void**>(&driverCreateShader)},
    {"glDeleteBuffers", reinterpret_cast<void**>(&driverDeleteBuffers)},
    {"glDeleteFramebuffers", reinterpret_cast<void**>(&driverDeleteFramebuffers)},
    {"glDeleteProgram", reinterpret_cast<void**>(&driverDeleteProgram)},
    {"glDeleteRenderbuffers", reinterpret_cast<void**>(&driverDeleteRenderbuffers)},
    {"glDeleteShader", reinterpret_cast<void**>(&driverDeleteShader)},
    {"glDeleteVertexArrays", reinterpret_cast<void**>(&driverDeleteVertexArrays)},
    {"glDisableVertexAttribArray", reinterpret_cast<void**>(&driverDisableVertexAttribArray)},
    {"glEnableVertexAttribArray", reinterpret_cast<void**>(&driverEnableVertexAttribArray)},
    {"glFramebufferRenderbuffer", reinterpret_cast<void**>(&driverFramebufferRenderbuffer)},
    {"glFramebufferTexture2D", reinterpret_cast<void**>(&driverFramebufferTexture2D)},
    {"glGenBuffers", reinterpret_cast<void**>(&driverGenBuffers)},
    {"glGenFramebuffers", reinterpret_cast<void**>(&driverGenFramebuffers)},
    {"glGenRenderbuffers", reinterpret_cast<void**>(&driverGenRenderbuffers)},
    {"glGenVertexArrays", reinterpret_cast<void**>(&driverGenVertexArrays)},
    {"glGenerateMipmap", reinterpret_cast<void**>(&driverGenerateMipmap)},
    {"glGetProgramInfoLog", reinterpret_cast<void**>(&driverGetProgramInfoLog)},
    {"glGetProgramiv", reinterpret_cast<void**>(&driverGetProgramiv)},
    {"glGetShaderInfoLog", reinterpret_cast<void**>(&driverGetShaderInfoLog)},
    {"glGetShaderiv", reinterpret_cast<void**>(&driverGetShaderiv)},
    {"glGetUniformBlockIndex", reinterpret_cast<void**>(&driverGetUniformBlockIndex)},
    {"glGetUniformLocation", reinterpret_cast<void**>(&driverGetUniformLocation)},
    {"glLinkProgram", reinterpret_cast<void**>(&driverLinkProgram)},
    {"glRenderbufferStorage", reinterpret_cast<void**>(&driverRenderbufferStorage)},
    {"glShaderSource", reinterpret_cast<void**>(&driverShaderSource)},
    {"glStencilOpSeparate", reinterpret_cast<void**>(&driverStencilOpSeparate)},
    {"glUniform1i", reinterpret_cast<void**>(&driverUniform1i)},
    {"glUniform2fv", reinterpret_cast<void**>(&driverUniform2fv)},
    {"glUniformBlockBinding", reinterpret_cast<void**>(&driverUniformBlockBinding)},
    {"glUseProgram", reinterpret_cast<void**>(&driverUseProgram)},
    {"glVertexAttribPointer", reinterpret_cast<void**>(&driverVertexAttribPointer)},
}};

} // namespace

// `lookup` is called without a check, so it must not be null. Each run overwrites all 45 slots, so
// a later run that fails also replaces pointers an earlier one had filled.
bool loadGlFunctions(GlFunctionLookup lookup) {
    // Can only go from true to false: one missing function decides the result, and later successes
    // don't undo it.
    bool complete = true;
    // There is no early exit. If the third lookup returns null, the 42 after it are still made and
    // stored, and the result is false.
    for (const Entry& entry : kFunctions) {
        *entry.slot = reinterpret_cast<void*>(lookup(entry.name));
        // Once `complete` is false the && skips the null test, but not the store, which is a
        // statement of its own. Folding the store into this condition would leave the slots after
        // the first missing function unfilled.
        complete = complete && *entry.slot != nullptr;
    }
    // False means that at least one slot is null; the wrapper of such a slot must not be called.
    return complete;
}

} // namespace zel::ui

using namespace zel::ui;

extern "C" {

// C linkage keeps the name unmangled, so calls to the standard OpenGL name link to this
// definition. APIENTRY selects the stdcall convention that callers expect on 32-bit Windows, where
// a mismatch would corrupt the stack. The same holds for the wrappers that follow.
void APIENTRY glActiveTexture(GLenum texture) {
    driverActiveTexture(texture);
}
void APIENTRY glAttachShader(GLuint program, GLuint shader) {
    driverAttachShader(program, shader);
}
void APIENTRY glBindAttribLocation(GLuint program, GLuint index, const GLchar* name) {
    driverBindAttribLocation(program, index, name);
}
void APIENTRY glBindBuffer(GLenum target, GLuint buffer) {
    driverBindBuffer(target, buffer);
}
// GLintptr and GLsizeiptr are as wide as a pointer, so in a 64-bit build byte offsets and sizes
// beyond 32 bits pass through whole.
void APIENTRY glBindBufferRange(GLenum target, GLuint index, GLuint buffer, GLintptr offset,
                                GLsizeiptr size) {
    driverBindBufferRange(target, index, buffer, offset, size);
}
// Zero is forwarded like any other name; OpenGL takes it as the default framebuffer.
void APIENTRY glBindFramebuffer(GLenum target, GLuint framebuffer) {
    driverBindFramebuffer(target, framebuffer);
}
void APIENTRY glBindRenderbuffer(GLenum target, GLuint renderbuffer) {
    driverBindRenderbuffer(target, renderbuffer);
}
void APIENTRY glBindVertexArray(GLuint array) {
    driverBindVertexArray(array);
}
void APIENTRY glBlendFuncSeparate(GLenum sfactorRGB, GLenum dfactorRGB, GLenum sfactorAlpha,
                                  GLenum dfactorAlpha) {
    driverBlendFuncSeparate(sfactorRGB, dfactorRGB, sfactorAlpha, dfactorAlpha);
}
// With eight GLint parameters in a row the compiler can't notice two that are swapped. The order
// is the source corners, then the destination corners, each as x0, y0, x1, y1.
void APIENTRY glBlitFramebuffer(GLint srcX0, GLint srcY0, GLint srcX1, GLint srcY1, GLint dstX0, GLint dstY0,
                                GLint dstX1, GLint dstY1, GLbitfield mask, GLenum filter) {
    driverBlitFramebuffer(srcX0, srcY0, srcX1, srcY1, dstX0, dstY0, dstX1, dstY1, mask, filter);
}
// A null `data` is valid and passes through: OpenGL then allocates `size` bytes and leaves their
// contents undefined.
void APIENTRY glBufferData(GLenum target, GLsizeiptr size, const void* data, GLenum usage) {
    driverBufferData(target, size, data, usage);
}
GLenum APIENTRY glCheckFramebufferStatus(GLenum target) {
    return driverCheckFramebufferStatus(target);
}
void APIENTRY glCompileShader(GLuint shader) {
    driverCompileShader(shader);
}
// Zero from the driver means that no program was created; it reaches the caller as it is.
GLuint APIENTRY glCreateProgram(void) {
    return driverCreateProgram();
}
GLuint APIENTRY glCreateShader(GLenum type) {
    return driverCreateShader(type);
}
void APIENTRY glDeleteBuffers(GLsizei n, const GLuint* buffers) {
    driverDeleteBuffers(n, buffers);
}
void APIENTRY glDeleteFramebuffers(GLsizei n, const GLuint* framebuffers) {
    driverDeleteFramebuffers(n, framebuffers);
}
void APIENTRY glDeleteProgram(GLuint program) {
    driverDeleteProgram(program);
}
void APIENTRY glDeleteRenderbuffers(GLsizei n, const GLuint* renderbuffers) {
    driverDeleteRenderbuffers(n, renderbuffers);
}
void APIENTRY glDeleteShader(GLuint shader) {
    driverDeleteShader(shader);
}
void APIENTRY glDeleteVertexArrays(GLsizei n, const GLuint* arrays) {
    driverDeleteVertexArrays(n, arrays);
}
void APIENTRY glDisableVertexAttribArray(GLuint index) {
    driverDisableVertexAttribArray(index);
}
void APIENTRY glEnableVertexAttribArray(GLuint index) {
    driverEnableVertexAttribArray(index);
}
void APIENTRY glFramebufferRenderbuffer(GLenum target, GLenum attachment, GLenum renderbuffertarget,
                                        GLuint renderbuffer) {
    driverFramebufferRenderbuffer(target, attachment, renderbuffertarget, renderbuffer);
}
void APIENTRY glFramebufferTexture2D(GLenum target, GLenum attachment, GLenum textarget, GLuint texture,
                                     GLint level) {
    driverFramebufferTexture2D(target, attachment, textarget, texture, level);
}
// The driver writes `n` names straight into the caller's array, which must have room for them.
void APIENTRY glGenBuffers(GLsizei n, GLuint* buffers) {
    driverGenBuffers(n, buffers);
}
void APIENTRY glGenFramebuffers(GLsizei n, GLuint* framebuffers) {
    driverGenFramebuffers(n, framebuffers);
}
void APIENTRY glGenRenderbuffers(GLsizei n, GLuint* renderbuffers) {
    driverGenRenderbuffers(n, renderbuffers);
}
void APIENTRY glGenVertexArrays(GLsizei n, GLuint* arrays) {
    driverGenVertexArrays(n, arrays);
}
void APIENTRY glGenerateMipmap(GLenum target) {
    driverGenerateMipmap(target);
}
void APIENTRY glGetProgramInfoLog(GLuint program, GLsizei bufSize, GLsizei* length, GLchar* infoLog) {
    driverGetProgramInfoLog(program, bufSize, length, infoLog);
}
void APIENTRY glGetProgramiv(GLuint program, GLenum pname, GLint* params) {
    driverGetProgramiv(program, pname, params);
}
void APIENTRY glGetShaderInfoLog(GLuint shader, GLsizei bufSize, GLsizei* length, GLchar* infoLog) {
    driverGetShaderInfoLog(shader, bufSize, length, infoLog);
}
void APIENTRY glGetShaderiv(GLuint shader, GLenum pname, GLint* params) {
    driverGetShaderiv(shader, pname, params);
}
// The result is unsigned, so a block that isn't found comes back as GL_INVALID_INDEX, which is
// 0xFFFFFFFF, and not as a negative number.
GLuint APIENTRY glGetUniformBlockIndex(GLuint program, const GLchar* uniformBlockName) {
    return driverGetUniformBlockIndex(program, uniformBlockName);
}
// Signed, unlike the block index above: -1 stands for a uniform that isn't active in the program.
GLint APIENTRY glGetUniformLocation(GLuint program, const GLchar* name) {
    return driverGetUniformLocation(program, name);
}
void APIENTRY glLinkProgram(GLuint program) {
    driverLinkProgram(program);
}
void APIENTRY glRenderbufferStorage(GLenum target, GLenum internalformat, GLsizei width, GLsizei height) {
    driverRenderbufferStorage(target, internalformat, width, height);
}
// A null `length` passes through and tells the driver that the strings end in a null character.
void APIENTRY glShaderSource(GLuint shader, GLsizei count, const GLchar* const* string, const GLint* length) {
    driverShaderSource(shader, count, string, length);
}
void APIENTRY glStencilOpSeparate(GLenum face, GLenum sfail, GLenum dpfail, GLenum dppass) {
    driverStencilOpSeparate(face, sfail, dpfail, dppass);
}
void APIENTRY glUniform1i(GLint location, GLint v0) {
    driverUniform1i(location, v0);
}
// `count` is in vectors, not floats: with a count of 2 the driver reads 4 floats from `value`.
void APIENTRY glUniform2fv(GLint location, GLsizei count, const GLfloat* value) {
    driverUniform2fv(location, count, value);
}
void APIENTRY glUniformBlockBinding(GLuint program, GLuint uniformBlockIndex, GLuint uniformBlockBinding) {
    driverUniformBlockBinding(program, uniformBlockIndex, uniformBlockBinding);
}
void APIENTRY glUseProgram(GLuint program) {
    driverUseProgram(program);
}
// While a buffer is bound to GL_ARRAY_BUFFER, `pointer` is a byte offset into it and not an
// address, so the wrapper must never dereference it. The driver records the buffer bound at this
// moment, which makes the order of glBindBuffer and this call matter.
void APIENTRY glVertexAttribPointer(GLuint index, GLint size, GLenum type, GLboolean normalized,
                                    GLsizei stride, const void* pointer) {
    driverVertexAttribPointer(index, size, type, normalized, stride, pointer);
}

} // extern "C"
