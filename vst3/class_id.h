#pragma once
#include <array>
#include <cstdint>
#include <string_view>

namespace zel::vst3 {

// The 16 bytes a VST3 host files a plug-in class under (its sessions, its plug-in lists). They follow from
// the product's id and the class's role alone, so every build of the product answers to the same ones.
using ClassId = std::array<uint8_t, 16>;

ClassId classIdFor(std::string_view pluginId, std::string_view role);

// The role of the one class the factory offers: processor and controller in one object.
inline constexpr std::string_view kComponentRole = "component";

} // namespace zel::vst3
