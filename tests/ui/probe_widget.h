/*
 * A test widget whose answers to the View come from public fields and whose received calls are
 * kept for later checks. A test sets fields such as testable, helpText or editArea, acts on the
 * view, then reads log for the order of events and the lists and last values for their contents.
 * With the defaults it can be hit and takes double clicks, but has no help, parameter or edit area
 * and refuses files, keys and payloads.
 */
#pragma once
#include "ui/widget.h"

#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace zel::ui::testing {

// A widget that records what the View sends it.
class ProbeWidget final : public Widget {
public:
    // Inside the initialiser's parentheses name is the parameter, which hides the member of the
    // same name.
    explicit ProbeWidget(Rect bounds, std::string name = {}) : Widget(bounds), name(std::move(name)) {}

    void draw(NVGcontext*) override { log.push_back("draw"); }
    void tick(double) override { log.push_back("tick"); }
    bool hitTestable() const override { return testable; }
    std::optional<uint32_t> paramId() const override { return param; }
    // An empty helpText still counts as help; only an unset one means none.
    std::optional<Help> help() const override {
        if (!helpText) {
            return std::nullopt;
        }
        return Help{name, *helpText};
    }
    // A fine press gets an entry of its own, so count("down") leaves it out.
    void mouseDown(Point p, bool fine) override {
        log.push_back(fine ? "down fine" : "down");
        lastPoint = p;
    }
    void mouseDrag(Point p, bool) override {
        log.push_back("drag");
        lastPoint = p;
    }
    void mouseUp() override { log.push_back("up"); }
    bool takesDoubleClick() const override { return doubleClickMeans; }
    void doubleClick() override { log.push_back("double"); }
    void wheel(float delta, bool) override {
        log.push_back("wheel");
        wheelDelta = delta;
    }
    void hover(Point p) override {
        log.push_back("hover");
        lastPoint = p;
    }
    // Without an editArea no point starts an edit.
    bool editsTextAt(Point p) const override { return editArea && editArea->contains(p); }
    std::string editText() const override { return startText; }
    EditLimits editLimits() const override { return limits; }
    // Commits, drops and keys go to their own lists and not to log, so an empty log doesn't show
    // that none arrived.
    void commitText(std::string_view text) override { committed.emplace_back(text); }
    bool acceptsFilesHere(std::span<const std::string>) const override { return filesHere; }
    bool acceptsFiles(std::span<const std::string>) const override { return filesAnywhere; }
    // Replaces the list, so only the last drop is kept, whereas commits and payload labels pile
    // up.
    void dropFiles(std::span<const std::string> files) override {
        dropped.assign(files.begin(), files.end());
    }
    bool takesKeys() const override { return wantsKeys; }
    void key(KeyCommand command) override { keys.push_back(command); }
    std::optional<DragPayload> dragPayload() const override { return offer; }
    bool acceptsPayload(const DragPayload&) const override { return takesPayload; }
    void dropPayload(const DragPayload& payload) override { received.push_back(payload.label); }

    // Compares whole entries, not beginnings.
    int count(const std::string& entry) const {
        int n = 0;
        for (const auto& e : log) {
            n += e == entry ? 1 : 0;
        }
        return n;
    }

    std::string name;
    bool testable = true;
    bool doubleClickMeans = true;
    std::optional<uint32_t> param;
    std::optional<std::string> helpText;
    std::optional<Rect> editArea;
    std::string startText = "1.25";
    EditLimits limits;
    bool filesHere = false;
    bool filesAnywhere = false;
    bool wantsKeys = false;
    std::optional<DragPayload> offer;
    bool takesPayload = false;

    std::vector<std::string> log;
    std::vector<std::string> committed;
    std::vector<std::string> dropped;
    std::vector<KeyCommand> keys;
    std::vector<std::string> received;
    Point lastPoint;
    float wheelDelta = 0.0f;
};

} // namespace zel::ui::testing
