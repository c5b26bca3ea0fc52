/*
 * Unpacks the current theme's colours anew on each call, so a switch of theme shows in whatever is
 * drawn next.
 */
#include "ui/theme.h"

namespace zel::ui {
namespace {

// Never null, as setCurrentTheme turns null into the neutral theme; the theme is not owned and
// must outlive its use here.
const Theme* current = &kNeutralTheme;

} // namespace

NVGcolor themeColour(uint32_t rgb) {
    return colours::rgb(static_cast<float>((rgb >> 16) & 255u), static_cast<float>((rgb >> 8) & 255u),
                        static_cast<float>(rgb & 255u));
}

const Theme& currentTheme() {
    return *current;
}

void setCurrentTheme(const Theme* theme) {
    current = theme != nullptr ? theme : &kNeutralTheme;
}

NVGcolor accentColour() {
    return themeColour(current->accent);
}
NVGcolor highlightColour() {
    return themeColour(current->highlight);
}
NVGcolor shadeColour() {
    return themeColour(current->shade);
}
NVGcolor inkColour() {
    return themeColour(current->ink);
}
NVGcolor onAccentColour() {
    return themeColour(current->onAccent);
}

} // namespace zel::ui
