#pragma once
#include "plugin/params.h"

#include <cstddef>
#include <cstdint>
#include <span>

namespace orv {

// Parameter ids; each equals its row in the table.
enum ParamId : uint32_t {
    kDepth = 0,
    kSwing = 1,
    kSmooth = 2,
    kRate = 3,
    kTiming = 4,
    kSpeed = 5,
    kPattern = 6,
    kSwitch = 7,
    kTrigger = 8,
    kThreshold = 9,
    kComplexity = 10,
    kMix = 11,
    kDelta = 12,
};

inline constexpr size_t kParamCount = 13;

// The effect's constant parameter table, in id order.
std::span<const zel::ParamDescriptor> tovrinParams();

} // namespace orv
