#include "effect/remote_pages.h"

#include "effect/tovrin_params.h"

#include <array>

namespace orv {
namespace {

using zel::kNoRemoteParam;

// Knob order follows a controller's two rows of four: the four amounts first, then the four timing choices.
constexpr std::array<zel::RemotePage, 2> kPages{{
    {"Tovrin", 0, "Shape", {kDepth, kSwing, kSmooth, kMix, kPattern, kRate, kTiming, kSpeed}},
    {"Tovrin",
     1,
     "Trigger",
     {kTrigger, kThreshold, kSwitch, kDelta, kComplexity, kNoRemoteParam, kNoRemoteParam, kNoRemoteParam}},
}};

} // namespace

std::span<const zel::RemotePage> tovrinRemotePages() {
    return kPages;
}

} // namespace orv
