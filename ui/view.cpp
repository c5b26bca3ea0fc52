/*
 * Runs the widgets of one editor: a frame goes through prepare, prepareStaticLayer and draw, and
 * the input handlers change the interaction state in between. Widgets that are not live are kept
 * in an offscreen layer, which is redrawn when it was invalidated, when size or scale differ or
 * when the set of live widgets changes. The widget list is ordered back to front, so drawing walks
 * it forwards and hit tests walk it backwards. The pressed, hovered, edited and target widgets are
 * raw pointers into that list, so they have to be cleared before the widgets are destroyed.
 */
#include "ui/view.h"

#include "ui/controls.h"
#include "ui/draw.h"
#include "ui/help_overlay.h"

#include <nanovg.h>

namespace zel::ui {
namespace {

// A dragged payload shows as a lit key just above and right of the pointer, its label padded on both sides.
constexpr float kPayloadPadding = 24.0f;
constexpr float kPayloadOffset = 8.0f;
// Widgets closer than this to a live widget count as over it: antialiased edges reach a little outside.
constexpr float kLiveMargin = 1.0f;

} // namespace

View::View(EditorSize size) : size(size) {}

// Widgets hold slots of the framebuffer pool, which is declared after them: they go first.
View::~View() {
    menu.reset();
    widgets.clear();
}

void View::reset(EditorSize newSize) {
    // Commits into the edited widget, so it has to run while the widgets still exist.
    endTextEdit(true);
    menu.reset();
    helpTarget = nullptr;
    payload.reset();
    payloadWidget = nullptr;
    pressedWidget = nullptr;
    hoveredWidget = nullptr;
    fileWidget = nullptr;
    widgets.clear();
    size = newSize;
    // The pool keeps its slots; the rebuilt widgets are handed the same ones again from the first.
    nextFramebuffer = 0;
    staticValid = false;
}

Widget* View::add(std::unique_ptr<Widget> widget) {
    widgets.push_back(std::move(widget));
    return widgets.back().get();
}

FramebufferSlot& View::nextFramebufferSlot() {
    if (nextFramebuffer == framebuffers.size()) {
        // Each slot has its own allocation, so references handed out earlier stay good when the
        // vector grows.
        framebuffers.push_back(std::make_unique<FramebufferSlot>());
    }
    return *framebuffers[nextFramebuffer++];
}

void View::releaseFramebuffers() {
    for (auto& slot : framebuffers) {
        slot->release();
    }
    staticLayer.release();
    // Without this, draw would go on copying from a layer that has been released.
    staticValid = false;
}

void View::prepare(NVGcontext* ctx, float scale, double dt) {
    for (auto& widget : widgets) {
        widget->prepare(ctx, scale, dt);
    }
}

// A widget is live when it changes by itself or under the pointer, or when it lies over a live widget drawn
// before it: drawn live, it stays on top of what it covered.
void View::findLiveWidgets(std::vector<char>& live) const {
    live.assign(widgets.size(), 0);
    for (size_t i = 0; i < widgets.size(); ++i) {
        const Widget& w = *widgets[i];
        // These flags make a change of hover or drop target alter the live set, unless the widget
        // was live anyway, so setHovered and the like need no invalidateStatic.
        bool isLive = w.animating() || w.drawsLive() || w.hovered || w.pressed || w.dropTarget ||
                      w.fileTarget || w.editing != nullptr;
        // The flags of earlier widgets are already final here, so liveness passes up a chain: if 0
        // is live, 1 overlaps 0 and 2 overlaps only 1, all three are live.
        for (size_t j = 0; j < i && !isLive; ++j) {
            isLive = live[j] != 0 && widgets[j]->bounds.intersects(w.bounds, kLiveMargin);
        }
        live[i] = isLive ? 1 : 0;
    }
}

void View::prepareStaticLayer(NVGcontext* ctx, int w, int h, float scale) {
    std::vector<char> live;
    findLiveWidgets(live);
    const bool sameSize = staticLayer.width() == w && staticLayer.height() == h && staticScale == scale;
    if (staticValid && sameSize && live == liveWidgets) {
        return;
    }
    liveWidgets = std::move(live);
    // Stays false until the layer is complete; if the framebuffer can't be had, draw sees this and
    // draws every widget directly.
    staticValid = false;
    if (!staticLayer.ensure(ctx, w, h)) {
        return;
    }
    staticScale = scale;
    staticLayer.bind();
    nvgBeginFrame(ctx, size.w, size.h, scale);
    drawBackground(ctx);
    for (size_t i = 0; i < widgets.size(); ++i) {
        if (liveWidgets[i] == 0) {
            nvgSave(ctx);
            widgets[i]->draw(ctx);
            nvgRestore(ctx);
        }
    }
    nvgEndFrame(ctx);
    // NanoVG issues its GL calls in nvgEndFrame, so the layer must stay bound until that has
    // returned.
    FramebufferSlot::unbind();
    staticValid = true;
}

// A live widget with plain strokes goes through the plain context in a NanoVG frame of its own: the frame's
// context draws what it has so far, the plain one the widget, and the frame goes on after it.
void View::drawWidget(NVGcontext* ctx, Widget& widget, bool live) const {
    if (!live || plainContext == nullptr || !widget.plainStrokes()) {
        nvgSave(ctx);
        widget.draw(ctx);
        nvgRestore(ctx);
        return;
    }
    nvgEndFrame(ctx);
    // live is true only with a valid layer, so staticScale is the scale of the current frame.
    // nvgBeginFrame resets the drawing state, which is why this path needs no nvgSave and
    // nvgRestore.
    nvgBeginFrame(plainContext, size.w, size.h, staticScale);
    widget.draw(plainContext);
    nvgEndFrame(plainContext);
    nvgBeginFrame(ctx, size.w, size.h, staticScale);
}

void View::drawBackground(NVGcontext* ctx) const {
    nvgBeginPath(ctx);
    nvgRect(ctx, 0.0f, 0.0f, size.w, size.h);
    nvgFillColor(ctx, colours::kBackground);
    nvgFill(ctx);
}

void View::draw(NVGcontext* ctx, double dt) {
    // A widget added since the last prepareStaticLayer has no entry in liveWidgets; comparing the
    // sizes keeps the loop from indexing past its end and draws everything instead.
    const bool layered = staticValid && liveWidgets.size() == widgets.size();
    if (layered) {
        staticLayer.copyToBound();
    } else {
        drawBackground(ctx);
    }
    for (size_t i = 0; i < widgets.size(); ++i) {
        // Comes before the skip, so widgets kept in the layer also get their time.
        widgets[i]->tick(dt);
        if (layered && liveWidgets[i] == 0) {
            continue;
        }
        drawWidget(ctx, *widgets[i], layered);
    }
    if (payload) {
        drawPayload(ctx);
    }
    if (helpMode) {
        nvgSave(ctx);
        drawHelpOverlay(ctx, *this);
        nvgRestore(ctx);
    }
    // Drawn last and so on top of the help overlay, in line with mouseDown, which asks the menu
    // before the help mode.
    if (menu) {
        nvgSave(ctx);
        menu->draw(ctx);
        nvgRestore(ctx);
    }
}

void View::drawPayload(NVGcontext* ctx) const {
    const float width = labelWidth(ctx, payload->label) + kPayloadPadding;
    drawKey(ctx, {payloadPoint.x + kPayloadOffset, payloadPoint.y - kKeyHeight, width, kKeyHeight},
            payload->label, true, false);
}

bool View::anyAnimating() const {
    for (const auto& widget : widgets) {
        if (widget->animating()) {
            return true;
        }
    }
    return false;
}

Widget* View::widgetAt(Point p) const {
    for (auto it = widgets.rbegin(); it != widgets.rend(); ++it) {
        if ((*it)->hitTestable() && (*it)->bounds.contains(p)) {
            return it->get();
        }
    }
    return nullptr;
}

Widget* View::helpTargetAt(Point p) const {
    for (auto it = widgets.rbegin(); it != widgets.rend(); ++it) {
        // hitTestable is not asked here, so a widget that lets presses through, such as the Stage,
        // can still be explained.
        if ((*it)->bounds.contains(p) && (*it)->help()) {
            return it->get();
        }
    }
    return nullptr;
}

std::optional<uint32_t> View::paramAt(Point p) const {
    const Widget* widget = widgetAt(p);
    return widget != nullptr ? widget->paramId() : std::nullopt;
}

Widget* View::keyWidget() const {
    for (const auto& widget : widgets) {
        if (widget->takesKeys()) {
            return widget.get();
        }
    }
    return nullptr;
}

// A press is offered in a fixed order: to the running text edit, the open menu, the help mode and
// then the widget under the pointer. The first that claims it ends the matter.
void View::mouseDown(Point p, bool fine, bool doubleClick) {
    invalidateStatic();
    if (editWidget != nullptr) {
        if (widgetAt(p) == editWidget && editWidget->editsTextAt(p)) {
            return;
        }
        // The press only ends the edit: reaching another widget takes a second press.
        endTextEdit(true);
        return;
    }
    if (menu) {
        Widget* under = widgetAt(p);
        // A press beside the menu on a widget that allows it closes the menu and still reaches
        // that widget; otherwise the menu gets the press and click tells whether it closes.
        const bool passes = !menu->covers(p) && under != nullptr && under->reachesThroughMenu(p);
        if (!passes) {
            if (menu->click(p)) {
                menu.reset();
            }
            return;
        }
        menu.reset();
    }
    if (helpMode) {
        const Widget* under = widgetAt(p);
        // Widgets without help keep working in help mode. A press on something with help is
        // swallowed and the mode stays; a press where nothing has help ends it.
        const bool passesThrough = under != nullptr && !under->help();
        if (!passesThrough) {
            if (helpTargetAt(p) == nullptr) {
                closeHelp();
            }
            return;
        }
    }
    Widget* widget = widgetAt(p);
    if (widget == nullptr) {
        return;
    }
    if (doubleClick && widget->editsTextAt(p)) {
        beginTextEdit(*widget);
        return;
    }
    // Marked before the handler runs: should it call openMenu, endPress finds this press and ends
    // it.
    pressedWidget = widget;
    widget->pressed = true;
    if (doubleClick && widget->takesDoubleClick()) {
        widget->doubleClick();
    } else {
        widget->mouseDown(p, fine);
    }
}

void View::mouseMove(Point p, bool fine) {
    if (menu) {
        menu->pointerMoved(p);
        return;
    }
    if (pressedWidget != nullptr) {
        // A drag may change anything on screen.
        invalidateStatic();
        pressedWidget->mouseDrag(p, fine);
        std::optional<DragPayload> offered = pressedWidget->dragPayload();
        if (!offered) {
            return;
        }
        // A payload appears only once the pointer has left the pressed widget. From then on it
        // stays, even back over its source, which is refused as a target below, so releasing there
        // drops nothing.
        if (!payload && pressedWidget->bounds.contains(p)) {
            return;
        }
        payload = std::move(offered);
        payloadPoint = p;
        Widget* target = widgetAt(p);
        if (target == pressedWidget || (target != nullptr && !target->acceptsPayload(*payload))) {
            target = nullptr;
        }
        setPayloadWidget(target);
        return;
    }
    if (helpMode) {
        helpTarget = helpTargetAt(p);
    }
    setHovered(widgetAt(p));
    if (hoveredWidget != nullptr) {
        hoveredWidget->hover(p);
    }
}

void View::mouseUp() {
    endPress();
}

void View::endPress() {
    invalidateStatic();
    if (payload && payloadWidget != nullptr) {
        payloadWidget->dropPayload(*payload);
    }
    setPayloadWidget(nullptr);
    payload.reset();
    if (pressedWidget != nullptr) {
        // Press state is cleared before mouseUp is called, so a handler that calls back into the
        // View finds no press running.
        Widget* widget = pressedWidget;
        widget->pressed = false;
        pressedWidget = nullptr;
        widget->mouseUp();
    }
}

void View::wheel(Point p, float delta, bool fine) {
    invalidateStatic();
    if (menu || helpMode) {
        return;
    }
    if (Widget* widget = widgetAt(p)) {
        widget->wheel(delta, fine);
    }
}

void View::pointerLeft() {
    // A pressed widget keeps its hover when the pointer leaves, since the drag may still go on.
    if (hoveredWidget != nullptr && pressedWidget == nullptr) {
        setHovered(nullptr);
    }
}

void View::setHovered(Widget* widget) {
    // The old flag is cleared first, so a call with the same widget still ends with its flag set.
    if (hoveredWidget != nullptr) {
        hoveredWidget->hovered = false;
    }
    hoveredWidget = widget;
    if (widget != nullptr) {
        widget->hovered = true;
    }
}

void View::setPayloadWidget(Widget* widget) {
    if (payloadWidget != nullptr) {
        payloadWidget->dropTarget = false;
    }
    payloadWidget = widget;
    if (widget != nullptr) {
        widget->dropTarget = true;
    }
}

void View::setFileWidget(Widget* widget) {
    if (fileWidget != nullptr) {
        fileWidget->fileTarget = false;
    }
    fileWidget = widget;
    if (widget != nullptr) {
        widget->fileTarget = true;
    }
}

void View::key(KeyCommand command) {
    invalidateStatic();
    if (editWidget != nullptr) {
        switch (command) {
        case KeyCommand::Commit:
        case KeyCommand::Next:
            endTextEdit(true);
            return;
        case KeyCommand::Cancel:
            endTextEdit(false);
            return;
        case KeyCommand::Erase:
            erase();
            return;
        case KeyCommand::Up:
        // The text edit has no use for these two, so they go on to the key widget below.
        case KeyCommand::Down:
            break;
        }
    }
    if (Widget* widget = keyWidget()) {
        widget->key(command);
    }
}

void View::erase() {
    // A new edit starts with everything selected, so the first erase empties the text; later ones
    // take one byte off the end.
    if (edit.selectAll) {
        edit.text.clear();
        edit.selectAll = false;
    } else if (!edit.text.empty()) {
        edit.text.pop_back();
    }
}

void View::typeText(std::string_view text) {
    invalidateStatic();
    if (editWidget == nullptr) {
        return;
    }
    for (const char c : text) {
        typeByte(c);
    }
}

void View::typeByte(char c) {
    const auto byte = static_cast<unsigned char>(c);
    const bool printable = byte >= 0x20 && byte <= 0x7e;
    // Bytes of a non-ASCII UTF-8 character are all 0x80 or above and are dropped here, before they
    // could clear the selection.
    if (!printable && !(c == '\n' && edit.limits.multiline)) {
        return;
    }
    // Comes before the length check, so a selected text already at maxLength can be typed over.
    if (edit.selectAll) {
        edit.text.clear();
        edit.selectAll = false;
    }
    if (edit.text.size() >= edit.limits.maxLength) {
        return;
    }
    // With decimalComma set, typing 12,5 enters 12.5.
    edit.text += (c == ',' && edit.limits.decimalComma) ? '.' : c;
}

void View::beginTextEdit(Widget& widget) {
    // All edits share one buffer, so a running one is committed before its text is overwritten.
    endTextEdit(true);
    edit.limits = widget.editLimits();
    edit.text = widget.editText();
    edit.selectAll = true;
    editWidget = &widget;
    widget.editing = &edit;
}

void View::endTextEdit(bool commit) {
    invalidateStatic();
    if (editWidget == nullptr) {
        return;
    }
    Widget* widget = editWidget;
    // The edit is closed before commitText runs, so a commit that leads back here, for instance
    // through reset, returns early instead of committing twice.
    widget->editing = nullptr;
    editWidget = nullptr;
    if (commit) {
        widget->commitText(edit.text);
    }
}

void View::openMenu(std::vector<MenuItem> items, Point p) {
    endTextEdit(true);
    endPress();
    // mouseMove returns early while a menu is open, so a hover left set would stay lit until the
    // menu closes.
    setHovered(nullptr);
    menu = std::make_unique<PopupMenu>(std::move(items), p, size);
}

void View::closeHelp() {
    invalidateStatic();
    helpMode = false;
    helpTarget = nullptr;
}

Widget* View::fileTargetAt(Point p, std::span<const std::string> files) const {
    if (menu || helpMode) {
        return nullptr;
    }
    Widget* under = widgetAt(p);
    if (under != nullptr && under->acceptsFilesHere(files)) {
        return under;
    }
    // Nothing under the pointer takes the files, so the topmost widget that accepts them gets
    // them, wherever it lies.
    for (auto it = widgets.rbegin(); it != widgets.rend(); ++it) {
        if ((*it)->acceptsFiles(files)) {
            return it->get();
        }
    }
    return nullptr;
}

bool View::fileDragOver(Point p, std::span<const std::string> files) {
    setFileWidget(fileTargetAt(p, files));
    return fileWidget != nullptr;
}

void View::fileDragLeft() {
    setFileWidget(nullptr);
}

bool View::fileDrop(Point p, std::span<const std::string> files) {
    invalidateStatic();
    Widget* target = fileTargetAt(p, files);
    // The mark goes before dropFiles, so nothing in the View still points at the target if that
    // call leads to new widgets.
    setFileWidget(nullptr);
    if (target == nullptr) {
        return false;
    }
    target->dropFiles(files);
    return true;
}

} // namespace zel::ui
