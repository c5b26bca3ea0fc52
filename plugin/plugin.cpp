/*
 * Connects the host's link, the parameter values and the editor window: activation, edits, sizes
 * and the editor's life. An edit is stored first and then reported through link, and a rescan
 * asked for during a gesture waits until no gesture is open. Attaching, showing, resizing and
 * ticking go through callEditor, because the host may destroy the editor meanwhile; destroyEditor
 * then parks the window in retiredEditors. After such a call, editor must be tested again before
 * use.
 */
#include "plugin/plugin.h"

#include "plugin/editor_size.h"
#include "plugin/null_host_link.h"
#include "plugin/or_failure.h"

#include <algorithm>
#include <atomic>
#include <cmath>

namespace zel {

namespace {

// Several threads may create instances at once, each installing the same factory.
std::atomic<EditorFactory>& installedEditorFactory() {
    // Null until a factory is installed, and createEditor fails while it is.
    static std::atomic<EditorFactory> factory{nullptr};
    return factory;
}

bool sameRange(const ParamDescriptor& a, const ParamDescriptor& b) {
    return a.min == b.min && a.max == b.max && a.logarithmic == b.logarithmic;
}

} // namespace

NullHostLink& NullHostLink::instance() {
    static NullHostLink link;
    return link;
}

Plugin::Plugin(const PluginIdentity& identity, std::span<const ParamDescriptor> params)
    : productIdentity(identity), link(&NullHostLink::instance()), values(params),
      presets(presetFolder(kMakerFolder, identity.id != nullptr ? identity.id : "")) {}

Plugin::~Plugin() {
    destroyEditor();
    retiredEditors.clear();
}

void Plugin::addStateNumbers(std::vector<NumberEntry>&) const {}
void Plugin::stateNumbersLoaded(const std::vector<NumberEntry>&) {}
void Plugin::collectStateTexts(std::vector<TextEntry>&) const {}
void Plugin::applyStateTexts(const std::vector<TextEntry>&) {}
void Plugin::dice(uint32_t) {}
void Plugin::mutate(uint32_t) {}

std::string_view Plugin::description() const {
    return productIdentity.description != nullptr ? std::string_view(productIdentity.description)
                                                  : std::string_view();
}

// link is never null, so other methods call it unchecked. A face must pass null here before its
// link goes, as even the destructor may call stopEditorClock.
void Plugin::setHostLink(HostLink* newLink) {
    link = newLink != nullptr ? newLink : &NullHostLink::instance();
}

void Plugin::setEditorFactory(EditorFactory factory) {
    installedEditorFactory().store(factory, std::memory_order_release);
}

EditorFactory Plugin::editorFactory() {
    return installedEditorFactory().load(std::memory_order_acquire);
}

// ---- Activation.

bool Plugin::sampleRateSupported(double rate) {
    return std::isfinite(rate) && rate >= kMinSampleRate && rate <= kMaxSampleRate;
}

bool Plugin::activate(double rate) {
    // Cleared first, so a refused rate or a prepare that throws leaves the plug-in inactive even
    // if it was active before.
    active = false;
    if (!sampleRateSupported(rate))
        return false;
    sampleRate = rate;
    active = orFailure(false, [&] {
        prepare(rate);
        return true;
    });
    return active;
}

void Plugin::deactivate() {
    active = false;
}

// ---- Parameter edits.

void Plugin::beginGesture(uint32_t id) {
    // Runs for unknown ids too, because endGesture calls endChange whatever the id; the two must
    // stay paired.
    beginChange();
    if (findParam(id) == nullptr)
        return;
    ++openGestures;
    link->beginEdit(id);
}

void Plugin::editParam(uint32_t id, double value) {
    if (!values.setParamValue(id, value))
        return;
    // Reads the value back so that the host hears what was stored: 12 in a range ending at 6 is
    // reported as 6.
    link->performEdit(id, values.paramValue(id));
}

void Plugin::endGesture(uint32_t id) {
    if (findParam(id) != nullptr) {
        link->endEdit(id);
        if (openGestures > 0)
            --openGestures;
    }
    // The flag is cleared before the call, since the host may call back in from valuesChanged.
    if (openGestures == 0 && valuesChangePending) {
        valuesChangePending = false;
        link->valuesChanged();
    }
    endChange();
}

void Plugin::valuesChangedWithoutEdits() {
    // A rescan inside a gesture makes hosts rebuild the parameter the gesture is about.
    if (openGestures > 0) {
        valuesChangePending = true;
        return;
    }
    link->valuesChanged();
}

bool Plugin::setParamFromText(uint32_t id, std::string_view text) {
    const ParamDescriptor* descriptor = findParam(id);
    if (descriptor == nullptr)
        return false;
    const std::optional<double> value = parseParam(*descriptor, text);
    if (!value)
        return false;
    // The host needs a begin and an end around the value; text that cannot be read has returned
    // before a gesture opens.
    beginGesture(id);
    editParam(id, *value);
    endGesture(id);
    return true;
}

std::string Plugin::formatParam(const ParamDescriptor& descriptor, double x) const {
    const ParamDescriptor display = displayDescriptor(descriptor);
    if (sameRange(display, descriptor))
        return display.formatValue(x);
    // The position within the range is kept: 0.5 stored in 0..1 and displayed on a logarithmic
    // 20..20000 Hz scale reads "632 Hz".
    return display.formatValue(display.fromNormalised(descriptor.toNormalised(x)));
}

std::optional<double> Plugin::parseParam(const ParamDescriptor& descriptor, std::string_view text) const {
    const ParamDescriptor display = displayDescriptor(descriptor);
    const std::optional<double> typed = display.parseValue(text);
    if (!typed)
        return std::nullopt;
    // Equal ranges skip the trip through 0..1, whose rounding could alter the typed number.
    if (sameRange(display, descriptor))
        return descriptor.clampValue(*typed);
    return descriptor.fromNormalised(display.toNormalised(*typed));
}

// ---- Editor sizing.

void Plugin::setZoom(double z) {
    if (std::isnan(z))
        return;
    const double before = zoom;
    zoom = std::clamp(z, kMinZoom, kMaxZoom);
    // A larger zoom may take a remembered size past the largest side.
    if (rememberedSize.w > 0.0f)
        rememberedSize = heldEditorSize(rememberedSize);
    if (zoom != before)
        stateChanged();
    if (!editor)
        return;
    callEditor([&] { editor->setScale(zoom); });
    if (!editor)
        return;
    int w = 0;
    int h = 0;
    editor->pixelSize(w, h);
    link->requestResize(w, h);
}

void Plugin::requestEditorSize(int w, int h) {
    if (!editor)
        return;
    // Done first, so that the host and the editor are given the same size.
    editor->constrainSize(w, h);
    // The host may destroy the editor while it answers.
    if (link->requestResize(w, h) && editor)
        callEditor([&] { editor->setSize(w, h); });
}

void Plugin::rememberEditorSize(EditorSize size) {
    const bool changed = size.w != rememberedSize.w || size.h != rememberedSize.h;
    rememberedSize = size;
    if (changed)
        stateChanged();
}

EditorSize Plugin::heldEditorSize(EditorSize size) const {
    if (!editorResizable())
        return defaultEditorSize();
    return fitEditorSize(size, minimumEditorSize(), zoom);
}

EditorSize Plugin::editorSize() const {
    // A width of 0 means that no size is remembered.
    return rememberedSize.w > 0.0f ? rememberedSize : defaultEditorSize();
}

// ---- The editor window.

template <class Call>
void Plugin::callEditor(Call&& call) {
    // If the host closes the editor during a tick, destroyEditor sees depth 1 and parks the
    // window, the tick returns into a live object, and the window is deleted at depth 0. orFailure
    // stops exceptions, so the count always comes down again.
    ++editorCallDepth;
    orFailure(false, [&] {
        call();
        return true;
    });
    --editorCallDepth;
    if (editorCallDepth == 0)
        retiredEditors.clear();
}

bool Plugin::createEditor() {
    const EditorFactory factory = editorFactory();
    if (factory == nullptr)
        return false;
    // Also stops the old editor's clock before a new one starts.
    destroyEditor();
    editor = factory(*this, zoom);
    editorAttached = false;
    if (!editor)
        return false;
    link->startEditorClock(kEditorTimerMs);
    return true;
}

void Plugin::destroyEditor() {
    if (!editor)
        return;
    // Moved out before the host is called, so a nested destroyEditor finds nothing to do. Outside
    // any editor call, the window is deleted when this function returns, after its clock has
    // stopped.
    std::unique_ptr<Editor> gone = std::move(editor);
    link->stopEditorClock();
    // A window whose own call is still on the stack goes once that call has returned.
    if (editorCallDepth > 0)
        retiredEditors.push_back(std::move(gone));
}

bool Plugin::attachEditor(uintptr_t parent) {
    if (!editor || editorAttached || parent == 0)
        return false;
    bool attached = false;
    callEditor([&] { attached = editor->attach(parent); });
    // The editor may have been destroyed during its own attach, so a true result is not enough.
    editorAttached = attached && editor != nullptr;
    return editorAttached;
}

void Plugin::showEditor() {
    if (editor)
        callEditor([&] { editor->show(); });
}

void Plugin::hideEditor() {
    if (editor)
        callEditor([&] { editor->hide(); });
}

bool Plugin::setEditorPixelSize(int w, int h) {
    bool done = false;
    if (editor)
        callEditor([&] { done = editor->setSize(w, h); });
    return done;
}

void Plugin::editorTick() {
    // A frame that fails is skipped; the next tick draws again.
    if (editor)
        callEditor([&] { editor->tick(); });
}

} // namespace zel
