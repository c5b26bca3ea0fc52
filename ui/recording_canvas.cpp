/*
 * Gives NanoVG a renderer that writes fills, strokes and text into a list instead of drawing them.
 * The constructor hands NanoVG a table of callbacks with the canvas as user pointer, and the three
 * drawing callbacks append to calls as soon as NanoVG invokes them. beginFrame empties the list,
 * so a frame's calls can be read until the next one begins.
 */
#include "ui/recording_canvas.h"

#include "ui/fonts.h"

#include <algorithm>
#include <limits>

namespace zel::ui {
namespace {

constexpr int kTextureSize = 512;

RecordingCanvas& canvasOf(void* user) {
    return *static_cast<RecordingCanvas*>(user);
}

// NanoVG has already applied the global alpha to the paint's colours here. Of a gradient only the
// inner colour is kept.
DrawCall callFor(DrawCall::Kind kind, const NVGpaint* paint) {
    DrawCall call;
    call.kind = kind;
    call.colour = paint->innerColor;
    call.image = paint->image;
    return call;
}

void growBounds(DrawCall& call, const NVGvertex* vertices, int count) {
    for (int i = 0; i < count; ++i) {
        call.bounds[0] = std::min(call.bounds[0], vertices[i].x);
        call.bounds[1] = std::min(call.bounds[1], vertices[i].y);
        call.bounds[2] = std::max(call.bounds[2], vertices[i].x);
        call.bounds[3] = std::max(call.bounds[3], vertices[i].y);
    }
}

// Starts with the box inside out, so the first vertex sets all four sides; zeros would pull the
// origin in. The vertices (3, 4) and (7, 2) give 3, 2, 7, 4.
void emptyBounds(DrawCall& call) {
    constexpr float big = std::numeric_limits<float>::max();
    call.bounds[0] = big;
    call.bounds[1] = big;
    call.bounds[2] = -big;
    call.bounds[3] = -big;
}

int renderCreate(void*, void*) {
    return 1;
}
// The result is the image id, and NanoVG reads 0 as failure. Textures share the id 1, so a call's
// image does not tell them apart.
int renderCreateTexture(void*, int, int, int, int, const unsigned char*) {
    return 1;
}
int renderDeleteTexture(void*, int) {
    return 1;
}
int renderUpdateTexture(void*, int, int, int, int, int, const unsigned char*) {
    return 1;
}
int renderGetTextureSize(void*, int, int* w, int* h) {
    *w = kTextureSize;
    *h = kTextureSize;
    return 1;
}
// Nothing waits for a flush, and a cancelled frame keeps what was recorded.
void renderViewport(void*, float, float, float) {}
void renderCancel(void*) {}
void renderFlush(void*) {}
void renderDelete(void*) {}

void renderFill(void* user, NVGpaint* paint, NVGcompositeOperationState, NVGscissor*, float,
                const float* bounds, const NVGpath* paths, int count) {
    // Without paths there is no paths[0] to copy the outline from.
    if (count == 0) {
        return;
    }
    DrawCall call = callFor(DrawCall::Fill, paint);
    std::copy(bounds, bounds + 4, call.bounds);
    // The vertices belong to NanoVG, which reuses their memory for later paths, so they are
    // copied.
    call.points.assign(paths[0].fill, paths[0].fill + paths[0].nfill);
    canvasOf(user).calls.push_back(call);
}

void renderStroke(void* user, NVGpaint* paint, NVGcompositeOperationState, NVGscissor*, float,
                  float strokeWidth, const NVGpath* paths, int count) {
    if (count == 0) {
        return;
    }
    DrawCall call = callFor(DrawCall::Stroke, paint);
    call.strokeWidth = strokeWidth;
    call.points.assign(paths[0].stroke, paths[0].stroke + paths[0].nstroke);
    // NanoVG passes no bounds for strokes, so they are gathered from the vertices of all paths,
    // although points keeps just the first.
    emptyBounds(call);
    for (int i = 0; i < count; ++i) {
        growBounds(call, paths[i].stroke, paths[i].nstroke);
    }
    canvasOf(user).calls.push_back(call);
}

// Records the bounds of the glyph quads but no points. A call without vertices is still recorded,
// with its bounds left inside out.
void renderTriangles(void* user, NVGpaint* paint, NVGcompositeOperationState, NVGscissor*,
                     const NVGvertex* vertices, int count, float) {
    DrawCall call = callFor(DrawCall::Triangles, paint);
    emptyBounds(call);
    growBounds(call, vertices, count);
    canvasOf(user).calls.push_back(call);
}

} // namespace

RecordingCanvas::RecordingCanvas() {
    NVGparams params{};
    // NanoVG keeps this address, so the canvas must stay where it is.
    params.userPtr = this;
    params.edgeAntiAlias = 0; // exact outlines
    params.renderCreate = renderCreate;
    params.renderCreateTexture = renderCreateTexture;
    params.renderDeleteTexture = renderDeleteTexture;
    params.renderUpdateTexture = renderUpdateTexture;
    params.renderGetTextureSize = renderGetTextureSize;
    params.renderViewport = renderViewport;
    params.renderCancel = renderCancel;
    params.renderFlush = renderFlush;
    params.renderFill = renderFill;
    params.renderStroke = renderStroke;
    params.renderTriangles = renderTriangles;
    params.renderDelete = renderDelete;
    ctx = nvgCreateInternal(&params, nullptr);
    if (ctx != nullptr) {
        fontsRegistered = registerFonts(ctx);
    }
}

RecordingCanvas::~RecordingCanvas() {
    if (ctx != nullptr) {
        nvgDeleteInternal(ctx);
    }
}

// Needs a context, so check ready() first.
void RecordingCanvas::beginFrame(float width, float height, float pixelRatio) {
    calls.clear();
    nvgBeginFrame(ctx, width, height, pixelRatio);
}

void RecordingCanvas::endFrame() {
    nvgEndFrame(ctx);
}

} // namespace zel::ui
