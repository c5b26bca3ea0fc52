#include "window/window.h"

#include "plugin/editor_size.h"
#include "plugin/plugin.h"
#include "presets/widgets/preset_bar.h"
#include "presets/widgets/preset_browser.h"
#include "ui/controls.h"
#include "ui/fonts.h"
#include "ui/theme.h"
#include "window/gl_functions.h"
#include "window/native.h"
#include "window/shot_setting.h"

#include <GL/gl.h>
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <nanovg.h>
#include <nanovg_gl.h>

extern "C" {
#include <pugl/gl.h>
}

namespace zel::ui {
namespace {

constexpr float kGripSize = 16.0f;
constexpr double kDoubleClickSeconds = 0.35;
constexpr float kDoubleClickDistance = 4.0f;
constexpr double kFixedFrameStep = 1.0 / 60.0;
constexpr double kSlowFrameSeconds = 0.006;
constexpr double kFastFrameSeconds = 0.003;
constexpr double kPacingSmoothing = 0.1;
constexpr uint32_t kShiftOrCtrl = PUGL_MOD_SHIFT | PUGL_MOD_CTRL;
constexpr uint32_t kKeyTab = 0x09;
constexpr uint32_t kKeyEnter = 0x0d;

// Halves away from zero, as every logical-to-device conversion of the editor.
int toDevice(double logicalPixels, double scale) {
    return static_cast<int>(std::lround(logicalPixels * scale));
}

std::optional<KeyCommand> keyCommand(uint32_t key) {
    switch (key) {
    case PUGL_KEY_BACKSPACE:
        return KeyCommand::Erase;
    case kKeyTab:
        return KeyCommand::Next;
    case kKeyEnter: // X11 reports the keypad's Enter with the same code
        return KeyCommand::Commit;
    case PUGL_KEY_ESCAPE:
        return KeyCommand::Cancel;
    case PUGL_KEY_UP:
        return KeyCommand::Up;
    case PUGL_KEY_DOWN:
        return KeyCommand::Down;
    default:
        return std::nullopt;
    }
}

// Input that may change what any widget shows (undo, a paste, a click, the focus). A plain pointer move
// changes only the widget under the pointer, which the View draws live.
bool changesWhatIsShown(PuglEventType type) {
    switch (type) {
    case PUGL_FOCUS_OUT:
    case PUGL_KEY_PRESS:
    case PUGL_TEXT:
    case PUGL_POINTER_IN:
    case PUGL_POINTER_OUT:
    case PUGL_BUTTON_PRESS:
    case PUGL_BUTTON_RELEASE:
    case PUGL_DATA:
    case PUGL_SCROLL:
        return true;
    default:
        return false;
    }
}

void setContextHints(PuglView* view) {
    puglSetViewHint(view, PUGL_RESIZABLE, PUGL_FALSE);
    puglSetViewHint(view, PUGL_DOUBLE_BUFFER, PUGL_TRUE);
    puglSetViewHint(view, PUGL_SWAP_INTERVAL, 0);
    puglSetViewHint(view, PUGL_STENCIL_BITS, 8);
    puglSetViewHint(view, PUGL_USE_COMPAT_PROFILE, PUGL_FALSE);
    puglSetViewHint(view, PUGL_CONTEXT_VERSION_MAJOR, 3);
    puglSetViewHint(view, PUGL_CONTEXT_VERSION_MINOR, 3);
}

} // namespace

Window::Window(Plugin& plugin, double zoom)
    : plugin(plugin), view(plugin.heldEditorSize(plugin.editorSize())), scale(zoom),
      paramSnapshot(plugin.paramTable().size(), std::numeric_limits<double>::quiet_NaN()) {
    if (const char* dir = shotSetting("ZEL_SHOT_FRAMES"))
        framesDir = dir;

    const PluginIdentity& identity = plugin.identity();
    view.aboutTitle = identity.name ? identity.name : "";
    view.aboutText = std::string(plugin.description());
    view.version = identity.version ? identity.version : "";
    view.makerLine = identity.vendor ? identity.vendor : "";

    buildWidgets();

    puglWorld = puglNewWorld(PUGL_MODULE, 0);
    if (puglWorld == nullptr)
        return; // no display: the editor stays unrealised
    puglView = puglNewView(puglWorld);
    puglSetHandle(puglView, this);
    puglSetBackend(puglView, puglGlBackend());
    puglSetEventFunc(puglView, onEvent);
    puglSetWindowTitle(puglView, view.aboutTitle.c_str());
    int w = 0;
    int h = 0;
    pixelSize(w, h);
    puglSetSizeHint(puglView, PUGL_DEFAULT_SIZE, static_cast<PuglSpan>(w), static_cast<PuglSpan>(h));
    setContextHints(puglView);
}

Window::~Window() {
    dropSupport.reset();
    if (shotSetting("ZEL_SHOT") != nullptr)
        printStatistics();
    if (puglWorld == nullptr)
        return;
    {
        // The host may have destroyed its window, and the editor's with it, already.
        native::ErrorTrap trap(nativeWorld());
        // The keyboard goes back to the host rather than to nowhere with the window.
        if (focusTaken && realized && !windowLost)
            native::returnFocus(nativeWorld(), nativeView(), parentWindow);
        // Freeing the view delivers the destroy event (our unrealize) with the context current, then
        // destroys the native window.
        puglFreeView(puglView);
        puglView = nullptr;
        trap.sync();
    }
    // When the context could not be entered any more, the destroy event did not arrive; the GL objects went
    // with the context, and only NanoVG's own memory is left to free.
    if (vg != nullptr)
        unrealizeContext();
    puglFreeWorld(puglWorld);
    puglWorld = nullptr;
}

// ---- Host-facing operations.

bool Window::attach(uintptr_t parent) {
    if (puglView == nullptr)
        return false;
    native::ErrorTrap trap(nativeWorld());
    // A window that is gone (or never was one) would make pugl work on a parent it cannot read.
    if (!native::windowExists(nativeWorld(), parent))
        return false;
    parentWindow = parent;
    puglSetParentWindow(puglView, static_cast<PuglNativeView>(parent));
    realized = puglRealize(puglView) == PUGL_SUCCESS;
    if (realized)
        acceptFiles();
    return realized;
}

void Window::show() {
    if (!realized || windowLost)
        return;
    native::ErrorTrap trap(nativeWorld());
    native::showWithoutFocus(puglView);
}

void Window::hide() {
    if (!realized || windowLost)
        return;
    native::ErrorTrap trap(nativeWorld());
    puglHide(puglView);
}

void Window::pixelSize(int& w, int& h) const {
    w = toDevice(view.size.w, scale);
    h = toDevice(view.size.h, scale);
}

int Window::largestSide() const {
    return glLargestSide > 0 ? std::min(kMaxEditorPixels, glLargestSide) : kMaxEditorPixels;
}

// The maximum wins over the minimum, as in fitEditorSize.
void Window::constrainSize(int& w, int& h) const {
    if (!plugin.editorResizable()) {
        pixelSize(w, h);
        return;
    }
    const EditorSize minimum = plugin.minimumEditorSize();
    const int most = largestSide();
    w = std::min(std::max(w, toDevice(minimum.w, scale)), most);
    h = std::min(std::max(h, toDevice(minimum.h, scale)), most);
}

bool Window::setSize(int w, int h) {
    int constrainedW = w;
    int constrainedH = h;
    constrainSize(constrainedW, constrainedH);
    if (constrainedW != w || constrainedH != h)
        return false;
    int currentW = 0;
    int currentH = 0;
    pixelSize(currentW, currentH);
    if (w == currentW && h == currentH)
        return true;

    const EditorSize logicalSize{static_cast<float>(w / scale), static_cast<float>(h / scale)};
    plugin.rememberEditorSize(logicalSize);
    view.reset(logicalSize);
    buildWidgets();
    dirty = true;
    resizedFrames = 0;
    if (puglView != nullptr && !windowLost) {
        native::ErrorTrap trap(nativeWorld());
        puglSetSize(puglView, static_cast<unsigned>(w), static_cast<unsigned>(h));
    }
    return true;
}

void Window::setScale(double zoom) {
    scale = zoom;
    dirty = true;
    // A zoom step may take the window past its largest side: the logical size gives way.
    const EditorSize held = fitEditorSize(view.size, plugin.minimumEditorSize(), scale, largestSide());
    if (plugin.editorResizable() && (held.w != view.size.w || held.h != view.size.h)) {
        plugin.rememberEditorSize(held);
        view.reset(held);
        buildWidgets();
        resizedFrames = 0;
    }
    if (puglView == nullptr || windowLost)
        return;
    int w = 0;
    int h = 0;
    pixelSize(w, h);
    native::ErrorTrap trap(nativeWorld());
    puglSetSize(puglView, static_cast<unsigned>(w), static_cast<unsigned>(h));
}

void Window::acceptFiles() {
    DropHandlers handlers;
    handlers.onDragOver = [this](double x, double y, std::span<const std::string> files) {
        dirty = true;
        return view.fileDragOver(logical(x, y), files);
    };
    handlers.onDragLeave = [this] {
        dirty = true;
        view.fileDragLeft();
    };
    handlers.onDrop = [this](double x, double y, std::span<const std::string> files) {
        // A widget that takes files may change settings: one undo step for the whole drop.
        plugin.beginChange();
        const bool taken = view.fileDrop(logical(x, y), files);
        plugin.endChange();
        dirty = true;
        if (taken)
            dropFrames = 0;
        return taken;
    };
    dropSupport.reset();
    dropSupport = acceptFileDrops(nativeView(), std::move(handlers));
}

bool Window::pumpEvents() {
    if (puglWorld == nullptr || windowLost)
        return false;
    // A redisplay posted on an earlier tick is drawn inside puglUpdate; drawing into a window the host has
    // destroyed meanwhile would hand the driver a drawable without pixels.
    if (realized && redisplayPosted && !native::windowExists(nativeWorld(), nativeView())) {
        windowLost = true;
        return false;
    }
    puglUpdate(puglWorld, 0.0);
    return true;
}

int Window::eventSource() const {
    return native::connectionOf(nativeWorld());
}

void Window::handleEvents() {
    if (puglWorld == nullptr || windowLost)
        return;
    native::ErrorTrap trap(nativeWorld());
    pumpEvents();
}

void Window::tick() {
    if (puglWorld == nullptr || windowLost)
        return;
    native::ErrorTrap trap(nativeWorld());
    if (!pumpEvents())
        return;
    ++tickCount;
    checkFocus();
    forgetEndedPaste();

    if (plugin.viewRevision() != builtRevision) {
        view.reset(view.size);
        buildWidgets();
        dirty = true;
        layoutFrames = 0;
    }
    if (!realized || !puglGetVisible(puglView))
        return;
    if (frameWanted()) {
        puglPostRedisplay(puglView);
        redisplayPosted = true;
    }
    if (trap.errors() > 0 && !native::windowExists(nativeWorld(), nativeView()))
        windowLost = true;
}

// ---- Widgets and frames.

void Window::buildWidgets() {
    // A rebuild ends any text edit, and with it a paste on its way.
    pasteTarget = nullptr;
    builtRevision = plugin.viewRevision();
    const float w = view.size.w;
    const float h = view.size.h;
    const bool presets = !plugin.factoryPresets().empty();
    view.add<Header>(plugin, view, Rect{0.0f, 0.0f, w, kHeaderHeight});
    if (presets)
        view.add<PresetBar>(plugin, view, browser.open, Rect{232.0f, 8.0f, w - 360.0f, kKeyHeight});
    plugin.buildView(view);
    // Added last, the browser lies on top of everything.
    if (presets)
        view.add<PresetBrowser>(plugin, view, browser, Rect{16.0f, 48.0f, w - 32.0f, h - 64.0f});
}

bool Window::paramsChanged() const {
    const auto table = plugin.paramTable();
    for (size_t i = 0; i < table.size(); ++i) {
        // A NaN entry (nothing drawn yet) never compares equal.
        if (!(plugin.paramValue(table[i].id) == paramSnapshot[i]))
            return true;
    }
    return false;
}

bool Window::frameWanted() const {
    if (dirty || framesDir)
        return true;
    if (view.anyAnimating() && tickCount % static_cast<uint32_t>(ticksPerFrame) == 0)
        return true;
    return paramsChanged();
}

// What widgets show besides parameters and input; a change draws the static layer again.
bool Window::shownStateChanged() {
    const DisplaySettings& d = plugin.display;
    const bool changed = plugin.presetName != shownPreset || plugin.abFlag != shownAB ||
                         plugin.theme != shownTheme || d.glow != shownDisplay.glow ||
                         d.trails != shownDisplay.trails || d.frozen != shownDisplay.frozen;
    shownPreset = plugin.presetName;
    shownAB = plugin.abFlag;
    shownTheme = plugin.theme;
    shownDisplay = d;
    return changed;
}

void Window::drawFrame() {
    redisplayPosted = false;
    dirty = false;
    if (shownStateChanged() || paramsChanged())
        view.invalidateStatic();
    const auto table = plugin.paramTable();
    for (size_t i = 0; i < table.size(); ++i)
        paramSnapshot[i] = plugin.paramValue(table[i].id);

    const double now = puglGetTime(puglWorld);
    const double dt = lastFrameTime > 0.0 && !framesDir ? now - lastFrameTime : kFixedFrameStep;
    lastFrameTime = now;
    countFrame(now);
    setCurrentTheme(plugin.theme);

    if (vg != nullptr && !logoDone)
        logoStep();
    int w = 0;
    int h = 0;
    pixelSize(w, h);
    if (vg != nullptr) {
        view.prepare(vg, static_cast<float>(scale), dt);
        view.prepareStaticLayer(vg, w, h, static_cast<float>(scale));
    }

    glViewport(0, 0, w, h);
    glClearColor(0.0f, 0.0f, 0.0f, 1.0f);
    glClearStencil(0);
    glClear(GL_COLOR_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
    if (vg == nullptr)
        return;

    nvgBeginFrame(vg, view.size.w, view.size.h, static_cast<float>(scale));
    view.draw(vg, dt);
    if (plugin.editorResizable())
        drawGrip();
    nvgEndFrame(vg);

    pace(now);
    ++frameCount;
    afterFrameShots();
}

void Window::countFrame(double now) {
    if (now - secondStart >= 1.0) {
        secondStart = now;
        framesThisSecond = 0;
    }
    ++framesThisSecond;
    busiestSecond = std::max(busiestSecond, framesThisSecond);
}

void Window::pace(double drawStart) {
    double d = puglGetTime(puglWorld) - drawStart;
    if (frameSecondsValid)
        d = frameSeconds + (d - frameSeconds) * kPacingSmoothing;
    frameSeconds = d;
    frameSecondsValid = true;
    if (frameSeconds > kSlowFrameSeconds)
        ticksPerFrame = 2;
    else if (frameSeconds < kFastFrameSeconds)
        ticksPerFrame = 1;
}

void Window::drawGrip() const {
    const float w = view.size.w;
    const float h = view.size.h;
    nvgStrokeWidth(vg, 1.0f);
    nvgStrokeColor(vg, colours::kGrip);
    for (int i = 1; i <= 3; ++i) {
        const float v = 4.0f * static_cast<float>(i);
        nvgBeginPath(vg);
        nvgMoveTo(vg, w - v, h - 2.0f);
        nvgLineTo(vg, w - 2.0f, h - v);
        nvgStroke(vg);
    }
}

void Window::realizeContext() {
    if (!loadGlFunctions(puglGetProcAddress))
        return;
    // What this GL implementation can draw into: the window's viewport and the textures of framebuffers
    // as large as the window.
    GLint viewport[2] = {0, 0};
    GLint texture = 0;
    glGetIntegerv(GL_MAX_VIEWPORT_DIMS, viewport);
    glGetIntegerv(GL_MAX_TEXTURE_SIZE, &texture);
    glLargestSide = std::min({viewport[0], viewport[1], texture});
    vg = nvgCreateGL3(NVG_ANTIALIAS | NVG_STENCIL_STROKES);
    if (vg == nullptr)
        return;
    registerFonts(vg);
    // Without fonts: the widgets drawn through it draw lines and shapes only.
    vgPlain = nvgCreateGL3(NVG_ANTIALIAS);
    view.plainContext = vgPlain;
}

void Window::unrealizeContext() {
    view.releaseFramebuffers();
    view.plainContext = nullptr;
    if (vgPlain != nullptr)
        nvgDeleteGL3(vgPlain);
    vgPlain = nullptr;
    if (vg != nullptr)
        nvgDeleteGL3(vg);
    vg = nullptr;
}

// ---- Events.

PuglStatus Window::onEvent(PuglView* puglView, const PuglEvent* event) {
    auto* window = static_cast<Window*>(puglGetHandle(puglView));
    if (window != nullptr && event != nullptr)
        window->handleEvent(*event);
    return PUGL_SUCCESS;
}

void Window::handleEvent(const PuglEvent& event) {
    if (changesWhatIsShown(event.type))
        view.invalidateStatic();
    switch (event.type) {
    case PUGL_CREATE:
        realizeContext();
        break;
    case PUGL_DESTROY:
        unrealizeContext();
        break;
    case PUGL_EXPOSE:
        drawFrame();
        break;
    case PUGL_FOCUS_OUT:
        focusLost();
        break;
    case PUGL_KEY_PRESS:
        dirty = true;
        keyPress(event.key);
        break;
    case PUGL_TEXT:
        dirty = true;
        view.typeText(event.text.string);
        break;
    case PUGL_POINTER_IN:
        dirty = true;
        break;
    case PUGL_POINTER_OUT:
        dirty = true;
        view.pointerLeft();
        break;
    case PUGL_BUTTON_PRESS:
        dirty = true;
        buttonPress(event.button);
        break;
    case PUGL_BUTTON_RELEASE:
        dirty = true;
        buttonRelease(event.button);
        break;
    case PUGL_MOTION:
        dirty = true;
        motion(event.motion);
        break;
    case PUGL_DATA_OFFER:
        pasteOffered(event.offer);
        break;
    case PUGL_DATA:
        pasteArrived(event.data);
        break;
    case PUGL_SCROLL:
        dirty = true;
        view.wheel(logical(event.scroll.x, event.scroll.y), static_cast<float>(event.scroll.dy),
                   (event.scroll.state & kShiftOrCtrl) != 0);
        break;
    default:
        return;
    }
    forgetEndedPaste();
    handFocusBack();
}

Point Window::logical(double x, double y) const {
    return Point{static_cast<float>(x / scale), static_cast<float>(y / scale)};
}

bool Window::inGrip(Point p) const {
    const Rect grip{view.size.w - kGripSize, view.size.h - kGripSize, kGripSize, kGripSize};
    return plugin.editorResizable() && grip.contains(p);
}

void Window::buttonPress(const PuglButtonEvent& event) {
    if (event.button != 0)
        return;
    const Point p = logical(event.x, event.y);
    if (inGrip(p)) {
        resizing = true;
        resizeOffset = Point{view.size.w - p.x, view.size.h - p.y};
        return;
    }
    // The server's time of each press, not the time the editor gets round to it: a slow frame between two
    // quick presses must not split them. A clock that went backwards (the server's wraps after 49 days)
    // starts afresh.
    const double sincePrevious = event.time - lastPressTime;
    const bool doubleClick = lastPressTime >= 0.0 && sincePrevious >= 0.0 &&
                             sincePrevious < kDoubleClickSeconds &&
                             std::fabs(p.x - lastPressPoint.x) < kDoubleClickDistance &&
                             std::fabs(p.y - lastPressPoint.y) < kDoubleClickDistance;
    lastPressTime = doubleClick ? -1.0 : event.time;
    lastPressPoint = p;
    plugin.beginChange();
    view.mouseDown(p, (event.state & kShiftOrCtrl) != 0, doubleClick);
    if ((view.textEditRunning() || view.keyWidget() != nullptr) && !focusTaken)
        grabFocus();
}

void Window::buttonRelease(const PuglButtonEvent& event) {
    const Point p = logical(event.x, event.y);
    if (event.button == 0) {
        if (resizing) {
            resizing = false;
            return;
        }
        view.mouseUp();
        plugin.closeChanges();
        return;
    }
    if (event.button != 1)
        return;
    view.closeMenu();
    view.mouseMove(p, (event.state & kShiftOrCtrl) != 0);
    if (const auto id = view.paramAt(p)) {
        view.openMenu(plugin.paramMenu(*id), p);
        grabFocus();
    }
}

void Window::motion(const PuglMotionEvent& event) {
    const Point p = logical(event.x, event.y);
    if (resizing) {
        plugin.requestEditorSize(toDevice(p.x + resizeOffset.x, scale),
                                 toDevice(p.y + resizeOffset.y, scale));
        return;
    }
    view.mouseMove(p, (event.state & kShiftOrCtrl) != 0);
}

void Window::keyPress(const PuglKeyEvent& event) {
    const bool ctrl = (event.state & PUGL_MOD_CTRL) != 0;
    const bool shift = (event.state & PUGL_MOD_SHIFT) != 0;
    const uint32_t letter = event.key | 0x20; // letters compare in lower case
    const bool editing = view.textEditRunning();

    if (ctrl && !editing) {
        if (letter == 'z' && !shift)
            plugin.undo();
        else if (letter == 'z' || letter == 'y')
            plugin.redo();
        return;
    }
    if (ctrl && letter == 'v') {
        paste();
        return;
    }
    if (event.key == PUGL_KEY_ESCAPE && !editing && (view.menu != nullptr || view.helpMode)) {
        view.closeMenu();
        view.closeHelp();
        return;
    }
    if (!editing && view.keyWidget() == nullptr)
        return;
    if (const auto command = keyCommand(event.key))
        view.key(*command);
}

// ---- Pasting: the clipboard's answer comes in later events.

void Window::paste() {
    if (view.editWidget == nullptr)
        return;
    pasteTarget = view.editWidget;
    native::requestPaste(puglView);
}

void Window::forgetEndedPaste() {
    // Edits end and start only in event handling and ticks, which call this in between: a paste that
    // outlived its edit is never taken for a paste of the next edit of the same widget.
    if (!view.textEditRunning())
        pasteTarget = nullptr;
}

void Window::pasteOffered(const PuglDataOfferEvent& offer) {
    if (pasteTarget == nullptr || pasteTarget != view.editWidget) {
        pasteTarget = nullptr;
        return;
    }
    if (!native::acceptTextOffer(puglView, offer))
        pasteTarget = nullptr;
}

void Window::pasteArrived(const PuglDataEvent& data) {
    const bool sameEdit = pasteTarget != nullptr && pasteTarget == view.editWidget;
    pasteTarget = nullptr;
    if (!sameEdit)
        return;
    dirty = true;
    // Filtered as typed text: printable characters only, no line breaks, cut at the edit's length.
    view.typeText(native::pastedText(puglView, data));
}

// ---- Keyboard focus.

void Window::grabFocus() {
    puglGrabFocus(puglView);
    focusTaken = true;
}

void Window::checkFocus() {
    // Only a window that took the focus, or was given it, can lose it; others spare the round trip.
    if (!realized || (!focusTaken && !hadFocus))
        return;
    const bool hasFocus = puglHasFocus(puglView);
    if (hadFocus && !hasFocus)
        focusLost();
    hadFocus = hasFocus;
}

void Window::focusLost() {
    dirty = true;
    view.endTextEdit(true);
}

void Window::handFocusBack() {
    if (!focusTaken || view.textEditRunning() || view.menu != nullptr || view.keyWidget() != nullptr)
        return;
    focusTaken = false;
    hadFocus = false;
    native::returnFocus(nativeWorld(), nativeView(), parentWindow);
}

void* Window::nativeWorld() const {
    return puglWorld != nullptr ? puglGetNativeWorld(puglWorld) : nullptr;
}

uintptr_t Window::nativeView() const {
    return puglView != nullptr ? static_cast<uintptr_t>(puglGetNativeView(puglView)) : 0;
}

} // namespace zel::ui
