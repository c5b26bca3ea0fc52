#pragma once
#include <nanovg.h>
#include <vector>

namespace zel::ui {

// One fill, stroke or text run that reached the renderer.
struct DrawCall {
    enum Kind { Fill, Stroke, Triangles };

    Kind kind = Fill;
    NVGcolor colour{}; // the paint's inner colour
    float strokeWidth = 0.0f;
    float bounds[4] = {}; // min x, min y, max x, max y of the geometry, logical pixels
    int image = 0;
    std::vector<NVGvertex> points; // the outline of the first path, without anti-aliasing fringes
};

// A NanoVG context without a GPU: it measures text with the embedded fonts and records what would be drawn,
// so widgets can be drawn and checked without a window or a GL context.
class RecordingCanvas final {
public:
    RecordingCanvas();
    ~RecordingCanvas();
    RecordingCanvas(const RecordingCanvas&) = delete;
    RecordingCanvas& operator=(const RecordingCanvas&) = delete;

    NVGcontext* context() const { return ctx; }
    // False when the context could not be made or a font did not register.
    bool ready() const { return ctx != nullptr && fontsRegistered; }
    void beginFrame(float width, float height, float pixelRatio = 1.0f);
    void endFrame();

    std::vector<DrawCall> calls;

private:
    NVGcontext* ctx = nullptr;
    bool fontsRegistered = false;
};

} // namespace zel::ui
