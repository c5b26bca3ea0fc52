#include "vst3/automation_points.h"

#include <algorithm>
#include <cmath>

namespace zel::vst3 {

namespace {

// Bits of `order` below this hold the point's place in its queue.
constexpr uint32_t kQueueShift = 16;
constexpr int32_t kLastInQueue = (1 << kQueueShift) - 1;
// More queues than this cannot be told apart in `order`; a host sends one per parameter.
constexpr int32_t kMaxQueues = kLastInQueue;

Steinberg::Vst::IParamValueQueue* queueAt(Steinberg::Vst::IParameterChanges& changes, int32_t index) {
    return changes.getParameterData(index);
}

} // namespace

void AutomationPoints::add(Steinberg::Vst::IParamValueQueue& queue, const ParamDescriptor& descriptor,
                           int32_t index, uint32_t order) {
    Steinberg::int32 offset = 0;
    Steinberg::Vst::ParamValue value = 0.0;
    if (queue.getPoint(index, offset, value) != Steinberg::kResultOk || std::isnan(value))
        return;
    if (count == list.size()) {
        ++droppedPoints;
        return;
    }
    list[count++] = {std::max<int32_t>(offset, 0), descriptor.id,
                     descriptor.fromNormalised(std::clamp(value, 0.0, 1.0)), order};
}

void AutomationPoints::collect(Steinberg::Vst::IParameterChanges* changes, const ParamValues& values) {
    count = 0;
    if (changes == nullptr)
        return;
    const int32_t queues = std::clamp<int32_t>(changes->getParameterCount(), 0, kMaxQueues);
    // First each queue's last point, then the ones before it while there is room.
    for (int pass = 0; pass < 2; ++pass) {
        for (int32_t q = 0; q < queues; ++q) {
            Steinberg::Vst::IParamValueQueue* queue = queueAt(*changes, q);
            if (queue == nullptr)
                continue;
            const ParamDescriptor* descriptor = values.find(queue->getParameterId());
            const int32_t n = queue->getPointCount();
            if (descriptor == nullptr || n <= 0)
                continue;
            const uint32_t base = static_cast<uint32_t>(q) << kQueueShift;
            if (pass == 0)
                add(*queue, *descriptor, n - 1, base + kLastInQueue);
            else
                for (int32_t i = 0; i < std::min<int32_t>(n - 1, kLastInQueue); ++i)
                    add(*queue, *descriptor, i, base + static_cast<uint32_t>(i));
        }
    }
    // A queue's points come in frame order; at one frame the host's order decides which value wins.
    std::sort(list.begin(), list.begin() + static_cast<std::ptrdiff_t>(count),
              [](const AutomationPoint& a, const AutomationPoint& b) {
                  return a.offset != b.offset ? a.offset < b.offset : a.order < b.order;
              });
}

} // namespace zel::vst3
