#pragma once
#include "ui/geometry.h"

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

struct NVGcontext;

namespace zel::ui {

// What the help overlay shows for a widget.
struct Help {
    std::string title;
    std::string text;
};

// What a widget allows in a text edit.
struct EditLimits {
    uint64_t maxLength = 16;  // bytes
    bool decimalComma = true; // a typed "," is stored as "."
    bool multiline = false;   // a line feed may be typed
};

// The one running text edit of a View; the edited widget draws it itself.
struct TextEdit {
    std::string text;
    EditLimits limits;
    bool selectAll = false; // the first typed character or Backspace replaces the whole text
};

// The editing and navigation keys as the View passes them on.
enum class KeyCommand : int32_t { Commit = 0, Next = 1, Cancel = 2, Erase = 3, Up = 4, Down = 5 };

// An editor-internal drag in progress.
struct DragPayload {
    std::string kind;
    int32_t value = 0;
    std::string label;
};

// The base of every element on screen. Widgets do not contain widgets: the View holds them in one flat list.
// The flags and `editing` are set by the View only.
class Widget {
public:
    explicit Widget(Rect bounds) : bounds(bounds) {}
    virtual ~Widget() = default;

    Widget(const Widget&) = delete;
    Widget& operator=(const Widget&) = delete;

    virtual void draw(NVGcontext* ctx) = 0;
    // Before the frame begins, outside any NanoVG frame; scale is device pixels per logical pixel.
    virtual void prepare(NVGcontext*, float, double) {}
    // In the frame, just before draw.
    virtual void tick(double) {}
    // The widget changes by itself and wants frames.
    virtual bool animating() const { return false; }
    virtual bool hitTestable() const { return true; }
    // The parameter a right click here is about.
    virtual std::optional<uint32_t> paramId() const { return std::nullopt; }
    virtual std::optional<Help> help() const { return std::nullopt; }
    virtual void mouseDown(Point, bool) {}
    // Every pointer move while pressed.
    virtual void mouseDrag(Point, bool) {}
    virtual void mouseUp() {}
    // Whether a press here, outside an open menu, closes the menu and still acts (the help key).
    virtual bool reachesThroughMenu(Point) const { return false; }
    // Whether a double click here means something of its own; elsewhere its second press is a press.
    virtual bool takesDoubleClick() const { return false; }
    // The second press of a double click, instead of mouseDown, where takesDoubleClick says so.
    virtual void doubleClick() {}
    // Notches, positive away from the user.
    virtual void wheel(float, bool) {}
    // Every pointer move over the widget while no button is held.
    virtual void hover(Point) {}
    // A double click here opens a text edit.
    virtual bool editsTextAt(Point) const { return false; }
    virtual std::string editText() const { return {}; }
    virtual EditLimits editLimits() const { return {}; }
    virtual void commitText(std::string_view) {}
    virtual bool acceptsFilesHere(std::span<const std::string>) const { return false; }
    virtual bool acceptsFiles(std::span<const std::string>) const { return false; }
    virtual void dropFiles(std::span<const std::string>) {}
    // Wants the navigation keys now.
    virtual bool takesKeys() const { return false; }
    virtual void key(KeyCommand) {}
    virtual std::optional<DragPayload> dragPayload() const { return std::nullopt; }
    virtual bool acceptsPayload(const DragPayload&) const { return false; }
    virtual void dropPayload(const DragPayload&) {}

    Rect bounds;
    bool hovered = false;
    bool pressed = false;
    bool fileTarget = false;
    bool dropTarget = false;
    TextEdit* editing = nullptr;
};

} // namespace zel::ui
