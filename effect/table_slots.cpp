#include "effect/table_slots.h"

namespace orv {

void TableSlots::publish(uint64_t stepCount) {
    stepCounts[writerSlot] = stepCount;
    writerSlot = shared.exchange(writerSlot | kFreshBit) & kSlotMask;
}

} // namespace orv
