#pragma once
#include "effect/table_slots.h"
#include "effect/tovrin_params.h"
#include "plugin/params.h"
#include "plugin/state_types.h"
#include "shape/shape.h"

#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace zel {
class Plugin;
}

namespace orv {

inline constexpr size_t kPatternCount = 8;

// The pattern parameter's value as a pattern index.
size_t patternIndex(double value);

// The eight patterns: each a shape edited on the main thread plus the rendered tables through which it
// reaches the audio thread. Only tables cross the threads; the audio side never looks at a shape.
class PatternBank final {
public:
    // Every pattern starts with the default shape, already rendered and taken, so the audio side has valid
    // tables before its first process call.
    PatternBank();

    // ---- Main thread.
    zel::Shape& shape(size_t pattern) { return shapes[pattern]; }
    const zel::Shape& shape(size_t pattern) const { return shapes[pattern]; }
    // The pattern the pattern parameter selects: the one on screen and the one Dice, Mutate and Copy act on.
    zel::Shape& currentShape(const zel::ParamValues& params) {
        return shapes[patternIndex(params.paramValue(kPattern))];
    }
    // Renders the shape and hands the table to the audio thread.
    void publishPattern(size_t pattern);
    void publishCurrent(const zel::ParamValues& params);
    // Copies the selected pattern onto the next one (the last onto the first), publishes it and selects it
    // through a gesture, so the host records the change.
    void copyPattern(zel::Plugin& plugin);
    // Entries "shape0".."shape7" with the shapes' texts.
    void collectStateTexts(std::vector<zel::TextEntry>& texts) const;
    // Reads every "shape<p>" entry; unknown keys and texts that do not read change nothing.
    void applyStateTexts(const std::vector<zel::TextEntry>& texts);

    // ---- Audio thread.
    // Takes every freshly published table: one load when nothing is new, never a wait or a copy.
    void takeTables();
    const float* table(size_t pattern) const { return currentTable[pattern]; }
    uint64_t stepCount(size_t pattern) const { return tableStepCount[pattern]; }

private:
    void takeTable(size_t pattern);

    std::array<zel::Shape, kPatternCount> shapes{};
    std::array<TableSlots, kPatternCount> slots{};
    std::array<const float*, kPatternCount> currentTable{};
    std::array<uint64_t, kPatternCount> tableStepCount{};
    // One bit per pattern, set after its slot was published; the audio thread clears the bits it takes.
    std::atomic<uint32_t> freshPatterns{0};
};

} // namespace orv
