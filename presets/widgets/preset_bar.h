#pragma once
#include "ui/widget.h"

#include <array>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace zel {
class Plugin;
}

namespace zel::ui {

class View;

// The header's preset row: the arrows, the current preset's name (which opens the browser), Save, Undo,
// Redo, the A/B switch, Copy and, when the product offers them, Dice and Mutate. It keeps no setting of its
// own: every key calls the plug-in, and the browser is reached only through its open flag.
class PresetBar final : public Widget {
public:
    enum class Part : std::size_t { Previous, Next, Save, Undo, Redo, AB, Copy, Dice, Mutate };
    static constexpr std::size_t kPartCount = 9;

    // browserOpen is the open flag of the window's browser state.
    PresetBar(Plugin& plugin, View& view, bool& browserOpen, Rect bounds);

    void draw(NVGcontext* ctx) override;
    std::optional<Help> help() const override;
    void mouseDown(Point p, bool fine) override;
    void hover(Point p) override { pointer = p; }
    bool editsTextAt(Point p) const override;
    std::string editText() const override;
    void commitText(std::string_view text) override;

    // A part's key; Dice and Mutate are empty when the product does not offer them.
    Rect partRect(Part part) const;
    Rect nameField() const;
    // "A>B" while A plays, "B>A" while B plays.
    std::string_view copyLabel() const;

private:
    using PartRects = std::array<Rect, kPartCount>;
    PartRects layout() const;
    void act(Part part);
    void step(int d);
    bool hot(Rect part) const { return hovered && part.contains(pointer); }
    void drawKeys(NVGcontext* ctx, const PartRects& parts) const;
    void drawABKey(NVGcontext* ctx, Rect key) const;
    void drawNameField(NVGcontext* ctx, Rect field) const;
    void drawName(NVGcontext* ctx, Rect field) const;
    void drawEdit(NVGcontext* ctx, Rect field) const;

    Plugin& plugin;
    View& view;
    bool& browserOpen;
    Point pointer;
};

} // namespace zel::ui
