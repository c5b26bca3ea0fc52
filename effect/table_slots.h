#pragma once
#include "shape/shape.h"

#include <array>
#include <atomic>
#include <cstdint>

namespace orv {

// One pattern's gain tables, handed from the main thread to the audio thread without locks or waits.
// Three slots: the writer renders into its own, the reader plays its own, and the third sits in `shared`,
// marked fresh when it holds a table the reader has not taken yet. The three indices are always a permutation
// of 0, 1, 2, so the two threads never touch the same table at once.
struct TableSlots final {
    using Table = std::array<float, zel::kTableSize>;
    // Set in `shared` while the slot there holds a table the reader has not taken.
    static constexpr uint32_t kFreshBit = 4;
    static constexpr uint32_t kSlotMask = 3;

    std::array<Table, 3> tables{};
    // The step count of the shape each slot was rendered from. It travels with its table inside the slot, so
    // a reader can never pair one table with another publication's count.
    std::array<uint64_t, 3> stepCounts{1, 1, 1};
    uint32_t writerSlot = 0; // main thread only
    uint32_t readerSlot = 1; // audio thread only
    std::atomic<uint32_t> shared{2};

    // Main thread: the table to render into before `publish`.
    float* writeTable() { return tables[writerSlot].data(); }
    // Main thread: hands the written table over; an older publication that was not taken yet comes back to
    // the writer, so the reader only ever sees the newest one.
    void publish(uint64_t stepCount);
    // Audio thread: takes the newest publication, if any. True when the reader's table changed.
    bool take() {
        // The load only saves the exchange when nothing is new; the exchange acquires the table written
        // before its publication and releases the reader's old slot to the writer.
        if ((shared.load(std::memory_order_relaxed) & kFreshBit) == 0)
            return false;
        readerSlot = shared.exchange(readerSlot, std::memory_order_acq_rel) & kSlotMask;
        return true;
    }

    // Audio thread: the table being played and its shape's step count.
    const float* readTable() const { return tables[readerSlot].data(); }
    uint64_t readStepCount() const { return stepCounts[readerSlot]; }
};

} // namespace orv
