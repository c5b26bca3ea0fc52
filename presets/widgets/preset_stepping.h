#pragma once
#include <cstddef>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace zel::ui {

// The preset bar's arrows: the index one step of d (+1 or -1) away from the first name equal to current,
// wrapping around both ends. From a name not in the list, +1 goes to the first name and -1 to the last.
// None for an empty list.
std::optional<std::size_t> wrappedStep(std::span<const std::string> names, std::string_view current, int d);

// The browser's Up and Down: the index one step of d away from the last name equal to current, held at
// the first and last name. From a name not in the list, -1 goes to the last name and +1 to the first.
// None for an empty list.
std::optional<std::size_t> clampedStep(std::span<const std::string> names, std::string_view current, int d);

} // namespace zel::ui
