#pragma once
#include "plugin/params.h"
#include "pluginterfaces/vst/ivstparameterchanges.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

namespace zel::vst3 {

// One value of one parameter at a frame of the block, as the host's queues give it.
struct AutomationPoint {
    int32_t offset = 0;
    uint32_t id = 0;
    double plain = 0.0;
    uint32_t order = 0; // where the host gave it, to keep a queue's points in their order
};

inline constexpr size_t kMaxAutomationPoints = 4096;

// The host's parameter queues of one process call merged into one list in frame order, so the block can be
// cut where a value changes, as the host meant it. Audio thread: fixed storage, nothing allocates.
class AutomationPoints final {
public:
    // Reads every queue of a known parameter into plain values. Normalised values outside 0..1 are limited
    // to it, ones that are not numbers are skipped, and a negative offset counts as frame 0. When
    // more points come than fit, each queue's last point is still kept, so the block ends on the values the
    // host asked for.
    void collect(Steinberg::Vst::IParameterChanges* changes, const ParamValues& values);
    std::span<const AutomationPoint> points() const { return {list.data(), count}; }
    // Points dropped because the list was full, over the object's lifetime.
    uint64_t dropped() const { return droppedPoints; }

private:
    void add(Steinberg::Vst::IParamValueQueue& queue, const ParamDescriptor& descriptor, int32_t index,
             uint32_t order);

    std::array<AutomationPoint, kMaxAutomationPoints> list{};
    size_t count = 0;
    uint64_t droppedPoints = 0;
};

} // namespace zel::vst3
