#include "effect/table_slots.h"

namespace orv {

void TableSlots::publish(uint64_t stepCount) {
    stepCounts[writerSlot] = stepCount;
    // Releases the rendered table to the reader; acquires the slot that comes back, which the reader may
    // have just let go of.
    writerSlot = shared.exchange(writerSlot | kFreshBit, std::memory_order_acq_rel) & kSlotMask;
}

} // namespace orv
