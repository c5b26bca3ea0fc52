#include "effect/table_slots.h"

namespace orv {

void TableSlots::publish(uint64_t stepCount) {
    stepCounts[writerSlot] = stepCount;
    writerSlot = shared.exchange(writerSlot | kFreshBit) & kSlotMask;
}

bool TableSlots::take() {
    if ((shared.load() & kFreshBit) == 0)
        return false;
    readerSlot = shared.exchange(readerSlot) & kSlotMask;
    return true;
}

} // namespace orv
