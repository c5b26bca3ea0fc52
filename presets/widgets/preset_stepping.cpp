#include "presets/widgets/preset_stepping.h"

#include <algorithm>
#include <iterator>

namespace zel::ui {
namespace {

// The step from "nowhere": forwards starts at the front, backwards at the back.
std::size_t entryPoint(std::size_t count, int d) {
    return d > 0 ? 0 : count - 1;
}

} // namespace

std::optional<std::size_t> wrappedStep(std::span<const std::string> names, std::string_view current, int d) {
    if (names.empty())
        return std::nullopt;
    const auto found = std::find(names.begin(), names.end(), current);
    if (found == names.end())
        return entryPoint(names.size(), d);
    const auto n = static_cast<long long>(names.size());
    const auto i = static_cast<long long>(std::distance(names.begin(), found));
    // d may be any integer; a double remainder keeps the result in 0 .. n - 1.
    return static_cast<std::size_t>(((i + d) % n + n) % n);
}

std::optional<std::size_t> clampedStep(std::span<const std::string> names, std::string_view current, int d) {
    if (names.empty())
        return std::nullopt;
    const auto found = std::find(names.rbegin(), names.rend(), current);
    if (found == names.rend())
        return entryPoint(names.size(), d);
    const auto last = static_cast<long long>(names.size()) - 1;
    const auto i = static_cast<long long>(std::distance(found, names.rend())) - 1;
    return static_cast<std::size_t>(std::clamp(i + d, 0LL, last));
}

} // namespace zel::ui
