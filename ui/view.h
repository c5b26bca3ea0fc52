#pragma once
#include "plugin/menu_item.h"
#include "plugin/plugin_types.h"
#include "ui/framebuffer.h"
#include "ui/geometry.h"
#include "ui/popup_menu.h"
#include "ui/widget.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

struct NVGcontext;

namespace zel::ui {

// Owns the widgets of one editor, routes the window's input (already in logical pixels) to them and draws
// them. It also holds the editor-wide interaction state: the pressed and hovered widget, one text edit, one
// popup menu and the help mode. Main thread only.
class View final {
public:
    explicit View(EditorSize size = {});
    ~View();
    View(const View&) = delete;
    View& operator=(const View&) = delete;

    // Empties the View before the widgets are built again; the help mode and the framebuffers stay.
    void reset(EditorSize newSize);
    Widget* add(std::unique_ptr<Widget> widget);
    template <class T, class... Args>
    T* add(Args&&... args) {
        auto widget = std::make_unique<T>(std::forward<Args>(args)...);
        T* raw = widget.get();
        add(std::move(widget));
        return raw;
    }
    FramebufferSlot& nextFramebufferSlot();
    // Before the GL context goes away.
    void releaseFramebuffers();

    void prepare(NVGcontext* ctx, float scale, double dt);
    // After prepare, outside any NanoVG frame: draws what does not move (the background and every widget
    // that is not drawn live) into an offscreen framebuffer of w by h device pixels, when that picture is
    // out of date or the live widgets changed. Without a framebuffer, draw draws everything.
    void prepareStaticLayer(NVGcontext* ctx, int w, int h, float scale);
    // The static layer is copied at once into the bound framebuffer, before NanoVG draws the rest of the
    // frame at its end: the caller clears before this.
    void draw(NVGcontext* ctx, double dt);
    // Something a widget not drawn live shows has changed: the static layer is drawn again before the next
    // frame.
    void invalidateStatic() { staticValid = false; }
    // Whether the widget at this place in the list is drawn every frame rather than kept in the static
    // layer (as of the last prepareStaticLayer).
    bool drawnLive(size_t index) const { return index < liveWidgets.size() && liveWidgets[index] != 0; }
    bool anyAnimating() const;

    Widget* widgetAt(Point p) const;
    Widget* helpTargetAt(Point p) const;
    std::optional<uint32_t> paramAt(Point p) const;
    // The first widget that wants the navigation keys now.
    Widget* keyWidget() const;

    void mouseDown(Point p, bool fine, bool doubleClick);
    void mouseMove(Point p, bool fine);
    void mouseUp();
    void wheel(Point p, float delta, bool fine);
    void pointerLeft();
    void key(KeyCommand command);
    // UTF-8 typed or pasted text.
    void typeText(std::string_view text);

    void beginTextEdit(Widget& widget);
    void endTextEdit(bool commit);
    bool textEditRunning() const { return editWidget != nullptr; }

    void openMenu(std::vector<MenuItem> items, Point p);
    void closeMenu() {
        menu.reset();
        invalidateStatic();
    }
    void closeHelp();

    bool fileDragOver(Point p, std::span<const std::string> files);
    bool fileDrop(Point p, std::span<const std::string> files);
    // The drag left the editor without a drop: no widget stays marked as its target.
    void fileDragLeft();

    EditorSize size;
    // A context on the same GL context whose strokes skip the stencil pass, for widgets with plain
    // strokes drawn live; null: every widget is drawn through the frame's context. Set by the window.
    NVGcontext* plainContext = nullptr;
    std::vector<std::unique_ptr<Widget>> widgets;
    std::vector<std::unique_ptr<FramebufferSlot>> framebuffers;
    uint64_t nextFramebuffer = 0;
    Widget* pressedWidget = nullptr;
    Widget* hoveredWidget = nullptr;
    std::unique_ptr<PopupMenu> menu;
    bool helpMode = false;
    std::string aboutTitle;
    std::string aboutText;
    std::string version;
    std::string makerLine;
    Widget* helpTarget = nullptr;
    Widget* editWidget = nullptr;
    Widget* fileWidget = nullptr;
    std::optional<DragPayload> payload;
    Point payloadPoint;
    Widget* payloadWidget = nullptr;
    TextEdit edit;

private:
    void endPress();
    void setHovered(Widget* widget);
    void setPayloadWidget(Widget* widget);
    void setFileWidget(Widget* widget);
    Widget* fileTargetAt(Point p, std::span<const std::string> files) const;
    void typeByte(char c);
    void erase();
    void drawPayload(NVGcontext* ctx) const;
    void drawBackground(NVGcontext* ctx) const;
    void drawWidget(NVGcontext* ctx, Widget& widget, bool live) const;
    void findLiveWidgets(std::vector<char>& live) const;

    // The static layer and what it was drawn for.
    FramebufferSlot staticLayer;
    std::vector<char> liveWidgets; // per widget: drawn every frame, not in the layer
    float staticScale = 0.0f;      // also the frame's scale
    bool staticValid = false;
};

} // namespace zel::ui
