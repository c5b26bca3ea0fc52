#pragma once
#include <array>
#include <cstdint>
#include <limits>
#include <string_view>

namespace zel {

inline constexpr size_t kRemoteControlsPerPage = 8;
inline constexpr uint32_t kNoRemoteParam = std::numeric_limits<uint32_t>::max();

// One page of eight controls a host maps onto the knobs of a hardware controller; kNoRemoteParam leaves a
// knob free.
struct RemotePage {
    std::string_view section;
    uint32_t id = 0;
    std::string_view name;
    std::array<uint32_t, kRemoteControlsPerPage> params{};
};

} // namespace zel
